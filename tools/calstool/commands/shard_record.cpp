#include "commands/shard_record.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace calstool {

std::string NamesDigest(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  uint64_t hash = kFnv1a64Basis;
  for (const std::string &name : names)
    hash = Fnv1a64("\n", Fnv1a64(name, hash));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

Json ShardSummary(const Shard &shard, const std::vector<std::string> &roots,
                  std::vector<std::string> names, std::size_t walked) {
  std::size_t files = names.size();
  return {{"index", shard.index}, {"count", shard.count},
          {"roots", roots},       {"files", files},
          {"walked", walked},     {"names_digest", NamesDigest(std::move(names))}};
}

namespace {

Verdict VerdictOfName(const std::string &name) {
  if (name == "ok")
    return Verdict::Ok;
  if (name == "warning")
    return Verdict::Warning;
  if (name == "damaged")
    return Verdict::Damaged;
  throw std::invalid_argument("no such verdict: " + name);
}

template <typename T> std::optional<T> Optional(const Json &object, const char *key) {
  const Json &value = object.at(key);
  return value.is_null() ? std::nullopt : std::optional<T>(value.get<T>());
}

} // namespace

CheckResult CheckResultOfJson(const Json &object) {
  CheckResult result;
  result.file = object.at("file").get<std::string>();
  result.path = result.file;
  result.verdict = VerdictOfName(object.at("verdict").get<std::string>());
  result.reasons = object.at("reasons").get<std::vector<std::string>>();
  result.width = Optional<uint32_t>(object, "width");
  result.height = Optional<uint32_t>(object, "height");
  if (std::optional<int> density = Optional<int>(object, "density"))
    result.density = *density;
  result.density_default = object.at("density_source") != "header";
  const Json &layout = object.at("layout");
  if (!layout.is_null())
    result.layout = Layout{layout.at("mirrored").get<bool>(), layout.at("turn").get<int>()};
  result.file_bytes = object.at("file_bytes").get<uint64_t>();
  result.coded_bytes = object.at("coded_bytes").get<uint64_t>();
  result.trailing_bytes = object.at("trailing_bytes").get<uint64_t>();
  result.broken_row = Optional<uint32_t>(object, "broken_row");
  return result;
}

} // namespace calstool
