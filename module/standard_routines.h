// The seven routines that every gauge header carries. They receive no
// reference to the calling header, so each acts on the first gauge's root.
#pragma once

#include "module/host_interface.h"

uint32_t AVSTACK_CALL StandardQuery();
uint32_t AVSTACK_CALL StandardInstall(uint32_t value);
uint32_t AVSTACK_CALL StandardInitialize();
uint32_t AVSTACK_CALL StandardUpdate();
uint32_t AVSTACK_CALL StandardGenerate(uint32_t value);
uint32_t AVSTACK_CALL StandardDraw();
uint32_t AVSTACK_CALL StandardKill();

// A gauge's registration: what differs from header to header.
struct GaugeRegistration {
    const char *name;
    ElementHeader *const *elements; // { root, null }
    uint32_t default_size;
    const MouseArea *mouse_areas;
    GaugeCallback callback; // or null
};

constexpr GaugeHeader MakeGaugeHeader(const GaugeRegistration &gauge)
{
    return GaugeHeader{
        .version = GaugeHeaderVersion,
        .name = gauge.name,
        .elements = gauge.elements,
        .query = StandardQuery,
        .install = StandardInstall,
        .initialize = StandardInitialize,
        .update = StandardUpdate,
        .generate = StandardGenerate,
        .draw = StandardDraw,
        .kill = StandardKill,
        .reserved = 0,
        .default_size = gauge.default_size,
        .mouse_areas = gauge.mouse_areas,
        .callback = gauge.callback,
    };
}
