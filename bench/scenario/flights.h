// The bench's built-in flight: a few minutes of an approach, written as the
// scenario file bench/scenario/flights/approach.scn and compiled in as its
// text, so that `avstack-bench run` checks the same file the live panel plays.
#pragma once

#include <string_view>

#include "bench/scenario/language.h"

namespace bench {

std::string_view ApproachFlightText();
constexpr const char *ApproachFlightName = "<built-in flight approach.scn>";

// The flight parsed; its lines name ApproachFlightName.
Scenario ApproachFlight();

} // namespace bench
