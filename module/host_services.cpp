#include "module/host_services.h"

#include "module/linkage.h"

static HostPanelServices *Services() { return ImportTable.entries[0].ref; }

uint32_t HostElementListQuery(ElementHeader *root) { return Services()->element_list_query(root); }
uint32_t HostElementListInstall(ElementHeader *root, uint32_t value) { return Services()->element_list_install(root, value); }
uint32_t HostElementListInitialize(ElementHeader *root) { return Services()->element_list_initialize(root); }
uint32_t HostElementListUpdate(ElementHeader *root) { return Services()->element_list_update(root); }
uint32_t HostElementListGenerate(ElementHeader *root, uint32_t value) { return Services()->element_list_generate(root, value); }
uint32_t HostElementListPlot(ElementHeader *root) { return Services()->element_list_plot(root); }
uint32_t HostElementListKill(ElementHeader *root) { return Services()->element_list_kill(root); }

void HostTriggerKeyEvent(uint32_t event, uint32_t value) { Services()->trigger_key_event(event, value); }
void HostLookupVariable(HostVariable *variable) { Services()->lookup_variable(variable); }
void HostRegisterNamedVariable(const char *name) { Services()->register_named_variable(name); }

bool HostExecuteCalculatorCode(const char *code, double *number)
{
    return Services()->execute_calculator_code(code, number, nullptr, nullptr) != 0;
}

double HostReadTickCounter()
{
    HostVariable tick = {.token = TickCounterToken};
    HostLookupVariable(&tick);
    return tick.value.number;
}
