// check --verify: the files of a run compared with a manifest's checksums,
// and the files it names that the run did not reach.
#pragma once

#include "archive/check_result.h"
#include "archive/manifest.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace calstool {

class ManifestCheck {
public:
  explicit ManifestCheck(Manifest manifest);

  // The kind of the manifest's checksums: the one the run must take.
  DigestKind kind() const { return kind_; }

  // Compares result with the manifest, by the path as the walk named it: a
  // file whose checksum differs is damaged, one that the manifest does not
  // name a warning.
  void Compare(CheckResult &result);

  // A damaged result for each file the manifest names that no Compare
  // reached, in the manifest's order.
  std::vector<CheckResult> Missing() const;

private:
  struct Expected {
    std::string checksum;
    bool seen = false;
  };
  DigestKind kind_;
  std::vector<std::string> order_; // the manifest's paths, each once
  std::unordered_map<std::string, Expected> expected_;
};

} // namespace calstool
