#include "bench/scenario/flights.h"

#include "bench/scenario/parser.h"

namespace bench {

// Generated from the scenario file at build time.
std::string_view ApproachFlightFileText();

std::string_view ApproachFlightText() { return ApproachFlightFileText(); }

Scenario ApproachFlight() { return ParseScenario(ApproachFlightText(), ApproachFlightName); }

} // namespace bench
