#include "bench/scenario/player.h"

namespace bench {

ScenarioPlayer::ScenarioPlayer(Bench &bench, Scenario scenario, Checks checks,
                               navigation::NavigationFiles navigation)
    : scenario_(std::move(scenario)),
      execution_(bench, scenario_, report_, nullptr,
                 {.checks = checks == Checks::Collect, .pictures = false, .navigation = std::move(navigation)})
{
}

} // namespace bench
