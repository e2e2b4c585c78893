// The bundled samples, written by other CALS writers: info reports their
// known attributes, their density records among them, and they convert.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using calstool_test::RunTool;

struct Sample {
  const char *file;
  // A piece of the info --json line, not a whole object: it begins after the file's path and
  // breaks off inside the orientation object. It is compared as text, so key order and spacing
  // count.
  const char *json;
};

const Sample kSamples[] = {
    {"drawing-a4-300dpi.cal",
     "\"puid\": \"x-fmt/28\", \"format\": \"CALS Raster\", \"rtype\": 1, "
     "\"pronom_signature\": true, \"width\": 2480, \"height\": 3508, \"rotation\": 0, \"compression\": \"CCITT Group 4\", "
     "\"compression_code\": 4, \"coded_bytes\": 9174, \"density\": 300, "
     "\"density_source\": \"header\", \"orientation\": {\"record\": \"000,270\", "
     "\"pel_path\": 0, \"line_progression\": 270, \"rule\": \"relative\", "
     "\"mirrored\": false, "},
    {"floor-plan-gdal.cal",
     "\"puid\": \"x-fmt/28\", \"format\": \"CALS Raster\", \"rtype\": 1, "
     "\"pronom_signature\": true, \"width\": 1200, \"height\": 800, \"rotation\": 0, \"compression\": \"CCITT Group 4\", "
     "\"compression_code\": 4, \"coded_bytes\": 3994, \"density\": 200, "
     "\"density_source\": \"header\", \"orientation\": {\"record\": \"000,270\", "
     "\"pel_path\": 0, \"line_progression\": 270, \"rule\": \"relative\", "
     "\"mirrored\": false, "},
};

std::string SamplePath(const char *file) {
  return calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/" + file);
}

// A path as a JSON string holds it: Windows' backslashes doubled.
std::string JsonEscaped(const std::string &path) {
  // Doubles backslashes and nothing else, so a\b becomes a\\b; a path holding quotes or control
  // characters would not come out as valid JSON.
  std::string escaped;
  for (char c : path)
    escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

TEST(Samples, InfoReportsTheirAttributes) {
  test_support::TempDir dir;
  for (const Sample &sample : kSamples) {
    std::string path = SamplePath(sample.file);
    calstool_test::Run json = RunTool(dir.path(), {"info", "--json", path});
    ASSERT_EQ(json.status, 0) << json.err;
    std::string start = "{\"file\": \"" + JsonEscaped(path) + "\", " + sample.json;
    // The line is checked in three parts: this fixed start, the first record somewhere after it,
    // and the end. Fields in between may change without failing the test.
    EXPECT_EQ(json.out.substr(0, start.size()), start);
    EXPECT_NE(json.out.find("\"records\": [{\"keyword\": \"srcdocid\", \"value\": \"NONE\"}, "),
              std::string::npos)
        << json.out;
    const std::string end = ", \"findings\": []}\n";
    // The min keeps the subtraction from wrapping round when the output is shorter than the
    // expected end: the start is then 0 and the comparison fails normally, where substr would
    // otherwise throw.
    EXPECT_EQ(json.out.substr(json.out.size() - std::min(json.out.size(), end.size())), end);
  }
  calstool_test::Run text = RunTool(dir.path(), {"info", SamplePath("drawing-a4-300dpi.cal")});
  ASSERT_EQ(text.status, 0) << text.err;
  // Each text carries its column padding and line break, so a change in alignment fails as well as
  // a wrong value.
  for (const char *line : {"  width:       2480 pixels\n", "  height:      3508 pixels\n",
                           "  rotation:    0 degrees\n", "  compression: CCITT Group 4\n",
                           "  coded data:  9174 bytes\n", "  density:     300 dpi\n",
                           "     9  rdensty: 0300\n", "  findings:    none\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " in:\n" << text.out;
}

TEST(Samples, ConvertToPng) {
  test_support::TempDir dir;
  for (const Sample &sample : kSamples) {
    // Both samples go to the same out.png, so the second run also replaces a file that is there;
    // asserting its status first keeps the first page from being taken for the second.
    calstool_test::Run run = RunTool(dir.path(), {"convert", SamplePath(sample.file), "out.png"});
    ASSERT_EQ(run.status, 0) << sample.file << ": " << run.err;
    // Skips the signature's first byte, 0x89, and compares the three letters after it.
    EXPECT_EQ(test_support::ReadBytes(dir / "out.png").substr(1, 3), "PNG");
  }
}

} // namespace
