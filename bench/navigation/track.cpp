#include "bench/navigation/track.h"

#include <algorithm>
#include <cmath>

namespace bench::navigation {

namespace {

double Between(double a, double b, double fraction) { return a + (b - a) * fraction; }

std::optional<double> Between(const std::optional<double> &a, const std::optional<double> &b, double fraction)
{
    if (!a || !b)
        return a ? a : b;
    return Between(*a, *b, fraction);
}

// Across the antimeridian the short way, back within -180 to 180.
double LongitudeBetween(double a, double b, double fraction)
{
    double step = b - a;
    if (step > 180)
        step -= 360;
    else if (step < -180)
        step += 360;
    double longitude = a + step * fraction;
    return longitude > 180 ? longitude - 360 : longitude < -180 ? longitude + 360 : longitude;
}

// The speed over the ground from one row to the next, where the track does not give it.
double SegmentSpeedKnots(const TrackRow &from, const TrackRow &to)
{
    double hours = (to.time_seconds - from.time_seconds) / SecondsPerHour;
    return GreatCircleNauticalMiles(from.position, to.position) / hours;
}

} // namespace

Track::Track(std::vector<TrackRow> rows) : rows_(std::move(rows)) {}

TrackPoint Track::At(double seconds, std::size_t &hint) const
{
    if (rows_.size() == 1 || seconds <= rows_.front().time_seconds) {
        const TrackRow &first = rows_.front();
        double speed = rows_.size() == 1 ? 0.0 : SegmentSpeedKnots(rows_[0], rows_[1]);
        hint = 0;
        return {first.position, first.ground_speed_knots.value_or(speed), first.fuel_flow_gallons_per_hour,
                first.fuel_gallons};
    }
    if (seconds >= rows_.back().time_seconds) {
        const TrackRow &last = rows_.back();
        hint = rows_.size() - 1;
        double speed = SegmentSpeedKnots(rows_[rows_.size() - 2], last);
        return {last.position, last.ground_speed_knots.value_or(speed), last.fuel_flow_gallons_per_hour,
                last.fuel_gallons};
    }
    // The row at or before `seconds`: on from the hint, else by halves.
    std::size_t row = std::min(hint, rows_.size() - 2);
    if (rows_[row].time_seconds > seconds || rows_[row + 1].time_seconds <= seconds) {
        if (row + 2 < rows_.size() && rows_[row + 1].time_seconds <= seconds && rows_[row + 2].time_seconds > seconds) {
            ++row;
        } else {
            auto after = std::upper_bound(rows_.begin(), rows_.end(), seconds,
                                          [](double time, const TrackRow &r) { return time < r.time_seconds; });
            row = static_cast<std::size_t>(after - rows_.begin()) - 1;
        }
    }
    hint = row;
    const TrackRow &from = rows_[row], &to = rows_[row + 1];
    double fraction = (seconds - from.time_seconds) / (to.time_seconds - from.time_seconds);
    TrackPoint point{};
    const GeodeticPoint &a = from.position, &b = to.position;
    point.position = {.latitude_degrees = Between(a.latitude_degrees, b.latitude_degrees, fraction),
                      .longitude_degrees = LongitudeBetween(a.longitude_degrees, b.longitude_degrees, fraction),
                      .altitude_feet = Between(a.altitude_feet, b.altitude_feet, fraction)};
    if (from.ground_speed_knots && to.ground_speed_knots)
        point.ground_speed_knots = Between(*from.ground_speed_knots, *to.ground_speed_knots, fraction);
    else
        point.ground_speed_knots = SegmentSpeedKnots(from, to);
    point.fuel_flow_gallons_per_hour =
        Between(from.fuel_flow_gallons_per_hour, to.fuel_flow_gallons_per_hour, fraction);
    point.fuel_gallons = Between(from.fuel_gallons, to.fuel_gallons, fraction);
    return point;
}

} // namespace bench::navigation
