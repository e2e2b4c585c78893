// The code words of Group 4 (two-dimensional) coding as lookup tables: one
// for the mode codes, indexed by the next 7 bits of the data, and one for
// each colour's run-length codes, indexed by the next 12 (white) or 13
// (black) bits. An entry gives what the code means and how many of those
// bits it takes, so that a code is read with one lookup.
#pragma once

#include <array>
#include <cstdint>

namespace calstool {

enum class G4Mode : uint8_t {
  Pass,
  Horizontal,
  Vertical,  // offset gives a1 - b1
  Extension, // 0000001xxx: an extension such as uncompressed mode
  Zeros,     // 0000000: the start of an end-of-line code, or damage
};

struct G4ModeCode {
  G4Mode mode;
  int8_t offset;
  uint8_t bits;
};

constexpr int kModeLookupBits = 7;
// Indexed by the next kModeLookupBits bits; every index has a meaning.
extern const std::array<G4ModeCode, 1 << kModeLookupBits> kModeCodes;

// A run-length code in two bytes, so that both colours' tables stay small
// enough for the first-level cache: the run in the top 12 bits, the code's
// length in the low 4. A run under 64 is a terminating code that ends the
// run; from 64 on it is a make-up code, after which more codes follow.
// Length 0: no run-length code starts with these bits (an end-of-line code
// among them).
struct G4RunCode {
  uint16_t packed;

  constexpr uint32_t run() const { return packed >> 4; }
  constexpr int bits() const { return packed & 15; }
  constexpr bool terminating() const { return packed < (64 << 4); }
};

constexpr int kWhiteLookupBits = 12;
constexpr int kBlackLookupBits = 13;
constexpr int kEndOfLineBits = 12;
// Indexed by the next kWhiteLookupBits and kBlackLookupBits bits.
extern const std::array<G4RunCode, 1 << kWhiteLookupBits> kWhiteRunCodes;
extern const std::array<G4RunCode, 1 << kBlackLookupBits> kBlackRunCodes;

// The same code words for writing: a word's bits are the low bits of value.
struct G4CodeWord {
  uint16_t value;
  uint8_t bits;
};

constexpr uint32_t kLongestMakeUp = 2560;

// One colour's run-length code words: terminating codes by run (0..63) and
// make-up codes by run / 64 (64..kLongestMakeUp; entry 0 is unused).
struct G4RunCodeWords {
  std::array<G4CodeWord, 64> terminating;
  std::array<G4CodeWord, kLongestMakeUp / 64 + 1> make_up;
};

extern const G4RunCodeWords kWhiteRunWords;
extern const G4RunCodeWords kBlackRunWords;
extern const G4CodeWord kEndOfLineCodeWord;

} // namespace calstool
