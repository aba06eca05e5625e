/*
 * Draws a placement with one renderer per side and reports whether, and in how many pixels, the
 * two pictures differ. The versions of both frames are stored beside the outcome, under the old
 * side's placement name, and equal versions on both sides bring that outcome back without looking
 * at a pixel.
 */
#include "bench/drawing/picture_comparer.h"

#include "bench/drawing/picture_difference.h"
#include "bench/drawing/png_writer.h"

namespace bench::drawing {

namespace {

std::string SizeOf(const Image &image) { return std::to_string(image.width) + " x " + std::to_string(image.height); }

std::string Png(const Image &image)
{
    std::vector<unsigned char> png = EncodePng(image, PngCompression::File);
    return std::string(png.begin(), png.end());
}

} // namespace

diff::PictureComparer::Outcome DrawnPictureComparer::Compare(const Placement &old_side, int32_t old_selection,
                                                             const Placement &new_side, int32_t new_selection,
                                                             bool keep)
{
    LiveFrame a = old_side_.PlacementFrame(old_side, old_selection);
    LiveFrame b = new_side_.PlacementFrame(new_side, new_selection);
    auto last = last_.find(old_side.name);
    bool unchanged = last != last_.end() && last->second.old_version == a.version &&
                     last->second.new_version == b.version;
    // The stored outcome has no PNGs, so a caller that wants them for differing pictures needs a
    // new comparison; for equal pictures none are made.
    if (unchanged && !(keep && last->second.outcome.differ))
        return last->second.outcome;

    ImageComparison comparison = CompareImages(*a.image, *b.image, 0);
    Outcome outcome{.differ = comparison.differing > 0,
                    .old_size = SizeOf(*a.image),
                    .new_size = SizeOf(*b.image),
                    .differing_pixels = comparison.differing};
    // Stored before the PNGs are added, which keeps them out of the map.
    last_[old_side.name] = {a.version, b.version, outcome};
    if (keep && outcome.differ) {
        outcome.old_png = Png(*a.image);
        outcome.new_png = Png(*b.image);
        outcome.difference_png = Png(*comparison.difference);
    }
    return outcome;
}

} // namespace bench::drawing
