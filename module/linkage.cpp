// Linkage, ImportTable, the empty module routines and the library entry.
#include "module/linkage.h"

#include "gauges/gauge_headers.h"

static void AVSTACK_CALL ModuleInit() {}
static void AVSTACK_CALL ModuleDeinit() {}

// ORDER GAUGES: the first gauge's root is the one the standard routines use.
const ModuleLinkage Linkage = {
    .module_id = ModuleIdentifier,
    .module_init = ModuleInit,
    .module_deinit = ModuleDeinit,
    .reserved1 = 0,
    .reserved2 = 0,
    .link_version = LinkVersion,
    .gauges = {
        &RadioTransHeader,
        &RadioDMEHeader,
        &RadioAudioHeader,
        &RadioCom1Nav1_1Header,
        &RadioCom2Nav2Header,
        &RadioAdfHeader,
        &RadioCom1Nav1Header,
        &FuelFlowHeader,
        nullptr,
    },
};

ModuleImportTable ImportTable = {{
    {.id = PanelServicesImportId, .ref = nullptr},
    {.id = 0, .ref = nullptr},
}};

#if defined(_WIN32)
#include <windows.h>

// The module needs no start-up work: all its state is initialised data.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return 1; }
#endif
