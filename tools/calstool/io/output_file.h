// Where a conversion's output goes. A local file is written under a
// temporary name beside it and takes its own name only at Commit()
// (io/output_place.h says what it keeps of the file it replaces); when the
// target goes without a Commit() the temporary file is removed, so a
// failed run never leaves a file that looks finished, nor harms the file
// that was there before. Names that the driver routes elsewhere ("mem:...")
// are written in place and removed again when the run fails; URLs are
// refused, as the driver cannot write them.
#pragma once

#include "driver/driver.h"
#include "io/byte_output.h"
#include "io/output_place.h"

#include <memory>
#include <string>

namespace calstool {

class OutputTarget {
public:
  // Throws ToolError for a name that cannot be written. links says what a
  // local output does with a link at its place (io/output_place.h): a run
  // into a folder of its own (convert --out-dir, check --report) replaces
  // it, as the links it finds there are not the user's choice of where a
  // page goes, as a single convert's output is.
  OutputTarget(const Driver &driver, std::string name, LinksAtOutputs links);
  ~OutputTarget();
  OutputTarget(const OutputTarget &) = delete;
  OutputTarget &operator=(const OutputTarget &) = delete;

  const std::string &name() const { return name_; }
  // The name to write to until Commit() (the temporary file for a local
  // file, the name itself otherwise), for a writer that opens it itself.
  const std::string &BeginWrite();
  // The output created afresh under the name BeginWrite() gives; the target
  // keeps it and closes it at Commit(). Throws ToolError.
  ByteOutput &OpenBytes();
  // Closes what OpenBytes gave, checking that every byte reached the file,
  // and syncs a local file, without giving it its name yet: what may run
  // while a check of the content that decides on the commit goes on.
  // Throws ToolError.
  void Complete();
  // Closes what OpenBytes gave unless Complete() or Release() did, and gives
  // a local file its name, synced first unless that was done. Throws
  // ToolError.
  void Commit();

  // The same in steps, for a run that puts many outputs in place together
  // at its end: Release() closes what OpenBytes gave, checking every byte,
  // and releases a local file's place (io/output_place.h) until Sync()
  // waits for the file to be on the disk and Commit() gives it its name.
  // Each throws ToolError.
  void Release();
  void Sync();

private:
  const Driver &driver_;
  std::string name_;
  std::unique_ptr<OutputPlace> place_; // for a local file
  std::unique_ptr<ByteOutput> bytes_;
  bool begun_ = false;
  bool completed_ = false;
  bool committed_ = false;
};

} // namespace calstool
