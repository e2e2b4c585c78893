#include "commands/info.h"

#include "cals/cals_reader.h"
#include "driver/tool_error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

namespace {

struct PageInfo {
  PageAttributes attributes;
  uint64_t coded_bytes = 0;
};

PageInfo Inspect(const Driver &driver, const std::string &name) {
  CalsReader reader(driver, name);
  PageInfo info;
  info.attributes = reader.attributes();
  std::vector<uint8_t> chunk(64 * 1024);
  while (std::size_t got = reader.Read(chunk.data(), chunk.size()))
    info.coded_bytes += got;
  return info;
}

std::string CompressionName(int32_t compression) {
  return compression == 4 ? "CCITT Group 4" : "code " + std::to_string(compression);
}

std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void PrintText(std::FILE *out, const std::string &name, const PageInfo &info) {
  const PageAttributes &page = info.attributes;
  std::fprintf(out,
               "%s\n"
               "  width:       %u pixels\n"
               "  height:      %u pixels\n"
               "  rotation:    %d degrees\n"
               "  compression: %s\n"
               "  coded data:  %llu bytes\n"
               "  density:     unknown (the driver reports 300 dpi for every CALS file)\n",
               name.c_str(), page.width, page.height, page.rotation,
               CompressionName(page.compression).c_str(),
               static_cast<unsigned long long>(info.coded_bytes));
}

// The density is null: the driver does not read it (it reports 300/1 for
// every file).
void PrintJson(std::FILE *out, const std::string &name, const PageInfo &info) {
  const PageAttributes &page = info.attributes;
  std::fprintf(out,
               "{\"file\": %s, \"width\": %u, \"height\": %u, \"rotation\": %d, "
               "\"compression\": %s, \"compression_code\": %d, \"coded_bytes\": %llu, "
               "\"density\": null}\n",
               JsonString(name).c_str(), page.width, page.height, page.rotation,
               JsonString(CompressionName(page.compression)).c_str(), page.compression,
               static_cast<unsigned long long>(info.coded_bytes));
}

} // namespace

int RunInfo(const CommandLine &line, std::FILE *out, std::FILE *err) {
  const Driver &driver = Driver::Get();
  int status = 0;
  bool first = true;
  for (const std::string &name : line.files) {
    try {
      PageInfo info = Inspect(driver, name);
      if (line.json) {
        PrintJson(out, name, info);
      } else {
        if (!first)
          std::fputc('\n', out);
        PrintText(out, name, info);
      }
      first = false;
    } catch (const ToolError &failure) {
      std::fflush(out);
      std::fprintf(err, "calstool: %s\n", failure.what());
      status = 1;
    }
  }
  return status;
}

} // namespace calstool
