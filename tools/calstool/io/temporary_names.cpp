/*
 * Builds the names of temporary files and recognises them again, with one mark and one ending
 * shared by both directions.
 */
#include "io/temporary_names.h"

namespace calstool {

namespace {

constexpr char kMark[] = ".calstool-";
constexpr char kEnding[] = ".part";

} // namespace

std::string TemporaryName(const std::string &stem, uint64_t number) {
  return stem + kMark + std::to_string(number) + kEnding;
}

std::optional<std::string> StemOfTemporaryName(const std::string &name) {
  const std::string ending = kEnding;
  if (name.size() <= ending.size() ||
      name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
    return std::nullopt;
  // The last mark counts, so a stem may itself contain ".calstool-".
  std::size_t mark = name.rfind(kMark);
  if (mark == std::string::npos)
    return std::nullopt;
  // sizeof counts the closing zero, hence the minus one. In "a.cal.calstool-17.part" mark is 5,
  // digits 15 and end 17.
  std::size_t digits = mark + sizeof kMark - 1;
  std::size_t end = name.size() - ending.size();
  if (digits == end)
    return std::nullopt;
  for (std::size_t i = digits; i < end; ++i)
    if (name[i] < '0' || name[i] > '9')
      return std::nullopt;
  return name.substr(0, mark);
}

} // namespace calstool
