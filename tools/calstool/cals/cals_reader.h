// A CALS file read through the driver: the page's attributes as the driver
// reports them, and its coded bytes.
#pragma once

#include "cals/cals_document.h"
#include "driver/driver.h"
#include "cals/page_attributes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace calstool {

class CalsReader {
public:
  // Opens name for reading only (never creating it) and opens its page.
  // Throws ToolError about name.
  CalsReader(const Driver &driver, const std::string &name);

  const std::string &name() const { return name_; }
  // Width, height, rotation and compression from the header. The
  // resolution is the driver's, which is 300/1 whatever the file's density
  // record holds: the driver does not read that record.
  const PageAttributes &attributes() const { return attributes_; }

  // Copies up to size coded bytes; returns 0 at the end of the data.
  std::size_t Read(uint8_t *buffer, std::size_t size);

private:
  std::string name_;
  CalsDocument document_;
  PageAttributes attributes_;
  bool at_end_ = false;
};

// A CalsReader of name for a page to be shown: a file the driver refuses
// whose header is that of a CALS raster of another type than 1 is named as
// such rather than called a bad header. Throws ToolError about name.
CalsReader OpenCalsReader(const Driver &driver, const std::string &name);

} // namespace calstool
