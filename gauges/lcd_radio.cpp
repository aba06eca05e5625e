// The COM1/NAV1 radio drawn as LCD text: background only until its elements and areas are built.
#include "gauges/gauges.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// RadioCom1Nav1: element tree
// ---------------------------------------------------------------------------

static StaticImageElement LcdBackground = {
    .kind = ElementStaticImage, .bitmap = 288, .x = 0, .y = 0, .gauge = &RadioCom1Nav1Header,
    .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

static ElementHeader *const LcdElements[] = {&LcdBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioCom1Nav1: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea LcdMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioCom1Nav1: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioCom1Nav1Header = MakeGaugeHeader({
    .name = "RadioCom1Nav1",
    .elements = LcdElements,
    .default_size = 400,
    .mouse_areas = LcdMouseAreas,
    .callback = nullptr,
});
