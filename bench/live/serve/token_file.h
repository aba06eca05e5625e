// Where serve leaves its control token for this user's own scripts, since a
// connection to the panel does not tell which account opened it: a file only
// this user can read, removed when serve ends.
//   POSIX:   $XDG_RUNTIME_DIR/avstack-bench/live-PORT.token (else
//            $XDG_CACHE_HOME or ~/.cache), in a folder of mode 0700, the file 0600
//   Windows: %LOCALAPPDATA%\avstack-bench\live-PORT.token, which only the user
//            and the system may open
// The file holds the token and a newline:
//   curl -H "Authorization: Bearer $(cat "$XDG_RUNTIME_DIR/avstack-bench/live-8018.token")" ...
#pragma once

#include <filesystem>
#include <string>

namespace bench::live {

// The folder this user's token files go in, from the environment; throws
// BenchError when none is named.
std::filesystem::path TokenFolder();

class TokenFile {
public:
    // Writes `token` as the file of `port` in TokenFolder(), replacing one a
    // serve that ended badly left; throws BenchError naming the path and why.
    TokenFile(const std::string &token, int port);
    ~TokenFile();
    TokenFile(const TokenFile &) = delete;
    TokenFile &operator=(const TokenFile &) = delete;

    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace bench::live
