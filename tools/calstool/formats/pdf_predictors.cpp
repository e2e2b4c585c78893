/*
 * Works out from a stream's dictionary how long the rows of its Flate and LZW predictors are,
 * without decoding any of its data. FilterEntries turns /Filter and /DecodeParms into lists,
 * PredictorsOf pairs the two and has RowsOf check and measure each pair, and
 * RefuseLongPredictorRows holds the results to a limit. A caller has to ask before it starts to
 * decode the stream, or the check comes too late.
 */
#include "formats/pdf_predictors.h"

#include "driver/tool_error.h"

namespace calstool {

std::vector<QPDFObjectHandle> FilterEntries(QPDFObjectHandle object) {
  if (object.isArray())
    return object.getArrayAsVector();
  // Null gives an empty list, not a list of one null, so PredictorsOf can tell absent parameters
  // by empty().
  if (object.isNull())
    return {};
  return {object};
}

namespace {

// The rows of one predictor's parameters; of 0 bytes for none.
PredictorRows RowsOf(QPDFObjectHandle parameters, const std::string &subject,
                     const std::string &what) {
  if (!parameters.isDictionary())
    return {};
  auto number = [&](const char *key, long long fallback) {
    QPDFObjectHandle entry = parameters.getKey(key);
    long long value = fallback;
    if (!entry.isNull() && !entry.getValueAsInt(value))
      throw ToolError(subject, what + " predictor has a " + key + " that is no whole number");
    return value;
  };
  // A /Predictor of 1, the default, means no prediction, so the other entries are not read and
  // cannot cause an error.
  if (number("/Predictor", 1) < 2)
    return {};
  long long columns = number("/Columns", 1);
  long long colours = number("/Colors", 1);
  long long bits = number("/BitsPerComponent", 8);
  // With these limits the product below is at most 2^32 * 2^16 * 16 = 2^52 bits, which cannot
  // overflow 64 bits.
  constexpr long long kLargestColumns = 1ll << 32;
  constexpr long long kLargestColours = 1ll << 16;
  PredictorRows rows;
  rows.parameters = " (/Columns " + std::to_string(columns) + ", /Colors " +
                    std::to_string(colours) + ", /BitsPerComponent " + std::to_string(bits) + ")";
  if (columns < 1 || columns > kLargestColumns || colours < 1 || colours > kLargestColours ||
      (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
    throw ToolError(subject, what + " predictor has no usable row size" + rows.parameters);
  // Rounded up to whole bytes: 10 columns of one 1-bit colour make (10 + 7) / 8 = 2 bytes.
  rows.bytes = (static_cast<uint64_t>(columns) * static_cast<uint64_t>(colours) *
                    static_cast<uint64_t>(bits) +
                7) /
               8;
  return rows;
}

} // namespace

std::vector<PredictorRows> PredictorsOf(QPDFObjectHandle stream, const std::string &subject,
                                        const std::string &what) {
  QPDFObjectHandle dict = stream.getDict();
  std::vector<QPDFObjectHandle> filters = FilterEntries(dict.getKey("/Filter"));
  std::vector<QPDFObjectHandle> parameters = FilterEntries(dict.getKey("/DecodeParms"));
  std::vector<PredictorRows> found;
  for (std::size_t i = 0; i < filters.size() && !parameters.empty(); ++i) {
    std::string filter;
    if (!filters[i].getValueAsName(filter) ||
        (filter != "/FlateDecode" && filter != "/LZWDecode"))
      continue;
    // One dictionary of parameters beside several filters is taken as
    // every filter's, which is the most a reader could make of it.
    PredictorRows rows = RowsOf(
        parameters.size() == filters.size() ? parameters[i] : parameters[0], subject, what);
    // A real predictor has rows of at least 1 byte, so 0 can stand for none.
    if (rows.bytes > 0)
      found.push_back(rows);
  }
  return found;
}

void RefuseLongPredictorRows(QPDFObjectHandle stream, const std::string &subject,
                             const std::string &what) {
  for (const PredictorRows &rows : PredictorsOf(stream, subject, what))
    if (rows.bytes > kMostPredictorRowBytes)
      throw ToolError(subject, what + " predictor has rows of " + std::to_string(rows.bytes) +
                                   " bytes" + rows.parameters + ", more than the " +
                                   std::to_string(kMostPredictorRowBytes) + " that are read");
}

} // namespace calstool
