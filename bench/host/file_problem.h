// Reading or writing a file the user named, and what keeps it from being read
// or written, in the one wording every reader and writer uses: what the file
// was for, its path, and why.
//   cannot read the scenario file flights/none.scn: no such file
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

// The file opened in binary; a folder fails as a missing file does (a stream
// would open it on some systems and read it as empty).
std::ifstream OpenFileToRead(const std::filesystem::path &path);

// The first `most_bytes` + 1 bytes of a plain file (more tells the caller it
// is too large), or none when it cannot be read. A device, pipe or socket is
// not read at all: a pipe would wait for a writer, /dev/zero never ends.
std::optional<std::string> ReadFileStart(const std::filesystem::path &path, std::size_t most_bytes);

// `what` names the file's job with its article ("the scenario file", "the
// module"); the reason is looked up now: no such file, a folder, a device
// or pipe, or unreadable.
std::string CannotReadFile(std::string_view what, const std::filesystem::path &path);

// The same for a file that could not be written: a folder stands there, its
// folder is missing or is a file, or it cannot be opened for writing.
std::string CannotWriteFile(std::string_view what, const std::filesystem::path &path);

// "PATH: larger than 4 MiB; a panel.cfg is a few kilobytes": `usual` says
// what such a file holds.
std::string FileTooLarge(const std::filesystem::path &path, std::size_t most_bytes, std::string_view usual);

} // namespace bench
