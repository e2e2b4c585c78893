/*
 * Builds the escaped copy in one pass over the printable text, so the ampersands its own entities
 * bring in are not escaped again.
 */
#include "report/html_text.h"

#include "text/printable.h"

namespace calstool {

std::string HtmlText(const std::string &text) {
  std::string escaped;
  for (char c : Printable(text)) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '"': escaped += "&quot;"; break;
    case '\'': escaped += "&#39;"; break;
    default: escaped += c; break;
    }
  }
  return escaped;
}

} // namespace calstool
