// avstack-bench validate: every check of the check table against one module
// file, each in a child process of the bench's own with a deadline (unless
// in_process), so that a crash or a hang fails only the check it happened
// in. The report names, for each failure, the rule, the gauge and how to
// replay it; exit 0 when every check passed, 1 when one failed, 2 when they
// could not be run.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench::validate {

struct ValidateOptions {
    std::filesystem::path module;
    std::filesystem::path resources;     // names the bitmaps on Linux
    std::filesystem::path bench_program; // started as `validate-check` for each check
    std::optional<std::filesystem::path> junit;
    std::optional<std::filesystem::path> html;
    std::vector<std::string> only;    // the checks to run; empty: all
    std::vector<std::string> exclude; // left out, each with `why`
    std::string why;
    uint64_t seed = 1;
    int level = 2;
    bool in_process = false;
    std::chrono::milliseconds deadline{20000}; // each check's
};

// Refuses options that name no check or leave out one without a reason;
// throws std::invalid_argument with the message.
void CheckOptions(const ValidateOptions &options);

int RunValidate(const ValidateOptions &options, std::ostream &out, std::ostream &errors);

// The child's side: runs the one check `options.only` names and tells the
// parent through the channel its environment names. Returns its exit status.
int RunValidateChild(const ValidateOptions &options);

} // namespace bench::validate
