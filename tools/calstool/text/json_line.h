// Every JSON that calstool prints: nlohmann/json builds and escapes it, and
// this writes it on one line with a space after each ':' and ',', as
// calstool's JSON has always looked.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace calstool {

// Keys stay in the order they were put in.
using Json = nlohmann::ordered_json;

// value on one line. Its strings must be UTF-8 (calstool puts text from
// files through Printable first); a string that is not is an error.
std::string JsonLine(const Json &value);

} // namespace calstool
