// avstack-bench fly ROUTE --output TRACK.csv: JSBSim flies the route with
// the bench's own aircraft and autopilot, and its output becomes a track.
#pragma once

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace bench::flight {

struct FlyOptions {
    std::filesystem::path route;
    std::filesystem::path output;
    // Where scripts/jsbsim.sh may have unpacked JSBSim, tried after the PATH.
    std::vector<std::filesystem::path> unpacked_jsbsim;
};

// JSBSim is nowhere to be found; its message says how to get it.
class JsbsimMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the track and a line saying so to `out`; throws JsbsimMissing, or
// std::runtime_error naming what was wrong and where.
void Fly(const FlyOptions &options, std::ostream &out);

} // namespace bench::flight
