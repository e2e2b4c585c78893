/*
 * Writes the check report as one HTML page: the head with totals and filter, a card for each
 * result, then the script. Each part is built as a string and put out before the next is made, so
 * the page's whole text is never held at once. File names, thumbnail names, finding codes and
 * reason texts pass through HtmlText on their way in. Thumbnails belong to results by index, and
 * the classes, ids and data attributes are the ones that page_assets.cpp relies on.
 */
#include "report/report_page.h"

#include "cals/identification.h"
#include "raster/area_scaler.h"
#include "report/html_text.h"
#include "report/page_assets.h"

#include <cstdarg>
#include <cstdio>

namespace calstool {

namespace {

// Text beyond 255 characters is cut off, so this is for short pieces with numbers in them; names,
// codes and reasons of unknown length are joined on as strings instead.
std::string Formatted(const char *format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// A result without a layout counts as not turned.
bool QuarterTurned(const CheckResult &result) {
  return result.layout && (result.layout->turn == 90 || result.layout->turn == 270);
}

// The page's sides as it shows upright.
ScaledSize UprightSize(const CheckResult &result) {
  // A side that is not known counts as 0.
  uint32_t width = result.width.value_or(0);
  uint32_t height = result.height.value_or(0);
  return QuarterTurned(result) ? ScaledSize{height, width} : ScaledSize{width, height};
}

// A page of 2550 by 3300 pixels at 300 dpi reads 8.50 by 11.00 in, 216 by 279 mm. Without a
// positive density only the pixels are given, which also keeps the division below from a zero.
std::string SizeText(const CheckResult &result) {
  ScaledSize size = UprightSize(result);
  if (result.density <= 0)
    return Formatted("%u &times; %u pixels", size.width, size.height);
  double inches = 1.0 / result.density;
  return Formatted("%u &times; %u pixels<br>%.2f &times; %.2f in, %.0f &times; %.0f mm at %d dpi%s",
                   size.width, size.height, size.width * inches, size.height * inches,
                   size.width * inches * 25.4, size.height * inches * 25.4, result.density,
                   result.density_default ? " (assumed: no usable density record)" : "");
}

// How the stored raster is shown upright.
std::string LayoutText(const Layout &layout) {
  if (layout.turn == 0)
    return layout.mirrored ? "shown mirrored" : "upright as stored";
  // The words follow the order of the steps, mirror first and turn second; the other order would
  // describe a different picture for a quarter turn.
  return Formatted("shown %sturned %d&deg; counter-clockwise",
                   layout.mirrored ? "mirrored, then " : "", layout.turn);
}

std::string BytesText(const CheckResult &result) {
  std::string text = Formatted("%llu bytes", static_cast<unsigned long long>(result.file_bytes));
  if (result.trailing_bytes != 0)
    text += Formatted(", %llu after the coded data",
                      static_cast<unsigned long long>(result.trailing_bytes));
  return text;
}

// The thumbnail at the size it was made, or a box of the same place that
// says why there is none. A page whose data breaks is drawn down to the
// break and hatched below it.
std::string Preview(const CheckResult &result, const std::string &thumbnail) {
  if (thumbnail.empty()) {
    // The missing width is tested first: without it nothing can be said about the rows, whatever
    // the verdict.
    const char *why = !result.width ? "the file cannot be read as a CALS page"
                      : result.verdict == Verdict::Damaged
                          ? "not one row of its coded data can be decoded"
                          : "the page could not be drawn";
    return std::string("<div class=\"preview none\"><strong>no preview</strong><span>") + why +
           "</span></div>";
  }
  ScaledSize upright = UprightSize(result);
  // The sides are worked out again from the upright page, so the box given here must be the one
  // the thumbnails were made with.
  ScaledSize shown =
      FitInBox(upright.width, upright.height, kReportThumbnailSide, kReportThumbnailSide);
  // The stated width and height let the browser keep the place free, so that the cards do not jump
  // as the lazily loaded images arrive.
  std::string preview = "<div class=\"preview\"><img src=\"" + HtmlText(thumbnail) +
                        "\" width=\"" + std::to_string(shown.width) + "\" height=\"" +
                        std::to_string(shown.height) + "\" alt=\"\" loading=\"lazy\"></div>";
  // A break at or past the height loses no row and gets no note. The numbers count stored rows,
  // which on a page turned by a quarter run as columns in the picture; hence the words "as
  // stored".
  if (result.broken_row && result.height && *result.broken_row < *result.height)
    preview += Formatted("<p class=\"partial\">The first %u of %u rows as stored; the data "
                         "breaks there, and the hatched part is lost.</p>",
                         *result.broken_row, *result.height);
  return preview;
}

// The checksum's first digits, the whole on hover and in what a click
// copies.
std::string ChecksumText(const std::string &checksum, const std::string &kind) {
  constexpr std::size_t kShownDigits = 12;
  // A checksum shorter than the shown digits is taken whole by substr, with no error.
  return "<span class=\"checksum\" title=\"" + kind + " " + checksum +
         " (click to copy)\" data-checksum=\"" + checksum + "\">" +
         checksum.substr(0, kShownDigits) + "&hellip;</span>";
}

// The codes of result, each once, separated by spaces.
std::string CodesAttribute(const CheckResult &result) {
  std::string codes;
  // The spaces around both sides make the search match whole codes: with AB12 already listed, AB1
  // is still added. A code must hold no space itself, since the page's script splits the list
  // there.
  for (const Finding &reason : result.reasons)
    if ((" " + codes + " ").find(" " + reason.code + " ") == std::string::npos)
      codes += (codes.empty() ? "" : " ") + reason.code;
  return codes;
}

// The verdict's name is used twice, as the card's class and as the word shown, so it has to be one
// word that the style sheet and the script's filter know. Rows whose values are missing are left
// out, so a file that could not be read still gets a card.
std::string Card(const CheckResult &result, const std::string &thumbnail,
                 const std::string &checksum_kind) {
  const char *verdict = VerdictName(result.verdict);
  std::string name = HtmlText(result.file);
  std::string card = std::string("<article class=\"card ") + verdict + "\" data-codes=\"" +
                     HtmlText(CodesAttribute(result)) + "\">" +
                     Preview(result, thumbnail) + "<h2 title=\"" + name + "\">" + name +
                     "</h2><p class=\"verdict\">" + verdict + "</p><dl>";
  if (result.width && result.height)
    card += "<dt>Size</dt><dd>" + SizeText(result) + "</dd>";
  if (result.layout)
    card += "<dt>Layout</dt><dd>" + LayoutText(*result.layout) + "</dd>";
  card += "<dt>File</dt><dd>" + BytesText(result) + "</dd>";
  // Either cals or a known width is enough for the format row, so it can appear on a card that has
  // no size.
  if (result.cals || result.width)
    card += std::string("<dt>PUID</dt><dd>") + kCalsPuid + " (" + kCalsFormatName + ")</dd>";
  if (!result.checksum.empty())
    card += "<dt>Checksum</dt><dd>" + ChecksumText(result.checksum, checksum_kind) + "</dd>";
  card += "</dl>";
  // An empty list would still take up its margin in the card.
  if (!result.reasons.empty()) {
    card += "<ul class=\"reasons\">";
    for (const Finding &reason : result.reasons)
      card += "<li><code class=\"code\">" + HtmlText(reason.code) + "</code> " +
              HtmlText(reason.text) + "</li>";
    card += "</ul>";
  }
  return card + "</article>\n";
}

std::string Head(const CheckSummary &summary) {
  std::string files = Formatted("%llu file%s", static_cast<unsigned long long>(summary.files),
                                summary.files == 1 ? "" : "s");
  // The policy has to allow inline style and script because both stand in the page itself; without
  // that the browser would ignore them. The empty data: icon stops it from asking for a favicon.
  // The unsupported count appears only when it is above zero, and MB means a million bytes:
  // 2,500,000 bytes read 2.5 MB.
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing from the network, nothing but the page's own images.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "img-src 'self' data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<link rel=\"icon\" href=\"data:,\">\n"
      "<title>calstool check: " + files + "</title>\n<style>" + kReportStyle +
      "</style>\n</head>\n<body>\n<header>\n<h1>Check of " + files + "</h1>\n" +
      Formatted("<p class=\"summary\"><span class=\"count ok\">%llu ok</span>"
                "<span class=\"count warning\">%llu warning%s</span>"
                "<span class=\"count damaged\">%llu damaged</span>",
                static_cast<unsigned long long>(summary.ok),
                static_cast<unsigned long long>(summary.warnings),
                summary.warnings == 1 ? "" : "s", static_cast<unsigned long long>(summary.damaged)) +
      (summary.unsupported > 0
           ? Formatted("<span class=\"count unsupported\">%llu unsupported</span>",
                       static_cast<unsigned long long>(summary.unsupported))
           : std::string()) +
      Formatted("%.1f MB checked in %.1f s</p>\n", static_cast<double>(summary.bytes) / 1e6,
                summary.seconds);
  if (!summary.codes.empty()) {
    head += "<p class=\"codes\">";
    for (const auto &[code, files] : summary.codes)
      head += Formatted("<span class=\"count\">%llu file%s</span> <code>",
                        static_cast<unsigned long long>(files), files == 1 ? "" : "s") +
              HtmlText(code) + "</code> ";
    head += "</p>\n";
  }
  if (summary.interrupted)
    head += "<p class=\"interrupted\">The run was stopped before every file was checked: the "
            "page shows the files checked until then.</p>\n";
  // The empty value is what the script takes as no choice of code. The others are escaped as in
  // the cards' data-codes, and the browser undoes both, so the script compares the plain codes.
  std::string options = "<option value=\"\">every code</option>";
  for (const auto &[code, files] : summary.codes)
    options += "<option value=\"" + HtmlText(code) + "\">" + HtmlText(code) + "</option>";
  // The ids are the ones the script looks up, and it removes the hidden attribute from this
  // paragraph.
  return head + "<p class=\"filter\" hidden><label><input type=\"checkbox\" id=\"only-damaged\">"
                " Show only damaged files</label> <label>Show files with <select "
                "id=\"only-code\">" + options + "</select></label><span id=\"shown\"></span></p>\n"
                "</header>\n<main>\n";
}

void Put(ByteOutput &output, const std::string &text) { output.Write(text.data(), text.size()); }

} // namespace

void WriteReportPage(ByteOutput &output, const std::vector<CheckResult> &results,
                     const std::vector<std::string> &thumbnails, const CheckSummary &summary) {
  Put(output, Head(summary));
  if (results.empty())
    Put(output, "<p class=\"empty\">No CALS file was checked.</p>\n");
  // The list of thumbnails may be shorter than the results: a result without an entry gets an
  // empty name, for which Preview draws the box with the reason.
  for (std::size_t i = 0; i < results.size(); ++i)
    Put(output, Card(results[i], i < thumbnails.size() ? thumbnails[i] : std::string(),
                     summary.checksum_kind));
  // The script comes after the cards because it collects them the moment it runs; placed in the
  // head it would find none.
  Put(output, std::string("</main>\n<script>") + kReportScript + "</script>\n</body>\n</html>\n");
}

} // namespace calstool
