// What the static checks cannot see: problems the module shows only when it
// runs, such as calculator code that does not parse. Each gauge in turn is
// placed alone, ticked once and removed, and every problem found on the way
// is listed as "GAUGE: expected X, got Y". Run it only on a module whose
// tables passed ValidateModule: the panel walks them.
#pragma once

#include <string>
#include <vector>

#include "bench/bench.h"

namespace bench {

std::vector<std::string> RunEachGauge(Bench &bench);

} // namespace bench
