// A flown track: the aircraft's position row by row in time, and where it is
// between two rows (linear interpolation, the longitude the short way round).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "bench/navigation/earth.h"

namespace bench::navigation {

struct TrackRow {
    double time_seconds;
    GeodeticPoint position;
    std::optional<double> heading_degrees;
    std::optional<double> ground_speed_knots; // else from the positions
    std::optional<double> fuel_flow_gallons_per_hour;
    std::optional<double> fuel_gallons;
};

// Where the aircraft is at one moment.
struct TrackPoint {
    GeodeticPoint position;
    double ground_speed_knots;
    std::optional<double> fuel_flow_gallons_per_hour; // when the track has the column
    std::optional<double> fuel_gallons;
};

class Track {
public:
    // At least one row, in rising time (the reader makes sure).
    explicit Track(std::vector<TrackRow> rows);

    double StartSeconds() const { return rows_.front().time_seconds; }
    double EndSeconds() const { return rows_.back().time_seconds; }
    const GeodeticPoint &End() const { return rows_.back().position; }
    std::size_t Rows() const { return rows_.size(); }

    // The point at `seconds`, held at the first row before it and the last
    // after it. `hint` is the row a caller looked at last, so that a walk
    // forward in time costs nothing; it is moved to the row found.
    TrackPoint At(double seconds, std::size_t &hint) const;

private:
    std::vector<TrackRow> rows_;
};

} // namespace bench::navigation
