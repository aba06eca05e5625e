// The service table a bench stores into the module's ImportTable: every one
// of its 70 slots filled. The named slots forward to the current scope's
// PanelServices; every other slot is a distinct stub that reports its number.
#pragma once

#include "module/host_interface.h"

namespace bench {

HostPanelServices MakeServiceTable();

} // namespace bench
