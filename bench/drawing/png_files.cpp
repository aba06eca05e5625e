/*
 * Writes pictures to PNG files through a bounded queue served by worker threads. Callers and
 * workers share one mutex and one condition variable, which guard the queue, the byte count and
 * the first error. A failure empties the queue and surfaces in the caller's next Write or Finish.
 */
#include "bench/drawing/png_files.h"

#include <algorithm>
#include <system_error>

namespace bench::drawing {

PngFiles::PngFiles(PngCompression compression, std::size_t most_bytes, std::size_t writers)
    : most_bytes_(most_bytes)
{
    for (std::size_t i = 0; i < std::max<std::size_t>(writers, 1); ++i)
        encoders_.push_back(std::make_unique<PngEncoder>(compression, &tasks_));
    for (std::unique_ptr<PngEncoder> &encoder : encoders_) {
        try {
            // Holds a reference into encoders_, which is therefore filled before the first thread
            // starts and must not grow afterwards.
            workers_.emplace_back([this, &encoder] { Work(*encoder); });
        } catch (const std::system_error &) {
            if (workers_.empty())
                throw; // not a single writer
            break;     // fewer writers do it all
        }
    }
}

PngFiles::~PngFiles()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void PngFiles::ThrowAnyError()
{
    if (error_ != nullptr) {
        // Cleared before throwing, so an error is reported once and later pictures are accepted
        // again.
        std::exception_ptr error = error_;
        error_ = nullptr;
        std::rethrow_exception(error);
    }
}

void PngFiles::Write(Surface image, std::filesystem::path file)
{
    std::unique_lock lock(mutex_);
    std::size_t bytes = image->Bytes();
    // With 64 MiB allowed and 40 held, a 30 MiB picture waits; a 100 MiB one enters once nothing
    // is held.
    changed_.wait(lock, [&] {
        return (jobs_.size() < MostQueued && (held_bytes_ == 0 || held_bytes_ + bytes <= most_bytes_)) ||
               error_ != nullptr;
    });
    ThrowAnyError();
    held_bytes_ += bytes;
    jobs_.push_back({std::move(image), std::move(file)});
    changed_.notify_all();
}

void PngFiles::Finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (jobs_.empty() && busy_ == 0) || error_ != nullptr; });
    ThrowAnyError();
}

void PngFiles::Work(PngEncoder &encoder)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++busy_;
        lock.unlock();
        std::exception_ptr error;
        try {
            WritePng(encoder, *job.image, job.file);
        } catch (...) {
            error = std::current_exception();
        }
        // Read before the reset; the image is let go outside the lock, so freeing it holds nobody
        // up.
        std::size_t bytes = job.image->Bytes();
        job.image.reset();
        lock.lock();
        --busy_;
        held_bytes_ -= bytes;
        if (error != nullptr && error_ == nullptr) {
            error_ = error;
            // Dropped jobs give back their bytes here; files other writers have begun give back
            // their own.
            for (const Job &dropped : jobs_)
                held_bytes_ -= dropped.image->Bytes();
            jobs_.clear();
        }
        changed_.notify_all();
    }
}

} // namespace bench::drawing
