// JSBSim's CSV output of a flight as the bench's track CSV: a header naming
// the columns, then a row every 1/18 s in feet, knots, degrees, gallons an
// hour and gallons.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace bench::flight {

constexpr std::string_view TrackHeader =
    "time_s,lat_deg,lon_deg,alt_ft,heading_deg,ground_speed_kt,fuel_flow_gph,fuel_gal";

struct ConvertedFlight {
    std::size_t rows = 0;
    double seconds = 0; // the last row's time
    int last_leg = 0;   // the autopilot's leg in the last row, from 1
};

// Reads `jsbsim` (named `name` in messages), writes the track to `track`.
// Throws std::runtime_error as "NAME:LINE: reason" for a row that is not
// what the output directives asked for.
ConvertedFlight ConvertFlight(std::istream &jsbsim, const std::string &name, std::ostream &track);

} // namespace bench::flight
