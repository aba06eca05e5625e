#include "bench/drawing/picture_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <pango/pangocairo.h>

#include "bench/bench.h"
#include "bench/drawing/gauge_painter.h"

namespace bench::drawing {

namespace {

constexpr double LargestScale = 8.0;
constexpr double ShadowOffset = 4.0;      // panel units
constexpr int LargestPanelPicture = 8192; // pixels a side

int Pixels(double length) { return std::max(1, static_cast<int>(std::ceil(length - 1e-9))); }

// The panel the gauges are set in: dark paint and a screw in each corner.
void PaintPanel(cairo_t *context, double width, double height)
{
    cairo_pattern_t *paint = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(paint, 0, 0.20, 0.21, 0.22);
    cairo_pattern_add_color_stop_rgb(paint, 1, 0.15, 0.155, 0.165);
    cairo_set_source(context, paint);
    cairo_paint(context);
    cairo_pattern_destroy(paint);

    constexpr double Inset = 16, Radius = 6;
    for (double x : {Inset, width - Inset})
        for (double y : {Inset, height - Inset}) {
            cairo_arc(context, x, y, Radius, 0, 2 * M_PI);
            cairo_set_source_rgb(context, 0.45, 0.46, 0.47);
            cairo_fill_preserve(context);
            cairo_set_source_rgb(context, 0.10, 0.10, 0.11);
            cairo_set_line_width(context, 1);
            cairo_stroke(context);
            cairo_move_to(context, x - Radius * 0.7, y + Radius * 0.7);
            cairo_line_to(context, x + Radius * 0.7, y - Radius * 0.7);
            cairo_set_line_width(context, 1.5);
            cairo_stroke(context);
        }
}

// A gauge of another file: an outlined box with its FILE!GAUGE name,
// shrunk to fit the box. In panel units.
void PaintForeignGauge(cairo_t *context, const PanelRect &box, const std::string &file, const std::string &gauge)
{
    constexpr double Line = 2;
    cairo_save(context);
    cairo_rectangle(context, box.x, box.y, box.width, box.height);
    cairo_clip(context);
    cairo_rectangle(context, box.x + Line / 2, box.y + Line / 2, std::max(0.0, box.width - Line),
                    std::max(0.0, box.height - Line));
    cairo_set_source_rgba(context, 1, 1, 1, 0.06);
    cairo_fill_preserve(context);
    cairo_set_source_rgb(context, 0.62, 0.66, 0.70);
    cairo_set_line_width(context, Line);
    cairo_set_dash(context, std::array<double, 2>{6, 4}.data(), 2, 0);
    cairo_stroke(context);

    GObject<PangoLayout> layout(pango_cairo_create_layout(context));
    PangoFontDescription *font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(font, 14 * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
    double room = std::max(1.0, box.width - 4 * Line);
    int text_width = 0, text_height = 0;
    double shrink = 1.0;
    // One line if it fits well enough, else the file above the gauge.
    for (const char *separator : {"!", "!\n"}) {
        std::string name = file + separator + gauge;
        pango_layout_set_text(layout.get(), name.c_str(), static_cast<int>(name.size()));
        pango_layout_get_pixel_size(layout.get(), &text_width, &text_height);
        shrink = text_width > room ? room / text_width : 1.0;
        if (shrink > 0.75)
            break;
    }
    cairo_translate(context, box.x + box.width / 2, box.y + box.height / 2);
    cairo_scale(context, shrink, shrink);
    cairo_move_to(context, -text_width / 2.0, -text_height / 2.0);
    cairo_set_source_rgb(context, 0.80, 0.83, 0.86);
    pango_cairo_show_layout(context, layout.get());
    cairo_restore(context);
}

bool SameRect(const PanelRect &a, const PanelRect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Whether the context's clip reaches into the rectangle (device pixels).
bool Touches(cairo_t *context, int x, int y, int width, int height)
{
    double x0, y0, x1, y1;
    cairo_clip_extents(context, &x0, &y0, &x1, &y1);
    return x < x1 && x0 < x + width && y < y1 && y0 < y + height;
}

void RequireWindowFits(int width, int height)
{
    if (width > LargestPanelPicture || height > LargestPanelPicture)
        throw DrawingError("the window would be " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than " + std::to_string(LargestPanelPicture) +
                           " a side: draw it at a smaller scale");
}

void RequireEvaluated(const Placement &placement, const char *what)
{
    if (!placement.evaluated)
        throw DrawingError("placement " + placement.name + " has not been evaluated yet: tick or evaluate before " +
                           what);
}

} // namespace

std::filesystem::path DefaultResourceScript() { return AVSTACK_RESOURCE_SCRIPT; }

PictureRenderer::PictureRenderer(PictureSettings settings)
    : settings_(std::move(settings)), bitmaps_(BitmapSurfaces::FromResourceScript(settings_.resource_script)),
      face_(settings_.font, FaceLoading::InBackground)
{
    if (!(settings_.scale > 0 && settings_.scale <= LargestScale))
        throw DrawingError("the picture scale must be above 0 and at most " + std::to_string(int(LargestScale)));
}

LiveFrame PictureRenderer::PlacementFrame(const Placement &placement, int32_t selection)
{
    RequireEvaluated(placement, "drawing it");
    GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
    GaugeScene scene = DescribeGauge(placement.evaluation, placement.name, bitmaps_, selection);
    int width = Pixels(size.width * settings_.scale), height = Pixels(size.height * settings_.scale);
    GaugePlacing placing{{}, size, false, {0, 0, width, height}};
    placing.transformation.scale = settings_.scale;

    auto found = placement_pictures_.find(placement.name);
    if (found != placement_pictures_.end() && !(found->second.layer.Placing().size == size)) {
        placement_pictures_.erase(found);
        found = placement_pictures_.end();
    }
    if (found == placement_pictures_.end()) {
        if (placement_pictures_.size() >= MaximumPlacementPictures)
            placement_pictures_.clear();
        found = placement_pictures_.emplace(placement.name, PlacementPicture{GaugeLayer(placing)}).first;
    }
    PlacementPicture &picture = found->second;
    if (!cairo_region_is_empty(picture.layer.Update(scene, face_).get()))
        picture.version = ++versions_;
    return {Share(picture.layer.Image()), picture.version};
}

int PictureRenderer::ShadowReach() const
{
    return static_cast<int>(std::floor(ShadowOffset * settings_.scale)) + ShadowBlur;
}

GaugePlacing PictureRenderer::PlacingOnPanel(const PanelRect &slot, GaugeSize size, int width, int height) const
{
    GaugePlacing placing{{settings_.scale, true, slot.x, slot.y, slot.width / size.width, slot.height / size.height},
                         size, true, {}};
    cairo_matrix_t matrix = placing.transformation.Matrix();
    double x0 = 0, y0 = 0, x1 = size.width, y1 = size.height;
    cairo_matrix_transform_point(&matrix, &x0, &y0);
    cairo_matrix_transform_point(&matrix, &x1, &y1);
    int left = std::max(static_cast<int>(std::floor(x0)), 0), top = std::max(static_cast<int>(std::floor(y0)), 0);
    int right = std::min(static_cast<int>(std::ceil(x1)), width);
    int bottom = std::min(static_cast<int>(std::ceil(y1)), height);
    // A gauge wholly outside the picture (a window's may be) has no pixels.
    if (right <= left || bottom <= top)
        placing.picture_area = {0, 0, 0, 0};
    else
        placing.picture_area = {left, top, right - left, bottom - top};
    return placing;
}

cairo_rectangle_int_t PictureRenderer::PictureArea(const PanelRect &slot, int width, int height) const
{
    double scale = settings_.scale;
    int left = std::max(static_cast<int>(std::floor(slot.x * scale)), 0);
    int top = std::max(static_cast<int>(std::floor(slot.y * scale)), 0);
    int right = std::min(static_cast<int>(std::ceil((slot.x + slot.width) * scale)), width);
    int bottom = std::min(static_cast<int>(std::ceil((slot.y + slot.height) * scale)), height);
    if (right <= left || bottom <= top)
        return {0, 0, 0, 0};
    return {left, top, right - left, bottom - top};
}

PictureRenderer::BoxImage PictureRenderer::DrawBox(const PanelPiece &piece, int width, int height) const
{
    cairo_rectangle_int_t area = PictureArea(piece.slot, width, height);
    if (area.width == 0)
        return {};
    BoxImage box{MakeImage(area.width, area.height), area.x, area.y};
    Context context = MakeContext(box.image.get());
    cairo_translate(context.get(), -area.x, -area.y);
    cairo_scale(context.get(), settings_.scale, settings_.scale);
    PaintForeignGauge(context.get(), piece.slot, piece.file, piece.gauge);
    cairo_surface_flush(box.image.get());
    return box;
}

LiveFrame PictureRenderer::StackFrame(const std::vector<Placement> &placements, int32_t selection)
{
    if (placements.empty())
        throw DrawingError("nothing is placed: the stack has no gauge to show");
    for (const Placement &placement : placements)
        RequireEvaluated(placement, "drawing the stack");
    StackPlan plan = PlanStack(placements, [this](const Placement &placement) {
        GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
        return std::pair<double, double>(size.width, size.height);
    });
    PanelSetting setting{plan.width, plan.height, {}};
    std::vector<GaugeScene> scenes;
    for (const StackSlot &slot : plan.slots) {
        setting.pieces.push_back({{slot.x, slot.y, slot.width, slot.height},
                                  SizeOfGauge(slot.placement->evaluation, bitmaps_)});
        scenes.push_back(DescribeGauge(slot.placement->evaluation, slot.placement->name, bitmaps_, selection));
    }
    return PanelFrame(stack_, std::move(setting), scenes);
}

LiveFrame PictureRenderer::PanelWindowFrame(const PanelLayout &layout, const std::vector<Placement> &placements,
                                            int32_t selection)
{
    RequireWindowFits(Pixels(layout.width * settings_.scale), Pixels(layout.height * settings_.scale));
    auto first_placement = [&](const PanelEntry &entry) -> const Placement & {
        for (const Placement &placement : placements)
            if (placement.gauge != nullptr && placement.gauge->name != nullptr &&
                entry.line.gauge == placement.gauge->name) {
                RequireEvaluated(placement, "drawing the window");
                return placement;
            }
        throw DrawingError("gauge " + entry.line.gauge + " of line " + std::to_string(entry.line.line) +
                           " is not placed: place it before drawing the window");
    };
    PanelSetting setting = SettingOf(layout);
    std::vector<GaugeScene> scenes;
    for (const PanelEntry &entry : layout.entries) {
        if (!entry.ours) {
            setting.pieces.push_back({entry.rect, {0, 0}, true, entry.line.file, entry.line.gauge});
            continue;
        }
        const Placement &placement = first_placement(entry);
        setting.pieces.push_back({entry.rect, SizeOfGauge(placement.evaluation, bitmaps_)});
        scenes.push_back(DescribeGauge(placement.evaluation, placement.name, bitmaps_, selection));
    }
    return PanelFrame(window_, std::move(setting), scenes);
}

LiveFrame PictureRenderer::PanelFrame(std::unique_ptr<PanelPicture> &kept, PanelSetting setting,
                                      const std::vector<GaugeScene> &scenes)
{
    // Everything that can fail comes before the kept picture changes.
    int width = Pixels(setting.width * settings_.scale), height = Pixels(setting.height * settings_.scale);
    std::vector<GaugePlacing> placings;
    std::size_t cover = 0; // pixels the pieces' images take
    for (const PanelPiece &piece : setting.pieces) {
        if (!piece.box)
            placings.push_back(PlacingOnPanel(piece.slot, piece.size, width, height));
        cairo_rectangle_int_t area = PictureArea(piece.slot, width, height);
        cover += std::size_t(area.width) * std::size_t(area.height);
    }

    if (setting.pieces.size() > MaximumPanelPieces ||
        cover > std::size_t(MaximumPanelCover) * std::size_t(width) * std::size_t(height)) {
        kept.reset();
        Surface frame = MakeImage(width, height);
        Context context = MakeContext(frame.get());
        std::optional<GaugeLayer> layer;
        BoxImage box;
        std::vector<const PanelPiece *> boxes;
        for (const PanelPiece &piece : setting.pieces)
            if (piece.box)
                boxes.push_back(&piece);
        Compose(
            context.get(), setting, nullptr,
            [&](std::size_t gauge) -> const GaugeLayer & {
                layer.reset();
                layer.emplace(placings[gauge]);
                layer->Update(scenes[gauge], face_);
                return *layer;
            },
            [&](std::size_t index) -> const BoxImage & {
                box = {}; // one at a time
                box = DrawBox(*boxes[index], width, height);
                return box;
            });
        cairo_surface_flush(frame.get());
        return {std::move(frame), ++versions_};
    }

    Region changed = EmptyRegion();
    bool whole = kept == nullptr || kept->setting.width != setting.width || kept->setting.height != setting.height ||
                 kept->setting.colour != setting.colour || kept->setting.bitmap != setting.bitmap ||
                 !std::equal(kept->setting.pieces.begin(), kept->setting.pieces.end(), setting.pieces.begin(),
                             setting.pieces.end(), [](const PanelPiece &a, const PanelPiece &b) {
                                 return SameRect(a.slot, b.slot) && a.size == b.size && a.box == b.box &&
                                        a.file == b.file && a.gauge == b.gauge;
                             });
    if (whole) {
        auto fresh = std::make_unique<PanelPicture>();
        fresh->frame = MakeImage(width, height);
        for (const GaugePlacing &placing : placings)
            fresh->layers.emplace_back(placing);
        for (const PanelPiece &piece : setting.pieces)
            if (piece.box)
                fresh->boxes.push_back(DrawBox(piece, width, height));
        fresh->setting = std::move(setting);
        kept = std::move(fresh);
        cairo_rectangle_int_t all{0, 0, width, height};
        cairo_region_union_rectangle(changed.get(), &all);
    }

    // A gauge's changed pixels, and where its shadow falls from them.
    int shadow = ShadowReach() - ShadowBlur;
    for (std::size_t i = 0; i < kept->layers.size(); ++i) {
        Region gauge = kept->layers[i].Update(scenes[i], face_);
        for (int r = 0, count = cairo_region_num_rectangles(gauge.get()); r < count; ++r) {
            cairo_rectangle_int_t rectangle;
            cairo_region_get_rectangle(gauge.get(), r, &rectangle);
            cairo_region_union_rectangle(changed.get(), &rectangle);
            rectangle.x += shadow;
            rectangle.y += shadow;
            rectangle.width += ShadowBlur;
            rectangle.height += ShadowBlur;
            cairo_region_union_rectangle(changed.get(), &rectangle);
        }
    }
    if (!cairo_region_is_empty(changed.get())) {
        if (Shared(kept->frame.get()))
            kept->frame = CopyImage(kept->frame.get());
        // The panel painted over nothing is its image, made when a part of
        // the picture is first drawn again.
        if (!whole && kept->panel == nullptr) {
            kept->panel = MakeImage(width, height);
            Context panel = MakeContext(kept->panel.get());
            cairo_scale(panel.get(), settings_.scale, settings_.scale);
            PaintBackground(panel.get(), kept->setting);
            cairo_surface_flush(kept->panel.get());
        }
        Context context = MakeContext(kept->frame.get());
        ClipTo(context.get(), changed.get());
        PanelPicture &picture = *kept;
        Compose(context.get(), picture.setting, whole ? nullptr : picture.panel.get(),
                [&](std::size_t gauge) -> const GaugeLayer & { return picture.layers[gauge]; },
                [&](std::size_t box) -> const BoxImage & { return picture.boxes[box]; });
        cairo_surface_flush(kept->frame.get());
        kept->version = ++versions_;
    }
    return {Share(kept->frame.get()), kept->version};
}

void PictureRenderer::Compose(cairo_t *cr, const PanelSetting &setting, cairo_surface_t *panel,
                              const LayerOf &layer_of, const BoxOf &box_of)
{
    if (panel == nullptr) {
        cairo_save(cr);
        cairo_scale(cr, settings_.scale, settings_.scale);
        PaintBackground(cr, setting);
        cairo_restore(cr);
    } else {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, panel, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    std::size_t gauges = 0, boxes = 0;
    for (const PanelPiece &piece : setting.pieces) {
        if (!piece.box) {
            ComposeGauge(cr, layer_of(gauges++), piece);
            continue;
        }
        const BoxImage &box = box_of(boxes++);
        if (box.image == nullptr)
            continue;
        int width = cairo_image_surface_get_width(box.image.get());
        int height = cairo_image_surface_get_height(box.image.get());
        if (!Touches(cr, box.x, box.y, width, height))
            continue;
        cairo_set_source_surface(cr, box.image.get(), box.x, box.y);
        cairo_rectangle(cr, box.x, box.y, width, height);
        cairo_fill(cr);
    }
}

void PictureRenderer::ComposeGauge(cairo_t *cr, const GaugeLayer &layer, const PanelPiece &piece) const
{
    // Only the gauge's area and its shadow's: everywhere else the layer is
    // transparent and would leave the pixels as they are.
    const cairo_rectangle_int_t &area = layer.Placing().picture_area;
    if (area.width == 0 || area.height == 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.width + ShadowReach(), area.height + ShadowReach());
    cairo_clip(cr);
    // In the gauge's own pixels, the layer seen as a group of them would be,
    // so that the shadow's offset rounds as it always has.
    layer.Placing().transformation.ApplyTo(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_pattern_t *gauge = cairo_pattern_create_for_surface(layer.Image());
    cairo_pattern_set_matrix(gauge, &matrix);
    // A shadow of the gauge's own outline (round or square) on the panel.
    cairo_save(cr);
    cairo_translate(cr, ShadowOffset * piece.size.width / piece.slot.width,
                    ShadowOffset * piece.size.height / piece.slot.height);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_mask(cr, gauge);
    cairo_restore(cr);
    cairo_set_source(cr, gauge);
    cairo_paint(cr);
    cairo_pattern_destroy(gauge);
    cairo_restore(cr);
}

PictureRenderer::PanelSetting PictureRenderer::SettingOf(const PanelLayout &layout) const
{
    return {layout.width, layout.height, {}, layout.background_colour, layout.background_bitmap};
}

void PictureRenderer::PaintBackground(cairo_t *cr, const PanelSetting &setting)
{
    if (!setting.colour && setting.bitmap == nullptr) {
        PaintPanel(cr, setting.width, setting.height);
        return;
    }
    cairo_save(cr);
    // What the bitmap leaves transparent shows the colour, else nothing.
    if (setting.colour) {
        cairo_set_source_rgb(cr, setting.colour->red / 255.0, setting.colour->green / 255.0,
                             setting.colour->blue / 255.0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    } else {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    }
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (setting.bitmap != nullptr) {
        if (background_bitmap_ != setting.bitmap) {
            background_image_ = MakeBitmapSurface(*setting.bitmap);
            background_bitmap_ = setting.bitmap;
        }
        cairo_rectangle(cr, 0, 0, setting.width, setting.height);
        cairo_clip(cr);
        cairo_scale(cr, setting.width / setting.bitmap->width, setting.height / setting.bitmap->height);
        cairo_set_source_surface(cr, background_image_.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

Surface PictureRenderer::DrawPanelBackground(const PanelLayout &layout)
{
    PanelSetting setting = SettingOf(layout);
    int width = Pixels(setting.width * settings_.scale), height = Pixels(setting.height * settings_.scale);
    RequireWindowFits(width, height);
    Surface image = MakeImage(width, height);
    Context context = MakeContext(image.get());
    cairo_scale(context.get(), settings_.scale, settings_.scale);
    PaintBackground(context.get(), setting);
    cairo_surface_flush(image.get());
    return image;
}

Surface PictureRenderer::DrawPlacement(const Placement &placement, int32_t selection)
{
    return CopyImage(PlacementFrame(placement, selection).image.get());
}

Surface PictureRenderer::DrawStack(const std::vector<Placement> &placements, int32_t selection)
{
    return CopyImage(StackFrame(placements, selection).image.get());
}

Surface PictureRenderer::DrawPanelWindow(const PanelLayout &layout, const std::vector<Placement> &placements,
                                         int32_t selection)
{
    return CopyImage(PanelWindowFrame(layout, placements, selection).image.get());
}

void PictureRenderer::RenderPlacement(const Bench &bench, const Placement &placement,
                                      const std::filesystem::path &file)
{
    WritePng(file_encoder_, PlacementFrame(placement, bench.Selection()).image.get(), file);
}

void PictureRenderer::RenderStack(const Bench &bench, const std::filesystem::path &file)
{
    WritePng(file_encoder_, StackFrame(bench.GetPanel().Placements(), bench.Selection()).image.get(), file);
}

void PictureRenderer::RenderPanelWindow(const Bench &bench, const PanelLayout &layout,
                                        const std::filesystem::path &file)
{
    WritePng(file_encoder_, PanelWindowFrame(layout, bench.GetPanel().Placements(), bench.Selection()).image.get(),
             file);
}

PictureRenderer &DeferredRenderer::Get()
{
    if (renderer_ == nullptr)
        renderer_ = std::make_unique<PictureRenderer>(settings_);
    return *renderer_;
}

} // namespace bench::drawing
