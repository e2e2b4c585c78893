// Where a conversion's output goes. A local file is written under a
// temporary name beside it and takes its own name only at Commit(); when
// the target goes without a Commit() the temporary file is removed, so a
// failed run never leaves a file that looks finished, nor harms the file
// that was there before. Names that the driver routes elsewhere ("mem:...")
// are written in place; URLs are refused, as the driver cannot write them.
#pragma once

#include <cstdio>
#include <string>

namespace calstool {

class OutputTarget {
public:
  explicit OutputTarget(std::string name);
  ~OutputTarget();
  OutputTarget(const OutputTarget &) = delete;
  OutputTarget &operator=(const OutputTarget &) = delete;

  const std::string &name() const { return name_; }
  bool local() const { return local_; }
  // The name to write to until Commit(): the temporary path for a local
  // file, the name itself otherwise.
  const std::string &write_name() const { return write_name_; }

  // The temporary file opened for writing (local targets only); the target
  // keeps it and closes it at Commit(). Throws ToolError.
  std::FILE *OpenFile();
  // Closes what OpenFile gave, checking that every byte reached the file,
  // and gives a local file its name. Throws ToolError.
  void Commit();

private:
  std::string name_;
  bool local_;
  std::string write_name_;
  std::FILE *file_ = nullptr;
  bool committed_ = false;
};

} // namespace calstool
