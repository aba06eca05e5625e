// The module's two exported records.
#pragma once

#include "module/host_interface.h"

#if defined(_WIN32)
#define AVSTACK_EXPORT __declspec(dllexport)
#else
#define AVSTACK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
AVSTACK_EXPORT extern const ModuleLinkage Linkage;
AVSTACK_EXPORT extern ModuleImportTable ImportTable;
}
