/*
 * Runs numbered tasks on helper threads, with the calling thread working alongside them. Run
 * queues a Job that lives on its own stack, wakes the helpers and then takes indexes from the same
 * counter as they do. A helper chooses a job under the mutex, works without it and signs off under
 * it again. Helpers hold a plain pointer to the job, so Run may not return before the last of them
 * has left.
 */
#include "bench/drawing/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

namespace bench::drawing {

std::size_t ThreadsFor(std::size_t tasks)
{
    // hardware_concurrency returns 0 where the number of cores is unknown.
    std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    return std::clamp<std::size_t>(std::min(cores, tasks), 1, MostThreads);
}

std::vector<IntRect> RowBands(const IntRect &area)
{
    constexpr int ThinnestBand = 64;
    int count = static_cast<int>(ThreadsFor(std::size_t(std::max(area.height / ThinnestBand, 1))));
    std::vector<IntRect> bands;
    for (int band = 0; band < count; ++band) {
        // Both edges use one formula, so a band starts where the one before ended: 200 rows in 3
        // bands give 66, 67 and 67.
        int top = area.height * band / count, bottom = area.height * (band + 1) / count;
        bands.push_back({area.x, area.y + top, area.width, bottom - top});
    }
    return bands;
}

struct TaskPool::Job {
    const std::function<void(std::size_t)> &task;
    std::size_t count;
    std::size_t most_helpers;
    std::vector<std::exception_ptr> errors;
    std::atomic<std::size_t> next{0}; // the next task to begin
    std::size_t helpers = 0; // at work on it; under the pool's mutex
};

TaskPool::~TaskPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &helper : helpers_)
        helper.join();
}

void TaskPool::Work(Job &job)
{
    // fetch_add gives an index to one thread only; a thread's last fetch lands at or past count
    // and ends its loop.
    for (std::size_t index; (index = job.next.fetch_add(1)) < job.count;) {
        try {
            job.task(index);
        } catch (...) {
            // Each index has its own slot, so no lock is needed, and the remaining tasks still
            // run.
            job.errors[index] = std::current_exception();
        }
    }
}

void TaskPool::Run(std::size_t count, const std::function<void(std::size_t)> &task, std::size_t threads)
{
    // The caller is one of the threads: 4 threads and 3 tasks make 2 helpers, and 0 threads make
    // none.
    std::size_t most_helpers = std::max<std::size_t>(std::min(threads, count), 1) - 1;
    Job job{task, count, most_helpers, std::vector<std::exception_ptr>(count)};
    if (job.most_helpers > 0) {
        std::unique_lock lock(mutex_);
        jobs_.push_back(&job);
        // Helpers already idle take it; more are started only while the
        // pool has fewer than the most any job may use.
        std::size_t wanted = std::min(job.most_helpers, MostThreads - 1);
        for (std::size_t have = idle_; have < wanted && helpers_.size() < MostThreads - 1; ++have) {
            try {
                helpers_.emplace_back(&TaskPool::Help, this);
            } catch (const std::system_error &) {
                break; // fewer helpers: the ones there and this thread do it all
            }
        }
        lock.unlock();
        wake_.notify_all();
    }
    Work(job);
    {
        std::unique_lock lock(mutex_);
        // No helper may begin it now; wait for those still at work on it.
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
        ended_.wait(lock, [&] { return job.helpers == 0; });
    }
    for (const std::exception_ptr &error : job.errors)
        if (error != nullptr)
            std::rethrow_exception(error);
}

void TaskPool::Help()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        Job *job = nullptr;
        ++idle_;
        wake_.wait(lock, [&] {
            if (stopping_)
                return true;
            for (Job *waiting : jobs_)
                if (waiting->helpers < waiting->most_helpers && waiting->next.load() < waiting->count) {
                    job = waiting;
                    return true;
                }
            return false;
        });
        --idle_;
        // No job means the pool is ending: the wait returns without one only when stopping_ is
        // set.
        if (job == nullptr)
            return;
        ++job->helpers;
        lock.unlock();
        Work(*job);
        lock.lock();
        --job->helpers;
        ended_.notify_all();
    }
}

} // namespace bench::drawing
