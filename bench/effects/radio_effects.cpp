// COM1/NAV1 tuning, transfer and ident events.
#include "bench/host_variables.h"
#include "bench/key_event_effects.h"

namespace bench {

void InstallRadioEffects(HostVariables &, KeyEventEffects &) {}

} // namespace bench
