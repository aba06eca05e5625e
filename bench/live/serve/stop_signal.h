// serve's end: SIGINT or SIGTERM (on Windows the console's Ctrl+C, Ctrl+Break
// or close), waited for on a thread of its own from before the panel is made.
// Once one has come the orderly end (the server stopped, the module unloaded
// on the host thread) has `deadline`; a module that does not return holds the
// host thread for good, so past it the process ends without unloading it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace bench::live {

class StopSignal {
public:
    using Tell = std::function<void(const std::string &line)>;

    // Takes the signals from here on: every thread started after inherits
    // their mask, so none of them is interrupted by one.
    StopSignal(std::chrono::milliseconds deadline, Tell tell);
    // Without a signal (serve could not start), stops waiting for one.
    ~StopSignal();
    StopSignal(const StopSignal &) = delete;
    StopSignal &operator=(const StopSignal &) = delete;

    // Blocks until a signal has come; its name ("SIGINT", "Ctrl+C").
    std::string Wait();
    // The orderly end is done: the deadline no longer runs.
    void Ended();

    // What the process exits with when the deadline ends it.
    static constexpr int ForcedExitCode = 1;

private:
    void Run();

    std::chrono::milliseconds deadline_;
    Tell tell_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> received_;
    bool ended_ = false;
    bool finishing_ = false;
    std::thread thread_;
};

} // namespace bench::live
