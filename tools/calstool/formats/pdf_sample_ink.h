// What an image XObject's samples mean as ink: its colour space (grey,
// RGB, CMYK, their calibrated and ICC forms, or a palette over them), its
// bits per sample and its /Decode array give each pixel a grey, which is
// ink when it is darker than the middle; an image mask is ink where it
// paints.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

class PdfSampleInk {
public:
  // Reads the image's dictionary; throws ToolError about subject for a
  // colour space or sample size that is not supported.
  PdfSampleInk(QPDFObjectHandle image_dict, const std::string &subject);

  int components() const { return components_; }
  int bits() const { return bits_; }
  // The bytes of one row of width pixels of samples.
  uint64_t SampleRowBytes(uint32_t width) const;
  // Whether a pixel of a one-component image with this sample is ink.
  bool IsInk(uint32_t sample) const { return single_ink_[sample] != 0; }
  // A row of samples as packed ink bits (raster/raster.h).
  void PackRow(const uint8_t *samples, uint8_t *row, uint32_t width) const;

private:
  enum class Space { Grey, Rgb, Cmyk };
  void ReadColourSpace(QPDFObjectHandle space, const std::string &subject);
  void ReadPalette(QPDFObjectHandle space, const std::string &subject);
  void MakeTables(QPDFObjectHandle decode);
  bool InkOfComponents(const double *values) const;
  void PackSamples(const uint8_t *samples, uint8_t *row, uint32_t width) const;

  int components_ = 1;
  int bits_ = 8;
  Space space_ = Space::Grey;
  // A palette: its colours' components, 0..1, base_components_ per entry.
  bool indexed_ = false;
  int base_components_ = 1;
  std::vector<double> palette_;
  // One component: ink of every sample value. Several: each component's
  // value (after /Decode) for every sample value.
  std::vector<uint8_t> single_ink_;
  std::vector<std::vector<double>> component_values_;
  // One component of at most 8 bits: for every byte of samples, the ink
  // bits of the 8 / bits_ samples it holds, first sample highest.
  std::array<uint8_t, 256> byte_ink_{};
};

} // namespace calstool
