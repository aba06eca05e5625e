// ADF tuning events.
#include "bench/host_variables.h"
#include "bench/key_event_effects.h"

namespace bench {

void InstallAdfEffects(HostVariables &, KeyEventEffects &) {}

} // namespace bench
