// What the host thread publishes for the HTTP handlers: the page's state as
// JSON text with a revision that grows whenever the text changes, and each
// placement's latest picture. Handlers read these without waiting for the
// host thread; waits are bounded, so a stuck client never holds anything.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace bench::live {

struct Published {
    uint64_t revision;
    std::string text;
};

class ChangeFeed {
public:
    // Publishes `text` as a new revision, unless it is the text already published.
    void Publish(std::string text)
    {
        {
            std::lock_guard lock(mutex_);
            if (revision_ != 0 && text == text_)
                return;
            text_ = std::move(text);
            ++revision_;
        }
        changed_.notify_all();
    }

    Published Latest() const
    {
        std::lock_guard lock(mutex_);
        return {revision_, text_};
    }

    // The first revision after `seen`, or nullopt when none came within `timeout`
    // or the feed was closed.
    std::optional<Published> WaitAfter(uint64_t seen, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [&] { return closed_ || revision_ > seen; }) || closed_)
            return std::nullopt;
        return Published{revision_, text_};
    }

    // Wakes every waiter for good: the server is stopping.
    void Close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    bool Closed() const
    {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint64_t revision_ = 0;
    std::string text_;
    bool closed_ = false;
};

// Each placement's latest PNG, by the version of what it shows (at each scale asked for).
class PictureShelf {
public:
    struct Picture {
        uint64_t version;
        std::shared_ptr<const std::string> png;
    };

    // The name a placement's picture at `scale` is kept under.
    static std::string Shelved(const std::string &placement, int scale)
    {
        return scale == 1 ? placement : placement + "@" + std::to_string(scale);
    }

    void Put(const std::string &placement, Picture picture)
    {
        std::lock_guard lock(mutex_);
        pictures_[placement] = std::move(picture);
    }
    // The picture of that version, if it is on the shelf.
    std::optional<Picture> Find(const std::string &placement, uint64_t version) const
    {
        std::lock_guard lock(mutex_);
        auto found = pictures_.find(placement);
        if (found == pictures_.end() || found->second.version != version)
            return std::nullopt;
        return found->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Picture> pictures_;
};

} // namespace bench::live
