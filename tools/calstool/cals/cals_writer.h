// A CALS file written through the driver: the page's attributes go into
// its tags, and the driver writes the header from them at the first write.
#pragma once

#include "cals/cals_document.h"
#include "driver/driver.h"
#include "cals/page_attributes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace calstool {

class CalsWriter {
public:
  // Creates name afresh (an existing file is replaced, never written over)
  // and opens its page for writing with the attributes. Errors are told
  // about subject, the name the person gave.
  CalsWriter(const Driver &driver, const std::string &name, const PageAttributes &attributes,
             const std::string &subject);

  // Appends coded bytes after the header.
  void Write(const uint8_t *bytes, std::size_t size);
  // Writes the header when no data came, and closes the file.
  void Finish();

private:
  void Put(const uint8_t *bytes, int32_t count);

  std::string subject_;
  CalsDocument document_;
  bool header_written_ = false;
};

} // namespace calstool
