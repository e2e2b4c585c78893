// The rows of a PDF stream's Flate and LZW predictors. libqpdf sizes its
// buffers from /Columns, /Colors and /BitsPerComponent as a stream gives
// them, before it has decoded a byte, so a few bytes of parameters could
// ask for gigabytes: they are read, and bounded, before any decoding.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

// The entries of a stream's /Filter or /DecodeParms, which hold one filter
// or an array of them.
std::vector<QPDFObjectHandle> FilterEntries(QPDFObjectHandle object);

struct PredictorRows {
  uint64_t bytes = 0;
  std::string parameters; // " (/Columns 8, /Colors 1, /BitsPerComponent 8)", for messages
};

// The rows of each predictor that the stream's filters use, in filter
// order (none: empty). Throws ToolError about subject, naming what ("the
// page's image"), for parameters that are no row size.
std::vector<PredictorRows> PredictorsOf(QPDFObjectHandle stream, const std::string &subject,
                                        const std::string &what);

// Longer rows than a stream other than an image has any use for.
constexpr uint64_t kMostPredictorRowBytes = uint64_t{4} << 20;

// Throws ToolError as PredictorsOf does, and for a predictor whose rows
// are longer than kMostPredictorRowBytes.
void RefuseLongPredictorRows(QPDFObjectHandle stream, const std::string &subject,
                             const std::string &what);

} // namespace calstool
