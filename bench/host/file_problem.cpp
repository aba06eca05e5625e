#include "bench/host/file_problem.h"

#include <algorithm>

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bench {

std::ifstream OpenFileToRead(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        file.setstate(std::ios::failbit);
    return file;
}

std::optional<std::string> ReadFileStart(const std::filesystem::path &path, std::size_t most_bytes)
{
    // The buffer grows as the file fills it: a whole 4 MiB zeroed for every few-kilobyte file was most of the
    // time `run` spent on a file.
    std::string text;
    std::size_t length = 0;
    auto room = [&]() {
        if (length == text.size())
            text.resize(std::min(most_bytes + 1, std::max<std::size_t>(2 * text.size(), 64 * 1024)));
        return text.size() - length;
    };
#if defined(_WIN32)
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    while (length < most_bytes + 1) {
        std::size_t wanted = room();
        in.read(text.data() + length, static_cast<std::streamsize>(wanted));
        if (in.bad())
            return std::nullopt;
        length += static_cast<std::size_t>(in.gcount());
        if (static_cast<std::size_t>(in.gcount()) < wanted)
            break;
    }
#else
    // Opened without waiting, so that a pipe without a writer is told, not waited on.
    int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    struct stat status {};
    bool plain = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    while (plain && length < most_bytes + 1) {
        std::size_t wanted = room();
        ssize_t got = read(file, text.data() + length, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            plain = false;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    close(file);
    if (!plain)
        return std::nullopt;
#endif
    text.resize(length);
    return text;
}

std::string CannotReadFile(std::string_view what, const std::filesystem::path &path)
{
    using Type = std::filesystem::file_type;
    std::error_code error;
    Type type = std::filesystem::status(path, error).type();
    bool special = type == Type::block || type == Type::character || type == Type::fifo || type == Type::socket;
    std::string reason = type == Type::not_found   ? "no such file"
                         : type == Type::directory ? "it is a folder, not a file"
                         : special                 ? "it is a device, pipe or socket, not a file"
                                                   : "it cannot be opened for reading";
    return "cannot read " + std::string(what) + " " + path.string() + ": " + reason;
}

std::string CannotWriteFile(std::string_view what, const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::filesystem::file_type folder_type = std::filesystem::status(folder, error).type();
    std::string reason = std::filesystem::is_directory(path, error) ? "it is a folder; name a file in it"
                         : folder_type == std::filesystem::file_type::not_found
                             ? "the folder " + folder.string() + " does not exist"
                         : folder_type != std::filesystem::file_type::directory
                             ? folder.string() + " is not a folder"
                             : "it cannot be opened for writing";
    return "cannot write " + std::string(what) + " " + path.string() + ": " + reason;
}

std::string FileTooLarge(const std::filesystem::path &path, std::size_t most_bytes, std::string_view usual)
{
    return path.string() + ": larger than " + std::to_string(most_bytes >> 20) + " MiB; " + std::string(usual);
}

} // namespace bench
