// `diff` from outside: the comparison runs in a child process of the bench,
// which tells its progress after every tick. Where that child crashes, or
// tells nothing for a while, each module is played alone in a child of its
// own, so that the message names the side that crashed or hung, how, and
// where, and the bench that was asked survives to say it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "bench/diff/module_diff.h"

namespace bench::diff {

// How long a child may go without telling progress before it is ended as hung.
constexpr std::chrono::milliseconds SilenceLimit{10'000};

// The child's part and where it tells its progress, as the parent hands
// them down: "compare FD", "old FD" or "new FD" (FD a pipe's write end; on
// Windows an inherited handle).
constexpr const char *ChildVariable = "AVSTACK_DIFF_CHILD";

enum class ChildPart { Compare, OldAlone, NewAlone };

// The child's end: its part, and the lines it tells the parent,
// "TICKS FILE" (-1 ticks while the file's modules load) and "done".
class ChildChannel {
public:
    // Null when this process is not a child of `diff`. On Windows a crash
    // then ends the process with its exception's code (no debugger, no dialog).
    static std::optional<ChildChannel> FromEnvironment();

    ChildPart Part() const { return part_; }
    DiffProgress Progress() const;
    void Done() const;

private:
    ChildChannel(ChildPart part, std::intptr_t handle) : part_(part), handle_(handle) {}
    void Tell(const std::string &line) const;

    ChildPart part_;
    std::intptr_t handle_;
};

struct DiffLaunch {
    std::filesystem::path bench_program;
    std::vector<std::string> arguments; // diff's, from "diff" on
    std::string old_name, new_name;     // as the report names the modules
    std::chrono::milliseconds silence_limit = SilenceLimit;
};

// Runs the comparison in a child, which writes the report itself; returns
// its exit code, or 2 having told `errors` which side crashed or hung.
int RunDiffInChildProcesses(const DiffLaunch &launch, std::ostream &errors);

} // namespace bench::diff
