// The finding codes of calstool check: every code that `calstool help
// findings` lists is brought about by a fixture below, no fixture brings
// about a code that the table lacks, and each fixture gets the verdict its
// code stands for. The fixtures are one ImageMagick-written file with a
// record, its length or its bytes changed.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using calstool_test::RunShell;
using calstool_test::RunTool;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::size_t kRecordBytes = 128;
constexpr std::size_t kHeaderBytes = 2048;

// Codes that no file brings about: the driver reports Group 4 for every
// page it opens, and memory running out is not a property of a file.
const std::set<std::string> kCodesNoFileBrings = {"data.not-group4", "file.out-of-memory"};

std::string WithRecord(std::string cals, std::size_t index, std::string text) {
  text.resize(kRecordBytes, ' ');
  cals.replace(index * kRecordBytes, kRecordBytes, text);
  return cals;
}

std::vector<json> JsonLines(const std::string &text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(json::parse(line));
  return lines;
}

// The table's codes with their levels, as `calstool help findings` prints
// them: the lines after the last blank one, code and level first.
std::map<std::string, std::string> TableCodes(const fs::path &dir) {
  calstool_test::Run run = RunTool(dir, {"help", "findings"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> codes;
  std::string text = run.out;
  std::istringstream in(text.substr(text.rfind("\n\n") + 2));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string code, level;
    words >> code >> level;
    codes[code] = level;
  }
  return codes;
}

class FindingCodes : public testing::Test {
protected:
  void SetUp() override {
    calstool_test::WriteNetpbm(dir.path() / "page.pbm",
                               calstool_test::PatternedPage(300, 120, 3));
    calstool_test::Run run = RunShell(dir.path(), "/usr/bin/convert page.pbm CALS:magick.cal");
    ASSERT_EQ(run.status, 0) << run.err;
    magick = test_support::ReadBytes(dir.path() / "magick.cal");
    ASSERT_GT(magick.size(), kHeaderBytes + 100);
    ASSERT_EQ(magick.substr(6 * kRecordBytes, 8), "rtype: 1");
  }
  fs::path Put(const std::string &name, const std::string &bytes) {
    test_support::WriteBytes(dir.path() / name, bytes);
    return dir.path() / name;
  }

  test_support::TempDir dir;
  std::string magick;
};

struct Fixture {
  const char *code;    // the code it must bring about
  const char *verdict; // the verdict of its file
  std::string bytes;
};

TEST_F(FindingCodes, EveryCodeOfTheTableIsFoundAndNoOther) {
  std::string data = magick.substr(kHeaderBytes);
  std::string broken = magick;
  for (std::size_t i = 0; i < 8; ++i)
    broken[kHeaderBytes + data.size() / 3 + i] = '\xFF';
  std::string taller = magick;
  taller.replace(8 * kRecordBytes + 16, 6, "000100");
  std::string swapped = magick;
  swapped.replace(3 * kRecordBytes, kRecordBytes, magick.substr(4 * kRecordBytes, kRecordBytes));
  swapped.replace(4 * kRecordBytes, kRecordBytes, magick.substr(3 * kRecordBytes, kRecordBytes));

  const std::vector<Fixture> fixtures = {
      {"format.no-pronom-signature", "warning", WithRecord(magick, 0, "scrdocid: NONE")},
      {"format.rtype-unsupported", "unsupported", WithRecord(magick, 6, "rtype: 2")},
      {"header.invalid", "damaged", WithRecord(magick, 6, "")},
      {"header.cut-short", "damaged", magick.substr(0, 1500)},
      {"header.size-not-plain", "damaged", WithRecord(magick, 8, "rpelcnt: 0003x0,000120")},
      {"header.size-text-after", "warning", WithRecord(magick, 8, "rpelcnt: 000300,000120 px")},
      {"header.orientation-not-plain", "damaged", WithRecord(magick, 7, "rorient: 0x5A,270")},
      {"header.orientation-not-right-angle", "warning", WithRecord(magick, 7, "rorient: 045,270")},
      {"header.orientation-unfit", "warning", WithRecord(magick, 7, "rorient: 045,270")},
      {"header.orientation-absolute-rule", "warning", WithRecord(magick, 7, "rorient: 090,000")},
      {"header.orientation-missing", "warning", WithRecord(magick, 7, "")},
      {"header.density-missing", "warning", WithRecord(magick, 9, "")},
      {"header.density-not-number", "warning", WithRecord(magick, 9, "rdensty: many")},
      {"header.density-misspelt", "warning", WithRecord(magick, 9, "rdensity: 0200")},
      {"header.density-text-after", "warning", WithRecord(magick, 9, "rdensty: 0200 dpi")},
      {"header.density-unusual", "warning", WithRecord(magick, 9, "rdensty: 0250")},
      {"header.keyword-misspelt", "warning", WithRecord(magick, 5, "docls: NONE")},
      {"header.keyword-misspelt-unread", "warning", WithRecord(magick, 9, "rdnesty: 0200")},
      {"header.unknown-keyword", "warning", WithRecord(magick, 11, "colour: red")},
      {"header.no-keyword", "warning", WithRecord(magick, 11, "a line of text")},
      {"header.keyword-repeated", "warning", WithRecord(magick, 11, "notes: again")},
      {"header.records-out-of-order", "warning", swapped},
      {"header.line-ends", "warning", WithRecord(magick, 10, "notes: one\r\ntwo")},
      {"header.control-bytes", "warning", WithRecord(magick, 10, std::string("notes: a\0b", 10))},
      {"header.not-ascii", "warning", WithRecord(magick, 10, "notes: caf\xE9")},
      {"data.missing", "damaged", magick.substr(0, kHeaderBytes)},
      {"data.cut-short", "damaged", magick.substr(0, kHeaderBytes + data.size() / 2)},
      {"data.invalid-code", "damaged", broken},
      {"data.extra-rows", "damaged", taller},
      {"data.trailing-bytes", "warning", magick + "xyz"},
      {"file.not-cals", "damaged", "II*\0" + std::string(3000, '\0')},
  };
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < fixtures.size(); ++i)
    paths.push_back(Put("f" + std::to_string(i) + ".cal", fixtures[i].bytes).string());
  // A name that is not there, and the fixity codes from a manifest that
  // names a file that is gone and differs from another.
  fs::path gone = dir.path() / "gone.cal";
  fs::path plain = Put("plain.cal", magick);
  fs::path changed = Put("changed.cal", magick);
  fs::path was_here = dir.path() / "was-here.cal";
  fs::path manifest = dir.path() / "manifest.txt";
  std::string zeros(64, '0');
  std::ofstream(manifest) << zeros << "  " << changed.string() << "\n"
                          << zeros << "  " << was_here.string() << "\n";
  std::map<std::string, std::string> expected_verdict;
  std::vector<std::pair<std::string, std::string>> wanted;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    expected_verdict[paths[i]] = fixtures[i].verdict;
    wanted.emplace_back(paths[i], fixtures[i].code);
  }
  for (const auto &[path, verdict, code] :
       std::vector<std::tuple<fs::path, const char *, const char *>>{
           {gone, "damaged", "file.unreadable"},
           {plain, "warning", "fixity.not-in-manifest"},
           {changed, "damaged", "fixity.changed"},
           {was_here, "damaged", "fixity.missing"}}) {
    expected_verdict[path.string()] = verdict;
    wanted.emplace_back(path.string(), code);
  }
  std::vector<std::string> arguments = {"check", "--json", "--verify", manifest.string()};
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  arguments.insert(arguments.end(), {gone.string(), plain.string(), changed.string()});
  calstool_test::Run run = RunTool(dir.path(), arguments);
  EXPECT_EQ(run.status, 1) << run.err;
  // A TIFF that a walk by content passes over.
  fs::path tiff = Put("tiff.dat", "II*\0" + std::string(3000, '\0'));
  calstool_test::Run by_content = RunTool(dir.path(), {"check", "--json", "--by-content", tiff.string()});
  EXPECT_EQ(by_content.status, 0) << by_content.err;
  run.out += by_content.out;
  expected_verdict[tiff.string()] = "not-cals";
  wanted.emplace_back(tiff.string(), "content.not-cals");

  std::map<std::string, std::string> table = TableCodes(dir.path());
  ASSERT_FALSE(table.empty());
  std::map<std::string, std::set<std::string>> codes_of;
  std::set<std::string> found;
  for (const json &line : JsonLines(run.out)) {
    if (!line.contains("file"))
      continue;
    std::string file = line["file"];
    auto verdict = expected_verdict.find(file);
    ASSERT_NE(verdict, expected_verdict.end()) << line.dump();
    EXPECT_EQ(line["verdict"], verdict->second) << line.dump();
    for (const json &reason : line["reasons"]) {
      std::string code = reason["code"];
      EXPECT_EQ(table.count(code), 1u) << "not in the table: " << code << " in " << line.dump();
      codes_of[file].insert(code);
      found.insert(code);
    }
  }
#ifndef _WIN32
  // A file past the driver's reach, sparse so that no 2 GiB are written,
  // checked without a checksum (that would read it all): its code is the
  // summary line's.
  fs::path large = Put("large.cal", magick);
  fs::resize_file(large, (uint64_t{1} << 31) + 4096);
  calstool_test::Run too_large = RunTool(dir.path(), {"check", large.string()});
  EXPECT_EQ(too_large.status, 1);
  EXPECT_NE(too_large.out.find("1 damaged; 1 file file.too-large;"), std::string::npos)
      << too_large.out;
  found.insert("file.too-large");
#endif
  for (const auto &[file, code] : wanted)
    EXPECT_EQ(codes_of[file].count(code), 1u) << file << " lacks " << code;
  std::set<std::string> not_brought = kCodesNoFileBrings;
#ifdef _WIN32
  not_brought.insert("file.too-large"); // no sparse 2 GiB file is made here
#endif
  for (const auto &[code, level] : table)
    EXPECT_TRUE(found.count(code) == 1 || not_brought.count(code) == 1)
        << "no fixture brings about " << code;
  // The README's table is the same: "| `code` | level | meaning |" rows.
  std::istringstream readme(test_support::ReadBytes(
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/../README.md")));
  std::map<std::string, std::string> documented;
  for (std::string line; std::getline(readme, line);)
    if (line.rfind("| `", 0) == 0 && line.find("` | ") != std::string::npos) {
      std::size_t end = line.find("` | ");
      std::string code = line.substr(3, end - 3);
      if (code.find('/') != std::string::npos) // the table of the source's folders
        continue;
      std::size_t level_end = line.find(" |", end + 4);
      documented[code] = line.substr(end + 4, level_end - end - 4);
    }
  EXPECT_EQ(documented, table);
  // The level the table gives a code is the least verdict of a file with it
  // (a header "error" is checked as a warning).
  for (const auto &[file, codes] : codes_of)
    for (const std::string &code : codes) {
      std::string level = table[code] == "error" ? "warning" : table[code];
      if (level == "damaged" || level == "unsupported" || level == "not-cals") {
        EXPECT_EQ(expected_verdict[file], level) << file << ": " << code;
      }
    }
}

} // namespace
