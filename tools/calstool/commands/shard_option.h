// --shard=K/N and --shard=auto: which share of the files a run takes.
#pragma once

#include "archive/shard_selection.h"

#include <functional>
#include <optional>
#include <string>

namespace calstool {

// An environment variable's value, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string &name)>;

// The process's own environment.
std::optional<std::string> ProcessEnvironment(const std::string &name);

// "K/N" (0 <= K < N, whole decimal numbers), or "auto": the shard of a
// Slurm job array task (SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN,
// divided by SLURM_ARRAY_TASK_STEP when set, of SLURM_ARRAY_TASK_COUNT) or
// of an AWS Batch array job's child (AWS_BATCH_JOB_ARRAY_INDEX of
// AWS_BATCH_JOB_ARRAY_SIZE), Slurm's taken when both are set. Throws
// UsageError naming the variable that is missing or does not fit.
Shard ParseShard(const std::string &text, const EnvironmentLookup &environment);

} // namespace calstool
