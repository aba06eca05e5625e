#include "bench/drawing/png_files.h"

namespace bench::drawing {

PngFiles::PngFiles(PngCompression compression, std::size_t most_bytes)
    : encoder_(compression), most_bytes_(most_bytes), worker_([this] { Work(); })
{
}

PngFiles::~PngFiles()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void PngFiles::ThrowAnyError()
{
    if (error_ != nullptr) {
        std::exception_ptr error = error_;
        error_ = nullptr;
        std::rethrow_exception(error);
    }
}

void PngFiles::Write(Surface image, std::filesystem::path file)
{
    std::unique_lock lock(mutex_);
    std::size_t bytes = image->Bytes();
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
    changed_.wait(lock, [this] { return (jobs_.empty() && !busy_) || error_ != nullptr; });
    ThrowAnyError();
}

void PngFiles::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::exception_ptr error;
        try {
            WritePng(encoder_, *job.image, job.file);
        } catch (...) {
            error = std::current_exception();
        }
        std::size_t bytes = job.image->Bytes();
        job.image.reset();
        lock.lock();
        busy_ = false;
        held_bytes_ -= bytes;
        if (error != nullptr && error_ == nullptr) {
            error_ = error;
            for (const Job &dropped : jobs_)
                held_bytes_ -= dropped.image->Bytes();
            jobs_.clear();
        }
        changed_.notify_all();
    }
}

} // namespace bench::drawing
