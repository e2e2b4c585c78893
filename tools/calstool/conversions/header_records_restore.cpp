#include "conversions/header_records_restore.h"

#include "cals/cals_reader.h"
#include "cals/header_reader.h"
#include "cals/page_reading.h"
#include "driver/tool_error.h"
#include "driver/wide_text.h"

#include <string_view>

namespace calstool {

namespace {

// The records from which a reader takes the page's size, layout and
// density, known by how they start, as the driver knows them.
bool DescribesThePage(std::string_view record) {
  for (std::string_view key : {"rtype:", "rorient:", "rpelcnt:", "rdensty:"})
    if (record.substr(0, key.size()) == key)
      return true;
  return false;
}

// How a reader shows the page that name holds.
struct PageAsRead {
  PageAttributes page;
  bool operator==(const PageAsRead &other) const {
    return page.width == other.page.width && page.height == other.page.height &&
           page.layout.turn == other.page.layout.turn &&
           page.layout.mirrored == other.page.layout.mirrored &&
           DotsPerInch(page.resolution) == DotsPerInch(other.page.resolution);
  }
};

PageAsRead ReadBack(const Driver &driver, const std::string &name) {
  CalsReader reader(driver, name);
  return PageAsRead{ReadPage(driver, reader, PageReadOptions{}).attributes};
}

// Writes header over the first bytes of name, through the driver's
// streams, so that every name the driver writes is reached the same way.
void WriteHeader(const Driver &driver, const std::string &name, const std::string &header,
                 const std::string &subject) {
  const IOFuncs &io = driver.streams();
  WString wide = WideFromUtf8(name, subject);
  int32_t handle = io.open(wide.c_str(), 0, OPEN_PARAM_DEFAULT, nullptr, STREAM_ACCESS_READ_WRITE);
  if (handle <= 0) {
    int32_t code = handle < 0 ? handle : ERR_OPEN;
    throw ToolError(subject, Explained("cannot reopen it to write its header records", code),
                    code);
  }
  int32_t result = io.seek(handle, 0, 0);
  if (result >= 0)
    result = io.write(handle, header.data(), static_cast<int32_t>(header.size()));
  int32_t closed = io.close(handle);
  if (result >= 0)
    result = closed;
  if (result < 0)
    throw ToolError(subject, Explained("cannot write its header records", result), result);
}

} // namespace

void RestoreHeaderRecords(const Driver &driver, const std::string &name,
                          const std::vector<std::string> &records, const std::string &subject) {
  if (records.size() * kRecordBytes != kHeaderBytes)
    return;
  CalsHeader own = ReadCalsHeader(driver, name);
  if (own.records.size() * kRecordBytes != kHeaderBytes)
    return;
  const PageAsRead written = ReadBack(driver, name);

  std::string whole;
  std::string beside;
  for (std::size_t index = 0; index < records.size(); ++index) {
    whole += records[index];
    const std::string &kept = own.records[index].bytes;
    beside += DescribesThePage(kept) || DescribesThePage(records[index]) ? kept : records[index];
  }
  for (const std::string *header : {&whole, &beside}) {
    WriteHeader(driver, name, *header, subject);
    if (ReadBack(driver, name) == written)
      return;
  }
  std::string original;
  for (const HeaderRecord &record : own.records)
    original += record.bytes;
  WriteHeader(driver, name, original, subject);
}

} // namespace calstool
