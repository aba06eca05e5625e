#include "bench/drawing/retained_picture.h"

#include <algorithm>
#include <cmath>

namespace bench::drawing {

namespace {

bool Empty(const cairo_rectangle_int_t &rectangle) { return rectangle.width <= 0 || rectangle.height <= 0; }

bool Overlap(const cairo_rectangle_int_t &a, const cairo_rectangle_int_t &b)
{
    return !Empty(a) && !Empty(b) && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool Within(const cairo_rectangle_int_t &inner, const cairo_region_t *region)
{
    return cairo_region_contains_rectangle(region, &inner) == CAIRO_REGION_OVERLAP_IN;
}

void AddRectangle(cairo_t *context, const cairo_rectangle_int_t &rectangle)
{
    cairo_rectangle(context, rectangle.x, rectangle.y, rectangle.width, rectangle.height);
}

// Copies `from`'s pixels in `area` over `to`'s, under whatever clip `to` has.
void Copy(cairo_t *to, cairo_surface_t *from, double x, double y, const cairo_rectangle_int_t &area)
{
    cairo_save(to);
    cairo_set_operator(to, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(to, from, x, y);
    AddRectangle(to, area);
    cairo_fill(to);
    cairo_restore(to);
}

} // namespace

Region EmptyRegion()
{
    Region region(cairo_region_create());
    if (cairo_region_status(region.get()) != CAIRO_STATUS_SUCCESS)
        throw DrawingError("out of memory for a region");
    return region;
}

void ClipTo(cairo_t *context, const cairo_region_t *region)
{
    for (int i = 0, count = cairo_region_num_rectangles(region); i < count; ++i) {
        cairo_rectangle_int_t rectangle;
        cairo_region_get_rectangle(region, i, &rectangle);
        AddRectangle(context, rectangle);
    }
    cairo_clip(context);
}

void GaugeTransform::ApplyTo(cairo_t *context) const
{
    cairo_scale(context, scale, scale);
    if (in_slot) {
        cairo_translate(context, slot_x, slot_y);
        cairo_scale(context, stretch_x, stretch_y);
    }
}

cairo_matrix_t GaugeTransform::Matrix() const
{
    Surface scratch = MakeImage(1, 1);
    Context context = MakeContext(scratch.get());
    ApplyTo(context.get());
    cairo_matrix_t matrix;
    cairo_get_matrix(context.get(), &matrix);
    return matrix;
}

GaugeLayer::GaugeLayer(const GaugePlacing &placing)
    : placing_(placing), matrix_(placing.transformation.Matrix()),
      image_(MakeImage(placing.picture_area.x + placing.picture_area.width,
                       placing.picture_area.y + placing.picture_area.height))
{
    const cairo_matrix_t &m = matrix_;
    double stretch = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    // A bitmap filter reaches about one source pixel beyond the bitmap.
    spread_ = std::ceil(std::max(stretch, 1.0)) + 2;
}

cairo_rectangle_int_t GaugeLayer::Reach(const SceneElement &element) const
{
    LcdBox extent = ExtentOf(element);
    if (!(extent.width > 0 && extent.height > 0))
        return {0, 0, 0, 0};
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (double corner_x : {extent.x, extent.x + extent.width})
        for (double corner_y : {extent.y, extent.y + extent.height}) {
            double x = corner_x, y = corner_y;
            cairo_matrix_transform_point(&matrix_, &x, &y);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    const cairo_rectangle_int_t &area = placing_.picture_area;
    double x0 = std::max(std::floor(left - spread_), double(area.x));
    double y0 = std::max(std::floor(top - spread_), double(area.y));
    double x1 = std::min(std::ceil(right + spread_), double(area.x) + area.width);
    double y1 = std::min(std::ceil(bottom + spread_), double(area.y) + area.height);
    if (!(x1 > x0 && y1 > y0))
        return {0, 0, 0, 0};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void GaugeLayer::DrawGauge(cairo_t *context) const
{
    placing_.transformation.ApplyTo(context);
    if (placing_.clipped) {
        cairo_rectangle(context, 0, 0, placing_.size.width, placing_.size.height);
        cairo_clip(context);
    }
}

void GaugeLayer::DrawBase(const SceneElement &root, const LcdFace &face)
{
    base_element_ = root;
    base_drawn_ = true;
    patches_.clear();
    patch_bytes_ = 0;
    if (root.shape == SceneElement::Shape::Nothing) {
        base_.reset();
        return;
    }
    if (base_ == nullptr)
        base_ = MakeImage(cairo_image_surface_get_width(image_.get()), cairo_image_surface_get_height(image_.get()));
    Context context = MakeContext(base_.get());
    cairo_t *cr = context.get();
    AddRectangle(cr, placing_.picture_area);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    DrawGauge(cr);
    PaintSceneElement(cr, root, face);
    cairo_surface_flush(base_.get());
}

const GaugeLayer::Patch *GaugeLayer::FindPatch(std::size_t index, const SceneElement &element)
{
    if (index >= patches_.size())
        return nullptr;
    for (Patch &patch : patches_[index])
        if (patch.element == element) {
            patch.used = updates_;
            return &patch;
        }
    return nullptr;
}

void GaugeLayer::KeepPatch(std::size_t index, const SceneElement &element, const cairo_rectangle_int_t &area)
{
    std::size_t bytes = std::size_t{4} * area.width * area.height;
    if (patch_bytes_ + bytes > PatchBytesPerLayer) {
        patches_.clear();
        patch_bytes_ = 0;
    }
    if (index >= patches_.size())
        patches_.resize(index + 1);
    std::vector<Patch> &kept = patches_[index];
    if (kept.size() >= PatchesPerElement) {
        auto oldest = std::min_element(kept.begin(), kept.end(),
                                       [](const Patch &a, const Patch &b) { return a.used < b.used; });
        patch_bytes_ -= std::size_t{4} * oldest->area.width * oldest->area.height;
        kept.erase(oldest);
    }
    Patch patch{element, area, MakeImage(area.width, area.height), updates_};
    Context context = MakeContext(patch.pixels.get());
    Copy(context.get(), image_.get(), -area.x, -area.y, {0, 0, area.width, area.height});
    cairo_surface_flush(patch.pixels.get());
    kept.push_back(std::move(patch));
    patch_bytes_ += bytes;
}

Region GaugeLayer::Update(const GaugeScene &scene, const LcdFace &face)
{
    ++updates_;
    Region changed = EmptyRegion();
    bool whole = !drawn_ || scene.size() != scene_.size();
    if (whole) {
        cairo_region_union_rectangle(changed.get(), &placing_.picture_area);
        if (scene.size() != scene_.size()) {
            patches_.clear(); // they were kept by element index
            patch_bytes_ = 0;
        }
    } else {
        for (std::size_t index = 0; index < scene.size(); ++index)
            if (!(scene[index] == scene_[index])) {
                cairo_rectangle_int_t before = Reach(scene_[index]), after = Reach(scene[index]);
                cairo_region_union_rectangle(changed.get(), &before);
                cairo_region_union_rectangle(changed.get(), &after);
            }
    }
    if (cairo_region_is_empty(changed.get()))
        return changed;
    // A picture drawn once needs no base: it is made when a part is first
    // drawn again.
    if (!whole && !scene.empty() && (!base_drawn_ || !(scene.front() == base_element_)))
        DrawBase(scene.front(), face);

    // Whoever holds the last picture keeps it as it was.
    if (Shared(image_.get()))
        image_ = CopyImage(image_.get());
    Context context = MakeContext(image_.get());
    cairo_t *cr = context.get();
    ClipTo(cr, changed.get());
    // The face drawn over nothing is the base itself.
    bool based = !whole && base_ != nullptr;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (based)
        cairo_set_source_surface(cr, base_.get(), 0, 0);
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    std::size_t first = based ? 1 : 0;
    std::vector<cairo_rectangle_int_t> reaches(scene.size());
    for (std::size_t index = first; index < scene.size(); ++index)
        reaches[index] = Reach(scene[index]);
    for (std::size_t index = first; index < scene.size(); ++index) {
        const SceneElement &element = scene[index];
        const cairo_rectangle_int_t &reach = reaches[index];
        // Elements wholly outside the changed pixels leave them as they are.
        if (Empty(reach) || cairo_region_contains_rectangle(changed.get(), &reach) == CAIRO_REGION_OVERLAP_OUT)
            continue;
        // Patches hold what an element left over the face alone.
        bool alone = based && std::none_of(reaches.begin() + first, reaches.begin() + index,
                                           [&](const cairo_rectangle_int_t &other) { return Overlap(other, reach); });
        // A patch is copied as it is: the gauge's own clip is in it already.
        if (const Patch *patch = alone ? FindPatch(index, element) : nullptr) {
            Copy(cr, patch->pixels.get(), patch->area.x, patch->area.y, patch->area);
            continue;
        }
        cairo_save(cr);
        DrawGauge(cr);
        PaintSceneElement(cr, element, face);
        cairo_restore(cr);
        if (alone && Within(reach, changed.get()))
            KeepPatch(index, element, reach);
    }
    cairo_surface_flush(image_.get());
    scene_ = scene;
    drawn_ = true;
    return changed;
}

} // namespace bench::drawing
