/*
 * Turns rows of PDF image samples into rows of one bit a pixel, set where the pixel is ink. The
 * constructor reads the image's dictionary once, and its steps build on each other: the bits a
 * sample, then the colour space with its palette, then the tables made from both and from /Decode.
 * PackRow changes none of that state; it picks the quickest way the tables allow. Samples of one
 * component and up to 8 bits are looked up a whole byte at a time, and the rest go pixel by pixel
 * through PackSamples. Both ways rest on InkOfComponents for what counts as ink.
 */
#include "formats/pdf_sample_ink.h"

#include "driver/tool_error.h"
#include "formats/pdf_predictors.h"
#include "raster/grey_threshold.h"
#include "raster/raster.h"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace calstool {

namespace {

// Grey from 0 to 1 is scaled to whole numbers up to this before the ink test: 0.5 becomes 32768.
constexpr uint32_t kGreyScale = 65535;

// A colour space is a bare name or an array that starts with one. Anything else comes back as its
// text, cut to 40 characters, which serves for the error message.
std::string NameOf(QPDFObjectHandle object) {
  if (object.isArray() && object.getArrayNItems() > 0)
    object = object.getArrayItem(0);
  std::string name;
  return object.getValueAsName(name) ? name : object.unparse().substr(0, 40);
}

// Keeps the first bytes of a stream's data and lets the rest go by.
class FirstBytes : public Pipeline {
public:
  explicit FirstBytes(std::size_t limit) : Pipeline("palette", nullptr), limit_(limit) {}
  void write(const unsigned char *data, std::size_t length) override {
    // Never more than limit_ bytes are held, so the subtraction cannot go below 0. Once full, kept
    // is 0 and the rest of the data is dropped, however much the stream decodes to.
    std::size_t kept = std::min(length, limit_ - bytes_.size());
    bytes_.append(reinterpret_cast<const char *>(data), kept);
  }
  void finish() override {}
  const std::string &bytes() const { return bytes_; }

private:
  std::size_t limit_;
  std::string bytes_;
};

uint32_t SampleAt(const uint8_t *samples, uint64_t index, int bits) {
  if (bits == 8)
    return samples[index];
  if (bits == 16)
    return uint32_t{samples[index * 2]} << 8 | samples[index * 2 + 1];
  // Samples are packed from the high bit down, and 1, 2 or 4 bits never straddle two bytes. Sample
  // 5 of 2 bits starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
  uint64_t bit = index * static_cast<uint64_t>(bits);
  return (samples[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & ((1u << bits) - 1);
}

// One component of 1 to 8 bits: each byte of ink bits is made from the
// Bits bytes of samples it covers, each looked up whole in the table of
// their ink (PdfSampleInk::byte_ink_), so that no sample is taken out on
// its own. The last byte takes only the sample bytes the row has.
template <int Bits>
void PackBytesOfInk(const std::array<uint8_t, 256> &byte_ink, const uint8_t *samples,
                    std::size_t sample_bytes, uint8_t *row, std::size_t bytes) {
  constexpr int kPerByte = 8 / Bits;
  // Eight pixels take exactly Bits sample bytes, so each such group fills one byte of ink. With
  // 2-bit samples, 3 sample bytes and 2 bytes of ink, one byte is whole and the last is made from
  // the 1 sample byte left.
  std::size_t whole = std::min(bytes, sample_bytes / Bits);
  for (std::size_t i = 0; i < whole; ++i) {
    const uint8_t *from = samples + i * Bits;
    unsigned ink = 0;
    // A table entry holds kPerByte ink bits at its low end, so shifting by that many makes room
    // for the next, leftmost pixels first.
    for (int j = 0; j < Bits; ++j)
      ink = ink << kPerByte | byte_ink[from[j]];
    row[i] = static_cast<uint8_t>(ink);
  }
  if (whole == bytes)
    return;
  std::size_t left = sample_bytes - whole * Bits;
  unsigned ink = 0;
  // Sample bytes past the row's end count as no ink and are not read, but still shift, so that the
  // pixels before them keep their places.
  for (std::size_t j = 0; j < Bits; ++j)
    ink = ink << kPerByte | (j < left ? byte_ink[samples[whole * Bits + j]] : 0u);
  row[whole] = static_cast<uint8_t>(ink);
}

} // namespace

PdfSampleInk::PdfSampleInk(QPDFObjectHandle dict, const std::string &subject) {
  // A mask paints where its sample, through /Decode, is 0: as black does
  // in grey.
  bool mask = false;
  // An /ImageMask that is missing or no boolean leaves mask false.
  mask = dict.getKey("/ImageMask").getValueAsBool(mask) && mask;
  int bits = 0;
  bool has_bits = dict.getKey("/BitsPerComponent").getValueAsInt(bits);
  if (mask) {
    if (has_bits && bits != 1)
      throw ToolError(subject, "the page's image mask has " + std::to_string(bits) +
                                   " bits a sample (a mask has 1)");
    bits_ = 1;
  } else {
    if (!has_bits || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
      throw ToolError(subject, "the page's image has " +
                                   (has_bits ? std::to_string(bits) : std::string("no")) +
                                   " bits a sample (1, 2, 4, 8 or 16 are read)");
    bits_ = bits;
    ReadColourSpace(dict.getKey("/ColorSpace"), subject);
  }
  // Has to come last: the tables' sizes and values depend on bits_, components_ and the palette.
  MakeTables(dict.getKey("/Decode"));
}

uint64_t PdfSampleInk::SampleRowBytes(uint32_t width) const {
  // Each row starts on a byte boundary, so its bits are rounded up: 10 pixels of one 1-bit
  // component take 2 bytes. The product is worked out in 64 bits, since a 32-bit width times the
  // other two could overflow.
  return (uint64_t{width} * static_cast<uint64_t>(components_) * static_cast<uint64_t>(bits_) + 7) /
         8;
}

void PdfSampleInk::ReadColourSpace(QPDFObjectHandle space, const std::string &subject) {
  std::string family = NameOf(space);
  // The calibrated spaces are taken as the plain ones; their white point and gamma are not read.
  if (family == "/DeviceGray" || family == "/CalGray" || family == "/G") {
    space_ = Space::Grey;
  } else if (family == "/DeviceRGB" || family == "/CalRGB" || family == "/RGB") {
    space_ = Space::Rgb;
  } else if (family == "/DeviceCMYK" || family == "/CMYK") {
    space_ = Space::Cmyk;
  } else if (family == "/ICCBased" && space.isArray() && space.getArrayNItems() >= 2 &&
             space.getArrayItem(1).isStream()) {
    // Stays 0 when /N is missing or no whole number, and is then refused below.
    int count = 0;
    space.getArrayItem(1).getDict().getKey("/N").getValueAsInt(count);
    if (count != 1 && count != 3 && count != 4)
      throw ToolError(subject, "the page's image has an ICC colour space of " +
                                   std::to_string(count) + " components (1, 3 or 4 are read)");
    // The profile itself is not read: its number of components alone decides which plain space
    // stands in for it.
    space_ = count == 1 ? Space::Grey : count == 3 ? Space::Rgb : Space::Cmyk;
  } else if (family == "/Indexed" && !indexed_) {
    ReadPalette(space, subject);
    // ReadPalette has set components_ to 1 for the index, which the line at the end would
    // overwrite with the base space's count.
    return;
  } else if (space.isNull()) {
    throw ToolError(subject, "the page's image has no colour space");
  } else {
    throw ToolError(subject, "the page's image has the colour space " + family +
                                 " (grey, RGB, CMYK, ICC and palettes over them are read)");
  }
  components_ = space_ == Space::Grey ? 1 : space_ == Space::Rgb ? 3 : 4;
}

// [/Indexed base hival lookup]: each sample is an entry of a palette of
// colours in the base space, which lookup holds as one byte a component.
void PdfSampleInk::ReadPalette(QPDFObjectHandle space, const std::string &subject) {
  // Set before the base space is read, so that a palette over another palette is refused instead
  // of recursing.
  indexed_ = true;
  int highest = -1;
  if (space.getArrayNItems() != 4 || !space.getArrayItem(2).getValueAsInt(highest) || highest < 0 ||
      highest > 255)
    throw ToolError(subject, "the page's image has a damaged palette");
  ReadColourSpace(space.getArrayItem(1), subject);
  // ReadColourSpace has just left the base space's count in components_. It is kept for the
  // palette's colours, while the samples themselves are single indexes. space_ stays that of the
  // base, which InkOfComponents needs.
  base_components_ = components_;
  components_ = 1;
  QPDFObjectHandle lookup = space.getArrayItem(3);
  // The third item is the highest index, not the count: 3 over RGB means 4 colours of 3 bytes, 12
  // in all.
  std::size_t needed =
      static_cast<std::size_t>(highest + 1) * static_cast<std::size_t>(base_components_);
  std::string bytes;
  if (lookup.isStream()) {
    // Must come before pipeStreamData, which is where decoding starts.
    RefuseLongPredictorRows(lookup, subject, "the page's image palette");
    FirstBytes first(needed);
    lookup.pipeStreamData(&first, 0, qpdf_dl_generalized, true);
    bytes = first.bytes();
  } else {
    // A lookup that is neither stream nor string leaves bytes empty and fails the check below,
    // since at least one byte is needed.
    lookup.getValueAsString(bytes);
  }
  if (bytes.size() < needed)
    throw ToolError(subject, "the page's image palette holds " + std::to_string(bytes.size()) +
                                 " bytes, fewer than its " + std::to_string(highest + 1) +
                                 " colours need");
  // Bytes beyond those needed are ignored. The cast to uint8_t matters where char is signed: 0xFF
  // has to become 1.0, not a negative number.
  palette_.resize(needed);
  for (std::size_t i = 0; i < needed; ++i)
    palette_[i] = static_cast<uint8_t>(bytes[i]) / 255.0;
}

// Each sample value s of n bits maps to D0 + s (D1 - D0) / (2^n - 1) with
// the component's pair of /Decode; the default pair is 0 and 1, or 0 and
// 2^n - 1 for a palette's index.
void PdfSampleInk::MakeTables(QPDFObjectHandle decode) {
  uint32_t top = (1u << bits_) - 1;
  std::vector<double> pairs;
  // A /Decode with the wrong number of entries is passed over, and one bad entry discards all the
  // pairs, so the default is used whole and never mixed with given values.
  if (decode.isArray() && decode.getArrayNItems() == 2 * components_) {
    for (int i = 0; i < 2 * components_; ++i) {
      double value = 0;
      if (!decode.getArrayItem(i).getValueAsNumber(value) || !std::isfinite(value)) {
        pairs.clear();
        break;
      }
      pairs.push_back(value);
    }
  }
  if (pairs.empty())
    for (int i = 0; i < components_; ++i) {
      pairs.push_back(0);
      pairs.push_back(indexed_ ? top : 1);
    }
  // One list for each component, indexed by the raw sample. With 1 bit and /Decode [1 0], sample 0
  // gives 1 and sample 1 gives 0, which swaps ink and paper.
  component_values_.assign(static_cast<std::size_t>(components_), std::vector<double>(top + 1));
  for (int k = 0; k < components_; ++k) {
    double low = pairs[static_cast<std::size_t>(2 * k)];
    double high = pairs[static_cast<std::size_t>(2 * k + 1)];
    for (uint32_t s = 0; s <= top; ++s)
      component_values_[static_cast<std::size_t>(k)][s] = low + s * (high - low) / top;
  }
  // With several components the ink depends on their combination, so component_values_ is kept and
  // PackSamples decides each pixel.
  if (components_ != 1)
    return;
  single_ink_.resize(top + 1);
  for (uint32_t s = 0; s <= top; ++s) {
    double value = component_values_[0][s];
    if (indexed_) {
      // An index outside the palette takes its nearest end: with 10 colours, 4-bit sample 12 uses
      // entry 9.
      auto entry = static_cast<std::size_t>(std::clamp<long>(
          std::lround(value), 0, static_cast<long>(palette_.size()) / base_components_ - 1));
      single_ink_[s] =
          InkOfComponents(palette_.data() + entry * static_cast<std::size_t>(base_components_));
    } else {
      single_ink_[s] = InkOfComponents(&value);
    }
  }
  // From here on a single component is looked up in single_ink_ or byte_ink_, so the values can
  // go.
  component_values_.clear();
  if (bits_ > 8)
    return;
  int per_byte = 8 / bits_;
  // Works out the ink of every possible sample byte, first pixel in the highest bit used. If 2-bit
  // samples 0 and 1 are ink and 2 and 3 are not, the byte 0x1B (0, 1, 2, 3) gives binary 1100.
  for (uint32_t value = 0; value < 256; ++value) {
    unsigned ink = 0;
    for (int i = 0; i < per_byte; ++i)
      ink = ink << 1 | single_ink_[(value >> (8 - bits_ * (i + 1))) & top];
    byte_ink_[value] = static_cast<uint8_t>(ink);
  }
}

// Grey from colour as PDF converts it: 0.3 R + 0.59 G + 0.11 B, and
// 1 - min(1, 0.3 C + 0.59 M + 0.11 Y + K).
bool PdfSampleInk::InkOfComponents(const double *values) const {
  double grey = values[0];
  if (space_ == Space::Rgb)
    grey = 0.3 * values[0] + 0.59 * values[1] + 0.11 * values[2];
  else if (space_ == Space::Cmyk)
    grey = 1 - std::min(1.0, 0.3 * values[0] + 0.59 * values[1] + 0.11 * values[2] + values[3]);
  // A /Decode may reach outside 0 to 1, and a negative grey would not survive the cast to an
  // unsigned number.
  grey = std::clamp(grey, 0.0, 1.0);
  return IsInkLevel(static_cast<uint32_t>(std::lround(grey * kGreyScale)), kGreyScale);
}

// samples must hold SampleRowBytes(width) bytes and row must have room for RowBytes(width).
void PdfSampleInk::PackRow(const uint8_t *samples, uint8_t *row, uint32_t width) const {
  const std::size_t sample_bytes = SampleRowBytes(width);
  const std::size_t bytes = RowBytes(width);
  if (components_ != 1 || bits_ > 8)
    PackSamples(samples, row, width);
  else if (bits_ == 8)
    PackBytesOfInk<8>(byte_ink_, samples, sample_bytes, row, bytes);
  else if (bits_ == 4)
    PackBytesOfInk<4>(byte_ink_, samples, sample_bytes, row, bytes);
  else if (bits_ == 2)
    PackBytesOfInk<2>(byte_ink_, samples, sample_bytes, row, bytes);
  else
    PackBytesOfInk<1>(byte_ink_, samples, sample_bytes, row, bytes);
  // The byte tables also turn the unused bits at the end of the last sample byte into ink or
  // paper, so whatever they left past the row's width has to be cleared.
  ClearPadding(row, width);
}

// 16-bit samples, or several components: each pixel on its own. A pixel
// the same as the one before it (paper, mostly) is not worked out again.
void PdfSampleInk::PackSamples(const uint8_t *samples, uint8_t *row, uint32_t width) const {
  // The loop only sets bits for ink, so the row has to start as all paper.
  std::memset(row, 0, RowBytes(width));
  std::vector<double> values(static_cast<std::size_t>(components_));
  const auto pixel_bits = static_cast<uint64_t>(components_) * static_cast<uint64_t>(bits_);
  // Neighbours can be compared as bytes only when each pixel starts on a byte: 8-bit RGB does with
  // 24 bits, 4-bit RGB does not with 12.
  const bool whole_bytes = pixel_bits % 8 == 0;
  const std::size_t pixel_bytes = static_cast<std::size_t>(pixel_bits / 8);
  bool ink = false;
  for (uint32_t x = 0; x < width; ++x) {
    if (whole_bytes && x > 0 &&
        std::memcmp(samples + x * pixel_bytes, samples + (x - 1) * pixel_bytes, pixel_bytes) == 0) {
      // the same samples as the pixel before: the same ink
    } else if (components_ == 1) {
      ink = single_ink_[SampleAt(samples, x, bits_)] != 0;
    } else {
      for (int k = 0; k < components_; ++k)
        values[static_cast<std::size_t>(k)] =
            component_values_[static_cast<std::size_t>(k)][SampleAt(
                samples,
                uint64_t{x} * static_cast<uint64_t>(components_) + static_cast<uint64_t>(k),
                bits_)];
      ink = InkOfComponents(values.data());
    }
    // The leftmost pixel is the highest bit: pixel 10 sets 0x20 in byte 1.
    if (ink)
      row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
}

} // namespace calstool
