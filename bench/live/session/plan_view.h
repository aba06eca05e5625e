// What the page's plan view draws: the track the panel flies, the stations
// near it with their idents, where the aircraft is, and the station NAV1's
// DME reads with the distance it reads (the circle round it).
#pragma once

#include <nlohmann/json.hpp>

#include "bench/navigation/track_playback.h"

namespace bench {
class Bench;
}

namespace bench::live {

nlohmann::json PlanView(Bench &bench, const navigation::NavigationFiles &navigation,
                        const navigation::TrackPlayback &playback);

} // namespace bench::live
