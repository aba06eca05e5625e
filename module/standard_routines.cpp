#include "module/standard_routines.h"

#include "module/host_services.h"
#include "module/linkage.h"

static ElementHeader *FirstGaugeRoot() { return Linkage.gauges[0]->elements[0]; }

uint32_t AVSTACK_CALL StandardQuery() { return HostElementListQuery(FirstGaugeRoot()); }
uint32_t AVSTACK_CALL StandardInstall(uint32_t value) { return HostElementListInstall(FirstGaugeRoot(), value); }
uint32_t AVSTACK_CALL StandardInitialize() { return HostElementListInitialize(FirstGaugeRoot()); }
uint32_t AVSTACK_CALL StandardUpdate() { return HostElementListUpdate(FirstGaugeRoot()); }
uint32_t AVSTACK_CALL StandardGenerate(uint32_t value) { return HostElementListGenerate(FirstGaugeRoot(), value); }
uint32_t AVSTACK_CALL StandardDraw() { return HostElementListPlot(FirstGaugeRoot()); }
uint32_t AVSTACK_CALL StandardKill() { return HostElementListKill(FirstGaugeRoot()); }
