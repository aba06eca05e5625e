// The bench's pictures: a placed gauge as last evaluated, or the whole
// avionics stack, drawn with cairo and written as PNG files.
//
// A renderer keeps what does not change between frames: the bitmaps as
// images, the display faces and their laid-out glyphs, and each picture it
// drew last, which the next frame draws again only where an element shows
// something else. Asking for a frame that did not change costs a comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/drawing/bitmap_surfaces.h"
#include "bench/drawing/cairo_handles.h"
#include "bench/drawing/lcd_text.h"
#include "bench/drawing/png_writer.h"
#include "bench/drawing/renderer.h"
#include "bench/drawing/retained_picture.h"
#include "bench/drawing/stack_layout.h"

namespace bench::drawing {

// The source tree's resource script, as the build found it.
std::filesystem::path DefaultResourceScript();

struct PictureSettings {
    std::filesystem::path resource_script; // numbers the bitmaps
    double scale = 1.0;                    // picture pixels per gauge pixel (per panel unit for the stack)
    LcdFontSetting font = LcdFontSetting::Default();
};

// A picture the renderer keeps, to read (encode, copy) and never draw on.
// It may be held as long as wanted: the renderer draws the next frame into
// an image of its own while anyone else holds this one. The version goes up
// whenever the pixels may have changed, so that an unchanged version needs
// no new encoding.
struct LiveFrame {
    Surface image;
    uint64_t version;
};

class PictureRenderer : public Renderer {
public:
    // Reads the resource script; throws naming it when it cannot be read.
    explicit PictureRenderer(PictureSettings settings);

    // PNG files, compressed for keeping.
    void RenderPlacement(const Bench &bench, const Placement &placement, const std::filesystem::path &file) override;
    void RenderStack(const Bench &bench, const std::filesystem::path &file) override;

    // Frames for showing again and again (encode them with PngCompression::LiveFrame);
    // a placement's picture is kept by its name. A renderer is used by one
    // thread at a time; the frames it hands out may be read on any.
    LiveFrame PlacementFrame(const Placement &placement, int32_t selection);
    LiveFrame StackFrame(const std::vector<Placement> &placements, int32_t selection);

    // Images of their own, for the caller to keep or draw on.
    Surface DrawPlacement(const Placement &placement, int32_t selection);
    Surface DrawStack(const std::vector<Placement> &placements, int32_t selection);

    const PictureSettings &Settings() const { return settings_; }

private:
    struct PlacementPicture {
        GaugeLayer layer;
        uint64_t version = 0;
    };
    struct StackPicture {
        StackPlan plan;
        std::vector<GaugeSize> sizes;
        Surface panel; // the panel's own paint, under the gauges
        Surface frame;
        std::vector<GaugeLayer> layers;
        uint64_t version = 0;
    };
    // Pictures of placements kept at once; past that they are drawn anew.
    static constexpr std::size_t MaximumPlacementPictures = 64;

    // How far a gauge's shadow reaches beyond it, in picture pixels: its
    // offset, and a fraction of a pixel blurring it over the next.
    static constexpr int ShadowBlur = 2;
    int ShadowReach() const;
    GaugePlacing PlacingInStack(const StackSlot &slot, GaugeSize size, int width, int height) const;
    void ComposeStack(const cairo_region_t *changed, bool whole);

    PictureSettings settings_;
    BitmapSurfaces bitmaps_;
    LcdFace face_;
    PngEncoder file_encoder_{PngCompression::File};
    std::map<std::string, PlacementPicture, std::less<>> placement_pictures_;
    std::unique_ptr<StackPicture> stack_;
    // One count for every picture: a picture made anew never repeats a version.
    uint64_t versions_ = 0;
};

// A PictureRenderer made on first use, so that a scenario without pictures
// never needs the fonts or the bitmaps.
class DeferredRenderer : public Renderer {
public:
    explicit DeferredRenderer(PictureSettings settings) : settings_(std::move(settings)) {}

    void RenderPlacement(const Bench &bench, const Placement &placement, const std::filesystem::path &file) override
    {
        Get().RenderPlacement(bench, placement, file);
    }
    void RenderStack(const Bench &bench, const std::filesystem::path &file) override
    {
        Get().RenderStack(bench, file);
    }
    PictureRenderer &Get();

private:
    PictureSettings settings_;
    std::unique_ptr<PictureRenderer> renderer_;
};

} // namespace bench::drawing
