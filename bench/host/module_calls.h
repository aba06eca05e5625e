// Calls into the module and the way back. The module's service calls carry no
// context, so every call into the module runs inside a ModuleCallScope that
// names, for this thread, the bench whose services answer them.
#pragma once

#include <cstdint>
#include <utility>

#include "module/host_interface.h"

namespace bench {

enum class ElementListOperation { Query, Install, Initialize, Update, Generate, Plot, Kill };

// The panel services as a bench answers them; the service table forwards each
// slot the module may call to the current scope's PanelServices.
class PanelServices {
public:
    virtual ~PanelServices() = default;
    virtual uint32_t ElementList(ElementListOperation operation, ElementHeader *root, uint32_t value) = 0;
    virtual uint32_t TriggerKeyEvent(uint32_t event, uint32_t value) = 0;
    virtual uint32_t LookupVariable(HostVariable *variable) = 0;
    virtual uint32_t RegisterNamedVariable(const char *name) = 0;
    virtual int32_t ExecuteCalculatorCode(const char *code, double *number, int32_t *integer,
                                          const char **text) = 0;
    virtual void UnexpectedServiceCall(int slot) = 0;
};

// The x87 precision set around calls into the module (32-bit Windows only).
enum class FloatPrecision { Unchanged, Single, Double, Extended };

// Inline, since every callback of every element goes through one.
class ModuleCallScope {
public:
    ModuleCallScope(PanelServices &services, FloatPrecision precision) : previous_(current_), precision_(precision)
    {
        current_ = &services;
        if (precision_ != FloatPrecision::Unchanged)
            SetPrecision();
    }
    ~ModuleCallScope()
    {
        if (precision_ != FloatPrecision::Unchanged)
            RestorePrecision();
        current_ = previous_;
    }
    ModuleCallScope(const ModuleCallScope &) = delete;
    ModuleCallScope &operator=(const ModuleCallScope &) = delete;

    // The services of the innermost scope on this thread, or null.
    static PanelServices *Current() { return current_; }

private:
    void SetPrecision();
    void RestorePrecision();

    static inline thread_local PanelServices *current_ = nullptr;
    PanelServices *previous_;
    FloatPrecision precision_;
    unsigned previous_control_word_ = 0;
};

// Runs module code inside a call scope for one bench.
class ModuleCaller {
public:
    explicit ModuleCaller(PanelServices &services) : services_(services) {}

    void SetPrecision(FloatPrecision precision) { precision_ = precision; }

    template <class Function, class... Arguments>
    decltype(auto) operator()(Function function, Arguments... arguments) const
    {
        ModuleCallScope scope(services_, precision_);
        return function(arguments...);
    }

private:
    PanelServices &services_;
    FloatPrecision precision_ = FloatPrecision::Unchanged;
};

} // namespace bench
