#include "bench/drawing/retained_picture.h"

#include <algorithm>
#include <cmath>

namespace bench::drawing {

Affine GaugeTransform::Matrix() const
{
    Affine matrix{scale, scale, 0, 0};
    if (in_slot)
        matrix = matrix.Translated(slot_x, slot_y).Scaled(stretch_x, stretch_y);
    return matrix;
}

GaugeLayer::GaugeLayer(const GaugePlacing &placing)
    : placing_(placing), matrix_(placing.transformation.Matrix()),
      image_(MakeImage(std::max(placing.picture_area.width, 1), std::max(placing.picture_area.height, 1),
                       placing.picture_area.x, placing.picture_area.y))
{
    double stretch = std::max(std::abs(matrix_.scale_x), std::abs(matrix_.scale_y));
    // A bitmap filter reaches about one source pixel beyond the bitmap.
    spread_ = std::ceil(std::max(stretch, 1.0)) + 2;
}

IntRect GaugeLayer::Reach(const SceneElement &element) const
{
    LcdBox extent = ExtentOf(element);
    if (!(extent.width > 0 && extent.height > 0))
        return {0, 0, 0, 0};
    double left = std::min(matrix_.X(extent.x), matrix_.X(extent.x + extent.width));
    double right = std::max(matrix_.X(extent.x), matrix_.X(extent.x + extent.width));
    double top = std::min(matrix_.Y(extent.y), matrix_.Y(extent.y + extent.height));
    double bottom = std::max(matrix_.Y(extent.y), matrix_.Y(extent.y + extent.height));
    const IntRect &area = placing_.picture_area;
    double x0 = std::max(std::floor(left - spread_), double(area.x));
    double y0 = std::max(std::floor(top - spread_), double(area.y));
    double x1 = std::min(std::ceil(right + spread_), double(area.x) + area.width);
    double y1 = std::min(std::ceil(bottom + spread_), double(area.y) + area.height);
    if (!(x1 > x0 && y1 > y0))
        return {0, 0, 0, 0};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

Canvas GaugeLayer::GaugeCanvas(const Canvas &picture) const
{
    Canvas canvas = picture.Transformed(matrix_);
    canvas.resampled = placing_.resampled;
    if (placing_.clipped)
        canvas = canvas.ClippedTo(0, 0, placing_.size.width, placing_.size.height);
    return canvas;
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
        base_ = MakeUnsetImage(image_->width, image_->height, image_->left, image_->top); // cleared below
    Canvas canvas(*base_);
    Fill(canvas);
    PaintSceneElement(GaugeCanvas(canvas), root, face);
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

void GaugeLayer::KeepPatch(std::size_t index, const SceneElement &element, const IntRect &area)
{
    std::size_t bytes = sizeof(uint32_t) * area.Area();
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
        patch_bytes_ -= oldest->pixels->Bytes();
        kept.erase(oldest);
    }
    // The area lies within the layer's: every pixel of the patch is copied.
    Patch patch{element, MakeUnsetImage(area.width, area.height, area.x, area.y), updates_};
    CopyPixels(Canvas(*patch.pixels), *image_);
    kept.push_back(std::move(patch));
    patch_bytes_ += bytes;
}

void GaugeLayer::DrawWhole(const GaugeScene &scene, const std::vector<IntRect> &reaches, const IntRect &band,
                           const LcdFace &face)
{
    Canvas picture = Canvas(*image_).Clipped(band);
    for (std::size_t index = 0; index < scene.size(); ++index)
        if (!reaches[index].Empty() && Overlap(band, reaches[index]))
            PaintSceneElement(GaugeCanvas(picture.Clipped(reaches[index])), scene[index], face);
}

Region GaugeLayer::Update(const GaugeScene &scene, const LcdFace &face, TaskPool *tasks)
{
    ++updates_;
    Region changed;
    bool whole = !drawn_ || scene.size() != scene_.size();
    if (whole) {
        changed.Add(placing_.picture_area);
        if (scene.size() != scene_.size()) {
            patches_.clear(); // they were kept by element index
            patch_bytes_ = 0;
        }
    } else {
        for (std::size_t index = 0; index < scene.size(); ++index)
            if (!(scene[index] == scene_[index])) {
                changed.Add(Reach(scene_[index]));
                changed.Add(Reach(scene[index]));
            }
    }
    if (changed.Empty())
        return changed;
    // A picture drawn once needs no base: it is made when a part is first
    // drawn again.
    if (!whole && !scene.empty() && (!base_drawn_ || !(scene.front() == base_element_)))
        DrawBase(scene.front(), face);

    // Whoever holds the last picture keeps it as it was.
    if (Shared(image_))
        image_ = CopyImage(*image_);
    // The face drawn over nothing is the base itself.
    bool based = !whole && base_ != nullptr;
    std::size_t first = based ? 1 : 0;
    std::vector<IntRect> reaches(scene.size());
    for (std::size_t index = first; index < scene.size(); ++index)
        reaches[index] = Reach(scene[index]);
    for (const IntRect &rectangle : changed.Rectangles()) {
        Canvas picture = Canvas(*image_).Clipped(rectangle);
        if (based)
            CopyPixels(picture, *base_);
        else if (!clear_)
            Fill(picture);
    }
    clear_ = false;
    // Drawn whole, bands of rows are drawn side by side: each pixel comes out
    // as when the elements are drawn over the whole area one after another.
    // Scaled bitmaps kept for the layer serve one thread at a time.
    std::vector<IntRect> bands;
    if (whole && tasks != nullptr && placing_.resampled == nullptr)
        bands = RowBands(placing_.picture_area);
    if (bands.size() > 1) {
        tasks->Run(bands.size(), [&](std::size_t band) { DrawWhole(scene, reaches, bands[band], face); });
    } else {
        for (std::size_t index = first; index < scene.size(); ++index) {
            const SceneElement &element = scene[index];
            const IntRect &reach = reaches[index];
            // Elements wholly outside the changed pixels leave them as they are.
            if (reach.Empty() || !changed.Touches(reach))
                continue;
            // Patches hold what an element left over the face alone.
            bool alone = based && std::none_of(reaches.begin() + first, reaches.begin() + index,
                                               [&](const IntRect &other) { return Overlap(other, reach); });
            // A patch is copied as it is: the gauge's own clip is in it already.
            const Patch *patch = alone ? FindPatch(index, element) : nullptr;
            for (const IntRect &rectangle : changed.Rectangles()) {
                if (!Overlap(rectangle, reach))
                    continue;
                Canvas picture = Canvas(*image_).Clipped(rectangle);
                if (patch != nullptr)
                    CopyPixels(picture, *patch->pixels);
                else
                    PaintSceneElement(GaugeCanvas(picture.Clipped(reach)), element, face);
            }
            if (patch == nullptr && alone && changed.Covers(reach))
                KeepPatch(index, element, reach);
        }
    }
    scene_ = scene;
    drawn_ = true;
    return changed;
}

} // namespace bench::drawing
