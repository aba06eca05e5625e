// Switch flags mirror an L-variable: 0.0 is off, any other value (NaN too)
// is on, and a failed read leaves the flag as it was.
#pragma once

#include <cstdint>

#include "module/host_services.h"

// Evaluates `code` into *result and, if the host evaluated it, sets *flag.
inline void ReadSwitchFlag(const char *code, double *result, int8_t *flag)
{
    if (HostExecuteCalculatorCode(code, result))
        *flag = *result == 0.0 ? 0 : 1;
}
