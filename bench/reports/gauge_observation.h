// What each gauge of a loaded module asks of the host while it runs: the
// records are read as the module holds them, and the calls it makes are
// watched, since only running shows them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/host/gauge_sizes.h"
#include "bench/host/resource_script.h"
#include "bench/panel/hit_test.h"

namespace bench {

// Ticks each gauge runs while it is watched: more than a second, past the
// pressed start of the buttons.
constexpr int ReferenceTicks = 30;

// When a call was seen: on placing, in which ticks, on which area's click.
struct Occasions {
    bool placed = false;
    std::vector<bool> ticks = std::vector<bool>(ReferenceTicks, false);
    std::vector<std::size_t> clicks; // indices into the gauge's placed areas

    void Merge(const Occasions &other);
};

// A distinct call, as the service-call log keeps it, and when it was seen.
struct ObservedCall : ServiceCall {
    Occasions occasions;
};

struct GaugeObservation {
    const GaugeHeader *header; // the bench's loaded module's
    ModuleGauge size;
    Evaluation evaluation;          // after the last tick
    std::vector<PlacedArea> areas;  // PlaceMouseAreas of its list
    std::vector<ObservedCall> calls; // distinct entries, in the order first seen; element-list calls left out
    std::vector<std::size_t> clicked; // the handler areas clicked (one that others cover wholly is not)
};

// Sets the built-in scenario's readings, then places each gauge alone, runs
// it for ReferenceTicks ticks, clicks each area that runs one of the
// module's handlers (at the point nearest its middle that the click
// reaches), and removes it. The observations point into the bench's module:
// use them while it stays loaded.
std::vector<GaugeObservation> ObserveGauges(Bench &bench, const ResourceScript &script);

} // namespace bench
