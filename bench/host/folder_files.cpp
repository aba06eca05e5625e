#if defined(_WIN32) && !defined(_WIN32_WINNT)
#define _WIN32_WINNT 0x0601 // GetFinalPathNameByHandleW
#endif

#include "bench/host/folder_files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <cwctype>

#include "bench/host/windows_error.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

#if defined(_WIN32)
// Whether anything stands at the path, a link that leads nowhere included.
bool Stands(const std::filesystem::path &path)
{
    return GetFileAttributesW(path.wstring().c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Where the path leads once every link and junction on the way is followed.
std::optional<std::filesystem::path> FinalPath(const std::filesystem::path &path)
{
    HANDLE handle = CreateFileW(path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
    if (length >= resolved.size()) {
        resolved.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
    }
    CloseHandle(handle);
    if (length == 0 || length >= resolved.size())
        return std::nullopt;
    resolved.resize(length);
    return std::filesystem::path(resolved);
}

bool SamePart(const std::filesystem::path &a, const std::filesystem::path &b)
{
    const std::wstring &x = a.native(), &y = b.native();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](wchar_t p, wchar_t q) {
               return std::towlower(p) == std::towlower(q);
           });
}
#else
bool Stands(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

std::optional<std::filesystem::path> FinalPath(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

bool SamePart(const std::filesystem::path &a, const std::filesystem::path &b) { return a == b; }
#endif

// Whether `inner` is `outer` or lies below it; both resolved paths.
bool Inside(const std::filesystem::path &outer, const std::filesystem::path &inner)
{
    auto part = inner.begin();
    for (const std::filesystem::path &outer_part : outer) {
        if (outer_part.empty())
            continue; // the empty last part of a path ending in a separator
        if (part == inner.end() || !SamePart(outer_part, *part))
            return false;
        ++part;
    }
    return true;
}

#if defined(_WIN32)
// A new file of that name, opened for writing alone; none when the name is taken.
std::optional<HANDLE> CreateNew(const std::filesystem::path &path, std::string &problem)
{
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE)
        return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
        problem = LastWindowsError();
    return std::nullopt;
}

std::string WriteAndClose(HANDLE file, std::span<const unsigned char> bytes)
{
    std::string problem;
    while (!bytes.empty() && problem.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)), written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            problem = LastWindowsError();
        bytes = bytes.subspan(written);
    }
    if (!CloseHandle(file) && problem.empty())
        problem = LastWindowsError();
    return problem;
}

std::string RenameOver(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), MOVEFILE_REPLACE_EXISTING))
        return {};
    return LastWindowsError();
}
#else
std::optional<int> CreateNew(const std::filesystem::path &path, std::string &problem)
{
    // O_EXCL: not even a link of that name is followed.
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0)
        return file;
    if (errno != EEXIST)
        problem = std::strerror(errno);
    return std::nullopt;
}

std::string WriteAndClose(int file, std::span<const unsigned char> bytes)
{
    std::string problem;
    while (!bytes.empty() && problem.empty()) {
        ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            problem = std::strerror(errno);
        else
            bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    if (close(file) != 0 && problem.empty())
        problem = std::strerror(errno);
    return problem;
}

std::string RenameOver(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return std::strerror(errno);
}
#endif

} // namespace

bool StaysInFolder(const std::filesystem::path &folder, const std::filesystem::path &relative)
{
    std::optional<std::filesystem::path> base = FinalPath(folder);
    if (!base)
        return !Stands(folder);
    std::filesystem::path path = folder;
    for (const std::filesystem::path &part : relative) {
        path /= part;
        if (!Stands(path))
            return true; // nothing stands below a part that is not there
        std::optional<std::filesystem::path> resolved = FinalPath(path);
        if (!resolved || !Inside(*base, *resolved))
            return false;
    }
    return true;
}

bool IsWithin(const std::filesystem::path &folder, const std::filesystem::path &path)
{
    std::optional<std::filesystem::path> outer = FinalPath(folder), inner = FinalPath(path);
    return outer && inner && Inside(*outer, *inner);
}

std::string WriteFileByRename(const std::filesystem::path &file, std::span<const unsigned char> bytes)
{
    std::random_device entropy;
    std::filesystem::path folder = file.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary =
            folder / ("." + file.filename().string() + "." + std::to_string(entropy()) + ".part");
        std::string problem;
        auto created = CreateNew(temporary, problem);
        if (!created) {
            if (!problem.empty())
                return problem;
            continue; // the name is taken: another
        }
        problem = WriteAndClose(*created, bytes);
        if (problem.empty())
            problem = RenameOver(temporary, file);
        if (!problem.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        return problem;
    }
    return "no temporary file could be made beside it";
}

} // namespace bench
