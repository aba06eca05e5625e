// The fuel-flow computer: background only until its elements and areas are built.
#include "gauges/gauges.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// FuelFlow: element tree
// ---------------------------------------------------------------------------

static StaticImageElement FuelBackground = {
    .kind = ElementStaticImage, .bitmap = 309, .x = 0, .y = 0, .gauge = &FuelFlowHeader,
    .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

static ElementHeader *const FuelElements[] = {&FuelBackground, nullptr};

// ---------------------------------------------------------------------------
// FuelFlow: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea FuelMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// FuelFlow: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader FuelFlowHeader = MakeGaugeHeader({
    .name = "FuelFlow",
    .elements = FuelElements,
    .default_size = 205,
    .mouse_areas = FuelMouseAreas,
    .callback = nullptr,
});
