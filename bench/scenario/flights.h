// The bench's built-in flights, written as scenario files in
// bench/scenario/flights/ and compiled in as their text, so that
// `avstack-bench run` checks the same files the bench plays: approach.scn's
// hand-written ramps, which `diff` plays, and the live panel's flown approach.
#pragma once

#include <string_view>

#include "bench/navigation/track_playback.h"
#include "bench/scenario/language.h"

namespace bench {

std::string_view ApproachFlightText();
constexpr const char *ApproachFlightName = "<built-in flight approach.scn>";

// The flight parsed; its lines name ApproachFlightName.
Scenario ApproachFlight();

// The live panel's flight, bench/scenario/flights/flown_approach.scn: the
// ILS approach JSBSim flew, xavs_ils36.csv over navaids.dat, all compiled in.
std::string_view FlownApproachText();
constexpr const char *FlownApproachName = "<built-in flight flown_approach.scn>";
Scenario FlownApproach();
// Its navaid table and track, as its `navaids` and `track` lines name them.
navigation::NavigationFiles FlownApproachNavigation();

} // namespace bench
