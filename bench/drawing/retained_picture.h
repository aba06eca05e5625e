// Pictures kept from frame to frame and drawn again only where what they
// show changed, with the same pixels a fresh drawing gives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/drawing/gauge_painter.h"
#include "bench/drawing/image.h"
#include "bench/drawing/parallel_tasks.h"

namespace bench::drawing {

// Gauge pixels to picture pixels: the picture's scale, then for a gauge in
// the stack its slot's origin (panel units) and its stretch to the slot.
struct GaugeTransform {
    double scale = 1;
    bool in_slot = false;
    double slot_x = 0, slot_y = 0, stretch_x = 1, stretch_y = 1;

    Affine Matrix() const;
};

// Where a gauge lies in the picture it is drawn for.
struct GaugePlacing {
    GaugeTransform transformation;
    GaugeSize size;                     // the gauge's own, in gauge pixels
    bool clipped;                       // nothing outside the gauge's own rectangle
    IntRect picture_area;               // the picture's pixels the gauge may reach
    ResampledImages *resampled = nullptr; // where its scaled bitmaps are kept, if anywhere
};

// One gauge drawn into a transparent image of its own, as large as its area
// and standing at its place in the picture: drawn in the picture's own
// pixels, the gauge comes out exactly as drawn straight into the picture.
//
// What stays, made when a part is first drawn again: the scene's first
// element (the face) drawn once, which changed pixels start from; and for an
// element that lies over nothing but the face,
// the pixels it left for each of the last few records it showed, which do for
// drawing it when it shows one of them again (a drum at rest on a digit, a
// lamp or knob frame, a text shown before).
class GaugeLayer {
public:
    explicit GaugeLayer(const GaugePlacing &placing);

    // Draws the scene where it differs from the last one; returns the picture
    // pixels that changed (all of the area the first time). Given `tasks`, a
    // layer drawn whole and keeping no scaled bitmaps is drawn in bands of
    // rows side by side.
    Region Update(const GaugeScene &scene, const LcdFace &face, TaskPool *tasks = nullptr);

    const Surface &Picture() const { return image_; }
    const GaugePlacing &Placing() const { return placing_; }

private:
    struct Patch {
        SceneElement element;
        Surface pixels; // standing where they were taken
        uint64_t used; // the update that last used it
    };
    static constexpr std::size_t PatchesPerElement = 12;
    static constexpr std::size_t PatchBytesPerLayer = std::size_t{32} << 20;

    // Picture pixels an element may change: its extent, spread by the
    // filters, within the area; empty for one that draws nothing.
    IntRect Reach(const SceneElement &element) const;
    void DrawBase(const SceneElement &root, const LcdFace &face);
    // Every element within `band` of the picture, over what is there.
    void DrawWhole(const GaugeScene &scene, const std::vector<IntRect> &reaches, const IntRect &band,
                   const LcdFace &face);
    // The gauge's own drawing units on a canvas of picture pixels.
    Canvas GaugeCanvas(const Canvas &picture) const;
    const Patch *FindPatch(std::size_t index, const SceneElement &element);
    void KeepPatch(std::size_t index, const SceneElement &element, const IntRect &area);

    GaugePlacing placing_;
    Affine matrix_;
    double spread_; // picture pixels a filter may carry paint beyond an element's extent
    Surface image_;
    bool clear_ = true; // image_ is as made, all transparent
    Surface base_;
    SceneElement base_element_;
    bool base_drawn_ = false;
    GaugeScene scene_;
    bool drawn_ = false;
    std::vector<std::vector<Patch>> patches_; // by element index
    std::size_t patch_bytes_ = 0;
    uint64_t updates_ = 0;
};

} // namespace bench::drawing
