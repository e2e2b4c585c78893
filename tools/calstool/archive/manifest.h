// A BagIt payload manifest (RFC 8493, section 2.1.3): one "CHECKSUM  PATH"
// line a file, the path with CR, LF and '%' percent-encoded, as check
// --manifest writes it and check --verify reads it.
#pragma once

#include "archive/file_digest.h"
#include "driver/driver.h"
#include "io/output_place.h"

#include <string>
#include <vector>

namespace calstool {

struct ManifestEntry {
  std::string checksum; // lower-case hex
  std::string path;     // decoded: as the walk named the file
};

struct Manifest {
  DigestKind kind = DigestKind::Sha256; // the one its checksums' length gives
  std::vector<ManifestEntry> entries;
};

// Reads the manifest called name. Throws ToolError about it for one that
// cannot be read, or a line that is not a checksum of one kind and a path.
Manifest ReadManifest(const Driver &driver, const std::string &name);

// Writes entries to name, replacing it only once every line is written;
// links says what is done with a link at its place. Throws ToolError.
void WriteManifest(const Driver &driver, const std::string &name,
                   const std::vector<ManifestEntry> &entries, LinksAtOutputs links);

} // namespace calstool
