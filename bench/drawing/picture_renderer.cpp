#include "bench/drawing/picture_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <pango/pangocairo.h>

#include "bench/bench.h"
#include "bench/drawing/gauge_painter.h"

namespace bench::drawing {

namespace {

constexpr double LargestScale = 8.0;
constexpr double ShadowOffset = 4.0; // panel units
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
// shrunk to fit the box.
void PaintForeignGauge(cairo_t *context, const PanelEntry &entry)
{
    const PanelRect &box = entry.rect;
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
        std::string name = entry.line.file + separator + entry.line.gauge;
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

} // namespace

std::filesystem::path DefaultResourceScript() { return AVSTACK_RESOURCE_SCRIPT; }

PictureRenderer::PictureRenderer(PictureSettings settings)
    : settings_(std::move(settings)), bitmaps_(BitmapSurfaces::FromResourceScript(settings_.resource_script)),
      face_(settings_.font)
{
    if (!(settings_.scale > 0 && settings_.scale <= LargestScale))
        throw DrawingError("the picture scale must be above 0 and at most " + std::to_string(int(LargestScale)));
}

void PictureRenderer::PaintPlacement(cairo_t *context, const Placement &placement, int32_t selection)
{
    PaintGauge(context, placement.evaluation, placement.name, bitmaps_, face_, selection);
}

Surface PictureRenderer::DrawPlacement(const Placement &placement, int32_t selection)
{
    if (!placement.evaluated)
        throw DrawingError("placement " + placement.name +
                           " has not been evaluated yet: tick or evaluate before drawing it");
    GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
    Surface image = MakeImage(Pixels(size.width * settings_.scale), Pixels(size.height * settings_.scale));
    Context context = MakeContext(image.get());
    cairo_scale(context.get(), settings_.scale, settings_.scale);
    PaintPlacement(context.get(), placement, selection);
    return image;
}

void PictureRenderer::PaintInto(cairo_t *cr, const Placement &placement, const PanelRect &slot, int32_t selection)
{
    GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
    cairo_save(cr);
    cairo_translate(cr, slot.x, slot.y);
    cairo_scale(cr, slot.width / size.width, slot.height / size.height);
    cairo_push_group(cr);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
    PaintPlacement(cr, placement, selection);
    cairo_pattern_t *gauge = cairo_pop_group(cr);
    // A shadow of the gauge's own outline (round or square) on the panel.
    cairo_save(cr);
    cairo_translate(cr, ShadowOffset * size.width / slot.width, ShadowOffset * size.height / slot.height);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_mask(cr, gauge);
    cairo_restore(cr);
    cairo_set_source(cr, gauge);
    cairo_paint(cr);
    cairo_pattern_destroy(gauge);
    cairo_restore(cr);
}

Surface PictureRenderer::DrawStack(const std::vector<Placement> &placements, int32_t selection)
{
    if (placements.empty())
        throw DrawingError("nothing is placed: the stack has no gauge to show");
    for (const Placement &placement : placements)
        if (!placement.evaluated)
            throw DrawingError("placement " + placement.name +
                               " has not been evaluated yet: tick or evaluate before drawing the stack");
    StackPlan plan = PlanStack(placements, [this](const Placement &placement) {
        GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
        return std::pair<double, double>(size.width, size.height);
    });
    Surface image = MakeImage(Pixels(plan.width * settings_.scale), Pixels(plan.height * settings_.scale));
    Context context = MakeContext(image.get());
    cairo_scale(context.get(), settings_.scale, settings_.scale);
    PaintPanel(context.get(), plan.width, plan.height);
    for (const StackSlot &slot : plan.slots)
        PaintInto(context.get(), *slot.placement, {slot.x, slot.y, slot.width, slot.height}, selection);
    return image;
}

Surface PictureRenderer::DrawPanelWindow(const PanelLayout &layout, const std::vector<Placement> &placements,
                                         int32_t selection)
{
    int width = Pixels(layout.width * settings_.scale), height = Pixels(layout.height * settings_.scale);
    if (width > LargestPanelPicture || height > LargestPanelPicture)
        throw DrawingError("the window would be " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than " + std::to_string(LargestPanelPicture) +
                           " a side: draw it at a smaller scale");
    auto first_placement = [&](const PanelEntry &entry) -> const Placement & {
        for (const Placement &placement : placements)
            if (placement.gauge != nullptr && placement.gauge->name != nullptr &&
                entry.line.gauge == placement.gauge->name) {
                if (!placement.evaluated)
                    throw DrawingError("placement " + placement.name +
                                       " has not been evaluated yet: tick or evaluate before drawing the window");
                return placement;
            }
        throw DrawingError("gauge " + entry.line.gauge + " of line " + std::to_string(entry.line.line) +
                           " is not placed: place it before drawing the window");
    };
    Surface image = MakeImage(width, height);
    Context context = MakeContext(image.get());
    cairo_scale(context.get(), settings_.scale, settings_.scale);
    PaintPanel(context.get(), layout.width, layout.height);
    for (const PanelEntry &entry : layout.entries) {
        if (entry.ours)
            PaintInto(context.get(), first_placement(entry), entry.rect, selection);
        else
            PaintForeignGauge(context.get(), entry);
    }
    return image;
}

void PictureRenderer::RenderPanelWindow(const Bench &bench, const PanelLayout &layout,
                                        const std::filesystem::path &file)
{
    WritePng(DrawPanelWindow(layout, bench.GetPanel().Placements(), bench.Selection()).get(), file);
}

void PictureRenderer::RenderPlacement(const Bench &bench, const Placement &placement,
                                      const std::filesystem::path &file)
{
    WritePng(DrawPlacement(placement, bench.Selection()).get(), file);
}

void PictureRenderer::RenderStack(const Bench &bench, const std::filesystem::path &file)
{
    WritePng(DrawStack(bench.GetPanel().Placements(), bench.Selection()).get(), file);
}

PictureRenderer &DeferredRenderer::Get()
{
    if (renderer_ == nullptr)
        renderer_ = std::make_unique<PictureRenderer>(settings_);
    return *renderer_;
}

void WritePng(cairo_surface_t *surface, const std::filesystem::path &file)
{
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        throw DrawingError("cannot make the directory " + file.parent_path().string() + ": " + error.message());
    cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw DrawingError("cannot write " + file.string() + ": " + cairo_status_to_string(status));
}

} // namespace bench::drawing
