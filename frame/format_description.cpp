// The format queries: the display name, and the format count and names
// that the tag library's format services work out from the descriptor and
// the capability callback, after the library's version has been checked.
#include "format_description.h"

#include "localised_text.h"
#include "ruzivoz/ruzivoz.h"
#include "tag_library.h"
#include "tag_library_version.h"
#include "version_check.h"
#include "win32.h"
#include "zellocn/zellocn.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr char kPixelTypeName[] = "Binary";
constexpr uintptr_t kPixelTypeBinary = 0x800000;
constexpr char kCompressionName[] = "CCITT Group 4";
constexpr uintptr_t kCompressionGroup4 = 4;

using GetFormatNameProcExWFn = decltype(&GetFormatNameProcExW);

// GetFormatNameProcExW of the loaded tag library, once found. Racing
// lookups store the same address.
std::atomic<GetFormatNameProcExWFn> format_name_w{nullptr};

GetFormatNameProcExWFn FindFormatNameW() {
  GetFormatNameProcExWFn found = format_name_w.load(std::memory_order_acquire);
  if (found != nullptr)
    return found;
  found = ProcAs<GetFormatNameProcExWFn>(FindTagLibraryProc("GetFormatNameProcExW"));
  if (found != nullptr)
    format_name_w.store(found, std::memory_order_release);
  return found;
}

// The localised format text in an area of its own: LocTextLength bytes and
// a terminating zero. Throws std::bad_alloc.
std::vector<char> LocaliseFormatText() {
  int32_t length = LocTextLength(kFormatText);
  std::size_t size = (length > 0 ? static_cast<std::size_t>(length) : 0) + 1;
  std::vector<char> area(size, 0);
  LocTextCopy(area.data(), kFormatText, static_cast<int32_t>(size));
  return area;
}

// Localises the format's name and checks the tag library's version with it.
// The version check that precedes each format query, with the localised
// display name; ERR_NO_MEMORY when the name cannot be had.
int32_t CheckLibraryForFormats() {
  try {
    std::vector<char> name = LocaliseFormatText();
    return CheckTagLibVersion(name.data());
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}

} // namespace

const uintptr_t kFormatDescriptor[FORMAT_DESCRIPTOR_WORDS] = {
    FORMAT_DESCRIPTOR_MARK,
    FORMAT_DESCRIPTOR_WORDS,
    reinterpret_cast<uintptr_t>(kFormatText),
    FMT_CALS,
    1, // readable
    0, // one page per file
    1, // writable
    1, // one pixel type:
    reinterpret_cast<uintptr_t>(kPixelTypeName),
    kPixelTypeBinary,
    1, // with one compression:
    reinterpret_cast<uintptr_t>(kCompressionName),
    kCompressionGroup4,
};

int32_t RUZ_CALL FillFormatCaps(const int32_t *request, int32_t, int32_t *caps_out) {
  const int32_t caps[1 + 2 * kFormatCapsPairs] = {
      kFormatCapsPairs,
      TAG_COMPRESSION,       request[FORMAT_REQUEST_COMPRESSION],
      1687,                  1,
      1688,                  1,
      1685,                  1,
      TAG_SAMPLES_PER_PIXEL, 1,
      TAG_BITS_PER_SAMPLE,   1,
      TAG_PHOTOMETRIC,       0,
  };
  std::memcpy(caps_out, caps, sizeof caps);
  return 0;
}

int32_t RUZ_CALL RuzIvozGetName(char *name_out) {
  if (name_out == nullptr)
    return ERR_INVALID_ARG;
  try {
    std::vector<char> name = LocaliseFormatText();
    std::memcpy(name_out, name.data(), name.size());
    return 0;
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}

int32_t RUZ_CALL RuzIvozGetFormatCount(intptr_t host_a, intptr_t host_b, int16_t *count_out) {
  int32_t check = CheckLibraryForFormats();
  if (count_out != nullptr)
    *count_out = 0;
  if (check == ERR_OLD_LIBRARY)
    return 0; // the host sees no format and no error
  if (check < 0)
    return check;
  return LibGetFormatCount(host_a, host_b, count_out, 1, kFormatDescriptor);
}

int32_t RUZ_CALL RuzIvozGetFormatName(intptr_t host_a, intptr_t host_b, intptr_t host_c,
                                      intptr_t host_d, intptr_t host_e) {
  int32_t check = CheckLibraryForFormats();
  if (check < 0)
    return check;
  return LibGetFormatName(host_a, host_b, host_c, host_d, host_e, 1, kFormatDescriptor,
                          FillFormatCaps);
}

int32_t RUZ_CALL RuzIvozGetFormatNameW(intptr_t host_a, intptr_t host_b, intptr_t host_c,
                                       intptr_t host_d, intptr_t host_e) {
  int32_t check = CheckLibraryForFormats();
  if (check < 0)
    return check;
  GetFormatNameProcExWFn format_name = FindFormatNameW();
  if (format_name == nullptr)
    return ERR_UNSUPPORTED;
  return format_name(host_a, host_b, host_c, host_d, host_e, 1, kFormatDescriptor, FillFormatCaps,
                     FORMAT_NAME_UTF16);
}
