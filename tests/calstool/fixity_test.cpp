// Fixity and tables from calstool check: the checksums equal those of
// coreutils' sha256sum and sha512sum whatever the file's verdict, a
// manifest written by one run finds in a later one the file that changed,
// the file that went and the file that came, and the CSV reads back
// through Python's csv module with the names and values the JSON gives.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calstool_test::RunShell;
using calstool_test::RunTool;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::size_t kHeaderBytes = 2048;

std::vector<json> JsonLines(const std::string &text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(json::parse(line));
  return lines;
}

class Fixity : public testing::Test {
protected:
  void SetUp() override {
    calstool_test::WriteNetpbm(dir.path() / "page.pbm",
                               calstool_test::PatternedPage(300, 120, 3));
    Shell("/usr/bin/convert page.pbm CALS:magick.cal");
    magick = test_support::ReadBytes(dir.path() / "magick.cal");
    ASSERT_GT(magick.size(), kHeaderBytes + 100);
  }
  std::string Shell(const std::string &command) {
    calstool_test::Run run = RunShell(dir.path(), command);
    EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    return run.out;
  }
  // The checksum that the peer tool (sha256sum, sha512sum) gives the file.
  std::string PeerSum(const std::string &tool, const std::string &file) {
    std::string out = Shell("/usr/bin/" + tool + " " + calstool_test::Quote(file));
    // A name with a line end is escaped, and its line marked with a '\'.
    std::size_t start = out.rfind('\\', 0) == 0 ? 1 : 0;
    return out.substr(start, out.find(' ') - start);
  }
  // check --json of the names: the file lines by name.
  std::map<std::string, json> Check(std::vector<std::string> arguments, int status) {
    arguments.insert(arguments.begin(), {"check", "--json"});
    calstool_test::Run run = RunTool(dir.path(), arguments);
    EXPECT_EQ(run.status, status) << run.out << run.err;
    std::map<std::string, json> files;
    for (const json &line : JsonLines(run.out))
      if (line.contains("file"))
        files[line["file"]] = line;
    return files;
  }

  test_support::TempDir dir;
  std::string magick;
};

// Files that are read whole by the decode, cut short in it, never decoded
// (a header the driver reads otherwise, another raster type), and one that
// ends in bytes after the data.
TEST_F(Fixity, ChecksumsAreThoseOfSha256sumAndSha512sum) {
  std::string misread = magick;
  misread.replace(8 * 128 + 9, 6, "0003x0");
  std::string type2 = magick;
  type2.replace(6 * 128, 8, "rtype: 2");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"whole.cal", magick},
      {"cut.cal", magick.substr(0, kHeaderBytes + 40)},
      {"misread.cal", misread},
      {"type2.cal", type2},
      {"trailing.cal", magick + std::string(70000, 'x')},
      {"short.cal", magick.substr(0, 700)},
  };
  std::vector<std::string> names;
  for (const auto &[name, bytes] : files) {
    test_support::WriteBytes(dir.path() / name, bytes);
    names.push_back(name);
  }
  for (const char *kind : {"sha256", "sha512"}) {
    std::vector<std::string> arguments = {std::string("--hash=") + kind};
    arguments.insert(arguments.end(), names.begin(), names.end());
    std::map<std::string, json> found = Check(arguments, 1);
    ASSERT_EQ(found.size(), files.size());
    for (const std::string &name : names) {
      ASSERT_TRUE(found[name][kind].is_string()) << found[name].dump();
      EXPECT_EQ(found[name][kind], PeerSum(std::string(kind) + "sum", name)) << name;
    }
  }
}

TEST_F(Fixity, AManifestFindsTheChangedTheGoneAndTheNewFileEachOnce) {
  fs::create_directories(dir.path() / "bag" / "sub");
  // A name that BagIt writes percent-encoded.
  const std::vector<std::string> names = {"bag/a.cal", "bag/sub/b.cal", "bag/c 100%.cal",
                                          "bag/d.cal"};
  for (const std::string &name : names)
    test_support::WriteBytes(dir.path() / name, magick);
  calstool_test::Run written = RunTool(dir.path(), {"check", "--manifest=bag.txt", "bag"});
  ASSERT_EQ(written.status, 0) << written.err;
  std::string manifest = test_support::ReadBytes(dir.path() / "bag.txt");
  EXPECT_NE(manifest.find("  bag/c 100%25.cal\n"), std::string::npos) << manifest;
  // The manifest is one that sha256sum checks, but for the encoded name.
  std::string sum = PeerSum("sha256sum", "bag/a.cal");
  EXPECT_NE(manifest.find(sum + "  bag/a.cal\n"), std::string::npos) << manifest;

  std::string flipped = magick;
  flipped[kHeaderBytes + 20] ^= 0x01;
  test_support::WriteBytes(dir.path() / "bag/a.cal", flipped);
  fs::remove(dir.path() / "bag/sub/b.cal");
  test_support::WriteBytes(dir.path() / "bag/e.cal", magick);
  calstool_test::Run verified = RunTool(dir.path(), {"check", "--json", "--verify=bag.txt", "bag"});
  EXPECT_EQ(verified.status, 1) << verified.err;
  std::map<std::string, std::vector<std::string>> codes;
  std::map<std::string, std::string> verdicts;
  json summary;
  for (const json &line : JsonLines(verified.out)) {
    if (!line.contains("file")) {
      summary = line["summary"];
      continue;
    }
    verdicts[line["file"]] = line["verdict"];
    for (const json &reason : line["reasons"])
      if (reason["code"].get<std::string>().rfind("fixity.", 0) == 0)
        codes[line["file"]].push_back(reason["code"]);
  }
  std::map<std::string, std::vector<std::string>> expected = {
      {"bag/a.cal", {"fixity.changed"}},
      {"bag/sub/b.cal", {"fixity.missing"}},
      {"bag/e.cal", {"fixity.not-in-manifest"}}};
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(verdicts["bag/a.cal"], "damaged");
  EXPECT_EQ(verdicts["bag/sub/b.cal"], "damaged");
  EXPECT_EQ(verdicts["bag/e.cal"], "warning");
  EXPECT_EQ(verdicts["bag/c 100%.cal"], "ok");
  EXPECT_EQ(summary["codes"]["fixity.changed"], 1);
  EXPECT_EQ(summary["damaged"], 2) << summary.dump();

  // A manifest of the other kind, asked for by name, is refused whole.
  calstool_test::Run other = RunTool(dir.path(), {"check", "--hash=sha512", "--verify=bag.txt", "bag"});
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("the manifest's checksums are sha256, not sha512"), std::string::npos)
      << other.err;
  EXPECT_TRUE(other.out.empty()) << other.out;
}

// A failed run keeps the manifest that was there.
TEST_F(Fixity, AnUnreadableManifestIsOneLineAndTheOldManifestStays) {
  test_support::WriteBytes(dir.path() / "bad.txt", "not a checksum line\n");
  calstool_test::Run bad = RunTool(dir.path(), {"check", "--verify=bad.txt", "magick.cal"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "calstool: bad.txt: line 1 is not a checksum in hex, white space and a path\n");
  test_support::WriteBytes(dir.path() / "kept.txt", "kept\n");
  calstool_test::Run failed =
      RunTool(dir.path(), {"check", "--manifest=kept.txt", "--verify=bad.txt", "magick.cal"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(test_support::ReadBytes(dir.path() / "kept.txt"), "kept\n");
}

// Names with a comma, quotes, a line end and a non-ASCII letter (Windows
// names hold no quotes or line ends: there the quotes are a reason's), read
// back by Python's csv module with the values check gives.
TEST_F(Fixity, TheCsvReadsBackThroughPythonsCsvModule) {
#ifdef _WIN32
  const std::vector<std::string> names = {"a,b.cal", "misspelt.cal", "semi;colon.cal"};
#else
  const std::vector<std::string> names = {"a,b.cal", "misspelt.cal", "quote \"q\".cal",
                                          "two\nlines.cal", "caf\xC3\xA9.cal"};
#endif
  std::string cut = magick.substr(0, kHeaderBytes + 40);
  std::string misspelt = magick;
  misspelt.replace(5 * 128, 12, "docls: NONE ");
  for (std::size_t i = 0; i < names.size(); ++i)
    test_support::WriteBytes(dir.path() / names[i], i == 0 ? cut : i == 1 ? misspelt : magick);
  std::vector<std::string> arguments = {"check", "--csv"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  calstool_test::Run csv = RunTool(dir.path(), arguments);
  EXPECT_EQ(csv.status, 1) << csv.err;
  EXPECT_NE(csv.err.find("1 damaged"), std::string::npos) << csv.err;
  test_support::WriteBytes(dir.path() / "table.csv", csv.out);
  std::string rows = Shell(
      "/usr/bin/python3 -c 'import csv, json, sys\n"
      "with open(\"table.csv\", newline=\"\", encoding=\"utf-8\") as f:\n"
      "    print(json.dumps(list(csv.DictReader(f))))'");
  json table = json::parse(rows);
  ASSERT_EQ(table.size(), names.size()) << csv.out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const json &row = table[i];
    EXPECT_EQ(row["FILE_PATH"], names[i]);
    EXPECT_EQ(row["PUID"], "x-fmt/28");
    EXPECT_EQ(row["FORMAT_NAME"], "CALS Raster");
    EXPECT_EQ(row["EXT"], "cal");
    EXPECT_EQ(row["EXTENSION_MISMATCH"], "false");
    EXPECT_EQ(row["SIZE"], std::to_string(i == 0 ? cut.size() : magick.size()));
    EXPECT_EQ(row["HASH"], PeerSum("sha256sum", names[i]));
    EXPECT_EQ(row["VERDICT"], i == 0 ? "damaged" : i == 1 ? "warning" : "ok");
    EXPECT_EQ(row["CODES"], i == 0 ? "data.cut-short" : i == 1 ? "header.keyword-misspelt" : "");
    EXPECT_EQ(row["WIDTH"], "300");
    if (i != 0) {
      EXPECT_EQ(row["BROKEN_ROW"], "");
    }
  }
  EXPECT_FALSE(table[0]["BROKEN_ROW"].get<std::string>().empty());
  EXPECT_NE(table[0]["REASONS"].get<std::string>().find("cut short at row"), std::string::npos);
  EXPECT_EQ(table[1]["REASONS"],
            "record 5: misspelt keyword \"docls\" (\"doccls\" is meant)");
}

} // namespace
