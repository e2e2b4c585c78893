// JPEG data held in memory, decoded a row at a time by libjpeg. libjpeg
// says nothing on standard error here: its failures, and its warnings that
// the data is corrupt or ends early (after which it would fill the rest of
// the image with grey and go on), stop the decoding and come back as its
// words for the caller's one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace calstool {

class JpegDecoder {
public:
  // data must outlive the decoder. libjpeg may hold at most max_memory
  // bytes: a progressive image, or one of several scans, is held whole.
  JpegDecoder(const uint8_t *data, std::size_t size, long max_memory);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder &) = delete;
  JpegDecoder &operator=(const JpegDecoder &) = delete;

  // Reads the headers and starts decoding (a progressive image is read
  // whole here); false when the data is damaged.
  bool Start();
  // What Start() found: the size, and the components of every sample.
  uint32_t width() const;
  uint32_t height() const;
  int components() const;
  // The next row, 8 bits a component with the components interleaved;
  // false when the data is damaged (the row is then not to be used).
  bool ReadRow(uint8_t *samples);
  // libjpeg's words for the damage once a call has returned false.
  const std::string &problem() const { return problem_; }
  // Whether Start() failed since the image would take more than
  // max_memory to decode.
  bool over_budget() const;

private:
  struct State;
  bool Failed();

  std::unique_ptr<State> state_;
  std::string problem_;
};

} // namespace calstool
