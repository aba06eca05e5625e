#include "bench/host/temporary_copy.h"

#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(_WIN32)
#include "bench/host/windows_error.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

#if defined(_WIN32)
bool CreateExclusively(const std::filesystem::path &path)
{
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// libstdc++'s copy_file takes two files on one drive for the same file there
// (Windows has no inode numbers for it to compare) and refuses to overwrite.
std::string CopyInto(const std::filesystem::path &source, const std::filesystem::path &target)
{
    if (CopyFileW(source.wstring().c_str(), target.wstring().c_str(), FALSE))
        return {};
    return LastWindowsError();
}
#else
bool CreateExclusively(const std::filesystem::path &path)
{
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0)
        return false;
    close(file);
    return true;
}

std::string CopyInto(const std::filesystem::path &source, const std::filesystem::path &target)
{
    std::error_code error;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
    return error ? error.message() : std::string();
}
#endif

std::filesystem::path UniqueTemporaryPath(const std::filesystem::path &source)
{
    std::random_device entropy;
    std::filesystem::path directory = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "avstack-bench-" + std::to_string(entropy()) + "-" + std::to_string(entropy()) +
                           source.extension().string();
        std::filesystem::path candidate = directory / name;
        if (CreateExclusively(candidate))
            return candidate;
    }
    throw std::runtime_error("cannot copy " + source.string() + ": no temporary file could be created in " +
                             directory.string());
}

} // namespace

TemporaryCopy::TemporaryCopy(const std::filesystem::path &source) : path_(UniqueTemporaryPath(source))
{
    std::string error = CopyInto(source, path_);
    if (!error.empty()) {
        Remove();
        throw std::runtime_error("cannot copy " + source.string() + " to a temporary file: " + error);
    }
}

TemporaryCopy::~TemporaryCopy() { Remove(); }

TemporaryCopy::TemporaryCopy(TemporaryCopy &&other) noexcept : path_(std::exchange(other.path_, {})) {}

TemporaryCopy &TemporaryCopy::operator=(TemporaryCopy &&other) noexcept
{
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void TemporaryCopy::Remove()
{
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove(path_, ignored);
    path_.clear();
}

} // namespace bench
