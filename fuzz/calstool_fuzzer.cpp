// calstool's conversions on arbitrary bytes, through mem: names as a host
// that keeps pages in memory uses them: a PNG, PBM or TIFF file read row by
// row, turned, coded in Group 4 and written as CALS; or a CALS file decoded
// and written as PNG, PBM, TIFF or CALS. The driver module is loaded from
// the fuzzer's own directory, as calstool loads it.
//
// Whatever the bytes, a conversion either succeeds or throws ToolError
// (never another exception, nor a crash or a sanitizer's report), a failed
// one leaves no output in memory, and a CALS page written from a PNG or PBM
// file decodes again. (A Group 4 TIFF strip may go into the CALS page as it
// is, undecoded, so a page written from a TIFF file is decoded again but
// may fail to.) A small pixel cap keeps each run fast, and its refusals are
// exercised too.
//
// The input's first byte chooses the input's format (its two low bits) and
// the turn or the output (the bits above); the rest is the file.
#include "commands/command_line.h"
#include "commands/convert.h"
#include "driver/tool_error.h"
#include "fuzz_check.h"
#include "zidedor/zidedor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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
// told: with a ToolError and no output left.
bool Convert(const char *in, const char *out, std::optional<int> rotate) {
  calstool::CommandLine line;
  line.command = calstool::CommandLine::Command::Convert;
  line.files = {in, out};
  line.rotate = rotate;
  line.max_pixels = kMaxPixels;
  try {
    calstool::RunConvert(line);
    return true;
  } catch (const calstool::ToolError &) {
    FUZZ_CHECK(!Exists(out), "a failed conversion of %s left %s", in, out);
    return false;
  }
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
    const char *out = kOutputsOfCals[(choice >> 2) % 4];
    if (Convert(in, out, std::nullopt))
      ZidedorRemove(out);
  } else if (Convert(in, kWritten, kTurns[(choice >> 2) % 5])) {
    bool decoded = Convert(kWritten, kReadBack, std::nullopt);
    FUZZ_CHECK(decoded || choice % 4 == 2, "the CALS page written from %s does not decode", in);
    ZidedorRemove(kReadBack);
    ZidedorRemove(kWritten);
  }
  ZidedorRemove(in);
  return 0;
}
