// A private copy of a file in the temporary directory, made exclusively
// under a fresh name with the file's extension, and deleted with the copy.
// The loader loads such a copy, so that each load is a fresh instance of the
// module (a dynamic linker hands back the instance it has for a path) and a
// loaded file is never the one a build replaces.
#pragma once

#include <filesystem>

namespace bench {

class TemporaryCopy {
public:
    // Throws std::runtime_error naming `source` when it cannot be copied.
    explicit TemporaryCopy(const std::filesystem::path &source);
    ~TemporaryCopy();
    TemporaryCopy(TemporaryCopy &&other) noexcept;
    TemporaryCopy &operator=(TemporaryCopy &&other) noexcept;
    TemporaryCopy(const TemporaryCopy &) = delete;
    TemporaryCopy &operator=(const TemporaryCopy &) = delete;

    const std::filesystem::path &Path() const { return path_; }

private:
    void Remove();
    std::filesystem::path path_;
};

} // namespace bench
