// Text reports of a module's gauges and of what a panel shows.
#pragma once

#include <iosfwd>

#include "bench/panel/panel.h"
#include "module/host_interface.h"

namespace bench {

// One line per gauge in Linkage: name, default size, root bitmap, callback,
// element and mouse-row counts.
void PrintGaugeList(const ModuleLinkage &linkage, std::ostream &out);

// Every placement's last evaluation, element by element.
void PrintPanel(const Panel &panel, std::ostream &out);

int CountElements(const GaugeHeader &gauge); // bounded walk
int CountMouseRows(const GaugeHeader &gauge); // the end-of-list row included

} // namespace bench
