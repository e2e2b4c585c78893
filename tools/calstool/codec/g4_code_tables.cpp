/*
 * Builds the Group 4 lookup tables for decoding and the code word tables for encoding from one set
 * of words spelled out as bits, so that the two directions cannot disagree. For decoding, each
 * word is spread over every index that begins with it; for encoding, the same words are stored
 * under the run they code. The tables are filled by functions when the program's static objects
 * are initialised, so a static initialiser in another source file cannot count on finding them
 * ready.
 */
#include "codec/g4_code_tables.h"

#include <cstddef>

namespace calstool {

namespace {

// A code word written as its bits, first bit first, and the run it codes.
struct RunWord {
  // Only '0' and '1' may stand here: parsing subtracts '0' from each character without checking
  // it.
  const char *bits;
  uint16_t run;
};

// Terminating codes (0..63) and make-up codes (64..1728) for white runs.
constexpr RunWord kWhiteWords[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

// Terminating codes (0..63) and make-up codes (64..1728) for black runs.
constexpr RunWord kBlackWords[] = {
    {"0000110111", 0},       {"010", 1},              {"11", 2},
    {"10", 3},               {"011", 4},              {"0011", 5},
    {"0010", 6},             {"00011", 7},            {"000101", 8},
    {"000100", 9},           {"0000100", 10},         {"0000101", 11},
    {"0000111", 12},         {"00000100", 13},        {"00000111", 14},
    {"000011000", 15},       {"0000010111", 16},      {"0000011000", 17},
    {"0000001000", 18},      {"00001100111", 19},     {"00001101000", 20},
    {"00001101100", 21},     {"00000110111", 22},     {"00000101000", 23},
    {"00000010111", 24},     {"00000011000", 25},     {"000011001010", 26},
    {"000011001011", 27},    {"000011001100", 28},    {"000011001101", 29},
    {"000001101000", 30},    {"000001101001", 31},    {"000001101010", 32},
    {"000001101011", 33},    {"000011010010", 34},    {"000011010011", 35},
    {"000011010100", 36},    {"000011010101", 37},    {"000011010110", 38},
    {"000011010111", 39},    {"000001101100", 40},    {"000001101101", 41},
    {"000011011010", 42},    {"000011011011", 43},    {"000001010100", 44},
    {"000001010101", 45},    {"000001010110", 46},    {"000001010111", 47},
    {"000001100100", 48},    {"000001100101", 49},    {"000001010010", 50},
    {"000001010011", 51},    {"000000100100", 52},    {"000000110111", 53},
    {"000000111000", 54},    {"000000100111", 55},    {"000000101000", 56},
    {"000001011000", 57},    {"000001011001", 58},    {"000000101011", 59},
    {"000000101100", 60},    {"000001011010", 61},    {"000001100110", 62},
    {"000001100111", 63},    {"0000001111", 64},      {"000011001000", 128},
    {"000011001001", 192},   {"000001011011", 256},   {"000000110011", 320},
    {"000000110100", 384},   {"000000110101", 448},   {"0000001101100", 512},
    {"0000001101101", 576},  {"0000001001010", 640},  {"0000001001011", 704},
    {"0000001001100", 768},  {"0000001001101", 832},  {"0000001110010", 896},
    {"0000001110011", 960},  {"0000001110100", 1024}, {"0000001110101", 1088},
    {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472},
    {"0000001011010", 1536}, {"0000001011011", 1600}, {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes for runs of 1792..2560 pixels, the same for both colours.
constexpr RunWord kExtendedMakeUpWords[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},
    {"000000010010", 1984}, {"000000010011", 2048}, {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240}, {"000000010111", 2304},
    {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// Kept out of both run lists, so a decoder that meets it finds an entry of length 0 instead of a
// run. Its length has to agree with kEndOfLineBits, which is stored beside its value below.
constexpr const char *kEndOfLineWord = "000000000001";

// A code word as a number together with its length. The length is needed because leading zeros
// count: "0111" and "000111" both have the value 7, yet in white they code runs of 2 and 1.
struct Word {
  uint32_t value = 0;
  uint8_t bits = 0;
};

// Shifts the bits in from the left end of the text, counting each one: "00110101" gives value 53
// and length 8.
Word Parse(const char *text) {
  Word word;
  for (; *text != '\0'; ++text, ++word.bits)
    word.value = (word.value << 1) | static_cast<uint32_t>(*text - '0');
  return word;
}

// Gives every index of table whose first bits are the code word bits to
// entry, made by make_entry from the word's length.
template <typename Entry, std::size_t Size, typename MakeEntry>
void Place(std::array<Entry, Size> &table, int lookup_bits, const char *bits,
           MakeEntry make_entry) {
  // The word must not be longer than lookup_bits, or the shifts below would have a negative count.
  // No word in a table is the beginning of another, so the index ranges do not overlap and the
  // order of placing does not matter.
  Word word = Parse(bits);
  const Entry entry = make_entry(word.bits);
  // The bits behind the word may have any value, and each combination gets its own index. In the
  // 12-bit white table "0111" leaves 8 free bits, so its entry fills 256 places, from 7 << 8 =
  // 1792 to 2047.
  uint32_t spread = 1u << (lookup_bits - word.bits);
  uint32_t first = word.value << (lookup_bits - word.bits);
  for (uint32_t index = first; index < first + spread; ++index)
    table[index] = entry;
}

// Every index left out (the end-of-line code's among them) stays of length
// 0: no run-length code.
template <std::size_t Size, std::size_t Count>
std::array<G4RunCode, Size> MakeRunTable(int lookup_bits, const RunWord (&words)[Count]) {
  // The braces zero the table, which is what gives unplaced indexes their length of 0.
  std::array<G4RunCode, Size> table{};
  auto place = [&](const RunWord &word) {
    Place(table, lookup_bits, word.bits, [&](uint8_t bits) {
      // The longest run still fits above the four length bits: 2560 << 4 is 40960, below 65536.
      // The length, at most 13, fits in the low four. White "0111", a run of 2, packs to 2 << 4 |
      // 4 = 36.
      return G4RunCode{static_cast<uint16_t>(word.run << 4 | bits)};
    });
  };
  for (const RunWord &word : words)
    place(word);
  // The words shared by both colours go into each colour's table, so a decoder needs just one
  // lookup whatever the length of the run.
  for (const RunWord &word : kExtendedMakeUpWords)
    place(word);
  return table;
}

// The eleven words together cover all 128 indexes, so a decoder needs no check for an unknown
// mode. "1" alone takes the upper half, 64 to 127; "011" takes 48 to 63; the words of seven bits
// take one index each.
std::array<G4ModeCode, 1 << kModeLookupBits> MakeModeTable() {
  std::array<G4ModeCode, 1 << kModeLookupBits> table{};
  struct ModeWord {
    const char *bits;
    G4Mode mode;
    int8_t offset;
  };
  // The offset has a meaning for Vertical alone; the other modes carry 0. The last two words are
  // not coding steps but give the decoder a definite entry for data it has to treat separately.
  const ModeWord words[] = {
      {"0001", G4Mode::Pass, 0},      {"001", G4Mode::Horizontal, 0},
      {"1", G4Mode::Vertical, 0},     {"011", G4Mode::Vertical, 1},
      {"000011", G4Mode::Vertical, 2}, {"0000011", G4Mode::Vertical, 3},
      {"010", G4Mode::Vertical, -1},  {"000010", G4Mode::Vertical, -2},
      {"0000010", G4Mode::Vertical, -3}, {"0000001", G4Mode::Extension, 0},
      {"0000000", G4Mode::Zeros, 0},
  };
  for (const ModeWord &word : words)
    Place(table, kModeLookupBits, word.bits,
          [&](uint8_t bits) { return G4ModeCode{word.mode, word.offset, bits}; });
  return table;
}

// The encoder's counterpart of MakeRunTable: indexed by run instead of by bits, so that a word is
// found without a search.
template <std::size_t Count> G4RunCodeWords MakeRunWords(const RunWord (&words)[Count]) {
  G4RunCodeWords table{};
  auto place = [&table](const RunWord &run_word) {
    Word word = Parse(run_word.bits);
    G4CodeWord code{static_cast<uint16_t>(word.value), word.bits};
    // Make-up runs are multiples of 64, so dividing leaves no gaps: 64 goes to entry 1, 1728 to
    // 27, and the shared words carry on from 1792 at 28 to 2560 at 40. Entry 0 keeps length 0, as
    // runs below 64 have terminating codes.
    if (run_word.run < 64)
      table.terminating[run_word.run] = code;
    else
      table.make_up[run_word.run / 64] = code;
  };
  for (const RunWord &run_word : words)
    place(run_word);
  for (const RunWord &run_word : kExtendedMakeUpWords)
    place(run_word);
  return table;
}

} // namespace

const std::array<G4ModeCode, 1 << kModeLookupBits> kModeCodes = MakeModeTable();
const std::array<G4RunCode, 1 << kWhiteLookupBits> kWhiteRunCodes =
    MakeRunTable<1 << kWhiteLookupBits>(kWhiteLookupBits, kWhiteWords);
const std::array<G4RunCode, 1 << kBlackLookupBits> kBlackRunCodes =
    MakeRunTable<1 << kBlackLookupBits>(kBlackLookupBits, kBlackWords);
const G4RunCodeWords kWhiteRunWords = MakeRunWords(kWhiteWords);
const G4RunCodeWords kBlackRunWords = MakeRunWords(kBlackWords);
const G4CodeWord kEndOfLineCodeWord{static_cast<uint16_t>(Parse(kEndOfLineWord).value),
                                    kEndOfLineBits};

} // namespace calstool
