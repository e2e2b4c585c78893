/*
 * Writes a shard's summary as JSON and rebuilds a file's CheckResult from its JSON line. The
 * digest and file count in the summary let a reader prove that it holds the same names. The keys
 * read here must stay those that the check writes, since a missing one throws.
 */
#include "commands/shard_record.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace calstool {

// Sorting a copy makes the digest independent of the order in which files were checked. The
// newline keeps "ab", "c" apart from "a", "bc".
std::string NamesDigest(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  uint64_t hash = kFnv1a64Basis;
  // The inner call hashes the name onto the running hash, the outer one adds the newline.
  for (const std::string &name : names)
    hash = Fnv1a64("\n", Fnv1a64(name, hash));
  // Sixteen digits and the closing NUL.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

Json ShardSummary(const Shard &shard, const std::vector<std::string> &roots,
                  std::vector<std::string> names, std::size_t walked) {
  // Counted before names is moved from.
  std::size_t files = names.size();
  return {{"index", shard.index}, {"count", shard.count},
          {"roots", roots},       {"files", files},
          {"walked", walked},     {"names_digest", NamesDigest(std::move(names))}};
}

namespace {

// A new verdict must join this list, or its lines cannot be read back.
Verdict VerdictOfName(const std::string &name) {
  for (Verdict verdict : {Verdict::Ok, Verdict::Warning, Verdict::Damaged, Verdict::Unsupported,
                          Verdict::NotCals})
    if (name == VerdictName(verdict))
      return verdict;
  throw std::invalid_argument("no such verdict: " + name);
}

// Null gives none; an absent key throws.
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
  for (const Json &reason : object.at("reasons"))
    result.reasons.push_back(
        Finding{reason.at("code").get<std::string>(), reason.at("text").get<std::string>()});
  result.rtype = Optional<int>(object, "rtype");
  result.pronom_signature = object.at("pronom_signature").get<bool>();
  // A null puid is how a line says the file is not CALS.
  result.cals = !object.at("puid").is_null();
  // Either key may be absent, hence contains before at.
  for (const char *digest : {"sha256", "sha512"})
    if (object.contains(digest) && !object.at(digest).is_null())
      result.checksum = object.at(digest).get<std::string>();
  result.width = Optional<uint32_t>(object, "width");
  result.height = Optional<uint32_t>(object, "height");
  // A null density leaves the field's own default.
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
