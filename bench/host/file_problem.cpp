#include "bench/host/file_problem.h"

namespace bench {

std::ifstream OpenFileToRead(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        file.setstate(std::ios::failbit);
    return file;
}

std::string CannotReadFile(std::string_view what, const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::file_type type = std::filesystem::status(path, error).type();
    std::string reason = type == std::filesystem::file_type::not_found   ? "no such file"
                         : type == std::filesystem::file_type::directory ? "it is a folder, not a file"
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

} // namespace bench
