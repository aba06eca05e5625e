// The module's only way to the host: one function per panel service. Each
// reads the service table from ImportTable afresh, so the host may store it
// at any time before its first call into the module.
#pragma once

#include "module/host_interface.h"

uint32_t HostElementListQuery(ElementHeader *root);
uint32_t HostElementListInstall(ElementHeader *root, uint32_t value);
uint32_t HostElementListInitialize(ElementHeader *root);
uint32_t HostElementListUpdate(ElementHeader *root);
uint32_t HostElementListGenerate(ElementHeader *root, uint32_t value);
uint32_t HostElementListPlot(ElementHeader *root);
uint32_t HostElementListKill(ElementHeader *root);

void HostTriggerKeyEvent(uint32_t event, uint32_t value);
void HostLookupVariable(HostVariable *variable);
void HostRegisterNamedVariable(const char *name);

// True when the host evaluated `code`; only then does *number hold its result.
bool HostExecuteCalculatorCode(const char *code, double *number);

// The host's tick counter (token 1), read through a record built for the call.
double HostReadTickCounter();
