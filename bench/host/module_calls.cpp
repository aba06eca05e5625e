#include "bench/host/module_calls.h"

#if defined(_WIN32) && !defined(_WIN64)
#include <float.h>
#define AVSTACK_X87 1
#endif

namespace bench {

namespace {

thread_local PanelServices *current_bench = nullptr;

#ifdef AVSTACK_X87
unsigned PrecisionControl(FloatPrecision precision)
{
    switch (precision) {
    case FloatPrecision::Single: return _PC_24;
    case FloatPrecision::Double: return _PC_53;
    default: return _PC_64;
    }
}
#endif

} // namespace

ModuleCallScope::ModuleCallScope(PanelServices &services, FloatPrecision precision)
    : previous_(current_bench), precision_(precision)
{
    current_bench = &services;
#ifdef AVSTACK_X87
    if (precision_ != FloatPrecision::Unchanged) {
        previous_control_word_ = _controlfp(0, 0);
        _controlfp(PrecisionControl(precision_), _MCW_PC);
    }
#endif
}

ModuleCallScope::~ModuleCallScope()
{
#ifdef AVSTACK_X87
    if (precision_ != FloatPrecision::Unchanged)
        _controlfp(previous_control_word_, _MCW_PC);
#endif
    current_bench = previous_;
}

PanelServices *ModuleCallScope::Current() { return current_bench; }

} // namespace bench
