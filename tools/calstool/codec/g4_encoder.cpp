#include "codec/g4_encoder.h"

#include "codec/g4_code_tables.h"
#include "codec/row_changes.h"
#include "driver/tool_error.h"

#include <algorithm>

namespace calstool {

namespace {

constexpr G4CodeWord kPassWord{0b0001, 4};
constexpr G4CodeWord kHorizontalWord{0b001, 3};
// By a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr G4CodeWord kVerticalWords[] = {{0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1},
                                         {0b011, 3},     {0b000011, 6}, {0b0000011, 7}};
constexpr int64_t kFarthestVertical = 3;

} // namespace

G4Encoder::G4Encoder(uint32_t width, uint32_t height, Sink sink, std::string subject)
    : width_(width), height_(height), subject_(std::move(subject)), writer_(std::move(sink)) {
  if (width == 0 || height == 0)
    throw ToolError(subject_, "the page has no pixels");
  // The row above the first is white: no changes.
  reference_.assign(kChangeEnds, width_);
}

void G4Encoder::WriteRow(const uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(subject_, "more rows than the page holds");
  FindChanges(row, width_, coding_);
  CodeRow();
  std::swap(coding_, reference_);
  ++next_row_;
}

void G4Encoder::Finish() {
  if (next_row_ != height_)
    throw ToolError(subject_, "the page ended before its last row");
  writer_.Put(kEndOfLineCodeWord.value, kEndOfLineCodeWord.bits);
  writer_.Put(kEndOfLineCodeWord.value, kEndOfLineCodeWord.bits);
  writer_.Finish();
}

// Codes coding_ against reference_.
//
// a0 is where the coding stands, before the first pixel at the start (a0
// then reads 0, which is where its first run starts); black is the colour
// of the pixels from a0 on. a1 is the coding row's next change right of
// a0 (index next), and b1 the row above's first change right of a0 that
// starts a run of the other colour: the first change right of a0 is at
// index above, and b1's index has the parity of black. b2 is the change
// after b1.
void G4Encoder::CodeRow() {
  const uint32_t *coding = coding_.data();
  const uint32_t *reference = reference_.data();
  uint32_t a0 = 0;
  bool black = false;
  std::size_t next = 0;
  std::size_t above = 0;
  for (;;) {
    const std::size_t b1_index = above + ((above & 1) ^ static_cast<std::size_t>(black));
    const uint32_t b1 = reference[b1_index];
    const uint32_t b2 = reference[b1_index + 1];
    const uint32_t a1 = coding[next];
    if (b2 < a1) {
      writer_.Put(kPassWord.value, kPassWord.bits);
      a0 = b2;
    } else if (int64_t offset = int64_t{a1} - int64_t{b1};
               offset >= -kFarthestVertical && offset <= kFarthestVertical) {
      const G4CodeWord &word = kVerticalWords[offset + kFarthestVertical];
      writer_.Put(word.value, word.bits);
      a0 = a1;
      black = !black;
      ++next;
    } else {
      const uint32_t a2 = coding[next + 1];
      writer_.Put(kHorizontalWord.value, kHorizontalWord.bits);
      PutRun(a1 - a0, black);
      PutRun(a2 - a1, !black);
      a0 = a2;
      next += 2;
    }
    if (a0 >= width_)
      return;
    while (reference[above] <= a0)
      ++above;
  }
}

// A run as make-up codes for all but its last 0..63 pixels (the longest
// make-up code as often as it takes) and the terminating code for those.
void G4Encoder::PutRun(uint32_t run, bool black) {
  const G4RunCodeWords &words = black ? kBlackRunWords : kWhiteRunWords;
  // Past the longest make-up code and the next one (64), the longest.
  while (run >= kLongestMakeUp + 64) {
    const G4CodeWord &longest = words.make_up[kLongestMakeUp / 64];
    writer_.Put(longest.value, longest.bits);
    run -= kLongestMakeUp;
  }
  if (run >= 64) {
    const G4CodeWord &make_up = words.make_up[run / 64];
    writer_.Put(make_up.value, make_up.bits);
    run %= 64;
  }
  const G4CodeWord &terminating = words.terminating[run];
  writer_.Put(terminating.value, terminating.bits);
}

} // namespace calstool
