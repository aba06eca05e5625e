// The two drum-display COM/NAV radios: background only until its elements and areas are built.
#include "gauges/gauges.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// RadioCom1Nav1_1: element tree
// ---------------------------------------------------------------------------

static StaticImageElement Com1Nav1Background = {
    .kind = ElementStaticImage, .bitmap = 294, .x = 0, .y = 0, .gauge = &RadioCom1Nav1_1Header,
    .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

static ElementHeader *const Com1Nav1Elements[] = {&Com1Nav1Background, nullptr};

// ---------------------------------------------------------------------------
// RadioCom1Nav1_1: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea Com1Nav1MouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioCom1Nav1_1: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioCom1Nav1_1Header = MakeGaugeHeader({
    .name = "RadioCom1Nav1_1",
    .elements = Com1Nav1Elements,
    .default_size = 879,
    .mouse_areas = Com1Nav1MouseAreas,
    .callback = nullptr,
});

// ---------------------------------------------------------------------------
// RadioCom2Nav2: element tree
// ---------------------------------------------------------------------------

static StaticImageElement Com2Nav2Background = {
    .kind = ElementStaticImage, .bitmap = 294, .x = 0, .y = 0, .gauge = &RadioCom2Nav2Header,
    .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

static ElementHeader *const Com2Nav2Elements[] = {&Com2Nav2Background, nullptr};

// ---------------------------------------------------------------------------
// RadioCom2Nav2: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea Com2Nav2MouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioCom2Nav2: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioCom2Nav2Header = MakeGaugeHeader({
    .name = "RadioCom2Nav2",
    .elements = Com2Nav2Elements,
    .default_size = 879,
    .mouse_areas = Com2Nav2MouseAreas,
    .callback = nullptr,
});
