// What the host thread publishes for the HTTP handlers: the page's state as
// JSON text with a revision that grows whenever the text changes (the
// pictures are on the PictureShelf). Handlers read it without waiting for
// the host thread; waits are bounded, so a stuck client never holds anything.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

} // namespace bench::live
