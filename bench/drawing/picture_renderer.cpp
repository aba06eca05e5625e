/*
 * Draws gauges, the stack and panel windows into pixel pictures, and numbers each frame so that a
 * caller can tell whether it changed. A request first sizes and describes the evaluated
 * placements, then either updates kept gauge layers or draws everything once. For a panel,
 * PanelFrame makes that choice: the kept way composes again only the changed rectangles, the other
 * goes through DrawPiecesOnce, which spreads bitmap reading, background, gauges and boxes over a
 * task pool. Both build up a picture in the same order: background first, then the pieces in the
 * order of the setting, each gauge with its shadow. Values made on first use, such as the label
 * font and the background image, must exist before tasks start side by side.
 */
#include "bench/drawing/picture_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>

#include "bench/bench.h"
#include "bench/drawing/gauge_painter.h"
#include "bench/drawing/parallel_tasks.h"

namespace bench::drawing {

namespace {

constexpr double ShadowOffset = 4.0;      // panel units
constexpr int LargestPanelPicture = 8192; // pixels a side

// Rounds up, so that a part of a pixel still gets a whole one, and never gives less than 1. The
// tiny subtraction absorbs floating-point noise: 100.2 gives 101, but 100.0000000001 gives 100 and
// not 101.
int Pixels(double length) { return std::max(1, static_cast<int>(std::ceil(length - 1e-9))); }

// The panel the gauges are set in: dark paint and a screw in each corner.
// In panel units.
void PaintPanel(const Canvas &canvas, double width, double height)
{
    const Affine &t = canvas.transform;
    const Colour top{0.20, 0.21, 0.22}, bottom{0.15, 0.155, 0.165};
    // Only the rows of the clip are painted, and a row's colour depends on nothing but its place
    // in the whole panel. Bands painted by different tasks therefore meet without a seam.
    for (int row = canvas.clip.y; row < canvas.clip.Bottom(); ++row) {
        // The centre of the pixel row, taken back to panel units and then to a share of the
        // height. At scale 2 with no offset and a height of 100, row 99 gives 99.5 / 2 / 100 =
        // 0.4975, about halfway between the two paints. The clamp holds rows outside the panel at
        // the end colours.
        double along = std::clamp(((row + 0.5 - t.offset_y) / t.scale_y) / height, 0.0, 1.0);
        Colour paint{top.red + (bottom.red - top.red) * along, top.green + (bottom.green - top.green) * along,
                     top.blue + (bottom.blue - top.blue) * along};
        Fill(canvas.Clipped({canvas.clip.x, row, canvas.clip.width, 1}), paint.Premultiplied());
    }

    constexpr double Inset = 16, Radius = 6, Outline = 1, Slot = 1.5;
    const Colour head{0.45, 0.46, 0.47}, dark{0.10, 0.10, 0.11};
    for (double x : {Inset, width - Inset})
        for (double y : {Inset, height - Inset}) {
            // Half the side of the square searched for the screw's pixels. It must cover the ring
            // below, which ends at 6 + 0.5 = 6.5 units; the reach is 7.
            double reach = Radius + Outline;
            auto distance = [x, y](double px, double py) { return std::hypot(px - x, py - y); };
            FillShape(canvas, x - reach, y - reach, 2 * reach, 2 * reach, head,
                      [&](double px, double py) { return distance(px, py) <= Radius; });
            FillShape(canvas, x - reach, y - reach, 2 * reach, 2 * reach, dark,
                      [&](double px, double py) { return std::abs(distance(px, py) - Radius) <= Outline / 2; });
            // The slot, corner to corner at 45 degrees, square at its ends.
            double half = Radius * 0.7 * std::sqrt(2.0);
            // The coordinates are turned by 45 degrees, so the slot is a plain rectangle in
            // `along` and `across`. Its half length is about 5.94 and its half width 0.75, which
            // puts its corners about 5.99 from the centre, just within the head's radius of 6.
            FillShape(canvas, x - reach, y - reach, 2 * reach, 2 * reach, dark, [&](double px, double py) {
                double along = ((px - x) - (py - y)) / std::sqrt(2.0), across = ((px - x) + (py - y)) / std::sqrt(2.0);
                return std::abs(along) <= half && std::abs(across) <= Slot / 2;
            });
        }
}

// Lines of text centred on (x, y), `size` pixels to the em, each line
// centred on the widest. In drawing units.
void DrawLabel(const Canvas &canvas, const FontFace &face, const std::vector<std::string> &lines, double size,
               double x, double y, const Colour &colour)
{
    // Font units become drawing units here. The canvas scale is applied only when a glyph is
    // rasterised, so the layout is the same at every picture scale.
    double per_unit = face.UnitsPerPixel(size);
    FontFace::LineMetrics metrics = face.Line();
    double line_height = (metrics.ascent - metrics.descent + metrics.gap) * per_unit;
    std::vector<double> widths;
    // The widths are measured before anything is drawn, because a line's starting point depends on
    // its full width. Kerning is added only between two characters of the line, exactly as the pen
    // moves below; if the two sums differed, the text would sit off centre.
    for (const std::string &line : lines) {
        double width = 0;
        for (std::size_t i = 0; i < line.size(); ++i)
            width += (face.AdvanceOf(static_cast<unsigned char>(line[i])) +
                      (i + 1 < line.size() ? face.KerningOf(static_cast<unsigned char>(line[i]),
                                                            static_cast<unsigned char>(line[i + 1]))
                                           : 0)) *
                     per_unit;
        widths.push_back(width);
    }
    // The block of lines is centred on y as a whole: two lines start one line height above it, one
    // line half a line height above it.
    double top = y - line_height * static_cast<double>(lines.size()) / 2;
    const Affine &t = canvas.transform;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        double pen = x - widths[l] / 2, baseline = top + line_height * static_cast<double>(l) + metrics.ascent * per_unit;
        const std::string &line = lines[l];
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Each byte is one character. The cast keeps bytes above 127 from turning negative
            // where char is signed.
            auto character = static_cast<unsigned char>(line[i]);
            double pen_x = t.X(pen), pen_y = t.Y(baseline);
            // The pen is split into a whole pixel, which places the mask, and a fraction, which
            // the rasteriser draws into the glyph: 10.3 becomes 10 and 0.3. Floor keeps the
            // fraction from 0 up to 1 left of the origin too, so -0.25 becomes -1 and 0.75.
            double whole_x = std::floor(pen_x), whole_y = std::floor(pen_y);
            GlyphMask mask = face.Rasterise(character, t.scale_x * per_unit, t.scale_y * per_unit, pen_x - whole_x,
                                            pen_y - whole_y);
            // A glyph without pixels, such as a space, draws nothing, but the pen still moves on
            // below.
            if (mask.width > 0)
                DrawMask(canvas, mask.coverage.data(), mask.width, mask.height, int(whole_x) + mask.left,
                         int(whole_y) + mask.top, colour);
            pen += face.AdvanceOf(character) * per_unit;
            if (i + 1 < line.size())
                pen += face.KerningOf(character, static_cast<unsigned char>(line[i + 1])) * per_unit;
        }
    }
}

// A gauge of another file: an outlined box with its FILE!GAUGE name,
// shrunk to fit the box. In panel units.
void PaintForeignGauge(const Canvas &on, const FontFace &label, const PanelRect &box, const std::string &file,
                       const std::string &gauge)
{
    constexpr double Line = 2, Dash = 6, Gap = 4, LabelSize = 14;
    // Everything that follows, the label included, is clipped to the box, so nothing spills onto
    // its neighbours.
    Canvas canvas = on.ClippedTo(box.x, box.y, box.width, box.height);
    // The outline runs along the rectangle inset by half a line.
    double x0 = box.x + Line / 2, y0 = box.y + Line / 2;
    // A box thinner than the line would give a negative length here; it is held at 0.
    double width = std::max(0.0, box.width - Line), height = std::max(0.0, box.height - Line);
    FillRectangle(canvas, x0, y0, width, height, {1, 1, 1, 0.06});
    // The dashes are made by turning each point near the edge into a distance travelled round the
    // outline, so the pattern runs on through the first three corners. With an outline 100 wide
    // and 50 high, a point on the right side 10 below the top has travelled 110; the remainder by
    // 10 is 0, below 6, so it is painted. At 107 the remainder is 7 and the point falls in a gap.
    FillShape(canvas, box.x, box.y, box.width, box.height, {0.62, 0.66, 0.70}, [&](double px, double py) {
        double left = std::abs(px - x0), right = std::abs(px - (x0 + width));
        double upper = std::abs(py - y0), lower = std::abs(py - (y0 + height));
        bool along_x = px >= x0 - Line / 2 && px <= x0 + width + Line / 2;
        bool along_y = py >= y0 - Line / 2 && py <= y0 + height + Line / 2;
        // How far along the outline, clockwise from the top-left corner.
        double travelled;
        // The order of the tests settles the corners, where two sides both match: the top and
        // bottom right corners go to the first side that claims them, so each point has one
        // distance.
        if (upper <= Line / 2 && along_x)
            travelled = px - x0;
        else if (right <= Line / 2 && along_y)
            travelled = width + (py - y0);
        else if (lower <= Line / 2 && along_x)
            travelled = width + height + (x0 + width - px);
        else if (left <= Line / 2 && along_y)
            travelled = 2 * width + height + (y0 + height - py);
        else
            return false;
        return std::fmod(std::max(travelled, 0.0), Dash + Gap) < Dash;
    });

    // Leaves 4 units free at each side. The minimum of 1 keeps the shrink factor above 0 for a
    // very narrow box.
    double room = std::max(1.0, box.width - 4 * Line);
    double per_unit = label.UnitsPerPixel(LabelSize);
    auto width_of = [&](const std::string &text) {
        double total = 0;
        for (char c : text)
            total += label.AdvanceOf(static_cast<unsigned char>(c)) * per_unit;
        return total;
    };
    // One line if it fits well enough, else the file above the gauge.
    std::vector<std::string> lines{file + "!" + gauge};
    // With a room of 100, a name 125 wide shrinks to 0.8 and stays on one line. One 160 wide would
    // shrink to 0.625, so it is split after the exclamation mark and measured again; if the wider
    // half is then 90, it is drawn at full size. The division happens only for a width above the
    // room, so it is never by zero.
    double shrink = width_of(lines[0]) > room ? room / width_of(lines[0]) : 1.0;
    if (shrink <= 0.75) {
        lines = {file + "!", gauge};
        double widest = std::max(width_of(lines[0]), width_of(lines[1]));
        shrink = widest > room ? room / widest : 1.0;
    }
    double centre_x = box.x + box.width / 2, centre_y = box.y + box.height / 2;
    // Moves the origin to the middle of the box before scaling, so the text shrinks towards the
    // centre and DrawLabel can be given (0, 0).
    Canvas shrunk = canvas.Transformed(Affine{}.Translated(centre_x, centre_y).Scaled(shrink, shrink));
    DrawLabel(shrunk, label, lines, LabelSize, 0, 0, {0.80, 0.83, 0.86});
}

// Exact comparison, without a tolerance: the slightest move of a slot makes PanelFrame build its
// kept picture anew.
bool SameRect(const PanelRect &a, const PanelRect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Called before the picture is allocated, so that an oversized window ends in a readable error and
// not in a huge allocation. Exactly 8192 a side is still accepted.
void RequireWindowFits(int width, int height)
{
    if (width > LargestPanelPicture || height > LargestPanelPicture)
        throw DrawingError("the window would be " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than " + std::to_string(LargestPanelPicture) +
                           " a side: draw it at a smaller scale");
}

// Sizes and scenes are read from the evaluation, so this comes before either is asked for. `what`
// ends the sentence of the message.
void RequireEvaluated(const Placement &placement, const char *what)
{
    if (!placement.evaluated)
        throw DrawingError("placement " + placement.name + " has not been evaluated yet: tick or evaluate before " +
                           what);
}

// The bitmaps of the gauges, each once: every root (the faces, the largest
// as a rule) before the rest.
std::vector<uint32_t> BitmapsToRead(const std::vector<const Evaluation *> &evaluations)
{
    // The first bitmap that BitmapsOfGauge lists for a gauge is taken as its root.
    std::vector<uint32_t> roots, rest;
    for (const Evaluation *evaluation : evaluations) {
        std::vector<uint32_t> shown = BitmapsOfGauge(*evaluation);
        for (std::size_t i = 0; i < shown.size(); ++i)
            (i == 0 ? roots : rest).push_back(shown[i]);
    }
    roots.insert(roots.end(), rest.begin(), rest.end());
    std::vector<uint32_t> once;
    // Keeps the first appearance of each id. Gauges that show 1, 5, 6 and 2, 5 give 1, 2, 5, 6.
    // Each entry becomes a task of its own in DrawPiecesOnce, so a repeated id would be a wasted
    // task.
    for (uint32_t id : roots)
        if (std::find(once.begin(), once.end(), id) == once.end())
            once.push_back(id);
    return once;
}

} // namespace

std::filesystem::path DefaultResourceScript() { return AVSTACK_RESOURCE_SCRIPT; }

// The later members are built from settings_, not from the parameter, which has been moved from by
// then; settings_ must therefore stay declared before them.
PictureRenderer::PictureRenderer(PictureSettings settings)
    : settings_(std::move(settings)), bitmaps_(BitmapSurfaces::FromResourceScript(settings_.resource_script)),
      face_(settings_.font, settings_.font_directories)
{
    // Written as a negated range so that a NaN scale, for which every comparison is false, is
    // refused as well.
    if (!(settings_.scale > 0 && settings_.scale <= LargestScale))
        throw DrawingError("the picture scale must be above 0 and at most " + std::to_string(int(LargestScale)));
}

// With keep_pictures, a placement's layer is kept under its name and the version rises only when
// the update reports changed pixels; an equal version means an unchanged picture. Without it, each
// call draws anew and takes a new version. The placement is sized and described before the kept
// pictures are touched, so an error there leaves them as they were.
LiveFrame PictureRenderer::PlacementFrame(const Placement &placement, int32_t selection)
{
    if (!settings_.keep_pictures)
        return {DrawPlacementOnce(placement, selection), ++versions_};
    RequireEvaluated(placement, "drawing it");
    GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
    GaugeScene scene = DescribeGauge(placement.evaluation, placement.name, bitmaps_, selection);
    int width = Pixels(size.width * settings_.scale), height = Pixels(size.height * settings_.scale);
    GaugePlacing placing{{}, size, false, {0, 0, width, height}, ResampledOrNone()};
    placing.transformation.scale = settings_.scale;

    auto found = placement_pictures_.find(placement.name);
    // A layer is made for one gauge size. If the placement's gauge now has another, its layer is
    // dropped and a new one made below.
    if (found != placement_pictures_.end() && !(found->second.layer.Placing().size == size)) {
        placement_pictures_.erase(found);
        found = placement_pictures_.end();
    }
    if (found == placement_pictures_.end()) {
        // A full map is emptied outright, not trimmed: the other placements simply get a fresh
        // layer when they are next asked for.
        if (placement_pictures_.size() >= MaximumPlacementPictures)
            placement_pictures_.clear();
        found = placement_pictures_.emplace(placement.name, PlacementPicture{GaugeLayer(placing)}).first;
    }
    PlacementPicture &picture = found->second;
    if (!picture.layer.Update(scene, face_).Empty())
        picture.version = ++versions_;
    return {picture.layer.Picture(), picture.version};
}

// Hands frames to `take` in placement order, on the calling thread, whichever thread drew them.
// When a placement fails, those before it have already been handed over and those after it never
// are, just as in the plain loop used for kept pictures.
void PictureRenderer::PlacementFrames(const std::vector<Placement> &placements, int32_t selection,
                                      const std::function<void(std::size_t index, LiveFrame frame)> &take)
{
    if (settings_.keep_pictures) {
        for (std::size_t index = 0; index < placements.size(); ++index)
            take(index, PlacementFrame(placements[index], selection));
        return;
    }
    // A picture's bytes, or none for one that will fail when drawn.
    auto bytes_of = [&](const Placement &placement) -> std::size_t {
        // A failure is not reported from here. Counted as 0 bytes, the placement joins a batch,
        // and its error is raised in its turn once the pictures before it have been taken.
        try {
            RequireEvaluated(placement, "drawing it");
            GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
            return std::size_t(Pixels(size.width * settings_.scale)) *
                   std::size_t(Pixels(size.height * settings_.scale)) * sizeof(uint32_t);
        } catch (const DrawingError &) {
            return 0;
        }
    };
    // Batches bound the memory held at once. If the limit were 10 MB, pictures of 6, 3 and 4 MB
    // would go as 6 + 3 and then 4. The first picture of a batch is taken without a test, so one
    // above the limit is drawn alone and the loop still moves on.
    for (std::size_t first = 0; first < placements.size();) {
        std::size_t end = first + 1, bytes = bytes_of(placements[first]);
        for (std::size_t more; end < placements.size() && bytes + (more = bytes_of(placements[end])) <= PieceBytesAtOnce;
             ++end)
            bytes += more;
        std::vector<Surface> pictures(end - first);
        std::vector<std::exception_ptr> errors(end - first);
        // Errors are caught inside the task because Run would otherwise rethrow before the good
        // pictures ahead of the failed one were handed over.
        tasks_.Run(pictures.size(), [&](std::size_t at) {
            try {
                pictures[at] = DrawPlacementOnce(placements[first + at], selection);
            } catch (...) {
                errors[at] = std::current_exception();
            }
        });
        // Versions are given out here and not in the tasks, so their order does not depend on the
        // threads and the counter needs no lock.
        for (std::size_t at = 0; at < pictures.size(); ++at) {
            if (errors[at] != nullptr)
                std::rethrow_exception(errors[at]);
            take(first + at, {std::move(pictures[at]), ++versions_});
        }
        first = end;
    }
}

// Runs in several tasks at once, so it works on a layer of its own and leaves the kept pictures
// and the version counter alone. The placing gets no resampled bitmaps, since those serve one
// thread at a time. The layer's update may start tasks on the same pool, which allows nesting.
Surface PictureRenderer::DrawPlacementOnce(const Placement &placement, int32_t selection)
{
    RequireEvaluated(placement, "drawing it");
    GaugeSize size = SizeOfGauge(placement.evaluation, bitmaps_);
    GaugeScene scene = DescribeGauge(placement.evaluation, placement.name, bitmaps_, selection);
    int width = Pixels(size.width * settings_.scale), height = Pixels(size.height * settings_.scale);
    GaugePlacing placing{{}, size, false, {0, 0, width, height}, nullptr};
    placing.transformation.scale = settings_.scale;
    GaugeLayer layer(placing);
    layer.Update(scene, face_, &tasks_);
    return layer.Picture();
}

// How far, in pixels, a shadow can extend to the right of and below its gauge: the offset in whole
// pixels plus the blur. At scale 1.5 that is 6 + ShadowBlur. PanelFrame takes the blur off again
// to get the offset alone.
int PictureRenderer::ShadowReach() const
{
    return static_cast<int>(std::floor(ShadowOffset * settings_.scale)) + ShadowBlur;
}

// Stretches the gauge to fill its slot, each axis by itself: a gauge 200 wide in a slot 100 wide
// gets 0.5. The picture area is in pixels of the whole picture and cut to it.
GaugePlacing PictureRenderer::PlacingOnPanel(const PanelRect &slot, GaugeSize size, int width, int height) const
{
    GaugePlacing placing{{settings_.scale, true, slot.x, slot.y, slot.width / size.width, slot.height / size.height},
                         size, true, {}, ResampledOrNone()};
    Affine matrix = placing.transformation.Matrix();
    double x0 = matrix.X(0), y0 = matrix.Y(0), x1 = matrix.X(size.width), y1 = matrix.Y(size.height);
    // Rounded outwards, so that partly covered edge pixels are included: edges at 10.4 and 50.2
    // give left 10 and right 51, an area 41 wide.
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

// The pixels a slot touches, rounded outwards and cut to the picture. A slot with no pixels gives
// all zeros, so callers may test the width alone.
IntRect PictureRenderer::PictureArea(const PanelRect &slot, int width, int height) const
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

// A box without pixels comes back with a null image, which the composing code skips. It still has
// its place among the boxes, so box indexes stay in step with the pieces.
PictureRenderer::BoxImage PictureRenderer::DrawBox(const PanelPiece &piece, int width, int height) const
{
    IntRect area = PictureArea(piece.slot, width, height);
    if (area.width == 0)
        return {};
    BoxImage box{MakeImage(area.width, area.height, area.x, area.y), area.x, area.y};
    Canvas canvas(*box.image);
    // No offset is set for the area: the image was made with its place in the picture, so drawing
    // goes on in panel coordinates.
    canvas.transform = {settings_.scale, settings_.scale, 0, 0};
    PaintForeignGauge(canvas, LabelFace(), piece.slot, piece.file, piece.gauge);
    return box;
}

LiveFrame PictureRenderer::StackFrame(const std::vector<Placement> &placements, int32_t selection)
{
    if (placements.empty())
        throw DrawingError("nothing is placed: the stack has no gauge to show");
    for (const Placement &placement : placements)
        RequireEvaluated(placement, "drawing the stack");
    // The sizes from the root bitmaps' headers, then the scenes side by side:
    // each gauge loads the bitmaps it needs while the others load theirs.
    // Errors are raised as one placement after another would meet them.
    std::vector<GaugeSize> sizes(placements.size(), GaugeSize{0, 0});
    std::vector<std::exception_ptr> size_errors(placements.size());
    for (std::size_t index = 0; index < placements.size(); ++index) {
        // An error is held until PlanStack asks for that placement's size, so the one raised is
        // the one that planning would meet first.
        try {
            sizes[index] = SizeOfGauge(placements[index].evaluation, bitmaps_);
        } catch (...) {
            size_errors[index] = std::current_exception();
        }
    }
    auto size_of = [&](const Placement &placement) {
        // The index comes from the address, so this must be given an element of `placements`
        // itself. A copy would yield a meaningless index; PlanStack has to pass on, and keep
        // pointers to, the originals.
        auto index = static_cast<std::size_t>(&placement - placements.data());
        if (size_errors[index] != nullptr)
            std::rethrow_exception(size_errors[index]);
        return sizes[index];
    };
    StackPlan plan = PlanStack(placements, [&](const Placement &placement) {
        GaugeSize size = size_of(placement);
        return std::pair<double, double>(size.width, size.height);
    });
    PanelSetting setting{plan.width, plan.height, {}};
    for (const StackSlot &slot : plan.slots)
        setting.pieces.push_back({{slot.x, slot.y, slot.width, slot.height}, size_of(*slot.placement)});
    // Only the one-time path reads bitmaps ahead as tasks; for a kept picture, describing the
    // scenes below loads what is needed.
    if (!settings_.keep_pictures) {
        std::vector<const Evaluation *> evaluations;
        for (const StackSlot &slot : plan.slots)
            evaluations.push_back(&slot.placement->evaluation);
        setting.gauge_bitmaps = BitmapsToRead(evaluations);
    }
    auto describe = [&](std::size_t index) {
        const Placement &placement = *plan.slots[index].placement;
        return DescribeGauge(placement.evaluation, placement.name, bitmaps_, selection);
    };
    // Drawn once, each gauge is described on the thread that draws it.
    if (!settings_.keep_pictures)
        return PanelFrame(stack_, std::move(setting), describe);
    // All scenes are ready before PanelFrame is called, so a gauge that cannot be described throws
    // here and leaves the kept stack picture untouched.
    std::vector<GaugeScene> scenes(plan.slots.size());
    tasks_.Run(plan.slots.size(), [&](std::size_t index) { scenes[index] = describe(index); });
    return PanelFrame(stack_, std::move(setting), [&](std::size_t index) { return scenes[index]; });
}

LiveFrame PictureRenderer::PanelWindowFrame(const PanelLayout &layout, const std::vector<Placement> &placements,
                                            int32_t selection)
{
    RequireWindowFits(Pixels(layout.width * settings_.scale), Pixels(layout.height * settings_.scale));
    // The first placement with the gauge's name wins, so a gauge placed twice is shown in its
    // first state. Placements without a gauge or a name are passed over, and a missing gauge is an
    // error, not an empty slot.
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
    // Holds gauges only, while the pieces hold boxes too. For entries ours, foreign, ours there
    // are three pieces but two scenes, and the last piece is gauge 1. PanelFrame asks for scenes
    // by this gauge index.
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
    return PanelFrame(window_, std::move(setting), [&](std::size_t index) { return scenes[index]; });
}

// Draws a panel through the kept picture in `kept`, or once without it. scene_of takes an index
// among the gauges, boxes not counted, the same index that placings and layers use.
LiveFrame PictureRenderer::PanelFrame(std::unique_ptr<PanelPicture> &kept, PanelSetting setting,
                                      const SceneOf &scene_of)
{
    // Everything that can fail comes before the kept picture changes.
    int width = Pixels(setting.width * settings_.scale), height = Pixels(setting.height * settings_.scale);
    std::vector<GaugePlacing> placings;
    std::size_t cover = 0; // pixels the pieces' images take
    for (const PanelPiece &piece : setting.pieces) {
        if (!piece.box)
            placings.push_back(PlacingOnPanel(piece.slot, piece.size, width, height));
        // Overlapping pieces are each counted in full, so the sum can exceed the pixels of the
        // picture. It measures the memory that kept layers would need.
        cover += PictureArea(piece.slot, width, height).Area();
    }

    if (!settings_.keep_pictures || setting.pieces.size() > MaximumPanelPieces ||
        cover > std::size_t(MaximumPanelCover) * std::size_t(width) * std::size_t(height)) {
        // The kept picture is let go, so the next panel that may be kept starts from a whole one.
        kept.reset();
        Surface frame = MakeUnsetImage(width, height); // the background covers it
        DrawPiecesOnce(*frame, setting, placings, scene_of);
        return {std::move(frame), ++versions_};
    }

    Region changed;
    // The null test must stay first, since the rest reads the kept setting. The bitmap is compared
    // by address. The form of std::equal with both ends also gives false when the number of pieces
    // differs.
    bool whole = kept == nullptr || kept->setting.width != setting.width || kept->setting.height != setting.height ||
                 kept->setting.colour != setting.colour || kept->setting.bitmap != setting.bitmap ||
                 !std::equal(kept->setting.pieces.begin(), kept->setting.pieces.end(), setting.pieces.begin(),
                             setting.pieces.end(), [](const PanelPiece &a, const PanelPiece &b) {
                                 return SameRect(a.slot, b.slot) && a.size == b.size && a.box == b.box &&
                                        a.file == b.file && a.gauge == b.gauge;
                             });
    if (whole) {
        // Built aside and put in place only when complete, so an error while the layers or boxes
        // are made leaves the previous picture usable.
        auto fresh = std::make_unique<PanelPicture>();
        fresh->frame = MakeUnsetImage(width, height); // drawn whole below
        for (const GaugePlacing &placing : placings)
            fresh->layers.emplace_back(placing);
        for (const PanelPiece &piece : setting.pieces)
            if (piece.box)
                fresh->boxes.push_back(DrawBox(piece, width, height));
        // `setting` is moved from here; the code below must read kept->setting instead.
        fresh->setting = std::move(setting);
        kept = std::move(fresh);
        changed.Add({0, 0, width, height});
    }

    // A gauge's changed pixels, and where its shadow falls from them.
    int shadow = ShadowReach() - ShadowBlur;
    // Every layer is updated, even for a new picture, because composing needs their pixels. With
    // scale 1.5 the shadow offset is 6: a changed rectangle at (10, 20) of 30 x 40 also marks (16,
    // 26) of 30 + ShadowBlur by 40 + ShadowBlur.
    for (std::size_t i = 0; i < kept->layers.size(); ++i) {
        Region gauge = kept->layers[i].Update(scene_of(i), face_);
        for (IntRect rectangle : gauge.Rectangles()) {
            changed.Add(rectangle);
            rectangle.x += shadow;
            rectangle.y += shadow;
            rectangle.width += ShadowBlur;
            rectangle.height += ShadowBlur;
            changed.Add(rectangle);
        }
    }
    if (!changed.Empty()) {
        // A frame returned earlier may still be held by its receiver. Copying before writing keeps
        // that picture as it was handed out.
        if (Shared(kept->frame))
            kept->frame = CopyImage(*kept->frame);
        // The panel painted over nothing is its image, made when a part of
        // the picture is first drawn again.
        if (!whole && kept->panel == nullptr) {
            kept->panel = MakeUnsetImage(width, height);
            Canvas panel(*kept->panel);
            panel.transform = {settings_.scale, settings_.scale, 0, 0};
            PaintBackground(panel, kept->setting);
        }
        PanelPicture &picture = *kept;
        // Each changed rectangle is built again from the background up, with all pieces in order.
        // Blending a gauge over the old pixels would darken its shadow with every update.
        for (const IntRect &rectangle : changed.Rectangles())
            Compose(Canvas(*kept->frame).Clipped(rectangle), picture.setting, whole ? nullptr : picture.panel.get(),
                    [&](std::size_t gauge) -> const GaugeLayer & { return picture.layers[gauge]; },
                    [&](std::size_t box) -> const BoxImage & { return picture.boxes[box]; });
        kept->version = ++versions_;
    }
    return {kept->frame, kept->version};
}

void PictureRenderer::DrawPiecesOnce(Image &frame, const PanelSetting &setting,
                                     const std::vector<GaugePlacing> &placings, const SceneOf &scene_of)
{
    // What the pieces read from the renderer is made before they are drawn side by side.
    PrepareBackground(setting);
    if (std::any_of(setting.pieces.begin(), setting.pieces.end(), [](const PanelPiece &piece) { return piece.box; }))
        LabelFace();
    std::vector<IntRect> bands = RowBands({0, 0, frame.width, frame.height});
    // Read now, each on a thread of its own; a bitmap that cannot be read
    // fails where its gauge is described, in the gauges' order.
    auto read_bitmap = [&](std::size_t index) {
        try {
            bitmaps_.Get(setting.gauge_bitmaps[index]);
        } catch (const DrawingError &) {
        }
    };
    // The bands share no rows, so each task writes only its own part of the frame.
    auto paint_background = [&](std::size_t band) {
        Canvas units = Canvas(frame).Clipped(bands[band]);
        units.transform = {settings_.scale, settings_.scale, 0, 0};
        PaintBackground(units, setting);
    };
    // Without pieces the batch loop below never runs, and the unset frame would stay unpainted.
    if (setting.pieces.empty())
        tasks_.Run(bands.size(), paint_background);

    // A piece's image, drawn over nothing at its place in the picture.
    struct Drawn {
        std::optional<GaugeLayer> layer;
        BoxImage box;
    };
    struct Piece {
        const PanelPiece *piece;
        std::size_t index; // among the gauges or among the boxes
        std::size_t bytes;
    };
    // A kept renderer's resampled bitmaps serve one thread at a time: its
    // crowded windows, drawn anew each frame, draw their gauges one by one.
    bool shared_resampled = std::any_of(placings.begin(), placings.end(),
                                        [](const GaugePlacing &placing) { return placing.resampled != nullptr; });
    std::vector<Piece> pieces;
    std::size_t gauges = 0, boxes = 0;
    for (const PanelPiece &piece : setting.pieces) {
        // `gauges` is read before the line below raises it, so it is still this piece's own index.
        std::size_t pixels = piece.box ? PictureArea(piece.slot, frame.width, frame.height).Area()
                                       : placings[gauges].picture_area.Area();
        pieces.push_back({&piece, piece.box ? boxes++ : gauges++, pixels * sizeof(uint32_t)});
    }
    // Pieces in batches of at most PieceBytesAtOnce (or one larger piece),
    // each drawn on a thread of its own and then composed in order.
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t end = first + 1, bytes = pieces[first].bytes;
        while (end < pieces.size() && bytes + pieces[end].bytes <= PieceBytesAtOnce)
            bytes += pieces[end++].bytes;
        // Made anew for each batch, so one batch's images are released before the next are drawn.
        std::vector<Drawn> drawn(end - first);
        // The first batch is drawn while the bitmaps are read and the
        // background is painted.
        std::size_t reads = first == 0 ? setting.gauge_bitmaps.size() : 0;
        // Tasks are numbered reads first, then bands, then pieces. With 3 bitmaps, 4 bands and 5
        // pieces, task 9 becomes 9 - 3 = 6 and then 6 - 4 = 2, the third piece. As the pieces keep
        // their order, the error Run rethrows is that of the earliest piece that failed.
        std::size_t background = first == 0 ? bands.size() : 0, tasks = reads + background + drawn.size();
        tasks_.Run(tasks, [&](std::size_t task) {
            if (task < reads) {
                read_bitmap(task);
                return;
            }
            task -= reads;
            if (task < background) {
                paint_background(task);
                return;
            }
            std::size_t at = task - background;
            const Piece &piece = pieces[first + at];
            if (piece.piece->box) {
                drawn[at].box = DrawBox(*piece.piece, frame.width, frame.height);
                return;
            }
            GaugeScene scene = scene_of(piece.index);
            // The layer is made in this task's own element of `drawn`, so no two tasks write the
            // same one.
            drawn[at].layer.emplace(placings[piece.index]);
            drawn[at].layer->Update(scene, face_, &tasks_);
        }, shared_resampled ? 1 : ThreadsFor(tasks));
        // Starts only after the run above has ended, when background and pieces are complete. Each
        // band goes through the pieces in order, so overlaps come out the same as if the frame
        // were composed in one go.
        tasks_.Run(bands.size(), [&](std::size_t band) {
            Canvas canvas = Canvas(frame).Clipped(bands[band]);
            for (const Drawn &piece : drawn) {
                if (piece.layer)
                    ComposeGauge(canvas, *piece.layer);
                else if (piece.box.image != nullptr)
                    ComposeImage(canvas, *piece.box.image);
            }
        });
        first = end;
    }
}

void PictureRenderer::Compose(const Canvas &canvas, const PanelSetting &setting, const Image *panel,
                              const LayerOf &layer_of, const BoxOf &box_of)
{
    // The panel units are set on a copy, for the background alone; the pieces below are already in
    // pixels and are composed on the canvas as it came.
    if (panel == nullptr) {
        Canvas units = canvas;
        units.transform = {settings_.scale, settings_.scale, 0, 0};
        PaintBackground(units, setting);
    } else {
        CopyPixels(canvas, *panel);
    }
    std::size_t gauges = 0, boxes = 0;
    for (const PanelPiece &piece : setting.pieces) {
        if (!piece.box) {
            ComposeGauge(canvas, layer_of(gauges++));
            continue;
        }
        const BoxImage &box = box_of(boxes++);
        if (box.image != nullptr)
            ComposeImage(canvas, *box.image);
    }
}

void PictureRenderer::ComposeGauge(const Canvas &canvas, const GaugeLayer &layer) const
{
    // Only the gauge's area and its shadow's: everywhere else the layer is
    // transparent and would leave the pixels as they are.
    const IntRect &area = layer.Placing().picture_area;
    if (area.width == 0 || area.height == 0)
        return;
    // Wider only to the right and below, where the shadow falls. Composing within this reach also
    // spares the bands that the gauge does not touch.
    Canvas reach = canvas.Clipped({area.x, area.y, area.width + ShadowReach(), area.height + ShadowReach()});
    if (reach.clip.Empty())
        return;
    // A shadow of the gauge's own outline (round or square) on the panel,
    // its offset in panel units whatever the gauge's stretch.
    double offset = ShadowOffset * settings_.scale;
    ComposeWithShadow(reach, *layer.Picture(), offset, offset, {0, 0, 0, 0.6});
}

PictureRenderer::PanelSetting PictureRenderer::SettingOf(const PanelLayout &layout) const
{
    // The list of pieces starts empty; PanelWindowFrame fills it, and DrawPanelBackground needs
    // none.
    return {layout.width, layout.height, {}, layout.background_colour, layout.background_bitmap};
}

void PictureRenderer::PrepareBackground(const PanelSetting &setting)
{
    // The image is kept by the address of its bitmap, so other contents at the same address would
    // not be noticed. The address is stored after the image is made, so a failure there does not
    // mark the new bitmap as ready.
    if (setting.bitmap != nullptr && background_bitmap_ != setting.bitmap) {
        background_image_ = MakeBitmapSurface(*setting.bitmap);
        background_bitmap_ = setting.bitmap;
    }
}

void PictureRenderer::PaintBackground(const Canvas &canvas, const PanelSetting &setting)
{
    // The painted panel is used only when the layout gives neither a colour nor a bitmap.
    if (!setting.colour && setting.bitmap == nullptr) {
        PaintPanel(canvas, setting.width, setting.height);
        return;
    }
    // What the bitmap leaves transparent shows the colour, else nothing.
    Fill(canvas, setting.colour ? Colour{setting.colour->red / 255.0, setting.colour->green / 255.0,
                                         setting.colour->blue / 255.0}
                                      .Premultiplied()
                                : 0);
    if (setting.bitmap != nullptr) {
        PrepareBackground(setting);
        // Clipped in panel units first, then scaled from bitmap pixels to panel units: a bitmap
        // 400 wide on a window 800 wide is drawn at 2.
        Canvas stretched = canvas.ClippedTo(0, 0, setting.width, setting.height)
                               .Transformed(Affine{}.Scaled(setting.width / setting.bitmap->width,
                                                            setting.height / setting.bitmap->height));
        DrawImage(stretched, *background_image_, 0, 0, Edges::Repeated);
    }
}

Surface PictureRenderer::DrawPanelBackground(const PanelLayout &layout)
{
    PanelSetting setting = SettingOf(layout);
    int width = Pixels(setting.width * settings_.scale), height = Pixels(setting.height * settings_.scale);
    // Must come before the image is allocated.
    RequireWindowFits(width, height);
    Surface image = MakeUnsetImage(width, height);
    Canvas canvas(*image);
    canvas.transform = {settings_.scale, settings_.scale, 0, 0};
    PaintBackground(canvas, setting);
    return image;
}

const FontFace &PictureRenderer::LabelFace() const
{
    // Found on first use and then kept. Nothing guards this, which is why DrawPiecesOnce calls it
    // before its tasks draw boxes.
    if (label_face_ == nullptr)
        label_face_ = FontFace::Find(LabelFamily, settings_.font_directories);
    return *label_face_;
}

Surface PictureRenderer::DrawPlacement(const Placement &placement, int32_t selection)
{
    // The frame may be the kept one, so a copy is returned that the caller can change freely.
    // DrawStack and DrawPanelWindow do the same.
    return CopyImage(*PlacementFrame(placement, selection).image);
}

Surface PictureRenderer::DrawStack(const std::vector<Placement> &placements, int32_t selection)
{
    return CopyImage(*StackFrame(placements, selection).image);
}

Surface PictureRenderer::DrawPanelWindow(const PanelLayout &layout, const std::vector<Placement> &placements,
                                         int32_t selection)
{
    return CopyImage(*PanelWindowFrame(layout, placements, selection).image);
}

void PictureRenderer::RenderPlacement(const Bench &bench, const Placement &placement,
                                      const std::filesystem::path &file)
{
    // The frame is only read for encoding, so here, as in the other two Render methods, no copy is
    // made.
    WritePng(file_encoder_, *PlacementFrame(placement, bench.Selection()).image, file);
}

void PictureRenderer::RenderStack(const Bench &bench, const std::filesystem::path &file)
{
    WritePng(file_encoder_, *StackFrame(bench.GetPanel().Placements(), bench.Selection()).image, file);
}

void PictureRenderer::RenderPanelWindow(const Bench &bench, const PanelLayout &layout,
                                        const std::filesystem::path &file)
{
    WritePng(file_encoder_, *PanelWindowFrame(layout, bench.GetPanel().Placements(), bench.Selection()).image, file);
}

PictureRenderer &DeferredRenderer::Get()
{
    // The renderer is made at the first call, so errors from its settings, fonts or resource
    // script appear here and not earlier. If construction throws, the pointer stays null and the
    // next call tries again.
    if (renderer_ == nullptr)
        renderer_ = std::make_unique<PictureRenderer>(settings_);
    return *renderer_;
}

} // namespace bench::drawing
