// A long-lived child process that the bench talks to over its standard input
// and output (a worker of the bench's own), and how it ended: a module that
// crashes ends only the worker it ran in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class WorkerProcess {
public:
    // Starts `command` (the program first) with its standard input and output
    // on pipes and its standard error the bench's own. Throws
    // std::runtime_error naming the program when it cannot be started.
    explicit WorkerProcess(const std::vector<std::string> &command);
    // Closes its input and waits for it.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess &) = delete;
    WorkerProcess &operator=(const WorkerProcess &) = delete;

    // False once the worker is gone.
    bool Write(std::string_view bytes);
    // Exactly `size` bytes; false when the worker's output ends first.
    bool Read(char *into, std::size_t size);
    // Closes its input, waits for it to end and says how it did: empty for
    // exit status 0, else "exit status N", "signal 11 (SIGSEGV)" or
    // "exception 0xC0000005 (access violation)".
    std::string Wait();

private:
    void CloseInput();
    // Reads what the worker has written, at least one byte; false at its end.
    bool Fill();

    std::string buffer_; // read and not yet taken, from buffer_start_
    std::size_t buffer_start_ = 0;
#if defined(_WIN32)
    void *process_ = nullptr;
    void *input_ = nullptr;
    void *output_ = nullptr;
#else
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
#endif
    bool waited_ = false;
    std::string ending_;
};

} // namespace bench
