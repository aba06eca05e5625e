// What differs between two evaluations of one placement, element by
// element, each named as the scenario language's checks name it.
#pragma once

#include <string>
#include <vector>

#include "bench/panel/element_evaluator.h"

namespace bench::diff {

struct ReadingDifference {
    std::string what; // "string 1 (element 4) text", "elements"
    std::string old_reading, new_reading;
};

std::vector<ReadingDifference> CompareEvaluations(const Evaluation &old_side, const Evaluation &new_side);

} // namespace bench::diff
