// The bench's answers to the module's service calls: each call is logged in
// the scenario language's form, then served from the bench's own state.
#pragma once

#include <set>
#include <string>

#include "bench/effects/key_event_effects.h"
#include "bench/host/module_calls.h"
#include "bench/state/calculator.h"
#include "bench/state/call_logs.h"
#include "bench/state/host_variables.h"
#include "bench/state/named_variables.h"

namespace bench {

// The simulation's side of key events: every event is logged, then its effect
// (if the bench knows one) is applied.
class KeyEvents {
public:
    KeyEvents(KeyEventLog &log, const KeyEventEffects &effects) : log_(log), effects_(effects) {}
    void Send(uint32_t event, uint32_t value, KeyEventSource source)
    {
        log_.Add({event, value, source});
        effects_.Apply(event, value);
    }

private:
    KeyEventLog &log_;
    const KeyEventEffects &effects_;
};

// Calculator code's view of the bench's L- and A-variables.
class CalculatorAccess : public CalculatorVariables {
public:
    CalculatorAccess(NamedVariables &locals, const SimulationVariables &simulation)
        : locals_(locals), simulation_(simulation)
    {
    }
    std::optional<double> ReadLocal(std::string_view name) const override { return locals_.Find(name); }
    void WriteLocal(std::string_view name, double value) override { locals_.Set(name, value); }
    std::optional<double> ReadSimulation(std::string_view name) const override { return simulation_.Find(name); }

private:
    NamedVariables &locals_;
    const SimulationVariables &simulation_;
};

struct HostState {
    HostVariables &variables;
    NamedVariables &locals;
    SimulationVariables &simulation;
    Calculator &calculator;
    KeyEvents &key_events;
    ServiceCallLog &calls;
    Problems &problems;
};

class BenchServices : public PanelServices {
public:
    explicit BenchServices(HostState state) : state_(state), calculator_access_(state.locals, state.simulation) {}

    // The loaded module, whose gauge list names the roots passed to the
    // element-list services; null while none is loaded.
    void SetLinkage(const ModuleLinkage *linkage) { linkage_ = linkage; }

    uint32_t ElementList(ElementListOperation operation, ElementHeader *root, uint32_t value) override;
    uint32_t TriggerKeyEvent(uint32_t event, uint32_t value) override;
    uint32_t LookupVariable(HostVariable *variable) override;
    uint32_t RegisterNamedVariable(const char *name) override;
    // Code that does not parse is a problem (the calculator's message names
    // the column); unknown variables and injected failures are not: a host
    // answers them with 0 too.
    int32_t ExecuteCalculatorCode(const char *code, double *number, int32_t *integer, const char **text) override;
    void UnexpectedServiceCall(int slot) override;

private:
    std::string GaugeOfRoot(const ElementHeader *root) const;

    HostState state_;
    CalculatorAccess calculator_access_;
    const ModuleLinkage *linkage_ = nullptr;
    std::string last_text_; // what *text points at after ExecuteCalculatorCode
    // Unparsable texts already reported: each is told once, on the first
    // command that passes it, however often the module passes it again.
    std::set<std::string, std::less<>> reported_unparsable_;
};

} // namespace bench
