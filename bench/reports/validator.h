// Checks a module's static data against the interface's structural rules and
// lists every problem found, each naming where it is. Every walk is bounded,
// so a missing terminator is reported rather than followed.
#pragma once

#include <string>
#include <vector>

#include "bench/panel/table_limits.h"
#include "module/host_interface.h"

namespace bench {

std::vector<std::string> ValidateModule(const ModuleLinkage &linkage);

// One gauge's header, element tree and mouse list; `where` names it in messages.
void ValidateGauge(const GaugeHeader &gauge, const std::string &where, std::vector<std::string> &problems);
void ValidateMouseAreas(const MouseArea *list, const std::string &where, std::vector<std::string> &problems);
// The element tree under `root` alone: kinds, depth, the gauge pointers, the list endings.
void ValidateElementTree(const GaugeHeader &gauge, const ElementHeader &root, const std::string &where,
                         std::vector<std::string> &problems);

} // namespace bench
