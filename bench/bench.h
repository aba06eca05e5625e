// One bench: a host for one loaded module, with its own simulation state,
// logs and panel. Benches share nothing, so several can run side by side.
#pragma once

#include <filesystem>
#include <memory>

#include "bench/effects/key_event_effects.h"
#include "bench/host/module_calls.h"
#include "bench/host/module_loader.h"
#include "bench/host/service_answers.h"
#include "bench/panel/hit_test.h"
#include "bench/panel/panel.h"
#include "bench/state/calculator.h"
#include "bench/state/call_logs.h"
#include "bench/state/host_variables.h"
#include "bench/state/named_variables.h"

namespace bench {

class Bench {
public:
    // Loads the module; throws std::runtime_error naming the file on failure.
    explicit Bench(const std::filesystem::path &module_path);
    // Starts the module on `image`, loaded once for bench after bench, each
    // meeting it at its load values (one bench on an image at a time).
    explicit Bench(std::shared_ptr<ModuleImage> image);
    ~Bench();
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    // Removes every placement and loads a fresh copy of the module (or puts
    // the image's back to its load values); the host state (variables, logs)
    // stays.
    void Reload();

    // What a click reached: the innermost child area holding the point (null
    // where there is none), and whether it took the click.
    struct ClickOutcome {
        const MouseArea *area;
        bool taken;
    };
    // A click at gauge pixel (x, y) of the placement: the innermost child area
    // holding the point sends its key event or calls its handler, whose
    // result goes to HandlerResults(); only if it takes one of `buttons`
    // (mouse-area flag bits; AnyButton: whatever its flags).
    static constexpr uint32_t AnyButton = 0;
    ClickOutcome Click(std::string_view placement, int32_t x, int32_t y, uint32_t buttons = AnyButton);
    Hover HoverAt(std::string_view placement, int32_t x, int32_t y) const;

    const LoadedModule &Module() const { return *module_; }
    const ModuleLinkage &Linkage() const { return module_->Linkage(); }
    Panel &GetPanel() { return panel_; }
    const Panel &GetPanel() const { return panel_; }
    HostVariables &Variables() { return variables_; }
    NamedVariables &Locals() { return locals_; }
    SimulationVariables &Simulation() { return simulation_; }
    Calculator &GetCalculator() { return calculator_; }
    ServiceCallLog &Calls() { return calls_; }
    KeyEventLog &Events() { return events_; }
    HandlerResultLog &HandlerResults() { return handler_results_; }
    Problems &GetProblems() { return problems_; }
    ModuleCaller &Caller() { return caller_; }
    const HostPanelServices &ServiceTable() const { return service_table_; }

    // The host's selection code for highlighting (0: none).
    void Select(int32_t code) { selection_ = code; }
    int32_t Selection() const { return selection_; }

private:
    Bench(const std::filesystem::path &module_path, std::shared_ptr<ModuleImage> image);
    void Load();
    void Unload();

    std::filesystem::path module_path_;
    std::shared_ptr<ModuleImage> image_; // null: a load of its own each time
    HostVariables variables_;
    NamedVariables locals_;
    SimulationVariables simulation_;
    Calculator calculator_;
    ServiceCallLog calls_;
    KeyEventLog events_;
    HandlerResultLog handler_results_;
    KeyEventEffects effects_;
    KeyEvents key_events_{events_, effects_};
    Problems problems_;
    BenchServices services_{{variables_, locals_, simulation_, calculator_, key_events_, calls_, problems_}};
    ModuleCaller caller_{services_};
    HostPanelServices service_table_;
    Panel panel_{caller_, variables_, problems_};
    std::unique_ptr<LoadedModule> module_;
    int32_t selection_ = 0;
};

} // namespace bench
