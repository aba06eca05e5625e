#include "bench/live/serve/token_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "bench/base/words.h"

namespace bench::live {

namespace {

std::filesystem::path FromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value) : std::filesystem::path();
}

std::string Cannot(const std::filesystem::path &path, const std::string &why)
{
    return "cannot write the token file " + path.string() + ": " + why;
}

#if !defined(_WIN32)
// The folder, made if need be, must be this user's own and closed to others:
// a token beside other accounts' reach is no secret.
void OwnFolder(const std::filesystem::path &folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw BenchError(Cannot(folder, std::strerror(errno)));
    struct stat status{};
    if (::lstat(folder.c_str(), &status) != 0)
        throw BenchError(Cannot(folder, std::strerror(errno)));
    if (!S_ISDIR(status.st_mode))
        throw BenchError(Cannot(folder, "it is not a folder"));
    if (status.st_uid != ::geteuid())
        throw BenchError(Cannot(folder, "the folder belongs to another account"));
    if ((status.st_mode & 077) != 0)
        throw BenchError(Cannot(folder, "other accounts may open the folder (it must be mode 0700)"));
}

void WriteAlone(const std::filesystem::path &path, const std::string &text)
{
    // Written beside, then renamed over: the file is never there half written, nor ever readable by others.
    std::filesystem::path partial = path;
    partial += "." + std::to_string(::getpid());
    int file = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        throw BenchError(Cannot(partial, std::strerror(errno)));
    bool written = ::fchmod(file, 0600) == 0 &&
                   ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int error = errno;
    written = ::close(file) == 0 && written;
    if (!written || ::rename(partial.c_str(), path.c_str()) != 0) {
        error = written ? errno : error;
        ::unlink(partial.c_str());
        throw BenchError(Cannot(path, std::strerror(error)));
    }
}
#endif

} // namespace

std::filesystem::path TokenFolder()
{
#if defined(_WIN32)
    std::filesystem::path base = FromEnvironment("LOCALAPPDATA");
    if (base.empty())
        throw BenchError("cannot write the token file: LOCALAPPDATA names no folder");
#else
    std::filesystem::path base = FromEnvironment("XDG_RUNTIME_DIR");
    if (base.empty())
        base = FromEnvironment("XDG_CACHE_HOME");
    if (base.empty() && !FromEnvironment("HOME").empty())
        base = FromEnvironment("HOME") / ".cache";
    if (base.empty())
        throw BenchError("cannot write the token file: neither XDG_RUNTIME_DIR, XDG_CACHE_HOME nor HOME is set");
#endif
    return base / "avstack-bench";
}

TokenFile::TokenFile(const std::string &token, int port)
{
    std::filesystem::path folder = TokenFolder();
    path_ = folder / ("live-" + std::to_string(port) + ".token");
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error)
        throw BenchError(Cannot(folder.parent_path(), error.message()));
#if defined(_WIN32)
    std::filesystem::create_directories(folder, error);
    if (error)
        throw BenchError(Cannot(folder, error.message()));
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file << token << "\n";
    file.close();
    if (!file)
        throw BenchError(Cannot(path_, "it could not be written"));
#else
    OwnFolder(folder);
    WriteAlone(path_, token + "\n");
#endif
}

TokenFile::~TokenFile()
{
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

} // namespace bench::live
