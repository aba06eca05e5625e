// What the radios read from where the aircraft is, for what they are tuned
// to: a DME's slant range and its rate of change, and the marker beacon
// whose cone the aircraft is in. docs/navigation.md gives the formulas.
#pragma once

#include <cstdint>

#include "bench/navigation/navaids.h"

namespace bench::navigation {

// A DME's reading; no reading is a distance of exactly -1, as the host
// variables hold it, and a speed of 0.
struct DmeReading {
    double distance_nautical_miles;
    double speed_knots;
};
inline constexpr DmeReading NoDmeReading{-1.0, 0.0};

// Where the aircraft is now and was a moment earlier, worked out once for every DME.
struct AircraftFix {
    GeodeticPoint position;
    EarthCentredPoint centred;
    EarthCentredPoint centred_earlier;
    double seconds_since_earlier;
};
AircraftFix FixOf(const GeodeticPoint &now, const GeodeticPoint &earlier, double seconds);

// The DME a radio on `kilohertz` receives at the fix: the nearest within its
// range and above the radio horizon; none when there is none.
const NavaidTable::Dme *ReceivedDme(const NavaidTable &navaids, int32_t kilohertz, const AircraftFix &fix);

// The nearest DME on `kilohertz` that is within its range and above the
// radio horizon, seen from the fix: its slant range less the row's bias (not
// below 0), and the rate of change of the slant range since the earlier point.
DmeReading ReadDme(const NavaidTable &navaids, int32_t kilohertz, const AircraftFix &fix);
inline DmeReading ReadDme(const NavaidTable &navaids, int32_t kilohertz, const GeodeticPoint &now,
                          const GeodeticPoint &earlier, double seconds)
{
    return ReadDme(navaids, kilohertz, FixOf(now, earlier, seconds));
}

// The marker lamp lit over the beacon whose cone holds the aircraft (the
// nearest, should cones overlap): 0 none, 1 outer, 2 middle, 3 inner.
int MarkerLamp(const NavaidTable &navaids, const GeodeticPoint &aircraft);

// How far out a marker's cone reaches per foot of height (the tangent of its
// half-angle), by its type.
double MarkerConeTangent(NavaidType type);

} // namespace bench::navigation
