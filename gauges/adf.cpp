// The ADF receiver: background only until its elements and areas are built.
#include "gauges/gauges.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// RadioAdf: element tree
// ---------------------------------------------------------------------------

static StaticImageElement AdfBackground = {
    .kind = ElementStaticImage, .bitmap = 330, .x = 0, .y = 0, .gauge = &RadioAdfHeader,
    .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

static ElementHeader *const AdfElements[] = {&AdfBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioAdf: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea AdfMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioAdf: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioAdfHeader = MakeGaugeHeader({
    .name = "RadioAdf",
    .elements = AdfElements,
    .default_size = 400,
    .mouse_areas = AdfMouseAreas,
    .callback = nullptr,
});
