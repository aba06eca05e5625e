// Reads a nav.dat file: its `I` or `A` line, its version line (810 or a later
// version: the columns read here are common to all of them), a row per
// station, and the closing `99`. A row that cannot be read is an error
// "FILE:LINE: reason"; nothing is skipped silently but the rows of the later
// versions' types (14 to 16), which no radio here receives.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench/navigation/data_file.h"
#include "bench/navigation/navaids.h"

namespace bench::navigation {

// Well above a table of the whole world (a few megabytes), compressed or inflated.
inline constexpr DataFileKind NavaidFileKind{.what = "the navaid file",
                                             .most_bytes = std::size_t{64} << 20,
                                             .usual = "a table of the whole world is a few megabytes"};

// `file` names the text in messages.
std::shared_ptr<const NavaidTable> ParseNavaids(std::string_view text, const std::string &file);
// The file's rows, gzip-compressed or not (a nav.dat.gz as it is installed).
std::shared_ptr<const NavaidTable> ReadNavaidFile(const std::filesystem::path &path);

} // namespace bench::navigation
