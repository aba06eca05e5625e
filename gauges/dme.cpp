// The DME indicator: background only until its elements and areas are built.
#include "gauges/gauges.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// RadioDME: element tree
// ---------------------------------------------------------------------------

static StaticImageElement DmeBackground = {
    .kind = ElementStaticImage, .bitmap = 312, .x = 0, .y = 0, .gauge = &RadioDMEHeader,
    .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

static ElementHeader *const DmeElements[] = {&DmeBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioDME: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea DmeMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioDME: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioDMEHeader = MakeGaugeHeader({
    .name = "RadioDME",
    .elements = DmeElements,
    .default_size = 200,
    .mouse_areas = DmeMouseAreas,
    .callback = nullptr,
});
