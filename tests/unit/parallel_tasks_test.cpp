// Tasks run side by side: every one runs once, whatever the number of
// threads, an error comes back as the sequential loop would give it, and a
// pool serves several callers and tasks that run tasks of their own.

#include <atomic>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/drawing/parallel_tasks.h"

namespace bench::drawing {
namespace {

TEST(ParallelTasks, RunEachTaskOnceAndRaiseTheLowestError)
{
    struct Row {
        std::size_t tasks, threads;
        std::vector<std::size_t> failing;
    };
    const Row rows[] = {
        {0, 4, {}}, {1, 4, {}}, {37, 1, {}}, {37, 3, {}}, {37, 64, {}}, {20, 4, {17, 3, 9}}, {5, 8, {4}}, {5, 0, {}},
    };
    TaskPool pool; // one for every row: its threads serve job after job
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.tasks) + " tasks on " + std::to_string(row.threads) + " threads");
        std::vector<std::atomic<int>> runs(row.tasks);
        auto task = [&](std::size_t index) {
            ++runs[index];
            for (std::size_t failing : row.failing)
                if (index == failing)
                    throw std::runtime_error("task " + std::to_string(index));
        };
        std::string error;
        try {
            pool.Run(row.tasks, task, row.threads);
        } catch (const std::runtime_error &raised) {
            error = raised.what();
        }
        for (std::size_t index = 0; index < row.tasks; ++index)
            EXPECT_EQ(runs[index], 1) << "task " << index;
        std::size_t lowest = row.tasks;
        for (std::size_t failing : row.failing)
            lowest = std::min(lowest, failing);
        EXPECT_EQ(error, row.failing.empty() ? "" : "task " + std::to_string(lowest));
    }
}

TEST(ParallelTasks, ServeSeveralCallersAndTasksWithinTasks)
{
    TaskPool pool;
    // Four callers at once, each task of theirs running eight of its own.
    constexpr std::size_t Callers = 4, Outer = 6, Inner = 8;
    std::vector<std::vector<std::atomic<int>>> runs(Callers);
    for (auto &caller : runs)
        caller = std::vector<std::atomic<int>>(Outer * Inner);
    std::vector<std::thread> callers;
    for (std::size_t caller = 0; caller < Callers; ++caller)
        callers.emplace_back([&, caller] {
            pool.Run(Outer, [&](std::size_t outer) {
                pool.Run(Inner, [&](std::size_t inner) { ++runs[caller][outer * Inner + inner]; });
            });
        });
    for (std::thread &caller : callers)
        caller.join();
    for (std::size_t caller = 0; caller < Callers; ++caller)
        for (std::size_t task = 0; task < Outer * Inner; ++task)
            EXPECT_EQ(runs[caller][task], 1) << "caller " << caller << ", task " << task;
}

} // namespace
} // namespace bench::drawing
