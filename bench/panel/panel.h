// The panel: gauges placed by name, each driven through the service-code
// sequences a host sends, and each placement's last evaluation. Placements of
// one gauge share its state, as the module keeps it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/base/words.h"
#include "bench/host/module_calls.h"
#include "bench/panel/element_evaluator.h"
#include "bench/state/host_variables.h"

namespace bench {

// The recurring gauge service code; codes 0 to 5 and 12, 13 are sent only
// when a gauge is placed and removed.
constexpr uint32_t UpdateServiceCode = 6;

struct Placement {
    std::string name;
    const GaugeHeader *gauge;
    Evaluation evaluation;
    bool evaluated = false;
};

class Panel {
public:
    Panel(const ModuleCaller &call, HostVariables &variables, Problems &problems)
        : call_(call), variables_(variables), evaluator_(call, variables, problems)
    {
    }

    // The module whose gauges are placed; forgets every placement without
    // calling into the module (the caller removes them first).
    void SetModule(const ModuleLinkage *linkage);

    const GaugeHeader *FindGauge(std::string_view name) const;
    void Place(std::string_view gauge, std::string_view name);
    void Remove(std::string_view name);
    void RemoveAll();
    void Tick(int count);
    void EvaluateAll();
    void Service(std::string_view name, uint32_t code);

    void SetStringCapacity(uint32_t bytes) { evaluator_.SetStringCapacity(bytes); }

    // Called as each tick starts, before the tick counter advances: the logs
    // mark where their ticks begin.
    void OnTickStart(std::function<void()> started) { tick_started_ = std::move(started); }

    const Placement *Find(std::string_view name) const;
    const Placement &Get(std::string_view name) const; // throws BenchError naming an unknown placement
    const std::vector<Placement> &Placements() const { return placements_; }

private:
    void CallGauge(const GaugeHeader &gauge, uint32_t code) const;
    template <class Routine, class... Arguments>
    void CallRoutine(Routine routine, Arguments... arguments) const;

    const ModuleCaller &call_;
    HostVariables &variables_;
    ElementEvaluator evaluator_;
    const ModuleLinkage *linkage_ = nullptr;
    std::vector<Placement> placements_;
    std::function<void()> tick_started_;
};

} // namespace bench
