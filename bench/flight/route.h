// A route for `avstack-bench fly`: where the flight starts, the waypoints
// it flies to in order, each with its altitude and speed, and optionally a
// glide path that the altitude follows once it lies below the leg's.
//
//   # comment
//   start lat 47.2025 lon 8.0 alt_ft 3000 heading_deg 360 speed_kt 110 [fuel_gal 40] [elevation_ft 20]
//   glide lat 47.4025 lon 8.0 alt_ft 70 course_deg 360 angle_deg 3
//   waypoint OM lat 47.33 lon 8.0 alt_ft 3000 [speed_kt 95]
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench::flight {

struct RouteStart {
    double latitude_deg = 0, longitude_deg = 0, altitude_ft = 0; // geodetic, MSL
    double heading_deg = 0;    // true
    double speed_kt = 0;       // true airspeed
    double fuel_gal = 40;      // on board
    double elevation_ft = 0;   // the ground's, under the whole route
};

// A straight path of `angle_deg` down to the point (its threshold) flown
// along `course_deg`, crossing it at `altitude_ft` MSL.
struct GlidePath {
    double latitude_deg = 0, longitude_deg = 0, altitude_ft = 0;
    double course_deg = 0, angle_deg = 3;
};

struct Waypoint {
    std::string name;
    double latitude_deg = 0, longitude_deg = 0, altitude_ft = 0;
    double speed_kt = 0; // the previous leg's (or the start's) where not given
    std::size_t line = 0;
};

struct Route {
    std::string file; // as named, for messages
    RouteStart start;
    std::optional<GlidePath> glide;
    std::vector<Waypoint> waypoints;
};

// Limits that keep a route and the flight made of it bounded.
constexpr std::size_t MostRouteBytes = std::size_t{4} << 20;
constexpr std::size_t MostWaypoints = 1000;

// Throws std::runtime_error as "FILE:LINE: reason" for the first bad line.
Route ParseRoute(std::string_view text, const std::string &file);
// The same for a file, which must be a plain file of at most MostRouteBytes.
Route ReadRoute(const std::filesystem::path &path);

} // namespace bench::flight
