// The bench's pictures: a placed gauge as last evaluated, the whole
// avionics stack, or a panel.cfg window, drawn and written as PNG files.
//
// A renderer keeps what does not change between frames: the bitmaps as
// images, the display faces and their laid-out glyphs, and each picture it
// drew last, which the next frame draws again only where an element shows
// something else. Asking for a frame that did not change costs a comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/drawing/bitmap_surfaces.h"
#include "bench/drawing/font_face.h"
#include "bench/drawing/image.h"
#include "bench/drawing/lcd_text.h"
#include "bench/drawing/parallel_tasks.h"
#include "bench/drawing/png_writer.h"
#include "bench/scenario/renderer.h"
#include "bench/drawing/retained_picture.h"
#include "bench/drawing/stack_layout.h"
#include "bench/panel/panel_layout.h"

namespace bench::drawing {

// The source tree's resource script, as the build found it.
std::filesystem::path DefaultResourceScript();

// The largest picture scale a renderer takes.
constexpr double LargestScale = 8.0;

struct PictureSettings {
    std::filesystem::path resource_script; // numbers the bitmaps
    double scale = 1.0;                    // picture pixels per gauge pixel (per panel unit for the stack and windows)
    LcdFontSetting font = LcdFontSetting::Default();
    // Kept from frame to frame (live frames); false draws each picture anew
    // and lets it go, a gauge at a time, so that memory follows the largest
    // picture (render's files).
    bool keep_pictures = true;
    // Searched in order for the display faces and the label face.
    std::vector<std::filesystem::path> font_directories = DefaultFontDirectories();
};

// The face another file's gauges are named in.
constexpr const char *LabelFamily = "DejaVu Sans";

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
    // PlacementFrame of each placement, handed to `take` one after another
    // in their order. A renderer that keeps nothing draws them side by side,
    // at most PieceBytesAtOnce of pictures at once (or one larger), and
    // raises an error when `take` has had every frame before it.
    void PlacementFrames(const std::vector<Placement> &placements, int32_t selection,
                         const std::function<void(std::size_t index, LiveFrame frame)> &take);
    LiveFrame StackFrame(const std::vector<Placement> &placements, int32_t selection);
    // A panel.cfg window at 1 pixel per panel unit at scale 1 (a virtual
    // cockpit's texture at 1 pixel per texture pixel), at most 8192 pixels a
    // side: its background, then each of the module's gauges from its first
    // placement, scaled to its rectangle, and another file's gauge as an
    // outlined box with its name. The renderer keeps the last window it drew,
    // as it keeps the stack.
    LiveFrame PanelWindowFrame(const PanelLayout &layout, const std::vector<Placement> &placements,
                               int32_t selection);

    // Images of their own, for the caller to keep or draw on.
    Surface DrawPlacement(const Placement &placement, int32_t selection);
    Surface DrawStack(const std::vector<Placement> &placements, int32_t selection);
    Surface DrawPanelWindow(const PanelLayout &layout, const std::vector<Placement> &placements, int32_t selection);
    // The window's background alone, as large as the window's picture.
    Surface DrawPanelBackground(const PanelLayout &layout);

    void RenderPanelWindow(const Bench &bench, const PanelLayout &layout, const std::filesystem::path &file);

    const PictureSettings &Settings() const { return settings_; }

private:
    struct PlacementPicture {
        GaugeLayer layer;
        uint64_t version = 0;
    };
    // What a picture of gauges set on a panel (the stack, a window) shows
    // apart from the gauges' looks: the panel's size and, in drawing order,
    // each gauge scaled into its slot or another file's gauge as a box.
    struct PanelPiece {
        PanelRect slot;          // panel units
        GaugeSize size{0, 0};    // a gauge's own
        bool box = false;        // another file's gauge
        std::string file, gauge; // the box's name
    };
    struct PanelSetting {
        double width, height; // panel units
        std::vector<PanelPiece> pieces;
        // A window's own background (panel_layout.h); with neither, the bench's panel.
        std::optional<Rgb> colour;
        std::shared_ptr<const Bitmap> bitmap;
        // The gauges' bitmaps, read side by side before a picture drawn once
        // is drawn, the largest first (a gauge waits for the ones it shows).
        std::vector<uint32_t> gauge_bitmaps;
    };
    // Another file's gauge drawn once over nothing, at its place in the
    // picture (pixels), so that any part of it composes as the whole does.
    struct BoxImage {
        Surface image; // none when the box lies outside the picture
        int x = 0, y = 0;
    };
    struct PanelPicture {
        PanelSetting setting;
        Surface panel; // the panel's own paint, under the gauges
        Surface frame;
        std::vector<GaugeLayer> layers; // one for each gauge piece
        std::vector<BoxImage> boxes;    // one for each box piece
        uint64_t version = 0;
    };
    using LayerOf = std::function<const GaugeLayer &(std::size_t gauge)>;
    // The scene of each gauge piece, in order; may be asked on any thread.
    using SceneOf = std::function<GaugeScene(std::size_t gauge)>;
    using BoxOf = std::function<const BoxImage &(std::size_t box)>;

    // Pictures of placements kept at once; past that they are drawn anew.
    static constexpr std::size_t MaximumPlacementPictures = 64;
    // A panel's pieces are kept as images while there are at most this many
    // and they cover at most twice its pixels; past that (a crowded window,
    // gauges piled on gauges) each frame is drawn anew, a piece at a time.
    static constexpr std::size_t MaximumPanelPieces = 64;
    static constexpr int MaximumPanelCover = 2;
    // A picture drawn once holds at most this much of its pieces' images at
    // once (or one larger piece), so that its memory follows the picture.
    static constexpr std::size_t PieceBytesAtOnce = std::size_t{32} << 20;

    // How far a gauge's shadow reaches beyond it, in picture pixels: its
    // offset, and a fraction of a pixel blurring it over the next.
    static constexpr int ShadowBlur = 2;
    int ShadowReach() const;
    GaugePlacing PlacingOnPanel(const PanelRect &slot, GaugeSize size, int width, int height) const;
    // The picture's pixels a slot covers, within the picture (empty outside it).
    IntRect PictureArea(const PanelRect &slot, int width, int height) const;
    BoxImage DrawBox(const PanelPiece &piece, int width, int height) const;
    LiveFrame PanelFrame(std::unique_ptr<PanelPicture> &kept, PanelSetting setting, const SceneOf &scene_of);
    // A placement's picture drawn and not kept; reads nothing of the
    // renderer that another thread may change.
    Surface DrawPlacementOnce(const Placement &placement, int32_t selection);
    // A picture drawn once and not kept: the background, then the pieces,
    // each piece's image drawn on a thread of its own and composed in order,
    // both in bands of rows side by side.
    void DrawPiecesOnce(Image &frame, const PanelSetting &setting, const std::vector<GaugePlacing> &placings,
                        const SceneOf &scene_of);
    // Paints the panel (from `panel`, if made) and its pieces within the
    // canvas's clip, in picture pixels.
    void Compose(const Canvas &canvas, const PanelSetting &setting, const Image *panel, const LayerOf &layer_of,
                 const BoxOf &box_of);
    void ComposeGauge(const Canvas &canvas, const GaugeLayer &layer) const;
    // The setting's background within the canvas's clip, in panel units;
    // only reads the renderer once PrepareBackground made its bitmap's image.
    void PrepareBackground(const PanelSetting &setting);
    void PaintBackground(const Canvas &canvas, const PanelSetting &setting);
    const FontFace &LabelFace() const;
    // Resampled bitmaps are kept only for pictures that are kept.
    ResampledImages *ResampledOrNone() const { return settings_.keep_pictures ? &resampled_ : nullptr; }
    PanelSetting SettingOf(const PanelLayout &layout) const;

    PictureSettings settings_;
    TaskPool tasks_; // pieces of a picture side by side
    BitmapSurfaces bitmaps_;
    mutable ResampledImages resampled_; // the bitmaps at the scales and stretches they are drawn at
    LcdFace face_;
    mutable std::shared_ptr<const FontFace> label_face_; // found when a box is first drawn
    PngEncoder file_encoder_{PngCompression::File, &tasks_};
    std::map<std::string, PlacementPicture, std::less<>> placement_pictures_;
    std::unique_ptr<PanelPicture> stack_;
    std::unique_ptr<PanelPicture> window_;
    // The last window background bitmap drawn, as an image.
    std::shared_ptr<const Bitmap> background_bitmap_;
    Surface background_image_;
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
