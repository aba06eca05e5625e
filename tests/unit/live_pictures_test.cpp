// A gauge's pictures on their way to the page: a version moves exactly when
// a placement's pixels do, and whatever form a page is sent (the PNG at its
// scale, a patch over the version it shows) is the picture of what the panel
// shows now, although the frame drawn when the version moved is used again
// rather than drawn anew.
#if defined(AVSTACK_LIVE)

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/drawing/png_writer.h"
#include "bench/live/pictures/gauge_pictures.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"
#include "tests/unit/png_reading.h"

namespace bench::live {
namespace {

struct Step {
    const char *name;
    const char *scenario;
    int32_t selection;
    std::vector<std::string> moved;
};

// A placement's picture as sent at scale 1, in straight RGBA, and its width.
struct Straight {
    std::string rgba;
    int width = 0;
};

Straight StraightPicture(const std::string &png)
{
    drawing::Surface picture = drawing::DecodePng(png);
    return {drawing::StraightRgba(*picture, {0, 0, picture->width, picture->height}), picture->width};
}

TEST(LivePictures, EachFormIsThePictureOfWhatIsShownNow)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario("place RadioAdf\nplace RadioTrans\ntick\n", "pictures"));
    const drawing::PictureSettings settings{.resource_script = drawing::DefaultResourceScript()};
    PictureShelf shelf;
    GaugePictures pictures(settings, shelf);
    const Panel &panel = bench.GetPanel();
    ASSERT_EQ(pictures.Refresh(panel, 0), (std::vector<std::string>{"RadioAdf", "RadioTrans"}));

    // clang-format off
    const Step steps[] = {
        {"the squawk code",         "token 0x26 0x7700\ntick\n", 0, {"RadioTrans"}},
        {"the ADF's frequency",     "token 0x10 0x345\ntick\n",  0, {"RadioAdf"}},
        {"nothing",                 "evaluate\n",                0, {}},
        {"the ADF's tens selected", "evaluate\n",                0x14, {"RadioAdf"}},
        {"the selection ended",     "evaluate\n",                0, {"RadioAdf"}},
    };
    // clang-format on
    // The page's first pictures: whole, since it shows none yet.
    GaugePictures::Page page{.scale = 1, .parts = true, .shown = std::map<std::string, uint64_t>{}};
    GaugePictures::Sent first = pictures.ForPage(panel, 0, {"RadioAdf", "RadioTrans"}, page);
    std::map<std::string, Straight> sent_pictures;
    for (const auto &[name, entry] : first.pictures.items()) {
        ASSERT_FALSE(entry.contains("format")) << entry.dump();
        sent_pictures[name] = StraightPicture(*first.parts.at(entry["part"].get<std::size_t>()));
    }
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        runner.Run(ParseScenario(step.scenario, "pictures"));
        std::map<std::string, uint64_t> shown = pictures.Versions();
        EXPECT_EQ(pictures.Refresh(panel, step.selection), step.moved);
        for (const std::string &name : step.moved)
            EXPECT_GT(pictures.Version(name), shown.at(name));

        for (int scale : {1, 2}) {
            drawing::PictureSettings fresh_settings = settings;
            fresh_settings.scale *= scale;
            drawing::PictureRenderer fresh(fresh_settings);
            drawing::PngEncoder encoder(drawing::PngCompression::LiveFrame);
            for (const Placement &placement : panel.Placements()) {
                const std::vector<unsigned char> &png = encoder.Encode(*fresh.DrawPlacement(placement, step.selection));
                std::string drawn(png.begin(), png.end());
                EXPECT_TRUE(*pictures.Png(placement, step.selection, scale).png == drawn)
                    << placement.name << " at scale " << scale;
            }
        }

        // A page that shows the versions before is sent patches of the changed pictures.
        page.shown = shown;
        GaugePictures::Sent sent = pictures.ForPage(panel, step.selection, step.moved, page);
        ASSERT_EQ(sent.parts.size(), step.moved.size());
        for (std::size_t i = 0; i < step.moved.size(); ++i) {
            const std::string &name = step.moved[i];
            const nlohmann::json &entry = sent.pictures[name];
            ASSERT_EQ(entry.value("format", ""), "rgba") << entry.dump();
            EXPECT_EQ(entry["base"], shown.at(name));
            EXPECT_EQ(entry["part"], i);
            drawing::IntRect area{entry["x"], entry["y"], entry["width"], entry["height"]};
            const std::string &pixels = *sent.parts[i];
            ASSERT_EQ(pixels.size(), area.Area() * 4);
            Straight patched = sent_pictures.at(name);
            for (int row = 0; row < area.height; ++row)
                for (int row = 0; row < area.height; ++row) {
                std::size_t row_bytes = std::size_t(area.width) * 4;
                std::size_t at = (std::size_t(area.y + row) * std::size_t(patched.width) + std::size_t(area.x)) * 4;
                patched.rgba.replace(at, row_bytes, pixels, std::size_t(row) * row_bytes, row_bytes);
            }
            Straight now = StraightPicture(*pictures.Png(*panel.Find(name), step.selection, 1).png);
            EXPECT_TRUE(patched.rgba == now.rgba) << name << ": the patch over the picture before is not the new one";
            sent_pictures[name] = now;
        }
    }
}

} // namespace
} // namespace bench::live

#endif
