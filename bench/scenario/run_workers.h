// `run --jobs N`: the files spread over N worker processes of the bench's
// own, each a long-lived `run-worker` that keeps the module loaded and runs
// the files it is handed one at a time, so that a module that crashes fails
// only the file it crashed in (named with the signal), and a fresh worker
// takes the files after it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/scenario/file_result.h"

namespace bench {

class FileRunner;

// Hands each file's result to `take` in the files' order, until it returns
// false; `command` starts a worker (the bench, `run-worker` and its options).
void RunInWorkers(const std::vector<std::filesystem::path> &files, unsigned jobs,
                  const std::vector<std::string> &command,
                  const std::function<bool(const std::string &file, FileResult result)> &take);

// The worker's side: reads each file's name as a frame on `input` and
// answers with its result as a frame on `output`, until `input` ends.
int ServeRunWorker(FileRunner &runner, std::FILE *input, std::FILE *output);

} // namespace bench
