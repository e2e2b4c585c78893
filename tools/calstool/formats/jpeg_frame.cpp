#include "formats/jpeg_frame.h"

namespace calstool {

namespace {

constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;

uint32_t Big16(const uint8_t *bytes) { return uint32_t{bytes[0]} << 8 | bytes[1]; }

// SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM, RST0 to RST7, SOI.
bool StandsAlone(uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == kStartOfImage;
}

} // namespace

bool ReadJpegFrame(const uint8_t *data, std::size_t size, JpegFrame &frame) {
  if (size < 2 || data[0] != 0xFF || data[1] != kStartOfImage)
    return false;
  std::size_t at = 2;
  while (at < size) {
    if (data[at] != 0xFF)
      return false;
    while (at < size && data[at] == 0xFF) // fill bytes
      ++at;
    if (at >= size)
      return false;
    uint8_t marker = data[at++];
    if (StandsAlone(marker))
      continue;
    if (marker == kStartOfScan || marker == kEndOfImage || size - at < 2)
      return false;
    std::size_t length = Big16(data + at);
    if (length < 2 || size - at < length)
      return false;
    if (IsFrameMarker(marker)) {
      if (length < 8)
        return false;
      frame.height = Big16(data + at + 3);
      frame.width = Big16(data + at + 5);
      frame.components = data[at + 7];
      frame.progressive = (marker & 3) == 2;
      return true;
    }
    at += length;
  }
  return false;
}

} // namespace calstool
