#include "bench/drawing/picture_renderer.h"

#include <cmath>
#include <cstring>

#include "bench/bench.h"
#include "bench/drawing/gauge_painter.h"

namespace bench::drawing {

namespace {

constexpr double LargestScale = 8.0;
constexpr double ShadowOffset = 4.0; // panel units

int Pixels(double length) { return std::max(1, static_cast<int>(std::ceil(length - 1e-9))); }

// The panel the gauges are set in: dark paint and a screw in each corner.
void PaintPanel(cairo_t *context, const StackPlan &plan)
{
    cairo_pattern_t *paint = cairo_pattern_create_linear(0, 0, 0, plan.height);
    cairo_pattern_add_color_stop_rgb(paint, 0, 0.20, 0.21, 0.22);
    cairo_pattern_add_color_stop_rgb(paint, 1, 0.15, 0.155, 0.165);
    cairo_set_source(context, paint);
    cairo_paint(context);
    cairo_pattern_destroy(paint);

    constexpr double Inset = 16, Radius = 6;
    for (double x : {Inset, plan.width - Inset})
        for (double y : {Inset, plan.height - Inset}) {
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

// Two plans that put gauges of the same sizes at the same places.
bool SameGeometry(const StackPlan &a, const std::vector<GaugeSize> &a_sizes, const StackPlan &b,
                  const std::vector<GaugeSize> &b_sizes)
{
    if (a.width != b.width || a.height != b.height || a.slots.size() != b.slots.size() || a_sizes != b_sizes)
        return false;
    for (std::size_t i = 0; i < a.slots.size(); ++i) {
        const StackSlot &p = a.slots[i], &q = b.slots[i];
        if (p.x != q.x || p.y != q.y || p.width != q.width || p.height != q.height)
            return false;
    }
    return true;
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

GaugePlacing PictureRenderer::PlacingInStack(const StackSlot &slot, GaugeSize size, int width, int height) const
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
    placing.picture_area = {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
    return placing;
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
    // Everything that can fail comes before the kept picture changes.
    std::vector<GaugeSize> sizes;
    std::vector<GaugeScene> scenes;
    for (const StackSlot &slot : plan.slots) {
        sizes.push_back(SizeOfGauge(slot.placement->evaluation, bitmaps_));
        scenes.push_back(DescribeGauge(slot.placement->evaluation, slot.placement->name, bitmaps_, selection));
    }

    Region changed = EmptyRegion();
    bool whole = stack_ == nullptr || !SameGeometry(stack_->plan, stack_->sizes, plan, sizes);
    if (whole) {
        auto fresh = std::make_unique<StackPicture>();
        fresh->frame = MakeImage(Pixels(plan.width * settings_.scale), Pixels(plan.height * settings_.scale));
        for (std::size_t i = 0; i < plan.slots.size(); ++i)
            fresh->layers.emplace_back(PlacingInStack(plan.slots[i], sizes[i],
                                                      cairo_image_surface_get_width(fresh->frame.get()),
                                                      cairo_image_surface_get_height(fresh->frame.get())));
        fresh->sizes = sizes;
        stack_ = std::move(fresh);
        cairo_rectangle_int_t whole{0, 0, cairo_image_surface_get_width(stack_->frame.get()),
                                    cairo_image_surface_get_height(stack_->frame.get())};
        cairo_region_union_rectangle(changed.get(), &whole);
    }
    stack_->plan = plan;

    // A gauge's changed pixels, and where its shadow falls from them.
    int shadow = ShadowReach() - ShadowBlur;
    for (std::size_t i = 0; i < plan.slots.size(); ++i) {
        Region gauge = stack_->layers[i].Update(scenes[i], face_);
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
        if (Shared(stack_->frame.get()))
            stack_->frame = CopyImage(stack_->frame.get());
        ComposeStack(changed.get(), whole);
        stack_->version = ++versions_;
    }
    return {Share(stack_->frame.get()), stack_->version};
}

void PictureRenderer::ComposeStack(const cairo_region_t *changed, bool whole)
{
    Context context = MakeContext(stack_->frame.get());
    cairo_t *cr = context.get();
    ClipTo(cr, changed);
    // The panel painted over nothing is its image, made when a part of the
    // stack is first drawn again.
    if (whole) {
        cairo_save(cr);
        cairo_scale(cr, settings_.scale, settings_.scale);
        PaintPanel(cr, stack_->plan);
        cairo_restore(cr);
    } else {
        if (stack_->panel == nullptr) {
            stack_->panel = MakeImage(cairo_image_surface_get_width(stack_->frame.get()),
                                      cairo_image_surface_get_height(stack_->frame.get()));
            Context panel = MakeContext(stack_->panel.get());
            cairo_scale(panel.get(), settings_.scale, settings_.scale);
            PaintPanel(panel.get(), stack_->plan);
            cairo_surface_flush(stack_->panel.get());
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, stack_->panel.get(), 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    for (std::size_t i = 0; i < stack_->layers.size(); ++i) {
        const GaugeLayer &layer = stack_->layers[i];
        const StackSlot &slot = stack_->plan.slots[i];
        GaugeSize size = stack_->sizes[i];
        // Only the gauge's area and its shadow's: everywhere else the layer
        // is transparent and would leave the pixels as they are.
        const cairo_rectangle_int_t &area = layer.Placing().picture_area;
        cairo_save(cr);
        cairo_rectangle(cr, area.x, area.y, area.width + ShadowReach(), area.height + ShadowReach());
        cairo_clip(cr);
        // In the gauge's own pixels, the layer seen as a group of them would
        // be, so that the shadow's offset rounds as it always has.
        layer.Placing().transformation.ApplyTo(cr);
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_pattern_t *gauge = cairo_pattern_create_for_surface(layer.Image());
        cairo_pattern_set_matrix(gauge, &matrix);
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
    cairo_surface_flush(stack_->frame.get());
}

Surface PictureRenderer::DrawPlacement(const Placement &placement, int32_t selection)
{
    return CopyImage(PlacementFrame(placement, selection).image.get());
}

Surface PictureRenderer::DrawStack(const std::vector<Placement> &placements, int32_t selection)
{
    return CopyImage(StackFrame(placements, selection).image.get());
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

PictureRenderer &DeferredRenderer::Get()
{
    if (renderer_ == nullptr)
        renderer_ = std::make_unique<PictureRenderer>(settings_);
    return *renderer_;
}

} // namespace bench::drawing
