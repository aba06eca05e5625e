#include "bench/live/file_watch.h"

namespace bench::live {

FileWatch::FileWatch(std::vector<std::filesystem::path> files, WatchTimes times, Changed changed)
    : files_(std::move(files)), times_(times), changed_(std::move(changed))
{
    thread_ = std::thread(&FileWatch::Run, this);
}

FileWatch::~FileWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

FileWatch::Stamp FileWatch::StampOf(const std::filesystem::path &file)
{
    std::error_code error;
    Stamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error)
        return {};
    stamp.time = std::filesystem::last_write_time(file, error);
    if (error)
        return {};
    stamp.exists = true;
    return stamp;
}

void FileWatch::Run()
{
    using Clock = std::chrono::steady_clock;
    struct Followed {
        Stamp taken;
        std::optional<Stamp> seen; // a stamp other than the one taken, since `since`
        Clock::time_point since;
    };
    std::vector<Followed> followed;
    for (const std::filesystem::path &file : files_)
        followed.push_back({StampOf(file), std::nullopt, {}});
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, times_.period, [this] { return stopping_; }))
                return;
        }
        for (std::size_t i = 0; i < files_.size(); ++i) {
            Followed &file = followed[i];
            Stamp now = StampOf(files_[i]);
            if (now == file.taken) {
                file.seen.reset();
                continue;
            }
            if (file.seen != now) {
                file.seen = now;
                file.since = Clock::now();
                continue;
            }
            if (!now.exists || Clock::now() - file.since < times_.settle)
                continue;
            file.taken = now;
            file.seen.reset();
            changed_(i);
        }
    }
}

} // namespace bench::live
