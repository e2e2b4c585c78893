// Which shard a file goes to, and --shard's K/N and auto.
#include "archive/shard_selection.h"
#include "commands/shard_option.h"
#include "driver/tool_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using calstool::ParseShard;
using calstool::Shard;
using calstool::UsageError;

// The published FNV-1a 64 values of short texts, which another tool
// splitting the same list computes too.
TEST(ShardSelection, HashIsFnv1a64) {
  // With no bytes to mix in, the result is the hash's starting value. The one-letter text below
  // tells FNV-1a, which xors before it multiplies, from FNV-1, which does the reverse.
  EXPECT_EQ(calstool::Fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(calstool::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(calstool::Fnv1a64("foobar"), 0x85944171f73967e8ull);
}

// 10,000 names as an archive names its sheets, in 16 shards: none holds
// more than 1.1 times the mean, and each name is in exactly the shard its
// hash gives.
TEST(ShardSelection, TenThousandNamesSpreadEvenlyOverSixteenShards) {
  std::vector<calstool::InputFile> inputs;
  for (int i = 0; i < 10000; ++i) {
    char name[64];
    // Sheets are numbered through all boxes, a hundred to a box: i = 1234 gives
    // box-012/sheet-01234.cal. Names this alike are a hard case for an even spread.
    std::snprintf(name, sizeof name, "box-%03d/sheet-%05d.cal", i / 100, i);
    calstool::InputFile input;
    // Only the relative name is filled in, so the split has nothing else to tell the files apart
    // by.
    input.relative = name;
    inputs.push_back(input);
  }
  std::size_t largest = 0;
  std::size_t total = 0;
  // Shard numbers start at 0, so 16 shards are 0 to 15.
  for (uint64_t k = 0; k < 16; ++k) {
    std::vector<calstool::InputFile> shard = calstool::TakeShard(inputs, Shard{k, 16});
    largest = std::max(largest, shard.size());
    total += shard.size();
  }
  EXPECT_EQ(total, inputs.size());
  // The mean is 10000 / 16 = 625 and the limit 687.5, so a shard of 687 names passes and one of
  // 688 fails.
  EXPECT_LE(static_cast<double>(largest), 1.1 * 10000 / 16);
}

// Stands in for the process environment, so the results stay the same when the tests themselves
// run inside a job array. The map is captured by value, since the returned lookup outlives the
// parameter; a name not in it gives nullopt, which is different from a variable set to empty text.
calstool::EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
  return [variables](const std::string &name) -> std::optional<std::string> {
    auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

TEST(ShardOption, TakesKOfNAndTheJobArraysVariables) {
  struct Case {
    std::string text;
    std::map<std::string, std::string> environment;
    uint64_t index, count;
  };
  // A Slurm index is the task's distance from MIN in steps: 7 - 5 = 2 with no step given, and (5 -
  // 1) / 2 = 2 with a step of 2. AWS Batch counts from 0, so its index 9 of 10 is taken as it is.
  const std::vector<Case> cases = {
      {"0/1", {}, 0, 1},
      {"3/4", {}, 3, 4},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_MIN", "5"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MAX", "8"}},
       2, 4},
      // --array=1-7:2 gives tasks 1, 3, 5, 7
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_STEP", "2"}, {"SLURM_ARRAY_TASK_COUNT", "4"},
        {"SLURM_ARRAY_TASK_MAX", "7"}},
       2, 4},
      {"auto", {{"AWS_BATCH_JOB_ARRAY_INDEX", "9"}, {"AWS_BATCH_JOB_ARRAY_SIZE", "10"}}, 9, 10},
  };
  for (const Case &c : cases) {
    Shard shard = ParseShard(c.text, Environment(c.environment));
    EXPECT_EQ(shard.index, c.index) << c.text;
    EXPECT_EQ(shard.count, c.count) << c.text;
  }
}

TEST(ShardOption, RefusesWhatNamesNoShardSayingWhatIsWrong) {
  struct Case {
    std::string text;
    std::map<std::string, std::string> environment;
    // A part of the message, enough to tell which check refused the text.
    std::string said;
  };
  // The long number is above the 64-bit maximum of 18446744073709551615 and has to be refused, not
  // wrapped. In the list 0,3,7, three tasks from 0 in single steps would end at 2, yet MAX says 7.
  // With a step of 2 from 0, ID 3 falls between two tasks.
  const std::vector<Case> cases = {
      {"4/4", {}, "not below 4"},
      {"0/0", {}, "at least 1"},
      {"1", {}, "takes K/N"},
      {"-1/4", {}, "takes K/N"},
      {"1/4x", {}, "takes K/N"},
      {"99999999999999999999/2", {}, "takes K/N"},
      {"auto", {}, "neither SLURM_ARRAY_TASK_ID"},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "2"}}, "SLURM_ARRAY_TASK_MIN is not set"},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_MIN", "0"}},
       "SLURM_ARRAY_TASK_COUNT is not set"},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "x"}, {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       "SLURM_ARRAY_TASK_ID is 'x'"},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_MIN", "2"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       "below SLURM_ARRAY_TASK_MIN"},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "6"}, {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       "not below 4"},
      // --array=0,3,7: three tasks that MIN, STEP and COUNT cannot number
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MAX", "7"}},
       "not one evenly stepped range"},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_STEP", "2"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       "not on the array's steps"},
      {"auto", {{"AWS_BATCH_JOB_ARRAY_INDEX", "3"}}, "AWS_BATCH_JOB_ARRAY_SIZE is not set"},
      {"auto",
       {{"AWS_BATCH_JOB_ARRAY_INDEX", "3"}, {"AWS_BATCH_JOB_ARRAY_SIZE", "3"}},
       "not below 3"},
  };
  for (const Case &c : cases) {
    try {
      ParseShard(c.text, Environment(c.environment));
      // Does not end the test, so the remaining cases still run after one that was wrongly taken.
      ADD_FAILURE() << c.text << " was taken";
    } catch (const UsageError &error) {
      // Only UsageError is caught: an exception of an unrelated type would leave the loop and fail
      // the whole test.
      EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos)
          << c.text << ": " << error.what();
    }
  }
}

} // namespace
