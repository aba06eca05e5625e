#include "bench/drawing/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace bench::drawing {

std::size_t ThreadsFor(std::size_t tasks)
{
    std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    return std::clamp<std::size_t>(std::min(cores, tasks), 1, MostThreads);
}

void RunTasks(std::size_t count, const std::function<void(std::size_t)> &task, std::size_t threads)
{
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t index; (index = next.fetch_add(1)) < count;) {
            try {
                task(index);
            } catch (...) {
                errors[index] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t i = 1; i < std::min(threads, count); ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer helpers than asked: the ones started and this thread do it all.
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    for (const std::exception_ptr &error : errors)
        if (error != nullptr)
            std::rethrow_exception(error);
}

} // namespace bench::drawing
