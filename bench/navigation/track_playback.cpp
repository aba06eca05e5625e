#include "bench/navigation/track_playback.h"

#include <cstdint>
#include <limits>

#include "bench/bench.h"
#include "bench/navigation/radio_readings.h"

namespace bench::navigation {

namespace {

// The host variables a position feeds: the catalogue's (state/aircraft.h).
struct DmeSource {
    uint32_t frequency_token; // the NAV radio's active frequency
    uint32_t distance_token;
    uint32_t speed_token;
};
constexpr DmeSource DmeSources[] = {
    {.frequency_token = Nav1Radio.active_token, .distance_token = 0x1F, .speed_token = 0x20},
    {.frequency_token = 0x1B, .distance_token = 0x23, .speed_token = 0x24},
};
constexpr uint32_t MarkerToken = 0x162;
constexpr uint32_t FuelQuantityToken = 0x182;
constexpr uint32_t FuelFlowToken = 0x89;
constexpr uint32_t FuelFlowShownToken = 0x8A; // the flow times 6, which the display divides by 6
constexpr double FuelFlowShownFactor = 6.0;

constexpr double TickSeconds = 1.0 / TicksPerSecond;

} // namespace

void TrackPlayback::Start(Bench &bench, std::shared_ptr<const Track> track)
{
    track_ = std::move(track);
    ticks_ = 0;
    hint_ = 0;
    last_seconds_ = -std::numeric_limits<double>::infinity();
    bench.Simulation().Set("GPS IS ACTIVE WAY POINT", 1.0);
    SetReadings(bench, track_->StartSeconds());
}

void TrackPlayback::Apply(Bench &bench)
{
    if (track_ == nullptr)
        return;
    ++ticks_;
    double seconds = track_->StartSeconds() + ticks_ * TickSeconds;
    SetReadings(bench, std::min(seconds, track_->EndSeconds()));
    if (seconds >= track_->EndSeconds())
        track_.reset(); // its last row's readings stay
}

void TrackPlayback::SetReadings(Bench &bench, double seconds)
{
    TrackPoint point = track_->At(seconds, hint_);
    position_ = point.position;
    SimulationVariables &simulation = bench.Simulation();
    simulation.Set("GPS WP DISTANCE", GreatCircleNauticalMiles(point.position, track_->End()));
    simulation.Set("GPS GROUND SPEED", point.ground_speed_knots);
    HostVariables &variables = bench.Variables();
    if (point.fuel_flow_gallons_per_hour) {
        variables.SetNumber(FuelFlowToken, *point.fuel_flow_gallons_per_hour);
        variables.SetNumber(FuelFlowShownToken, *point.fuel_flow_gallons_per_hour * FuelFlowShownFactor);
    }
    if (point.fuel_gallons)
        variables.SetNumber(FuelQuantityToken, *point.fuel_gallons);
    if (navaids_ == nullptr)
        return;
    // A tick earlier, for the rate of change of a slant range (later, at the
    // track's start): the last point, as a tick on from it.
    AircraftFix fix{point.position, EarthCentred(point.position), {}, TickSeconds};
    double earlier = seconds - TickSeconds >= track_->StartSeconds() ? seconds - TickSeconds : seconds + TickSeconds;
    if (earlier == last_seconds_) {
        fix.centred_earlier = last_centred_;
    } else {
        std::size_t earlier_hint = hint_;
        fix.centred_earlier = EarthCentred(track_->At(earlier, earlier_hint).position);
    }
    last_seconds_ = seconds;
    last_centred_ = fix.centred;
    for (const DmeSource &source : DmeSources) {
        int32_t kilohertz = ChannelKilohertz(variables.Coded(source.frequency_token), NavBand);
        DmeReading reading = ReadDme(*navaids_, kilohertz, fix);
        variables.SetNumber(source.distance_token, reading.distance_nautical_miles);
        variables.SetNumber(source.speed_token, reading.speed_knots);
    }
    variables.SetNumber(MarkerToken, MarkerLamp(*navaids_, point.position));
}

} // namespace bench::navigation
