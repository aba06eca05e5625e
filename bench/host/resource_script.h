// The bitmaps of the module's resource script, as the bench finds them on
// Linux: the lines `id BITMAP "path"`, each path relative to the script.
// Everything else in the script (comments, the version block, directives) is
// ignored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>

#include "bench/base/error.h"

namespace bench {

// A script that cannot be read or holds a malformed BITMAP line; the message
// names the file and the line.
class ResourceScriptError : public BenchError {
public:
    explicit ResourceScriptError(const std::string &message) : BenchError(message) {}
};

struct BitmapResource {
    std::filesystem::path path; // resolved against the script's directory
    int line;                   // where the script names it
};

class ResourceScript {
public:
    // Reads the script and checks that every bitmap file it names exists.
    static ResourceScript Load(const std::filesystem::path &script);

    // Parses script text; `script` names it in errors and anchors relative paths.
    static ResourceScript Parse(std::string_view text, const std::filesystem::path &script);

    // The bitmap with this id, or null.
    const BitmapResource *Find(uint32_t id) const;

    const std::map<uint32_t, BitmapResource> &Bitmaps() const { return bitmaps_; }

private:
    std::map<uint32_t, BitmapResource> bitmaps_;
};

} // namespace bench
