// Finding JSBSim and running it as a child process of the bench, in a
// folder of its own, its output into a log file there, ended at a deadline.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench::flight {

// What scripts/jsbsim.sh unpacks, relative to a build folder's parent.
constexpr const char *UnpackedProgram = "jsbsim/usr/games/JSBSim";

// The environment variable that names the program, before the PATH.
constexpr const char *ProgramVariable = "AVSTACK_JSBSIM";

// The program: `named` (the variable's value) where given, else JSBSim on
// `search_path` (the PATH's folders), else the first of `unpacked` that is
// there. Throws std::runtime_error where `named` is no program; nullopt when
// none is found.
std::optional<std::filesystem::path> FindJsbsim(const std::optional<std::string> &named, const std::string &search_path,
                                                const std::vector<std::filesystem::path> &unpacked);

// What a run left: its exit status, or that it crashed or went past its deadline.
struct JsbsimEnding {
    bool finished = true; // false: ended at the deadline
    bool crashed = false;
    int exit_code = 0;
    std::string how; // a crash's signal or exception
};

// Runs `program` with `arguments` in `folder`, its standard output and error
// into `log` (in that folder); throws std::runtime_error where it cannot start.
JsbsimEnding RunJsbsim(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                       const std::filesystem::path &folder, const std::filesystem::path &log,
                       std::chrono::milliseconds deadline);

} // namespace bench::flight
