// Reads a track: CSV whose first line names its columns, in any order:
// time_s, lat_deg, lon_deg and alt_ft (above mean sea level) always, and
// heading_deg, ground_speed_kt, fuel_flow_gph and fuel_gal where the track
// has them. Every later line is a row of numbers, one per column, in rising
// time. A line that cannot be read is an error "FILE:LINE: reason".
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench/navigation/data_file.h"
#include "bench/navigation/track.h"

namespace bench::navigation {

// Some seven hours at 18 rows a second.
inline constexpr DataFileKind TrackFileKind{.what = "the track file",
                                            .most_bytes = std::size_t{32} << 20,
                                            .usual = "an hour at 18 rows a second is about 5 MB"};

// `file` names the text in messages.
std::shared_ptr<const Track> ParseTrack(std::string_view text, const std::string &file);
std::shared_ptr<const Track> ReadTrackFile(const std::filesystem::path &path);

} // namespace bench::navigation
