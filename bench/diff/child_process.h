// A child process of the bench that tells its parent how it goes through a
// pipe of its own, whose write end it finds in an environment variable as
// "WORD N" (N a file descriptor; on Windows an inherited handle). Its
// standard input, output and error are this process's.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/child_processes.h"

namespace bench::diff {

class ChildProcess {
public:
    // Starts `program` with `arguments` and VARIABLE set to "WORD N"; throws
    // std::runtime_error where it cannot.
    ChildProcess(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                 const std::string &variable, const std::string &word);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // What it writes into the pipe; blocks, and returns 0 once the pipe is closed.
    std::size_t Read(char *buffer, std::size_t size);
    // How it ended, if it has within `wait`.
    std::optional<ChildEnding> Ended(std::chrono::milliseconds wait);
    // Ends it and waits until it has.
    void End();

private:
#if defined(_WIN32)
    void *read_end_ = nullptr;
    void *process_ = nullptr;
#else
    int pid_ = -1;
    int read_end_ = -1;
#endif
};

} // namespace bench::diff
