// The format services: a driver's FormatDescriptors are read and checked,
// the formats that a host's query matches are chosen, and the host's record
// is filled with the chosen format's texts, codes and capability pairs.
#include "vezavoru/vezavoru.h"

#include "win32.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// One pixel type and compression pairing, flattened from the descriptor's nested lists. Both
// indices are positions in those lists and go back to the driver in FillCaps. A pixel type with no
// compressions yields no Encoding but still uses up its index.
struct Encoding {
  const char *pixel_type_name;
  int32_t pixel_type_code;
  int32_t pixel_type_index;
  const char *compression_name;
  int32_t compression_code;
  int32_t compression_index;
};

// Holds a descriptor's contents without owning its texts: every name points into the driver's
// memory, which must stay valid until Describe has copied them. Copying a Format copies only the
// pointers.
struct Format {
  int32_t code;
  bool readable;
  bool writable;
  bool multi_page;
  const char *display_name;
  const char *file_pattern;
  int32_t encoding_count;
  Encoding encodings[FORMAT_MAX_ENCODINGS];
};

// Words 0 to 7 are the fixed head that ReadDescriptor takes apart; word 7 is the number of pixel
// types that follow.
constexpr std::size_t kFirstPixelTypeWord = 8;

// The widening makes one comparison serve both pointer sizes; where uintptr_t has 32 bits, the
// answer is always true.
bool FitsIn32Bits(uintptr_t word) { return static_cast<uint64_t>(word) <= 0xFFFFFFFFu; }

// Keeps the bit pattern, so 0xFFFFFFFF becomes -1. Callers check FitsIn32Bits first, or the upper
// half would be dropped silently.
int32_t As32(uintptr_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }

// Reads one descriptor; false when it breaks the layout.
bool ReadDescriptor(const uintptr_t *words, Format &format) {
  // Mark and length are tested before any pointer in the descriptor is followed.
  if (words[0] != FORMAT_DESCRIPTOR_MARK || words[1] != FORMAT_DESCRIPTOR_WORDS || words[2] == 0 ||
      !FitsIn32Bits(words[3]))
    return false;
  format = Format{};
  format.code = As32(words[3]);
  format.readable = words[4] != 0;
  format.multi_page = words[5] != 0;
  format.writable = words[6] != 0;
  format.display_name = reinterpret_cast<const char *>(words[2]);
  // The file pattern is a second string stored directly behind the name's terminator: a
  // two-character name puts it at offset 3.
  format.file_pattern = format.display_name + std::strlen(format.display_name) + 1;

  std::size_t at = kFirstPixelTypeWord;
  for (uintptr_t pixel_type = 0; pixel_type < words[7]; ++pixel_type) {
    // The room left is checked before each read, and at moves only past words already checked, so
    // the unsigned subtraction does not wrap. A pixel type takes three words: name, code and
    // number of compressions.
    if (FORMAT_DESCRIPTOR_WORDS - at < 3 || words[at] == 0 || !FitsIn32Bits(words[at + 1]))
      return false;
    const char *pixel_type_name = reinterpret_cast<const char *>(words[at]);
    int32_t pixel_type_code = As32(words[at + 1]);
    uintptr_t compressions = words[at + 2];
    at += 3;
    for (uintptr_t compression = 0; compression < compressions; ++compression) {
      // Each compression takes two words, name and code. A pixel type at word 8 with two
      // compressions therefore uses words 8 to 12, and the next one starts at word 13. The total
      // over all pixel types is held to the size of the encodings array.
      if (FORMAT_DESCRIPTOR_WORDS - at < 2 || words[at] == 0 || !FitsIn32Bits(words[at + 1]) ||
          format.encoding_count == FORMAT_MAX_ENCODINGS)
        return false;
      format.encodings[format.encoding_count++] = {
          pixel_type_name,
          pixel_type_code,
          static_cast<int32_t>(pixel_type),
          reinterpret_cast<const char *>(words[at]),
          As32(words[at + 1]),
          static_cast<int32_t>(compression)};
      at += 2;
    }
  }
  return true;
}

struct Query {
  int32_t access;
  int32_t pixel_type; // 0: any
};

bool Offers(const Encoding &encoding, const Query &query) {
  return query.pixel_type == 0 || encoding.pixel_type_code == query.pixel_type;
}

// Access bits are demands, so an access of 0 demands nothing. At least one encoding must suit the
// query, so a format without encodings never matches, even when any pixel type will do.
bool Matches(const Format &format, const Query &query) {
  if ((query.access & FORMAT_ACCESS_READ) != 0 && !format.readable)
    return false;
  if ((query.access & FORMAT_ACCESS_WRITE) != 0 && !format.writable)
    return false;
  for (int32_t i = 0; i < format.encoding_count; ++i) {
    if (Offers(format.encodings[i], query))
      return true;
  }
  return false;
}

// Refuses unknown access bits instead of ignoring them. The pixel type goes through the same
// 32-bit conversion as the descriptor codes, so the two compare equal when their words do.
int32_t MakeQuery(intptr_t access, intptr_t pixel_type, Query &query) {
  constexpr intptr_t kKnownAccess = FORMAT_ACCESS_READ | FORMAT_ACCESS_WRITE;
  if ((access & ~kKnownAccess) != 0 || !FitsIn32Bits(static_cast<uintptr_t>(pixel_type)))
    return ERR_TAG_RANGE;
  query = {static_cast<int32_t>(access), As32(static_cast<uintptr_t>(pixel_type))};
  return 0;
}

// Finds the matching format at place (place -1 counts them all). Returns
// the number of matching formats seen, or a negative code.
int32_t Choose(const uintptr_t *descriptors, int32_t format_count, const Query &query,
               intptr_t place, Format &chosen, int32_t &position) {
  if (descriptors == nullptr)
    return ERR_TAG_NULL;
  if (format_count < 0)
    return ERR_TAG_RANGE;
  // Counts matching formats only, while position is the index among all descriptors. If format 0
  // does not match but 1 and 2 do, place 1 picks format 2 and returns 2. A malformed descriptor
  // fails the whole call, but those behind the chosen one are not read.
  int32_t matching = 0;
  for (int32_t i = 0; i < format_count; ++i) {
    Format format;
    if (!ReadDescriptor(descriptors + static_cast<std::size_t>(i) * FORMAT_DESCRIPTOR_WORDS,
                        format))
      return ERR_FORMAT_DESCRIPTOR;
    if (!Matches(format, query))
      continue;
    if (matching == place) {
      chosen = format;
      position = i;
      return matching + 1;
    }
    ++matching;
  }
  return matching;
}

// Copies a text into a field, cut to fit. False when the text could not be
// converted (only running out of memory does that); the query then fails
// rather than hand out an empty text.
template <std::size_t N> bool CopyText(char (&field)[N], const char *text) {
  std::size_t length = std::strlen(text);
  if (length > N - 1)
    length = N - 1;
  std::memcpy(field, text, length);
  field[length] = 0;
  return true;
}

template <std::size_t N> bool CopyText(uint16_t (&field)[N], const char *text) {
  // Passing -1 as the length makes the terminator part of the count, so even an empty text gives
  // one unit and zero can only mean failure.
  int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 0)
    return false;
  std::vector<WCHAR> wide(static_cast<std::size_t>(units), 0);
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units) != units)
    return false;
  // When the loop stops at N - 1, wide[length] still exists, since the unit before it was not the
  // terminator. With N of 4 and the units a, b, D83D, DE00, length reaches 3 and drops to 2, so no
  // lone half is written.
  std::size_t length = 0;
  while (length < N - 1 && wide[length] != 0)
    ++length;
  // a surrogate pair is kept whole or dropped
  if (length == N - 1 && wide[length] != 0 && wide[length - 1] >= 0xD800 &&
      wide[length - 1] <= 0xDBFF)
    --length;
  for (std::size_t i = 0; i < length; ++i)
    field[i] = static_cast<uint16_t>(wide[i]);
  field[length] = 0;
  return true;
}

// Asks the driver for the capability pairs of one encoding.
int32_t FillCaps(FillFormatCapsFn fill, const Format &format, const Encoding &encoding,
                 int32_t access, int32_t position, int32_t &count, int32_t *pairs) {
  // Cleared first, so a missing callback or a failure leaves an encoding with no pairs.
  count = 0;
  if (fill == nullptr)
    return 0;
  int32_t request[FORMAT_REQUEST_WORDS] = {};
  request[FORMAT_REQUEST_LENGTH] = FORMAT_REQUEST_WORDS;
  request[FORMAT_REQUEST_FORMAT_CODE] = format.code;
  request[FORMAT_REQUEST_ACCESS] = access;
  request[FORMAT_REQUEST_PIXEL_TYPE_INDEX] = encoding.pixel_type_index;
  request[FORMAT_REQUEST_PIXEL_TYPE] = encoding.pixel_type_code;
  request[FORMAT_REQUEST_COMPRESSION_INDEX] = encoding.compression_index;
  request[FORMAT_REQUEST_COMPRESSION] = encoding.compression_code;
  // The first word is the number of pairs and the pairs follow. Zeroing it means a callback that
  // writes nothing reports none.
  int32_t caps[1 + 2 * FORMAT_CAPS_MAX_PAIRS] = {};
  int32_t result = fill(request, position, caps);
  if (result < 0)
    return result;
  // The count comes from the driver, so it is bounded before it sizes the copy. Three pairs copy
  // six words.
  if (caps[0] < 0 || caps[0] > FORMAT_CAPS_MAX_PAIRS)
    return ERR_FORMAT_DESCRIPTOR;
  count = caps[0];
  std::memcpy(pairs, caps + 1, sizeof(int32_t) * 2 * static_cast<std::size_t>(count));
  return 0;
}

// Fills the host's record (FormatInfoA or FormatInfoW) for one format.
template <typename Info>
int32_t Describe(const Format &format, const Query &query, int32_t position,
                 FillFormatCapsFn fill, Info &info) {
  // Expects info to arrive zeroed, because encoding_count is used below as the running output
  // index.
  info.format_code = format.code;
  info.readable = format.readable ? 1 : 0;
  info.writable = format.writable ? 1 : 0;
  info.multi_page = format.multi_page ? 1 : 0;
  if (!CopyText(info.display_name, format.display_name) ||
      !CopyText(info.file_pattern, format.file_pattern))
    return ERR_NO_MEMORY;
  // Encodings that the query leaves out are skipped and the rest are packed from the front. With
  // pixel type codes 1, 1, 2 and a query for 2, the third encoding lands in slot 0, yet FillCaps
  // still sends its original indices.
  for (int32_t i = 0; i < format.encoding_count; ++i) {
    const Encoding &encoding = format.encodings[i];
    if (!Offers(encoding, query))
      continue;
    auto &out = info.encodings[info.encoding_count++];
    if (!CopyText(out.pixel_type_name, encoding.pixel_type_name) ||
        !CopyText(out.compression_name, encoding.compression_name))
      return ERR_NO_MEMORY;
    out.pixel_type_code = encoding.pixel_type_code;
    out.compression_code = encoding.compression_code;
    int32_t result =
        FillCaps(fill, format, encoding, query.access, position, out.caps_count, out.caps);
    if (result < 0)
      return result;
  }
  return 0;
}

template <typename Info>
int32_t DescribeInto(const Format &format, const Query &query, int32_t position,
                     FillFormatCapsFn fill, intptr_t record) {
  // The vector value-initialises its element, which gives Describe the zeroed record it needs.
  std::vector<Info> staged(1); // the host's record changes only on success
  int32_t result = Describe(format, query, position, fill, staged[0]);
  if (result < 0)
    return result;
  std::memcpy(reinterpret_cast<void *>(record), staged.data(), sizeof(Info));
  return 0;
}

int32_t GetFormatName(intptr_t access, intptr_t pixel_type, intptr_t place, intptr_t record,
                      intptr_t record_size, int32_t format_count, const uintptr_t *descriptors,
                      FillFormatCapsFn fill, int32_t form) {
  if (form != FORMAT_NAME_ANSI && form != FORMAT_NAME_UTF16)
    return ERR_TAG_RANGE;
  if (record == 0)
    return ERR_TAG_NULL;
  // The required size depends on the form asked for. A larger record is accepted, and only its
  // first sizeof(Info) bytes are written.
  std::size_t needed = form == FORMAT_NAME_UTF16 ? sizeof(FormatInfoW) : sizeof(FormatInfoA);
  if (record_size < 0 || static_cast<std::size_t>(record_size) < needed || place < 0)
    return ERR_TAG_RANGE;
  Query query{};
  int32_t result = MakeQuery(access, pixel_type, query);
  if (result < 0)
    return result;
  Format chosen{};
  int32_t position = 0;
  result = Choose(descriptors, format_count, query, place, chosen, position);
  if (result < 0)
    return result;
  // A found format returns place + 1, so a result no greater than place means that too few formats
  // matched: with two matches, places 0 and 1 succeed and place 2 is out of range.
  if (result <= place)
    return ERR_TAG_RANGE;
  try {
    return form == FORMAT_NAME_UTF16
               ? DescribeInto<FormatInfoW>(chosen, query, position, fill, record)
               : DescribeInto<FormatInfoA>(chosen, query, position, fill, record);
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}

} // namespace

// The first two host words are the access bits and the pixel type. Place -1 never equals the
// running count, so every descriptor is read and checked.
int32_t RUZ_CALL LibGetFormatCount(intptr_t host_a, intptr_t host_b, int16_t *count_out,
                                   int32_t format_count, const uintptr_t *descriptor) {
  Query query{};
  int32_t result = MakeQuery(host_a, host_b, query);
  if (result < 0)
    return result;
  Format unused{};
  int32_t position = 0;
  result = Choose(descriptor, format_count, query, -1, unused, position);
  if (result < 0)
    return result;
  // The 16-bit output is capped while the return value is not: 40000 matches store 32767 and
  // return 40000. On an error count_out is left untouched.
  if (count_out != nullptr)
    *count_out = static_cast<int16_t>(result > INT16_MAX ? INT16_MAX : result);
  return result;
}

// The five host words are, in order, access, pixel type, place, record address and record size.
int32_t RUZ_CALL LibGetFormatName(intptr_t host_a, intptr_t host_b, intptr_t host_c,
                                  intptr_t host_d, intptr_t host_e, int32_t format_count,
                                  const uintptr_t *descriptor, FillFormatCapsFn fill) {
  return GetFormatName(host_a, host_b, host_c, host_d, host_e, format_count, descriptor, fill,
                       FORMAT_NAME_ANSI);
}

#ifndef VEZAVORU_WITHOUT_FORMAT_NAME_W
// Takes the same words as LibGetFormatName, but the caller picks the form of the texts;
// GetFormatName refuses a value that is neither form.
int32_t RUZ_CALL GetFormatNameProcExW(intptr_t host_a, intptr_t host_b, intptr_t host_c,
                                      intptr_t host_d, intptr_t host_e, int32_t format_count,
                                      const uintptr_t *descriptor, FillFormatCapsFn fill,
                                      int32_t wide) {
  return GetFormatName(host_a, host_b, host_c, host_d, host_e, format_count, descriptor, fill,
                       wide);
}
#endif
