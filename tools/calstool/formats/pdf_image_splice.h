// A PDF whose images' data is streamed into it as it is written. libqpdf
// holds a stream's data whole while it writes it, so it is given a short
// placeholder for each image instead; here the document it wrote goes to
// the output with each placeholder replaced by the image's coded bytes,
// read from their source a piece at a time, and with the /Length of each
// image and every offset of the cross-reference table moved to match.
#pragma once

#include "io/byte_output.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace calstool {

using CodedPiece = std::function<void(const uint8_t *, std::size_t)>;

struct SplicedImage {
  std::string placeholder; // the stream data that libqpdf was given
  uint64_t size = 0;       // of the bytes coded hands on
  // Hands every byte of the image, in order, to the piece sink.
  std::function<void(const CodedPiece &)> coded;
};

// Placeholders for count images, each unlike any other text of a document
// (a random tag and the image's number), all of one length.
std::vector<std::string> ImagePlaceholders(std::size_t count);

// Writes document (a PDF with a classic cross-reference table, as libqpdf
// writes it without object streams) to output, each image's placeholder
// replaced by its bytes. Throws ToolError about subject when the document
// is not laid out so, or when an image's source gives other than its size;
// what a source or the output throws comes out unchanged.
void WriteSplicedPdf(const std::string &document, const std::vector<SplicedImage> &images,
                     ByteOutput &output, const std::string &subject);

} // namespace calstool
