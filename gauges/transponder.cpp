// The transponder: background only until its elements and areas are built.
#include "gauges/gauges.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// RadioTrans: element tree
// ---------------------------------------------------------------------------

static StaticImageElement TransBackground = {
    .kind = ElementStaticImage, .bitmap = 272, .x = 0, .y = 0, .gauge = &RadioTransHeader,
    .children = nullptr, .failures = nullptr, .image_flags = 0x3, .host = nullptr,
};

static ElementHeader *const TransElements[] = {&TransBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioTrans: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea TransMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioTrans: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioTransHeader = MakeGaugeHeader({
    .name = "RadioTrans",
    .elements = TransElements,
    .default_size = 400,
    .mouse_areas = TransMouseAreas,
    .callback = nullptr,
});
