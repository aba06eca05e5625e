// Independent pieces of one drawing run side by side on a few threads. The
// results must not depend on which thread ran what: each task writes only
// what is its own, and errors come back as the sequential loop would give
// the first of them.
#pragma once

#include <cstddef>
#include <functional>

namespace bench::drawing {

// Threads worth starting for `tasks` independent tasks on this machine
// (the caller's own thread counted): at least 1, at most MostThreads.
std::size_t ThreadsFor(std::size_t tasks);
constexpr std::size_t MostThreads = 8;

// Runs task(0) to task(count - 1), on up to `threads` threads the calling
// one among them, and returns when all have ended. If any threw, rethrows
// the error of the lowest index. A machine that cannot start a thread runs
// them all on the caller's.
void RunTasks(std::size_t count, const std::function<void(std::size_t)> &task, std::size_t threads);
inline void RunTasks(std::size_t count, const std::function<void(std::size_t)> &task)
{
    RunTasks(count, task, ThreadsFor(count));
}

} // namespace bench::drawing
