/*
 * Turns a --shard value into a checked shard index and count. ParseShard splits K/N itself, or for
 * auto hands over to SlurmShard or AwsBatchShard according to which variable the lookup finds.
 * Both read their numbers through Variable and so WholeNumber, and all three routes end in
 * Checked, which holds the index below the count. Bad input leaves as a UsageError.
 */
#include "commands/shard_option.h"

#include "driver/tool_error.h"

#include <cstdlib>

namespace calstool {

namespace {

// A whole decimal number of at most 18 digits (so that it cannot
// overflow), or none.
std::optional<uint64_t> WholeNumber(const std::string &text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // Digits alone get this far: std::stoull would also skip leading spaces and take a sign, turning
  // "-1" into a huge number.
  return std::stoull(text);
}

Shard Checked(uint64_t index, uint64_t count, const std::string &what) {
  if (count == 0)
    throw UsageError(what + ": the number of shards must be at least 1");
  // Shards count from 0, so 2/3 is the last of three and 3/3 is refused.
  if (index >= count)
    throw UsageError(what + ": shard " + std::to_string(index) + " is not below " +
                     std::to_string(count) + ", the number of shards");
  return Shard{index, count};
}

// The number in variable name, which the array's kind of job sets.
uint64_t Variable(const EnvironmentLookup &environment, const std::string &name,
                  const std::string &job) {
  std::optional<std::string> value = environment(name);
  if (!value)
    throw UsageError("--shard=auto: " + name + " is not set (" + job + ")");
  std::optional<uint64_t> number = WholeNumber(*value);
  if (!number)
    throw UsageError("--shard=auto: " + name + " is '" + *value + "', not a whole number");
  return *number;
}

// Tasks 1, 3, 5, 7 and 9 have MIN 1, STEP 2 and COUNT 5; task 7 becomes shard (7 - 1) / 2 = 3 of
// 5.
Shard SlurmShard(const EnvironmentLookup &environment) {
  const std::string job = "a Slurm job array sets it";
  uint64_t id = Variable(environment, "SLURM_ARRAY_TASK_ID", job);
  uint64_t min = Variable(environment, "SLURM_ARRAY_TASK_MIN", job);
  uint64_t count = Variable(environment, "SLURM_ARRAY_TASK_COUNT", job);
  uint64_t step = environment("SLURM_ARRAY_TASK_STEP")
                      ? Variable(environment, "SLURM_ARRAY_TASK_STEP", job)
                      : 1;
  // Tested before id - min is taken, which is unsigned and would wrap.
  if (id < min)
    throw UsageError("--shard=auto: SLURM_ARRAY_TASK_ID " + std::to_string(id) +
                     " is below SLURM_ARRAY_TASK_MIN " + std::to_string(min));
  // The zero test comes first, since a remainder by 0 is undefined.
  if (step == 0 || (id - min) % step != 0)
    throw UsageError("--shard=auto: SLURM_ARRAY_TASK_ID " + std::to_string(id) +
                     " is not on the array's steps of SLURM_ARRAY_TASK_STEP from "
                     "SLURM_ARRAY_TASK_MIN");
  // A list such as --array=0,3,7 has no one step: its last task is not
  // where MIN, STEP and COUNT put it, and the tasks cannot be numbered.
  if (environment("SLURM_ARRAY_TASK_MAX") && count > 0) {
    // Count is above 0 here, so count - 1 cannot wrap; a count of 0 is left for Checked to refuse.
    uint64_t max = Variable(environment, "SLURM_ARRAY_TASK_MAX", job);
    // Tasks 0, 3 and 7 with a step of 1 would have to end at 0 + 2 * 1 = 2, not 7.
    if (max != min + (count - 1) * step)
      throw UsageError("--shard=auto: the array's tasks are not one evenly stepped range "
                       "(SLURM_ARRAY_TASK_MIN, _STEP and _COUNT do not give SLURM_ARRAY_TASK_MAX)");
  }
  return Checked((id - min) / step, count, "--shard=auto (SLURM_ARRAY_TASK_COUNT)");
}

Shard AwsBatchShard(const EnvironmentLookup &environment) {
  const std::string job = "an AWS Batch array job sets it";
  uint64_t index = Variable(environment, "AWS_BATCH_JOB_ARRAY_INDEX", job);
  uint64_t size = Variable(environment, "AWS_BATCH_JOB_ARRAY_SIZE", job);
  return Checked(index, size, "--shard=auto (AWS_BATCH_JOB_ARRAY_SIZE)");
}

} // namespace

// A variable set to nothing still counts as set; WholeNumber then refuses it.
std::optional<std::string> ProcessEnvironment(const std::string &name) {
  const char *value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

Shard ParseShard(const std::string &text, const EnvironmentLookup &environment) {
  if (text == "auto") {
    if (environment("SLURM_ARRAY_TASK_ID"))
      return SlurmShard(environment);
    if (environment("AWS_BATCH_JOB_ARRAY_INDEX"))
      return AwsBatchShard(environment);
    throw UsageError("--shard=auto: neither SLURM_ARRAY_TASK_ID (a Slurm job array) nor "
                     "AWS_BATCH_JOB_ARRAY_INDEX (an AWS Batch array job) is set");
  }
  // Only the first slash splits: "1/2/3" leaves "2/3" as the count, which is no number.
  std::size_t slash = text.find('/');
  std::optional<uint64_t> index =
      slash == std::string::npos ? std::nullopt : WholeNumber(text.substr(0, slash));
  std::optional<uint64_t> count =
      slash == std::string::npos ? std::nullopt : WholeNumber(text.substr(slash + 1));
  if (!index || !count)
    throw UsageError("--shard takes K/N (shard K of N, counted from 0) or auto, not '" + text +
                     "'");
  return Checked(*index, *count, "--shard=" + text);
}

} // namespace calstool
