// The panel maker's reference (docs/gauges.md): for each gauge its size,
// the host variables and L-variables it reads, the calculator code it runs,
// the key events it sends and from which areas, its mouse areas and its
// element tree with each bitmap, written from the gauges' observations.
#pragma once

#include <iosfwd>
#include <vector>

#include "bench/host/resource_script.h"
#include "bench/reports/gauge_observation.h"

namespace bench {

// The Markdown reference; bitmaps are named as the script names their files.
void WriteGaugeReference(const std::vector<GaugeObservation> &gauges, const ResourceScript &script,
                         std::ostream &out);

} // namespace bench
