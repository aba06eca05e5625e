#include "bench/scenario/flights.h"

#include "bench/navigation/navaid_reader.h"
#include "bench/navigation/track_reader.h"
#include "bench/scenario/parser.h"

namespace bench {

// Generated from the files at build time.
std::string_view ApproachFlightFileText();
std::string_view FlownApproachFileText();
std::string_view FlownApproachNavaidsText();
std::string_view FlownApproachTrackText();

std::string_view ApproachFlightText() { return ApproachFlightFileText(); }

Scenario ApproachFlight() { return ParseScenario(ApproachFlightText(), ApproachFlightName); }

std::string_view FlownApproachText() { return FlownApproachFileText(); }

Scenario FlownApproach() { return ParseScenario(FlownApproachText(), FlownApproachName); }

navigation::NavigationFiles FlownApproachNavigation()
{
    return {navigation::ParseNavaids(FlownApproachNavaidsText(), "<built-in flight navaids.dat>"),
            navigation::ParseTrack(FlownApproachTrackText(), "<built-in flight xavs_ils36.csv>")};
}

} // namespace bench
