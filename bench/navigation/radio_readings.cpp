#include "bench/navigation/radio_readings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench::navigation {

namespace {

// Each marker's cone (docs/navigation.md): wide enough over a beacon sited
// as usual on a 3 degree glide path to give the coverage usually asked of it.
struct MarkerRow {
    NavaidType type;
    int lamp;
    double cone_tangent;
};
// clang-format off
constexpr MarkerRow Markers[] = {
    // type                     lamp  cone tangent
    {NavaidType::OuterMarker,   1,    0.77},
    {NavaidType::MiddleMarker,  2,    2.1},
    {NavaidType::InnerMarker,   3,    2.4},
};
// clang-format on

const MarkerRow *MarkerOf(NavaidType type)
{
    for (const MarkerRow &row : Markers)
        if (row.type == type)
            return &row;
    return nullptr;
}

constexpr double WidestConeTangent = 2.4;
constexpr double SlantOverGroundMargin = 1.01;
constexpr double MetresPerDegreeOfLatitude = 110574.0; // the fewest, at the equator

} // namespace

double MarkerConeTangent(NavaidType type)
{
    const MarkerRow *row = MarkerOf(type);
    return row == nullptr ? 0.0 : row->cone_tangent;
}

AircraftFix FixOf(const GeodeticPoint &now, const GeodeticPoint &earlier, double seconds)
{
    return {now, EarthCentred(now), EarthCentred(earlier), seconds};
}

const NavaidTable::Dme *ReceivedDme(const NavaidTable &navaids, int32_t kilohertz, const AircraftFix &fix)
{
    std::span<const NavaidTable::Dme> stations = navaids.DmesOn(kilohertz, fix.position.latitude_degrees);
    const NavaidTable::Dme *nearest = nullptr;
    double nearest_range = std::numeric_limits<double>::infinity();
    for (const NavaidTable::Dme &station : stations) {
        double range = SlantRangeNauticalMiles(fix.centred, station.position);
        if (range > station.navaid->range_nautical_miles || range >= nearest_range)
            continue;
        double horizon = RadioHorizonNauticalMiles(fix.position.altitude_feet - station.navaid->position.altitude_feet);
        // The distance over the ground is less than the slant range but for
        // the sphere's and the chord's share, well under 1 %: only a station
        // near the horizon needs it worked out.
        if (range * SlantOverGroundMargin > horizon &&
            GreatCircleNauticalMiles(station.navaid->position, fix.position) > horizon)
            continue;
        nearest = &station;
        nearest_range = range;
    }
    return nearest;
}

DmeReading ReadDme(const NavaidTable &navaids, int32_t kilohertz, const AircraftFix &fix)
{
    const NavaidTable::Dme *nearest = ReceivedDme(navaids, kilohertz, fix);
    if (nearest == nullptr)
        return NoDmeReading;
    double nearest_range = SlantRangeNauticalMiles(fix.centred, nearest->position);
    double before = SlantRangeNauticalMiles(fix.centred_earlier, nearest->position);
    double speed = fix.seconds_since_earlier > 0
                       ? std::fabs(nearest_range - before) / fix.seconds_since_earlier * SecondsPerHour
                       : 0.0;
    // A DME row's bias (an ILS's DME made to read 0 at the threshold) comes off what it shows.
    double bias = nearest->navaid->course_or_variation;
    return {std::max(0.0, nearest_range - bias), speed};
}

int MarkerLamp(const NavaidTable &navaids, const GeodeticPoint &aircraft)
{
    // No cone reaches further out than the widest one at this height.
    double height_metres = std::max(0.0, aircraft.altitude_feet + 2000.0) * MetresPerFoot;
    double reach_degrees = height_metres * WidestConeTangent / MetresPerDegreeOfLatitude * 1.01; // and a margin
    int lamp = 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (const Navaid *marker : navaids.MarkersNear(aircraft.latitude_degrees, reach_degrees)) {
        const MarkerRow *row = MarkerOf(marker->type);
        if (row == nullptr || !InsideMarkerCone(marker->position, row->cone_tangent, aircraft))
            continue;
        double across = GreatCircleNauticalMiles(marker->position, aircraft);
        if (across < nearest) {
            nearest = across;
            lamp = row->lamp;
        }
    }
    return lamp;
}

} // namespace bench::navigation
