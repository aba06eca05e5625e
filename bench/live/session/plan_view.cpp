#include "bench/live/session/plan_view.h"

#include <algorithm>
#include <limits>

#include "bench/bench.h"
#include "bench/live/session/session.h"
#include "bench/navigation/radio_readings.h"
#include "bench/state/aircraft.h"

namespace bench::live {

namespace {

using nlohmann::json;
using navigation::GeodeticPoint;

// A page draws a few hundred points as well as thousands, and fetches them twice a second.
constexpr std::size_t MaximumTrackPoints = 600;
// Stations further than this from the track are off the plan; a world's table
// would otherwise send tens of thousands.
constexpr double StationMarginDegrees = 0.25;
constexpr std::size_t MaximumStations = 200;

json Point(const GeodeticPoint &point)
{
    return {{"lat", point.latitude_degrees}, {"lon", point.longitude_degrees}, {"alt_ft", point.altitude_feet}};
}

const char *KindOf(navigation::NavaidType type)
{
    using enum navigation::NavaidType;
    switch (type) {
    case Ndb: return "ndb";
    case Vor: return "vor";
    case Localizer:
    case LocalizerAlone: return "localizer";
    case Glideslope: return "glideslope";
    case OuterMarker:
    case MiddleMarker:
    case InnerMarker: return "marker";
    case PairedDme:
    case StandaloneDme: return "dme";
    }
    return "other";
}

struct Bounds {
    double south = std::numeric_limits<double>::infinity(), north = -south, west = south, east = -south;
    void Take(const GeodeticPoint &point)
    {
        south = std::min(south, point.latitude_degrees);
        north = std::max(north, point.latitude_degrees);
        west = std::min(west, point.longitude_degrees);
        east = std::max(east, point.longitude_degrees);
    }
    bool Near(const GeodeticPoint &point) const
    {
        return point.latitude_degrees >= south - StationMarginDegrees &&
               point.latitude_degrees <= north + StationMarginDegrees &&
               point.longitude_degrees >= west - StationMarginDegrees &&
               point.longitude_degrees <= east + StationMarginDegrees;
    }
};

// The DME NAV1's reading comes from.
const navigation::Navaid *Nav1Dme(Bench &bench, const navigation::NavaidTable &navaids, const GeodeticPoint &aircraft)
{
    int32_t kilohertz = ChannelKilohertz(bench.Variables().Coded(Nav1Radio.active_token), NavBand);
    const navigation::NavaidTable::Dme *dme =
        navigation::ReceivedDme(navaids, kilohertz, navigation::FixOf(aircraft, aircraft, 0.0));
    return dme ? dme->navaid : nullptr;
}

} // namespace

json PlanView(Bench &bench, const navigation::NavigationFiles &navigation,
              const navigation::TrackPlayback &playback)
{
    json plan = {{"track", json::array()}, {"stations", json::array()}, {"aircraft", nullptr}, {"dme", nullptr}};
    Bounds bounds;
    if (navigation.track) {
        const navigation::Track &track = *navigation.track;
        // Evenly in time, no more points than rows, then the end.
        std::size_t samples = std::min(track.Rows(), MaximumTrackPoints);
        std::size_t hint = 0;
        for (std::size_t sample = 0; sample < samples; ++sample) {
            double seconds =
                track.StartSeconds() + (track.EndSeconds() - track.StartSeconds()) * sample / samples;
            GeodeticPoint point = track.At(seconds, hint).position;
            bounds.Take(point);
            plan["track"].push_back({point.latitude_degrees, point.longitude_degrees});
        }
        bounds.Take(track.End());
        plan["track"].push_back({track.End().latitude_degrees, track.End().longitude_degrees});
    }
    const std::optional<GeodeticPoint> &aircraft = playback.Position();
    if (aircraft) {
        bounds.Take(*aircraft);
        plan["aircraft"] = Point(*aircraft);
    }
    if (!navigation.navaids)
        return plan;
    for (const navigation::Navaid &navaid : navigation.navaids->All()) {
        if (plan["stations"].size() == MaximumStations)
            break;
        if (bounds.Near(navaid.position))
            plan["stations"].push_back({{"ident", navaid.ident},
                                        {"name", navaid.name},
                                        {"kind", KindOf(navaid.type)},
                                        {"lat", navaid.position.latitude_degrees},
                                        {"lon", navaid.position.longitude_degrees}});
    }
    if (!aircraft)
        return plan;
    if (const navigation::Navaid *dme = Nav1Dme(bench, *navigation.navaids, *aircraft)) {
        double distance = bench.Variables().Number(0x1F); // the reading shown, -1 without one
        plan["dme"] = {{"ident", dme->ident},
                       {"name", dme->name},
                       {"lat", dme->position.latitude_degrees},
                       {"lon", dme->position.longitude_degrees},
                       {"distance_nm", distance >= 0 ? json(distance) : json(nullptr)}};
    }
    return plan;
}

json Session::Plan()
{
    if (flight_)
        return PlanView(bench_, flight_->navigation, flight_->player.Track());
    return PlanView(bench_, settings_.navigation, track_);
}

} // namespace bench::live
