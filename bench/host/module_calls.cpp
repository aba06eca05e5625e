#include "bench/host/module_calls.h"

#if defined(_WIN32) && !defined(_WIN64)
#include <float.h>
#define AVSTACK_X87 1
#endif

namespace bench {

namespace {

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

void ModuleCallScope::SetPrecision()
{
#ifdef AVSTACK_X87
    previous_control_word_ = _controlfp(0, 0);
    _controlfp(PrecisionControl(precision_), _MCW_PC);
#endif
}

void ModuleCallScope::RestorePrecision()
{
#ifdef AVSTACK_X87
    _controlfp(previous_control_word_, _MCW_PC);
#endif
}

} // namespace bench
