// The audio panel: one icon lights the marker lamp that token 0x162 names,
// and three areas give the lamps their tooltips.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "module/standard_routines.h"

namespace {

// ---------------------------------------------------------------------------
// RadioAudio: module-wide state: none
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// RadioAudio: callbacks
// ---------------------------------------------------------------------------

// Marker 1, 2, 3 light pictures 283 (O), 284 (M), 285 (I); 0 gives -1, no
// picture, and the background's unlit lamps show.
double AVSTACK_CALL MarkerLampCallback(ElementHeader *element)
{
    return AsIconElement(element)->source.value.number - 1.0;
}

// ---------------------------------------------------------------------------
// RadioAudio: element tree
// ---------------------------------------------------------------------------

const FailureRecord MarkerLampFailures[] = {
    {.key = 20, .action = 2, .reserved = 0},
    {.key = 21, .action = 2, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

// Records stand root first; children are declared ahead.
extern IconElement AudioMarkerLamp;

ElementHeader *const AudioBackgroundChildren[] = {&AudioMarkerLamp.header, nullptr};

StaticImageElement AudioBackground = {
    .kind = ElementStaticImage, .bitmap = 282, .x = 0, .y = 0, .gauge = &RadioAudioHeader,
    .children = AudioBackgroundChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

IconElement AudioMarkerLamp = {
    .header = {.kind = ElementIcon, .bitmap = 283, .x = 47, .y = 17, .gauge = &RadioAudioHeader,
               .children = nullptr, .failures = MarkerLampFailures, .image_flags = 0x7, .host = nullptr},
    .source = BoundToken(0x162),
    .icon_count = 3,
    .callback = MarkerLampCallback,
};

ElementHeader *const AudioElements[] = {&AudioBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioAudio: mouse areas
// ---------------------------------------------------------------------------

// Each lamp is a parent without children: it only carries its tooltip.
const MouseArea AudioMouseAreas[] = {
    GaugeParentRow(),
    NestedParentRow(138, 17, 34, 35, 0xab49), // I lamp
    ParentEndRow(),
    NestedParentRow(47, 17, 34, 35, 0xab47), // O lamp
    ParentEndRow(),
    NestedParentRow(92, 17, 34, 35, 0xab48), // M lamp
    ParentEndRow(),
    ParentEndRow(),
    EndOfListRow(),
};

} // namespace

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
