// The bench's pictures: a placed gauge as last evaluated, the whole
// avionics stack, or a panel.cfg window, drawn with cairo and written as PNG
// files.
#pragma once

#include <filesystem>
#include <memory>

#include "bench/drawing/bitmap_surfaces.h"
#include "bench/drawing/cairo_handles.h"
#include "bench/drawing/lcd_text.h"
#include "bench/drawing/renderer.h"
#include "bench/drawing/stack_layout.h"
#include "bench/panel/panel_layout.h"

namespace bench::drawing {

// The source tree's resource script, as the build found it.
std::filesystem::path DefaultResourceScript();

struct PictureSettings {
    std::filesystem::path resource_script; // numbers the bitmaps
    double scale = 1.0;                    // picture pixels per gauge pixel (per panel unit for the stack)
    LcdFontSetting font = LcdFontSetting::Default();
};

class PictureRenderer : public Renderer {
public:
    // Reads the resource script; throws naming it when it cannot be read.
    explicit PictureRenderer(PictureSettings settings);

    void RenderPlacement(const Bench &bench, const Placement &placement, const std::filesystem::path &file) override;
    void RenderStack(const Bench &bench, const std::filesystem::path &file) override;

    Surface DrawPlacement(const Placement &placement, int32_t selection);
    Surface DrawStack(const std::vector<Placement> &placements, int32_t selection);

    // The window at 1 pixel per panel unit at scale 1, at most 8192 pixels a
    // side: each of the module's gauges from its first placement, scaled to
    // its rectangle; another file's gauge as an outlined box with its name.
    Surface DrawPanelWindow(const PanelLayout &layout, const std::vector<Placement> &placements, int32_t selection);
    void RenderPanelWindow(const Bench &bench, const PanelLayout &layout, const std::filesystem::path &file);

    const PictureSettings &Settings() const { return settings_; }

private:
    void PaintPlacement(cairo_t *context, const Placement &placement, int32_t selection);
    // The placement scaled into `slot` (panel units), with its shadow.
    void PaintInto(cairo_t *context, const Placement &placement, const PanelRect &slot, int32_t selection);

    PictureSettings settings_;
    BitmapSurfaces bitmaps_;
    LcdFace face_;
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

// Writes the image as a PNG file, making its directory if needed.
void WritePng(cairo_surface_t *surface, const std::filesystem::path &file);

} // namespace bench::drawing
