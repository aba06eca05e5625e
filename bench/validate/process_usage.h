// What the process holds of the system's, for checks that it stays flat.
#pragma once

#include <cstddef>

namespace bench::validate {

struct ProcessUsage {
    std::size_t memory_bytes = 0; // resident
    long handles = 0;             // open files (Linux) or handles (Windows)
    long threads = 0;
};

ProcessUsage MeasureProcessUsage();

} // namespace bench::validate
