#include "codec/g4_decoder.h"

#include "codec/g4_code_tables.h"
#include "driver/tool_error.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace calstool {

namespace {

constexpr const char *kDataEnds = "the data ends before the last row";
constexpr const char *kInvalidCode = "an invalid code";
constexpr const char *kPastRowEnd = "a run past the row's end";
constexpr const char *kOutOfOrder = "a change left of the one before it";
constexpr const char *kEmptyRun = "a run of no pixels inside the row";
constexpr const char *kUncompressed = "an uncompressed-mode code";

// The width four times after a row's changing elements, and room for them
// and for the changes at the row's end that a code stores before the row
// is done (two for a horizontal code, which the sentinels' room covers).
// The search for b1 stops at the first or the second of them (whichever
// has b1's parity); VL1 there steps on by one (the change before b1 is then
// the width too, not left of a1), to the third, and a pass there takes b2
// from the fourth: still the width, and so past the row's end.
constexpr std::size_t kSentinels = 4;
constexpr std::size_t kSpare = kSentinels + 1;
// The most changing elements that the bits of one window can add.
constexpr std::size_t kPerWindow = 64;

// Draws a row's black runs into row, RowBytes(width) bytes. The row is
// drawn 64 pixels at a time, the first in the top bit: the word being
// drawn stays in a register until a run leaves it (a hatched row has a
// dozen runs in one word), then goes into the row with its first pixel in
// the first byte.
void DrawBlackRuns(const uint32_t *changes, uint32_t width, uint8_t *row) {
  const std::size_t bytes = RowBytes(width);
  std::memset(row, 0, bytes);
  auto put = [row, bytes](uint32_t word, uint64_t ink) {
    const std::size_t at = std::size_t{word} * 8;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    ink = __builtin_bswap64(ink);
#endif
    if (at + 8 <= bytes)
      std::memcpy(row + at, &ink, 8);
    else
      std::memcpy(row + at, &ink, bytes - at);
  };
  uint32_t at = 0; // the word held in ink
  uint64_t ink = 0;
  for (std::size_t k = 0; changes[k] < width; k += 2) {
    const uint32_t from = changes[k];
    const uint32_t to = changes[k + 1];
    const uint32_t first = from >> 6;
    const uint32_t last = (to - 1) >> 6;
    if (first != at) {
      put(at, ink);
      ink = 0;
      at = first;
    }
    const uint64_t head = ~uint64_t{0} >> (from & 63);
    const uint64_t tail = ~uint64_t{0} << (63 - ((to - 1) & 63));
    if (first == last) {
      ink |= head & tail;
      continue;
    }
    put(at, ink | head);
    // The words between are whole, and before the last one.
    std::memset(row + (std::size_t{first} + 1) * 8, 0xFF, std::size_t{last - first - 1} * 8);
    at = last;
    ink = tail;
  }
  put(at, ink);
}

// True unless a0 < a1 <= width, in one comparison: a0 is at least -1 and
// left of the width.
inline bool OutsideRow(int64_t a1, int64_t a0, int64_t width) {
  return static_cast<uint64_t>(a1 - a0 - 1) >= static_cast<uint64_t>(width - a0);
}

} // namespace

G4Decoder::G4Decoder(CodedInput input, uint32_t width, uint32_t height, std::string subject)
    : bits_(std::move(input.read)), width_(width), height_(height), subject_(std::move(subject)) {
  if (width_ == 0 || height_ == 0)
    throw ToolError(subject_, "the page has no pixels");
  window_ = bits_.Refill(window_);
  if (window_.held == 0)
    throw ToolError(subject_, "the page holds no coded data");
  // The row above the first is white: no changing elements.
  reference_.assign(kLead + kSpare, width_);
  reference_[0] = 0;
}

void G4Decoder::SkipRow() {
  if (next_row_ >= height_)
    throw ToolError(subject_, "read past the last row");
  // The bits after a failure are no longer where a row starts: every row
  // from there on fails too.
  if (failed_)
    Damaged("after the failure of this row");
  failed_ = true;
  DecodeRow();
  failed_ = false;
  ++next_row_;
}

void G4Decoder::ReadRow(uint8_t *row) {
  SkipRow();
  // The row decoded is the reference for the next one now.
  DrawBlackRuns(reference_.data() + kLead, width_, row);
}

// Where the decoding stands, in bits from the start of the data.
uint64_t G4Decoder::BitsTaken() const {
  return bits_.bytes_taken() * 8 - static_cast<uint64_t>(window_.held);
}

// Two end-of-line codes where a row would start.
bool G4Decoder::AtEndOfBlock() {
  constexpr uint32_t kEndOfBlock = (1u << kEndOfLineBits) | 1u;
  return Peek(2 * kEndOfLineBits) == kEndOfBlock &&
         window_.held >= 2 * kEndOfLineBits;
}

// True when the held bits from the byte after data_end (a bit position) on
// are all 0: the bits left in data_end's own byte are the padding of the
// last code.
bool G4Decoder::OnlyZerosHeld(uint64_t data_end) {
  window_ = bits_.Refill(window_);
  int64_t skip = static_cast<int64_t>((8 - data_end % 8) % 8);
  if (window_.held <= skip)
    return true;
  uint64_t bits = window_.bits << skip;
  int64_t held = window_.held - skip;
  uint64_t mask = held >= 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> held);
  return (bits & mask) == 0;
}

// The data after the last row is, in a whole file, nothing or an
// end-of-block code. Rows that decode after the last one, up to the end or
// an end-of-block code, are rows the header does not count; anything else
// is bytes that do not belong to the page. Each extra row takes at least a
// bit, so the work stays in proportion to the data.
CodedDataEnd G4Decoder::ReadToEnd() {
  if (next_row_ < height_ || failed_)
    throw ToolError(subject_, "the end of the coded data looked for before the last row");
  CodedDataEnd end;
  const uint64_t rows_end = BitsTaken();
  uint64_t data_end = rows_end;
  bool clean = true; // the bits from data_end on are all there is to count
  if (AtEndOfBlock()) {
    window_.Skip(2 * kEndOfLineBits);
    end.end_of_block = true;
    data_end = BitsTaken();
  } else if (!OnlyZerosHeld(rows_end)) {
    uint64_t extra = 0;
    for (;;) {
      try {
        DecodeRow();
      } catch (const ToolError &) {
        clean = false;
        break;
      }
      ++extra;
      if (AtEndOfBlock()) {
        window_.Skip(2 * kEndOfLineBits);
        end.end_of_block = true;
        break;
      }
      if (OnlyZerosHeld(BitsTaken()))
        break;
    }
    if (clean) {
      end.extra_rows = extra;
      data_end = BitsTaken();
    }
  }
  end.coded_bytes = (data_end + 7) / 8;
  bool all_zero = clean && OnlyZerosHeld(data_end);
  bits_.Drain(all_zero);
  end.trailing_bytes = bits_.bytes_taken() - end.coded_bytes;
  end.trailing_zero = all_zero;
  failed_ = true; // nothing is left to read
  return end;
}

void G4Decoder::Damaged(const char *reason) const {
  throw ToolError(subject_,
                  Detailed("the coded data is damaged or cut short at row " +
                               std::to_string(next_row_ + 1) + " of " + std::to_string(height_),
                           reason));
}

// The next count bits of the decoder's window, topped up first when it
// holds fewer.
uint32_t G4Decoder::Peek(int count) {
  if (window_.held < count)
    window_ = bits_.Refill(window_);
  return window_.Peek(count);
}

// A code that the tables do not know, where held bits were left of a
// window topped up for lookup_bits: damage, or the zeros past the end of
// the data.
void G4Decoder::BadCode(int64_t held, int lookup_bits) const {
  Damaged(held < lookup_bits ? kDataEnds : kInvalidCode);
}

// Room in coding_ for count changing elements and for as many more as the
// bits of one window can add (each takes at least a bit), but no more than
// a row can hold: its width. It grows by doubling, so memory follows the
// rows' needs, whatever width a header claims.
void G4Decoder::MakeRoom(std::size_t count) {
  const std::size_t most = kLead + std::size_t{width_} + kSpare;
  const std::size_t need = std::min(kLead + count + kPerWindow + kSpare, most);
  if (need > coding_.size())
    coding_.resize(std::max(need, std::min(coding_.size() * 2, most)));
}

// Decodes the next row into coding_, from the changing elements of the row
// above in reference_, then makes it the reference for the row below.
//
// a0 is where the coding stands, -1 (before the first pixel) at the start;
// colour is that of the pixels from a0 on. b1 is the first changing element
// of the row above right of a0 that starts a run of the other colour: its
// index has the parity of colour. b points at it when a code starts: after
// V0 and VL1 it moves one on, after a pass two on, and that is b1 again
// (the changes of a row increase); after VR1 one on, and two more when the
// change there is a1 itself. After the other codes it moves one on (one
// back when a1 is left of b1, to the lead 0 when b1 is the first change)
// and steps by two until it is right of a0. So the colour is not kept: it
// is the parity of b's index.
//
// The window stays in locals, topped up in line. Room for the changing
// elements is made when the window is topped up, for all that its bits can
// add, so that no code checks it.
void G4Decoder::DecodeRow() {
  MakeRoom(0);
  const int64_t width = width_;
  int64_t a0 = -1;
  const uint32_t *above = reference_.data() + kLead;
  const uint32_t *b = above;
  uint32_t *found = coding_.data() + kLead;
  uint32_t *next = found; // after the changing elements found so far
  CodedBits::Window window = window_;
  auto top_up = [&] {
    window = bits_.HoldsWord() ? bits_.TakeWord(window) : bits_.Fill(window);
    const auto count = static_cast<std::size_t>(next - found);
    if (kLead + count + kPerWindow + kSpare > coding_.size()) {
      MakeRoom(count);
      found = coding_.data() + kLead;
      next = found + count;
    }
  };
  // A run of one colour: make-up codes, then a terminating code. room is
  // the most pixels the run may cover. In line, so that the window and the
  // rows stay in registers.
  // The colour is a type (std::true_type for black), so that each colour's
  // table is read without a test.
  auto read_run = [&](auto black, uint32_t room) __attribute__((always_inline)) {
    constexpr int kLookupBits = black ? kBlackLookupBits : kWhiteLookupBits;
    const auto &codes = black ? kBlackRunCodes.data() : kWhiteRunCodes.data();
    uint32_t run = 0;
    for (;;) {
      if (window.held < kBlackLookupBits)
        top_up();
      const G4RunCode code = codes[window.Peek(kLookupBits)];
      const int bits = code.bits();
      // One test for both faults: no code (length 0), or one longer than
      // the bits left at the data's end.
      if (static_cast<uint64_t>(bits - 1) >= static_cast<uint64_t>(window.held)) {
        if (bits == 0)
          BadCode(window.held, kLookupBits);
        Damaged(kDataEnds);
      }
      window.bits <<= bits;
      window.held -= bits;
      run += code.run();
      if (code.terminating())
        break;
      // After each make-up code too, so that no series of them can wrap
      // the count around.
      if (run > room)
        Damaged(kPastRowEnd);
    }
    if (run > room)
      Damaged(kPastRowEnd);
    return run;
  };
  // b1 right of a0 again, after a code that may have passed it. (At the
  // row's end every sentinel is the width: no search.)
  auto find_b1 = [&] {
    if (a0 < width)
      while (*b <= a0)
        b += 2;
  };
  while (a0 < width) {
    if (window.held < kEndOfLineBits)
      top_up();
    const int64_t b1 = *b;
    // V0 (1), VR1 (011) and VL1 (010), the commonest codes by far, without
    // a lookup. V0 puts a1 on b1, which is right of a0 and at most the
    // width. A vertical code's change is stored even at the row's end, and
    // taken back when the row is done: there is room for it.
    const uint32_t top = window.Peek(3);
    if (top >= 4) {
      if (!window.Skip(1))
        Damaged(kDataEnds);
      ++b;
      *next++ = static_cast<uint32_t>(b1);
      a0 = b1;
      continue;
    }
    if (top >= 2) {
      if (!window.Skip(3))
        Damaged(kDataEnds);
      const int64_t a1 = b1 + static_cast<int64_t>(top & 1) * 2 - 1;
      if (OutsideRow(a1, a0, width))
        Damaged(a1 > width ? kPastRowEnd : kOutOfOrder);
      // The change before b1 is left of b1 - 1: the next b1 is after b1,
      // and past the change after it only when that is b1 + 1 and a1 too
      // (a branch rather than a select, which would chain each step to
      // the load before it; at the row's end b stays).
      ++b;
      if (*b <= a1 && a1 < width)
        b += 2;
      *next++ = static_cast<uint32_t>(a1);
      a0 = a1;
      continue;
    }
    // Then horizontal (001) and pass (0001), also without a lookup.
    if (top == 1) {
      if (!window.Skip(3))
        Damaged(kDataEnds);
      const auto start = static_cast<uint32_t>(std::max<int64_t>(a0, 0));
      uint32_t a1 = start;
      uint32_t a2 = start;
      // The colour from a0 on, 0 white: the parity of b's index.
      if (((b - above) & 1) == 0) {
        a1 += read_run(std::false_type{}, width_ - start);
        a2 = a1 + read_run(std::true_type{}, width_ - a1);
      } else {
        a1 += read_run(std::true_type{}, width_ - start);
        a2 = a1 + read_run(std::false_type{}, width_ - a1);
      }
      // A run of no pixels is only the first at the row's start, or the
      // second when the first reaches the row's end.
      if ((a1 == start && a0 >= 0) || (a2 == a1 && a1 < width_))
        Damaged(kEmptyRun);
      // Stored even at the row's end, as vertical codes' are.
      next[0] = a1;
      next[1] = a2;
      next += 2;
      a0 = a2;
      find_b1();
      continue;
    }
    if (window.Peek(4) == 1) {
      if (!window.Skip(4))
        Damaged(kDataEnds);
      // b2 < a1, and a1 is at most the width: a pass never ends the row.
      const int64_t b2 = b[1];
      if (b2 >= width)
        Damaged(kPastRowEnd);
      a0 = b2;
      b += 2;
      continue;
    }
    const G4ModeCode &mode = kModeCodes[window.Peek(kModeLookupBits)];
    if (mode.mode == G4Mode::Vertical) {
      if (!window.Skip(mode.bits))
        Damaged(kDataEnds);
      const int64_t a1 = b1 + mode.offset;
      if (OutsideRow(a1, a0, width))
        Damaged(a1 > width ? kPastRowEnd : kOutOfOrder);
      b = a1 < b1 ? b - 1 : b + 1;
      *next++ = static_cast<uint32_t>(a1);
      a0 = a1;
      find_b1();
    } else if (mode.mode == G4Mode::Extension) {
      Damaged(kUncompressed);
    } else {
      // An end-of-line code where a row starts is the end of the block:
      // the page's rows stop here.
      if (a0 < 0 && window.Peek(kEndOfLineBits) == 1 && window.held >= kEndOfLineBits)
        Damaged(kDataEnds);
      BadCode(window.held, kEndOfLineBits);
    }
  }
  window_ = window;
  // A code that ended the row stored the width as a change, a horizontal
  // code up to twice: they are taken back. (The lead 0 stops the search.)
  while (next[-1] >= width_)
    --next;
  std::fill_n(next, kSentinels, width_);
  std::swap(reference_, coding_);
}

} // namespace calstool
