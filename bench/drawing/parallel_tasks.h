// Independent pieces of one drawing run side by side on a few threads. The
// results must not depend on which thread ran what: each task writes only
// what is its own, and errors come back as the sequential loop would give
// the first of them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/drawing/image.h"

namespace bench::drawing {

// Threads worth starting for `tasks` independent tasks on this machine
// (the caller's own thread counted): at least 1, at most MostThreads.
std::size_t ThreadsFor(std::size_t tasks);
constexpr std::size_t MostThreads = 8;

// `area` in bands of whole rows, top to bottom, as many as threads are worth
// starting for it and none very thin (one for a low area).
std::vector<IntRect> RowBands(const IntRect &area);

// Threads kept for side-by-side tasks: started when first needed and kept
// until the pool ends, so that a picture drawn in pieces does not wait for
// threads to start each time (on some machines that costs more than a
// small piece). Several threads may run tasks on one pool at once, and a
// task may run tasks of its own on it.
class TaskPool {
public:
    TaskPool() = default;
    ~TaskPool();
    TaskPool(const TaskPool &) = delete;
    TaskPool &operator=(const TaskPool &) = delete;

    // Runs task(0) to task(count - 1), on up to `threads` threads the calling
    // one among them, and returns when all have ended. If any threw, rethrows
    // the error of the lowest index. A machine that cannot start a thread
    // runs them on the threads it has, the caller's at least.
    void Run(std::size_t count, const std::function<void(std::size_t)> &task, std::size_t threads);
    void Run(std::size_t count, const std::function<void(std::size_t)> &task) { Run(count, task, ThreadsFor(count)); }

private:
    struct Job;

    void Help();
    // Runs the job's tasks until none is left to begin.
    static void Work(Job &job);

    std::mutex mutex_;
    std::condition_variable wake_;  // a job came, or the pool ends
    std::condition_variable ended_; // a job's last task ended, or a helper left it
    std::deque<Job *> jobs_;        // with tasks not yet begun
    std::vector<std::thread> helpers_;
    std::size_t idle_ = 0; // helpers waiting for a job
    bool stopping_ = false;
};

} // namespace bench::drawing
