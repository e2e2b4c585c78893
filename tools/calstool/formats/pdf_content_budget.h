// How much of a PDF page's content the tool reads to find the page's
// image, so that a page of a few bytes cannot take the machine's memory or
// hours of its time: the page's content and every form it draws are
// charged to one budget as their decoded bytes arrive.
#pragma once

#include <cstdint>
#include <string>

namespace calstool {

struct PdfContentBudget {
  // Decoded bytes of the page's content streams and its forms', white
  // space and comments included, counted once for every time a stream is
  // read.
  uint64_t decoded_bytes = uint64_t{256} << 20;
  // Tokens: operators, operands, and each run of white space or comment
  // between them.
  uint64_t tokens = 10'000'000;
};

// A page's budget being spent. Each charge that goes over it throws
// ToolError about subject, saying which bound the page reached.
class PdfContentMeter {
public:
  PdfContentMeter(const PdfContentBudget &budget, std::string subject);

  void ChargeBytes(uint64_t count);
  void ChargeToken();

private:
  PdfContentBudget budget_;
  std::string subject_;
  uint64_t bytes_ = 0;
  uint64_t tokens_ = 0;
};

} // namespace calstool
