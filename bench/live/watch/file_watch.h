// Files followed by looking at them: every `period` each file's size and
// time of last change are read, the same way on every system. A file whose
// stamp differs from the one last taken is taken again once it has stayed
// the same for `settle`, so that a file a build or an editor is still
// writing is left alone until it is whole; `changed` is then called with
// its index, on the watch's own thread. A missing file is waited for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace bench::live {

struct WatchTimes {
    std::chrono::milliseconds period{250};
    std::chrono::milliseconds settle{500};
};

class FileWatch {
public:
    using Changed = std::function<void(std::size_t file)>;

    // The files' stamps now are the ones taken: only what changes after is told.
    FileWatch(std::vector<std::filesystem::path> files, WatchTimes times, Changed changed);
    // Stops, after the `changed` under way, if any.
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

private:
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        int64_t written = 0; // the time of the last write, in the system's own units
        bool operator==(const Stamp &) const = default;
    };
    static Stamp StampOf(const std::filesystem::path &file);
    void Run(std::vector<Stamp> taken);

    std::vector<std::filesystem::path> files_;
    WatchTimes times_;
    Changed changed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace bench::live
