#include "bench/live/watch/file_watch.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace bench::live {

FileWatch::FileWatch(std::vector<std::filesystem::path> files, WatchTimes times, Changed changed)
    : files_(std::move(files)), times_(times), changed_(std::move(changed))
{
    // Taken here, not on the thread, which may start after a file has changed.
    std::vector<Stamp> taken;
    for (const std::filesystem::path &file : files_)
        taken.push_back(StampOf(file));
    thread_ = std::thread(&FileWatch::Run, this, std::move(taken));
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
    Stamp stamp;
#if defined(_WIN32)
    // The C library's file times there are whole seconds: a file written again
    // within the second, at the same size, would look unchanged.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};
    stamp.size = std::uintmax_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    stamp.written = int64_t(uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime);
#else
    std::error_code error;
    stamp.size = std::filesystem::file_size(file, error);
    if (error)
        return {};
    std::filesystem::file_time_type time = std::filesystem::last_write_time(file, error);
    if (error)
        return {};
    stamp.written = time.time_since_epoch().count();
#endif
    stamp.exists = true;
    return stamp;
}

void FileWatch::Run(std::vector<Stamp> taken)
{
    using Clock = std::chrono::steady_clock;
    struct Followed {
        Stamp taken;
        std::optional<Stamp> seen; // a stamp other than the one taken, since `since`
        Clock::time_point since;
    };
    std::vector<Followed> followed;
    for (const Stamp &stamp : taken)
        followed.push_back({stamp, std::nullopt, {}});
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
