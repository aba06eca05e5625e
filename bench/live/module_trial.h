// A new build of the module tried in a process of its own before the live
// panel takes it: `avstack-bench check --module FILE`, the tables checked
// and each gauge run a tick. A module that crashes or hangs while it loads
// or ticks ends only that process, and the panel keeps the module it has.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace bench::live {

struct TrialOutcome {
    bool passed;
    std::string reason; // why not: check's problems, the load error, the signal, the time out
};

// `bench_program` is avstack-bench. Output past 64 KiB is read and dropped.
TrialOutcome CheckInOwnProcess(const std::filesystem::path &bench_program, const std::filesystem::path &module,
                               std::chrono::milliseconds timeout);

} // namespace bench::live
