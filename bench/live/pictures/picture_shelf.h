// Each placement's latest PNG, by the version of what it shows (at each
// scale asked for): the one part of a gauge's pictures that the HTTP threads
// read without waiting for the host thread. It outlives every session.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace bench::live {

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
