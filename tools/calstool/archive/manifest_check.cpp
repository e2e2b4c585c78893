/*
 * Holds a manifest's checksums by path and marks each path that a compared result names, so that
 * the paths left unmarked become the missing files. Missing gives the right answer only after
 * Compare has been called for the whole run: until then it also reports files not yet reached.
 */
#include "archive/manifest_check.h"

#include "io/names.h"
#include "text/printable.h"

namespace calstool {

ManifestCheck::ManifestCheck(Manifest manifest) : kind_(manifest.kind) {
  // A path listed twice keeps its first checksum and a single place in the order.
  for (ManifestEntry &entry : manifest.entries)
    if (expected_.emplace(entry.path, Expected{std::move(entry.checksum)}).second)
      order_.push_back(std::move(entry.path));
}

void ManifestCheck::Compare(CheckResult &result) {
  auto found = expected_.find(result.path);
  if (found == expected_.end()) {
    // Only Ok is changed, so a verdict that is already worse is not softened to a warning.
    if (result.verdict == Verdict::Ok)
      result.verdict = Verdict::Warning;
    result.reasons.push_back(Finding{"fixity.not-in-manifest", "not in the manifest"});
    return;
  }
  // Marked before the checksums are compared: a file that differs, or has no checksum, was still
  // reached and is not missing.
  found->second.seen = true;
  if (!result.checksum.empty() && result.checksum != found->second.checksum) {
    result.verdict = Verdict::Damaged;
    result.reasons.push_back(
        Finding{"fixity.changed",
                std::string("changed since the manifest: ") + DigestName(kind_) + " differs"});
  }
}

std::vector<CheckResult> ManifestCheck::Missing() const {
  std::vector<CheckResult> missing;
  for (const std::string &path : order_) {
    if (expected_.at(path).seen)
      continue;
    CheckResult result;
    result.file = Printable(path);
    result.path = path;
    result.verdict = Verdict::Damaged;
    result.reasons.push_back(
        Finding{"fixity.missing", LocalFileSize(path)
                                      ? "named in the manifest, but not among the files checked"
                                      : "named in the manifest, but missing"});
    missing.push_back(std::move(result));
  }
  return missing;
}

} // namespace calstool
