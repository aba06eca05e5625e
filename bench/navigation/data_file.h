// The text of a data file the user names (a navaid table, a track), read
// whole within a bound, and inflated first where it is gzip-compressed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench::navigation {

// A data file that cannot be read, or a row of it: "FILE:LINE: reason".
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DataFileKind {
    std::string_view what;  // "the navaid file"
    std::size_t most_bytes; // read, and once inflated
    std::string_view usual; // what such a file holds, for one too large
};

// Throws DataFileError naming the file and why: unreadable, too large
// (compressed or inflated), or a gzip stream that is damaged or cut short.
std::string ReadDataFile(const std::filesystem::path &path, const DataFileKind &kind);

// A line without the carriage return of a CRLF ending.
std::string_view WithoutCarriageReturn(std::string_view line);

// A word of a file as a message quotes it: its first 40 characters, control
// characters shown as '?', so that nothing in the file can steer a terminal.
std::string ShownWord(std::string_view word);

} // namespace bench::navigation
