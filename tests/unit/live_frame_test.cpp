// A renderer that keeps its pictures draws only what changed from frame to
// frame; every frame must still be, pixel for pixel, what a new renderer
// draws. The steps change every kind of element, go back to looks shown
// before (kept patches), hide and show elements and change the stack's plan;
// panel.cfg windows are kept as the stack is, other files' boxes among them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/drawing/retained_picture.h"
#include "bench/host/gauge_sizes.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

namespace bench::drawing {
namespace {

struct Step {
    const char *name;
    const char *scenario;
};

// clang-format off
const Step Steps[] = {
    {"built-in readings",           ""},
    {"drums, knob and frequency",   "token 0x26 0x4577\nlvar SW_TRANS_POS 1\ntoken 0x17 0x1225\ntoken 0x10 0x121\ntick\n"},
    {"highlight, texts and lamp",   "select 1\ntoken 0x1F 45.1\ntoken 0x20 212\ntoken 0x162 3\ntoken 0x89 30\ntick\n"},
    {"drums and texts hidden",      "lvar SW_COM1_ON 0\nlvar SW_DME_ON 0\nlvar SW_ADF_ON 0\ntick\n"},
    {"back to the built-in looks",  "lvar SW_COM1_ON 1\nlvar SW_DME_ON 1\nlvar SW_ADF_ON 1\ntoken 0x26 0x1200\n"
                                    "lvar SW_TRANS_POS 3\ntoken 0x17 0x1850\ntoken 0x10 0x345\nselect 0\n"
                                    "token 0x1F 12.37\ntoken 0x20 140\ntoken 0x162 2\ntoken 0x89 12\ntick\n"},
    {"nothing changed",             "evaluate\n"},
    {"radio switched off by click", "click RadioCom1Nav1 45 100\ntick\n"},
    {"a gauge removed",             "remove RadioAdf\ntick\n"},
    {"the gauge placed again",      "place RadioAdf\ntick\n"},
    {"time passes",                 "tick 40\n"},
};
// clang-format on

// How many pixels differ, and the first of them.
std::string Differences(const Image *expected, const Image *actual)
{
    int width = expected->width, height = expected->height;
    if (width != actual->width || height != actual->height)
        return "sizes differ";
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y) {
        const uint32_t *a = expected->Row(y);
        const uint32_t *b = actual->Row(y);
        for (int x = 0; x < width; ++x)
            if (a[x] != b[x] && count++ == 0)
                first << " (first at " << x << ", " << y << ": " << std::hex << a[x] << " drawn as " << b[x] << ")";
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ" + first.str();
}

PanelLayout LayOut(const Bench &bench, std::string_view panel_cfg, std::string_view name)
{
    return LayOutWindow(ParsePanelConfig(panel_cfg, name), "avstack",
                        MeasureGauges(bench.Linkage(), ResourceScript::Load(DefaultResourceScript())));
}

PanelLayout LayOutFile(const Bench &bench, const char *source_file)
{
    return LayOutWindow(ReadPanelConfig(std::filesystem::path(AVSTACK_SOURCE_DIR) / source_file), "avstack",
                        MeasureGauges(bench.Linkage(), ResourceScript::Load(DefaultResourceScript())));
}

// Whether every one of the window's gauges of this module is placed.
bool AllPlaced(const PanelLayout &layout, const std::vector<Placement> &placements)
{
    return std::all_of(layout.entries.begin(), layout.entries.end(), [&](const PanelEntry &entry) {
        return !entry.ours || std::any_of(placements.begin(), placements.end(), [&](const Placement &placement) {
                   return entry.line.gauge == placement.gauge->name;
               });
    });
}

class LiveFrames : public ::testing::TestWithParam<double> {};

TEST_P(LiveFrames, EveryFrameIsWhatANewRendererDraws)
{
    PictureSettings settings{.resource_script = DefaultResourceScript(), .scale = GetParam()};
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario(DefaultScenarioText(), "built-in"));
    // Each window kept by a renderer of its own, so that each is drawn frame
    // after frame. In the last, a box lies over the DME's texts and under the ADF.
    const PanelLayout windows[] = {LayOutFile(bench, "docs/panel.cfg"),
                                   LayOutFile(bench, "tests/panels/sizes_and_foreign_gauges.cfg"),
                                   LayOut(bench,
                                          "[Window00]\nsize_mm=700,400\ngauge00=avstack!RadioDME, 10, 10, 300\n"
                                          "gauge01=other!Clock, 80, 20, 160, 60\n"
                                          "gauge02=avstack!RadioAdf, 150, 60, 300\ngauge03=avstack!FuelFlow, 400, 10\n",
                                          "piled.cfg")};
    PictureRenderer kept(settings), kept_sizes(settings), kept_piled(settings);
    PictureRenderer *window_renderers[] = {&kept, &kept_sizes, &kept_piled};
    for (const Step &step : Steps) {
        SCOPED_TRACE(step.name);
        runner.Run(ParseScenario(step.scenario, step.name));
        ASSERT_EQ(runner.Result().failed, 0) << failures.str();
        const std::vector<Placement> &placements = bench.GetPanel().Placements();
        PictureRenderer fresh(settings);
        EXPECT_EQ(Differences(fresh.DrawStack(placements, bench.Selection()).get(),
                              kept.StackFrame(placements, bench.Selection()).image.get()),
                  "")
            << "stack";
        for (const Placement &placement : placements)
            EXPECT_EQ(Differences(fresh.DrawPlacement(placement, bench.Selection()).get(),
                                  kept.PlacementFrame(placement, bench.Selection()).image.get()),
                      "")
                << placement.name;
        for (int w : {0, 1, 2}) {
            if (!AllPlaced(windows[w], placements))
                continue;
            EXPECT_EQ(Differences(fresh.DrawPanelWindow(windows[w], placements, bench.Selection()).get(),
                                  window_renderers[w]->PanelWindowFrame(windows[w], placements, bench.Selection())
                                      .image.get()),
                      "")
                << "window " << w;
        }
    }
}

// Whole scales, and one at which gauges and shadows fall between pixels.
INSTANTIATE_TEST_SUITE_P(Scales, LiveFrames, ::testing::Values(1.0, 0.5, 1.3),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return "x" + std::to_string(static_cast<int>(info.param * 10));
                         });

// A renderer that keeps nothing (render's) draws its gauges' layers, its
// background and its gauges' own pictures side by side on several threads:
// the pixels are those of a renderer that keeps its pictures and draws them
// one after another, and they do not depend on which thread drew what.
TEST_P(LiveFrames, PicturesDrawnOnceAreThoseOfAKeptRenderer)
{
    PictureSettings kept_settings{.resource_script = DefaultResourceScript(), .scale = GetParam()};
    PictureSettings once_settings = kept_settings;
    once_settings.keep_pictures = false;
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario(std::string(DefaultScenarioText()) + Steps[2].scenario, "built-in"));
    ASSERT_EQ(runner.Result().failed, 0) << failures.str();
    const std::vector<Placement> &placements = bench.GetPanel().Placements();
    const PanelLayout window = LayOutFile(bench, "tests/panels/sizes_and_foreign_gauges.cfg");
    PictureRenderer kept(kept_settings);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        PictureRenderer once(once_settings);
        EXPECT_EQ(Differences(kept.DrawStack(placements, bench.Selection()).get(),
                              once.StackFrame(placements, bench.Selection()).image.get()),
                  "")
            << "stack";
        if (AllPlaced(window, placements)) {
            EXPECT_EQ(Differences(kept.DrawPanelWindow(window, placements, bench.Selection()).get(),
                                  once.PanelWindowFrame(window, placements, bench.Selection()).image.get()),
                      "")
                << "window";
        }
        std::size_t taken = 0;
        once.PlacementFrames(placements, bench.Selection(), [&](std::size_t index, LiveFrame frame) {
            EXPECT_EQ(index, taken++) << "in the placements' order";
            EXPECT_EQ(Differences(kept.DrawPlacement(placements[index], bench.Selection()).get(), frame.image.get()),
                      "")
                << placements[index].name;
        });
        EXPECT_EQ(taken, placements.size());
    }
}

// The version says whether a frame needs encoding again: the same when
// nothing drawn changed, higher when something did. A frame still held keeps
// its pixels; one let go is drawn over in place.
TEST(LiveFrameVersions, ChangeExactlyWhenWhatIsShownChanges)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario("place RadioTrans\nplace RadioDME\nlvar SW_TRANS_POS 3\ntick\n", "versions"));
    PictureRenderer renderer({.resource_script = DefaultResourceScript()});
    const std::vector<Placement> &placements = bench.GetPanel().Placements();
    const Placement &transponder = bench.GetPanel().Get("RadioTrans");
    const Placement &dme = bench.GetPanel().Get("RadioDME");
    LiveFrame stack = renderer.StackFrame(placements, 0);
    Surface first_pixels = CopyImage(*stack.image);
    uint64_t gauge = renderer.PlacementFrame(transponder, 0).version;
    uint64_t other = renderer.PlacementFrame(dme, 0).version;

    runner.Run(ParseScenario("evaluate\n", "versions"));
    LiveFrame same = renderer.StackFrame(placements, 0);
    EXPECT_EQ(same.version, stack.version);
    EXPECT_EQ(same.image.get(), stack.image.get()) << "nothing drawn";
    EXPECT_EQ(renderer.PlacementFrame(transponder, 0).version, gauge);

    runner.Run(ParseScenario("token 0x26 0x7700\ntick\n", "versions"));
    LiveFrame changed = renderer.StackFrame(placements, 0);
    EXPECT_GT(changed.version, stack.version);
    EXPECT_EQ(Differences(first_pixels.get(), stack.image.get()), "") << "the held frame changed";
    EXPECT_NE(Differences(first_pixels.get(), changed.image.get()), "");
    EXPECT_GT(renderer.PlacementFrame(transponder, 0).version, gauge);
    EXPECT_EQ(renderer.PlacementFrame(dme, 0).version, other) << "the DME shows what it showed";

    const Image *let_go = changed.image.get();
    stack = {};
    same = {};
    changed = {};
    runner.Run(ParseScenario("token 0x26 0x1200\ntick\n", "versions"));
    EXPECT_EQ(renderer.StackFrame(placements, 0).image.get(), let_go) << "drawn over in place";
}

// Past the pictures a renderer keeps, a placement's picture is made anew, and
// the stack's when its plan changes; versions still go up, so that nobody
// takes a new picture for one seen before.
TEST(LiveFrameVersions, APictureMadeAnewRepeatsNoVersion)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    std::string scenario;
    for (int i = 0; i <= 64; ++i)
        scenario += "place RadioDME as dme" + std::to_string(i) + "\n";
    runner.Run(ParseScenario(scenario + "place RadioAdf\ntick\n", "many"));
    PictureRenderer renderer({.resource_script = DefaultResourceScript(), .scale = 0.25});
    const Placement &first = bench.GetPanel().Get("dme0");
    uint64_t newest = renderer.PlacementFrame(first, 0).version;
    for (const Placement &placement : bench.GetPanel().Placements())
        newest = std::max(newest, renderer.PlacementFrame(placement, 0).version);
    newest = std::max(newest, renderer.StackFrame(bench.GetPanel().Placements(), 0).version);
    uint64_t again = renderer.PlacementFrame(first, 0).version;
    EXPECT_GT(again, newest);

    // The stack is made anew when its plan changes.
    runner.Run(ParseScenario("remove RadioAdf\ntick\n", "many"));
    EXPECT_GT(renderer.StackFrame(bench.GetPanel().Placements(), 0).version, again);
}

// A window of more gauges than a renderer keeps images of is drawn anew for
// each frame, a gauge at a time, with the pixels of a kept one: gauges
// wholly outside the window add nothing to it.
TEST(LiveFrameWindows, AWindowOfManyGaugesIsDrawnAnewAlike)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario("place RadioDME\nplace RadioAdf\ntick\n", "many"));
    std::string shown = "[Window00]\nsize_mm=420,300\ngauge00=avstack!RadioDME, 10, 10, 300\n"
                        "gauge01=other!Clock, 200, 150, 120, 60\ngauge02=avstack!RadioAdf, 60, 180, 300\n";
    std::string outside;
    for (int i = 10; i < 80; ++i)
        outside += "gauge" + std::to_string(i) + "=avstack!RadioAdf, -8192, " + std::to_string(i) + ", 400\n";
    PanelLayout few = LayOut(bench, shown, "few.cfg"), many = LayOut(bench, shown + outside, "many.cfg");
    const std::vector<Placement> &placements = bench.GetPanel().Placements();
    for (double scale : {1.0, 1.3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        PictureRenderer renderer({.resource_script = DefaultResourceScript(), .scale = scale});
        Surface kept = renderer.DrawPanelWindow(few, placements, 0);
        LiveFrame first = renderer.PanelWindowFrame(many, placements, 0);
        EXPECT_EQ(Differences(kept.get(), first.image.get()), "");
        LiveFrame again = renderer.PanelWindowFrame(many, placements, 0);
        EXPECT_EQ(Differences(kept.get(), again.image.get()), "");
        EXPECT_GT(again.version, first.version) << "a picture made anew repeats no version";
    }
}

// DrawStack hands out an image of its own: drawing on it leaves the kept
// picture, and so the next frame, as they were.
TEST(LiveFrameCopies, DrawingOnACopyLeavesTheKeptPicture)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario("place RadioAdf\ntick\n", "copies"));
    PictureRenderer renderer({.resource_script = DefaultResourceScript()});
    const std::vector<Placement> &placements = bench.GetPanel().Placements();
    Surface copy = renderer.DrawStack(placements, 0);
    Fill(Canvas(*copy), 0xFFFF0000u);
    EXPECT_EQ(Differences(PictureRenderer({.resource_script = DefaultResourceScript()}).DrawStack(placements, 0).get(),
                          renderer.DrawStack(placements, 0).get()),
              "");
}

// A layer on a fixture whose icons overlap: the upper icon's kept pixels
// hold the lower one's, so they may not stand in when the lower one changed.
TEST(GaugeLayers, OverlappingElementsAreDrawnAgainNotCopied)
{
    constexpr int32_t Root = 1, Icons = 10;
    auto filled = [](int width, int height, Rgb colour) {
        Bitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.pixels.assign(static_cast<std::size_t>(width * height), colour);
        return bitmap;
    };
    BitmapSurfaces bitmaps([&](uint32_t id) {
        switch (id) {
        case Root: return filled(12, 12, {0, 200, 0});
        case Icons: return filled(4, 4, {200, 0, 0});
        case Icons + 1: return filled(4, 4, {0, 0, 200});
        default: return filled(4, 4, {200, 200, 0});
        }
    });
    LcdFace face{LcdFontSetting::Default(), DefaultFontDirectories()};
    auto evaluation = [](double lower, double upper) {
        Evaluation elements(3);
        elements[0] = {{.kind = ElementStaticImage, .bitmap = Root}};
        for (int i : {1, 2})
            elements[i] = {{.kind = ElementIcon, .bitmap = Icons, .x = 2 * i, .y = 2 * i, .has_value = true,
                            .value = i == 1 ? lower : upper, .icon_count = 3}};
        return elements;
    };
    for (double scale : {1.0, 2.5}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        int size = static_cast<int>(std::ceil(12 * scale));
        GaugeLayer layer({{.scale = scale}, {12, 12}, false, {0, 0, size, size}});
        // Pictures (lower, upper), going back to ones shown before.
        for (auto [lower, upper] : {std::pair{0.0, 1.0}, {2.0, 1.0}, {0.0, 1.0}, {-1.0, 1.0}, {2.0, 1.0},
                                    {0.0, 2.0}, {0.0, 1.0}}) {
            SCOPED_TRACE("icons " + std::to_string(lower) + ", " + std::to_string(upper));
            Evaluation drawn = evaluation(lower, upper);
            layer.Update(DescribeGauge(drawn, "Fixture", bitmaps, 0), face);
            Surface expected = MakeImage(size, size);
            Canvas canvas(*expected);
            canvas.transform = {scale, scale, 0, 0};
            PaintGauge(canvas, drawn, "Fixture", bitmaps, face, 0);
            EXPECT_EQ(Differences(expected.get(), layer.Picture().get()), "");
        }
    }
}

} // namespace
} // namespace bench::drawing
