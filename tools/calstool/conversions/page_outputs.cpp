/*
 * Names the CALS files that the pages of one document become, and runs the writing of them page by
 * page. PageOutputName makes a name, PageOfOutputName takes one apart, and NamesPageOf makes the
 * name again to confirm it fits a given page count. EachPageToCals uses the same naming and
 * gathers one outcome for each page it gets to, so a failed page is reported beside the written
 * ones.
 */
#include "conversions/page_outputs.h"

#include "io/byte_input.h"
#include "io/interrupts.h"
#include "io/names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace calstool {

namespace {

// An output there already: a local file (or anything else at its path),
// or a name the driver opens for reading.
bool OutputExists(const Driver &driver, const std::string &name) {
  if (IsLocalName(name)) {
    // The link itself is looked at, not its target, so a link that leads nowhere still counts as
    // an output.
    std::error_code error;
    return std::filesystem::symlink_status(std::filesystem::u8path(LocalPath(name)), error)
                   .type() != std::filesystem::file_type::not_found &&
           !error;
  }
  try {
    ByteInput probe(driver, name);
    return true;
  } catch (const ToolError &) {
    return false;
  }
}

} // namespace

std::string PageOutputName(const std::string &stem, int number, int count) {
  std::string digits = std::to_string(number);
  // Page 7 of 12 gives STEM-007.cal and page 7 of 1200 gives STEM-0007.cal. The min below keeps
  // the unsigned subtraction from wrapping when number has more digits than width.
  std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
  return stem + "-" + std::string(width - std::min(width, digits.size()), '0') + digits + ".cal";
}

std::optional<PageName> PageOfOutputName(const std::string &name) {
  constexpr std::size_t kMostDigits = 9; // within an int
  const std::string ending = ".cal";
  if (name.size() <= ending.size() ||
      name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
    return std::nullopt;
  std::size_t end = name.size() - ending.size();
  // The last dash divides the name, so a stem may hold dashes: a-b-012.cal is page 12 of a-b. The
  // length check above leaves end at 1 or more, so end - 1 cannot wrap.
  std::size_t dash = name.rfind('-', end - 1);
  if (dash == std::string::npos || end - dash - 1 < 3 || end - dash - 1 > kMostDigits)
    return std::nullopt;
  PageName page;
  for (std::size_t i = dash + 1; i < end; ++i) {
    if (name[i] < '0' || name[i] > '9')
      return std::nullopt;
    page.number = page.number * 10 + (name[i] - '0');
  }
  page.stem = name.substr(0, dash);
  return page;
}

// Making the name again catches a wrong digit count: x-0007.cal parses as page 7, but for 12 pages
// that page is x-007.cal.
bool NamesPageOf(const PageName &page, const std::string &name, int count) {
  return page.number >= 1 && page.number <= count &&
         PageOutputName(page.stem, page.number, count) == name;
}

std::string ManyPagesProblem(const char *kind, int count) {
  return std::string("the ") + kind + " has " + std::to_string(count) +
         " pages; give --to cal --out-dir DIR to write a CALS file for each";
}

std::vector<PageOutcome>
EachPageToCals(const Driver &driver, const std::string &in, int count, const std::string &stem,
               bool keep_existing, std::optional<int> planned,
               const std::function<void(int number, const std::string &output)> &write_page) {
  if (planned && *planned != count)
    throw ToolError(in, "has " + std::to_string(count) + " pages now, not the " +
                            std::to_string(*planned) + " it had when the run began");
  std::vector<PageOutcome> outcomes;
  for (int number = 1; number <= count; ++number) {
    PageOutcome outcome;
    outcome.page = number;
    outcome.output = PageOutputName(stem, number, count);
    if (keep_existing && OutputExists(driver, outcome.output)) {
      outcome.skipped = true;
    } else {
      try {
        // PagesCutShort is a ToolError too, so its handler has to come first. It records the page
        // and ends the loop, which leaves fewer outcomes than count.
        write_page(number, outcome.output);
      } catch (const PagesCutShort &failure) {
        if (StopRequested())
          throw;
        outcome.error = failure.what();
        outcomes.push_back(std::move(outcome));
        break;
      } catch (const ToolError &failure) {
        if (StopRequested())
          throw; // the rest of the pages are not begun
        outcome.error = failure.what();
      }
    }
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

} // namespace calstool
