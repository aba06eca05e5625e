// A new build of the module tried in a process of its own before the live
// panel takes it: `avstack-bench check --module FILE`, the tables checked
// and each gauge run a tick; then, where the system can copy a process,
// the session's journal replayed on it in a copy of the serving process,
// as the reload will. A module that crashes or hangs while it loads, ticks
// or is brought to the session's state ends only that process, and the
// panel keeps the module it has.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

namespace bench::live {

struct TrialOutcome {
    bool passed;
    std::string reason; // why not: check's problems, the load error, the signal, the time out
};

// `bench_program` is avstack-bench. Output past 64 KiB is read and dropped.
// A stop asked for ends the process at once (the outcome: not passed).
TrialOutcome CheckInOwnProcess(const std::filesystem::path &bench_program, const std::filesystem::path &module,
                               std::chrono::milliseconds timeout, std::stop_token stop = {});

#if !defined(_WIN32)
// The trial's second part, where fork is at hand: `replay` (making the
// session the reload would make, and running it a while) in a copy of this
// process, which ends when it returns. A crash or a hang there ends only the
// copy; what `replay` throws is the reason it tells. The copy keeps only the
// thread that made it and none of the open files but its output: call from
// the thread whose state `replay` reads (the host thread), and let it read
// nothing another thread might hold half-changed.
struct ForkedReplay {
    int process = -1;
    int output = -1; // its standard output and error
};
ForkedReplay StartReplay(const std::function<void()> &replay);
// Waits for it until `timeout` from now (or a stop), and ends it if it has not ended.
TrialOutcome AwaitReplay(ForkedReplay replay, std::chrono::milliseconds timeout, std::stop_token stop = {});
#endif

} // namespace bench::live
