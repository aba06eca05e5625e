// Tasks run side by side: every one runs once, whatever the number of
// threads, and an error comes back as the sequential loop would give it.
#if defined(AVSTACK_DRAWING)

#include <atomic>
#include <stdexcept>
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
        {0, 4, {}}, {1, 4, {}}, {37, 1, {}}, {37, 3, {}}, {37, 64, {}}, {20, 4, {17, 3, 9}}, {5, 8, {4}},
    };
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
            RunTasks(row.tasks, task, row.threads);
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

} // namespace
} // namespace bench::drawing

#endif
