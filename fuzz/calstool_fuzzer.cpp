// calstool's conversions on arbitrary bytes, through mem: names as a host
// that keeps pages in memory uses them: a PNG, PBM or TIFF file read row by
// row, turned, coded in Group 4 and written as CALS; or a CALS file decoded
// and written as PNG, PBM, TIFF or CALS. The driver module is loaded from
// the fuzzer's own directory, as calstool loads it.
//
// Whatever the bytes, a conversion either succeeds or throws ToolError
// (never another exception, nor a crash or a sanitizer's report), a failed
// one leaves no output in memory, and a CALS page written from a PNG or PBM
// file decodes again; from a raw PBM file, whatever the turn, to the rows
// it was written from; and those rows, coded again, are the bytes libtiff's
// encoder writes for them. (A Group 4 TIFF strip may go into the CALS page as it
// is, undecoded, so a page written from a TIFF file is decoded again but
// may fail to.) A small pixel cap keeps each run fast, and its refusals are
// exercised too. A CALS file's coded data is also decoded twice, making
// the rows and only verifying them (as check does), in pieces of other
// sizes: both come to the same outcome.
//
// The input's first byte chooses the input's format (its two low bits) and
// the turn or the output (the bits above; for CALS the top four bits give
// the verifying decode's piece size); the rest is the file.
#include "cals/cals_reader.h"
#include "conversions/convert_options.h"
#include "conversions/convert_file.h"
#include "decode_outcome.h"
#include "encoder_oracle.h"
#include "driver/driver.h"
#include "cals/identification.h"
#include "driver/tool_error.h"
#include "fuzz_check.h"
#include "zidedor/zidedor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMaxPixels = 1 << 20;

const char *const kInputs[] = {"mem:in.png", "mem:in.pbm", "mem:in.tif", "mem:in.cal"};
const char *const kOutputsOfCals[] = {"mem:out.png", "mem:out.pbm", "mem:out.tif",
                                      "mem:out.cal"};
const std::optional<int> kTurns[] = {std::nullopt, 0, 90, 180, 270};
constexpr const char *kWritten = "mem:out.cal";
constexpr const char *kReadBack = "mem:back.pbm";

bool Exists(const char *name) {
  int32_t size = 0;
  return ZidedorSize(name, &size) >= 0;
}

// True when the conversion succeeded; false when it failed as a user is
// told: with a ToolError, or a UsageError where the input's content is of
// another kind than its name says (a CALS file named .png takes no
// --rotate), and no output left.
bool Convert(const char *in, const char *out, std::optional<int> rotate) {
  calstool::ConvertOptions options;
  options.rotate = rotate;
  options.max_pixels = kMaxPixels;
  try {
    calstool::ConvertFile(calstool::Driver::Get(), options, {in}, out);
    return true;
  } catch (const calstool::ToolError &) {
    FUZZ_CHECK(!Exists(out), "a failed conversion of %s left %s", in, out);
    return false;
  } catch (const calstool::UsageError &) {
    FUZZ_CHECK(!Exists(out), "a refused conversion of %s left %s", in, out);
    return false;
  }
}

std::string FromMemory(const char *name) {
  int32_t size = 0;
  if (ZidedorSize(name, &size) < 0)
    return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  FUZZ_CHECK(ZidedorGet(name, bytes.data(), size) == size, "cannot get %s", name);
  return bytes;
}

// A raw PBM file with the header the tool writes ("P4\n" width " " height
// "\n") comes back with that header and its rows, but for the bits past the
// width in each row's last byte, which the tool clears.
void CheckRawPbmCameBack(const std::string &file, const std::string &back) {
  char *end = nullptr;
  unsigned long width = std::strtoul(back.c_str() + 3, &end, 10);
  unsigned long height = std::strtoul(end, nullptr, 10);
  const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  FUZZ_CHECK(back.compare(0, header.size(), header) == 0, "a PBM header not as written");
  if (file.compare(0, header.size(), header) != 0)
    return;
  const std::size_t row_bytes = (width + 7) / 8;
  FUZZ_CHECK(back.size() == header.size() + row_bytes * height, "%zu bytes of PBM", back.size());
  FUZZ_CHECK(file.size() >= back.size(), "rows came back that the file did not hold");
  const auto padding_mask = static_cast<uint8_t>(width % 8 == 0 ? 0xFF : 0xFF << (8 - width % 8));
  for (std::size_t y = 0; y < height; ++y) {
    std::size_t at = header.size() + y * row_bytes;
    FUZZ_CHECK(file.compare(at, row_bytes - 1, back, at, row_bytes - 1) == 0 &&
                   (static_cast<uint8_t>(file[at + row_bytes - 1]) & padding_mask) ==
                       static_cast<uint8_t>(back[at + row_bytes - 1]),
               "row %zu of %lu came back changed", y, height);
  }
}

// The rows of a PBM file the tool wrote, coded by the tool's encoder and by
// libtiff's: the same bytes.
void CheckCodedAsLibtiffCodes(const std::string &pbm) {
  char *end = nullptr;
  const auto width = static_cast<uint32_t>(std::strtoul(pbm.c_str() + 3, &end, 10));
  const auto height = static_cast<uint32_t>(std::strtoul(end, &end, 10));
  const std::vector<uint8_t> rows(pbm.begin() + (end + 1 - pbm.c_str()), pbm.end());
  FUZZ_CHECK(rows.size() == calstool::RowBytes(width) * height, "%zu bytes of rows", rows.size());
  const std::string difference = calstool_test::CodedDifference(
      calstool_test::EncodeWithOurs(rows, width, height),
      calstool_test::EncodeWithLibtiff(rows, width, height));
  FUZZ_CHECK(difference.empty(), "%ux%u coded: %s", width, height, difference.c_str());
}

// The page's coded data decoded making its rows, and verified in pieces of
// piece bytes: the same rows read, failure, bytes and end of the data.
void CheckVerifyingAgrees(const char *name, std::size_t piece) {
  std::vector<uint8_t> coded;
  uint32_t width = 0, height = 0;
  try {
    calstool::CalsReader reader(calstool::Driver::Get(), name);
    width = reader.attributes().width;
    height = reader.attributes().height;
    uint8_t bytes[4096];
    while (std::size_t got = reader.Read(bytes, sizeof bytes))
      coded.insert(coded.end(), bytes, bytes + got);
  } catch (const calstool::ToolError &) {
    return;
  }
  const calstool_test::DecodeOutcome decoded =
      calstool_test::DecodeCoded(coded, width, height, true, 65536);
  const calstool_test::DecodeOutcome verified =
      calstool_test::DecodeCoded(coded, width, height, false, piece);
  FUZZ_CHECK(verified == decoded, "verifying: %s; decoding: %s", verified.Describe().c_str(),
             decoded.Describe().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size - 1 > INT32_MAX)
    return 0;
  const unsigned choice = data[0];
  const char *in = kInputs[choice & 3];
  FUZZ_CHECK(ZidedorPut(in, data + 1, static_cast<int32_t>(size - 1)) == 0, "cannot put %s",
             in);
  if (choice % 4 == 3) {
    CheckVerifyingAgrees(in, 1 + (choice >> 4));
    const char *out = kOutputsOfCals[(choice >> 2) % 4];
    if (Convert(in, out, std::nullopt))
      ZidedorRemove(out);
  } else if (Convert(in, kWritten, kTurns[(choice >> 2) % 5])) {
    // A CALS input, by its name or by its content, is copied with its coded
    // data as it is, damage included; any other is coded afresh.
    bool copied = choice % 4 == 2 || calstool::HoldsCalsHeader(calstool::Driver::Get(), in);
    bool decoded = Convert(kWritten, kReadBack, std::nullopt);
    FUZZ_CHECK(decoded || copied, "the CALS page written from %s does not decode", in);
    const std::string back = decoded ? FromMemory(kReadBack) : std::string();
    if (decoded)
      CheckCodedAsLibtiffCodes(back);
    if (choice % 4 == 1 && !copied)
      CheckRawPbmCameBack(std::string(reinterpret_cast<const char *>(data) + 1, size - 1), back);
    ZidedorRemove(kReadBack);
    ZidedorRemove(kWritten);
  }
  ZidedorRemove(in);
  return 0;
}
