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

constexpr FailureRecord MarkerLampFailures[] = {Failure(20, 2), Failure(21, 2), EndOfFailures};

// This gauge's row builders.
constexpr ElementRows Row = {.gauge = &RadioAudioHeader};

// Records stand root first; children are declared ahead.
extern IconElement AudioMarkerLamp;

// The background holds the marker lamp.
constexpr auto &AudioBackgroundChildren = Children<AudioMarkerLamp>;

// One row per element, root first: its kind, bitmap, position, image flags,
// source token, failure list, value callback and children, then an icon's
// number of pictures.
//                                           bitmap x   y   flags token  failures            callback            children                 pictures
StaticImageElement AudioBackground = Row.Image(282,   0,  0,  0x1,         NoFailures,                             AudioBackgroundChildren);
IconElement AudioMarkerLamp        = Row.Icon( 283,   47, 17, 0x7,  0x162, MarkerLampFailures, MarkerLampCallback, NoChildren,              3);

constexpr ElementHeader *const AudioElements[] = {&AudioBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioAudio: mouse areas
// ---------------------------------------------------------------------------

// Each lamp is a parent without children: it only carries its tooltip.
constexpr MouseArea AudioMouseAreas[] = {
    //              x    y   w   h   tooltip
    GaugeParentRow(),
    NestedParentRow(138, 17, 34, 35, 0xAB49), // I lamp
    ParentEndRow(),
    NestedParentRow(47,  17, 34, 35, 0xAB47), // O lamp
    ParentEndRow(),
    NestedParentRow(92,  17, 34, 35, 0xAB48), // M lamp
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
