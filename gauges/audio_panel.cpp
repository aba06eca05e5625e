// The audio panel: background only until its elements and areas are built.
#include "gauges/gauges.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// RadioAudio: element tree
// ---------------------------------------------------------------------------

static StaticImageElement AudioBackground = {
    .kind = ElementStaticImage, .bitmap = 282, .x = 0, .y = 0, .gauge = &RadioAudioHeader,
    .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

static ElementHeader *const AudioElements[] = {&AudioBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioAudio: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea AudioMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioAudio: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioAudioHeader = MakeGaugeHeader({
    .name = "RadioAudio",
    .elements = AudioElements,
    .default_size = 719,
    .mouse_areas = AudioMouseAreas,
    .callback = nullptr,
});
