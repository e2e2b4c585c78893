/*
 * Builds a JSON value's one-line text by recursion: the brackets and separators are written here,
 * while keys and scalars go through dump() for quoting and escaping.
 */
#include "text/json_line.h"

namespace calstool {

namespace {

void Append(std::string &out, const Json &value) {
  if (value.is_object()) {
    out += '{';
    // Empty before the first member, so an empty object gives {} and two members give {"a": 1,
    // "b": 2}.
    const char *separator = "";
    for (const auto &[key, member] : value.items()) {
      out += separator;
      out += Json(key).dump();
      out += ": ";
      Append(out, member);
      separator = ", ";
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    const char *separator = "";
    for (const Json &element : value) {
      out += separator;
      Append(out, element);
      separator = ", ";
    }
    out += ']';
  } else {
    out += value.dump();
  }
}

} // namespace

std::string JsonLine(const Json &value) {
  std::string out;
  Append(out, value);
  return out;
}

} // namespace calstool
