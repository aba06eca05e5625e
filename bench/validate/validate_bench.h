// A bench for one check: the module loaded afresh, the gauges it can place,
// and the steps checks share, each telling the check's context the gauge it
// is about to call so that a crash is told with it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/validate/check.h"

namespace bench::validate {

class ValidateBench {
public:
    explicit ValidateBench(const CheckContext &context);
    // On an image loaded before (its load values taken at this start).
    ValidateBench(const CheckContext &context, std::shared_ptr<ModuleImage> image);

    Bench &Get() { return bench_; }
    const std::vector<std::string> &Gauges() const { return gauges_; }
    void Enter(const std::string &gauge) const { context_.entering(gauge); }

    // Each gauge placed alone, ticked and removed: where one crashes, the
    // crash is told with its name before a check places them together.
    void TryEachAlone(int ticks = 1);
    // Every gauge placed under its own name.
    void PlaceAll();
    // As a host opens a panel again on the loaded module: every placement
    // removed, the module's deinit and init, the host variables as at the start.
    void Restart();
    // The host variables as at the start.
    void ResetVariables() { bench_.Variables() = start_variables_; }
    // A placement's readings as last evaluated.
    const Evaluation &Readings(const std::string &placement) const;
    // Clicks the middle of each child area of the placement, `gauge` told.
    void ClickEveryArea(const std::string &placement, const std::string &gauge);

private:
    const CheckContext &context_;
    Bench bench_;
    std::vector<std::string> gauges_;
    HostVariables start_variables_;
};

// The first difference of two evaluations, or empty where they show the same.
std::string FirstDifference(const Evaluation &before, const Evaluation &after);

} // namespace bench::validate
