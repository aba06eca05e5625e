// Pictures of every gauge in the states that matter, drawn from the built
// module and compared with the stored pictures in tests/pictures/.
//
// Tolerance: every channel of every pixel within PixelTolerance of the
// stored picture, except at most OutlierPixels pixels (antialiased text may
// differ by a shade between machines). A wrong digit, lamp or knob changes
// hundreds of pixels by far more.
//
// On a mismatch the actual picture and a difference image (differences in
// red over the dimmed stored picture) are written to the build directory and
// their paths printed. A case without a stored picture is skipped.
//
// Blessing: AVSTACK_BLESS=1 stores the actual picture of every case that
// runs; AVSTACK_BLESS=transponder,dme only of the cases whose names start
// with one of the words. Look at each blessed picture before committing it.
//   AVSTACK_BLESS=transponder ctest --preset native -R 'Pictures\.'
#if defined(AVSTACK_DRAWING)

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/drawing/picture_difference.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"
#include "bench/host/gauge_sizes.h"
#include "bench/panel/panel_layout.h"
#include "bench/panel/window_bitmap.h"

namespace bench::drawing {
namespace {

constexpr int PixelTolerance = 3;
constexpr int OutlierPixels = 4;

struct PictureCase {
    const char *name;      // also the stored picture's file name
    const char *placement; // "stack" for the whole stack, "panel" for a panel.cfg window
    const char *scenario;
    const char *panel = nullptr; // the panel.cfg, from the source tree
    std::optional<PanelSection> section = std::nullopt; // its window or virtual cockpit, else the first
};

void PrintTo(const PictureCase &test, std::ostream *out) { *out << test.name; }

// clang-format off
const PictureCase PictureCases[] = {
    // Transponder: each knob position; the reply lamp dark, blinking lit, lit steadily.
    {"transponder.off", "RadioTrans",
     "place RadioTrans\nlvar SW_TRANS_POS 0\ntoken 0x26 0x1200\ntick\n"},
    {"transponder.standby", "RadioTrans",
     "place RadioTrans\nlvar SW_TRANS_POS 1\ntoken 0x26 0x7700\ntick\n"},
    {"transponder.on_reply_lit", "RadioTrans",
     "place RadioTrans\nlvar SW_TRANS_POS 2\ntoken 0x26 0x4521\ntick\n"},
    {"transponder.altitude_reply_dark", "RadioTrans",
     "place RadioTrans\nlvar SW_TRANS_POS 3\ntoken 0x26 0x1200\ntick 30\n"},
    {"transponder.test", "RadioTrans",
     "place RadioTrans\nlvar SW_TRANS_POS 4\ntoken 0x26 0x3689\ntick\n"},

    // Drum radios: both radios on; one radio switched off (its drums hidden).
    {"drum_radio.com1_nav1", "RadioCom1Nav1_1",
     "place RadioCom1Nav1_1\ntoken 0x17 0x1850\ntoken 0x18 0x0895\ntick\n"},
    {"drum_radio.com1_off", "RadioCom1Nav1_1",
     "place RadioCom1Nav1_1\ntoken 0x17 0x1850\ntoken 0x18 0x0895\ntick\nlvar SW_COM1_ON 0\ntick\n"},
    {"drum_radio.com2_on_nav2_off", "RadioCom2Nav2",
     "place RadioCom2Nav2\ntoken 0x366 0x3697\ntoken 0x1B 0x1090\ntick\nlvar SW_NAV2_ON 0\ntick\n"},

    // LCD radio: transfer buttons pressed at load, released later, pressed by
    // a click; switched off; digit groups highlighted.
    {"lcd_radio.buttons_pressed_at_load", "RadioCom1Nav1",
     "place RadioCom1Nav1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\ntoken 0x18 0x0895\ntoken 0x368 0x1000\ntick\n"},
    {"lcd_radio.released", "RadioCom1Nav1",
     "place RadioCom1Nav1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\ntoken 0x18 0x0895\ntoken 0x368 0x1000\n"
     "token 0x36d 1\ntick 8\n"},
    {"lcd_radio.com_transfer_pressed", "RadioCom1Nav1",
     "place RadioCom1Nav1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\ntoken 0x18 0x0895\ntoken 0x368 0x1000\n"
     "tick 8\nclick RadioCom1Nav1 100 85\ntick\n"},
    {"lcd_radio.off", "RadioCom1Nav1",
     "place RadioCom1Nav1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\ntoken 0x18 0x0895\ntoken 0x368 0x1000\n"
     "tick 8\nclick RadioCom1Nav1 45 100\ntick\n"},
    {"lcd_radio.com_whole_megahertz_selected", "RadioCom1Nav1",
     "place RadioCom1Nav1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\ntoken 0x18 0x0895\ntoken 0x368 0x1000\n"
     "select 4\ntick 8\n"},
    {"lcd_radio.standby_selected", "RadioCom1Nav1",
     "place RadioCom1Nav1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\ntoken 0x18 0x0895\ntoken 0x368 0x1000\n"
     "select 1\ntick 8\n"},

    // ADF: on, off, the tens digit selected.
    {"adf.on", "RadioAdf",
     "place RadioAdf\ntoken 0x10 0x345\ntoken 0x12 0x105\ntick\n"},
    {"adf.off", "RadioAdf",
     "place RadioAdf\ntoken 0x10 0x345\ntoken 0x12 0x105\ntick\nlvar SW_ADF_ON 0\ntick\n"},
    {"adf.tens_selected", "RadioAdf",
     "place RadioAdf\ntoken 0x10 0x345\ntoken 0x12 0x105\nselect 0x14\ntick\n"},

    // DME: readings, dashes, off, the second source with a distance too long
    // for its eight characters.
    {"dme.readings", "RadioDME",
     "place RadioDME\ntoken 0x1F 12.37\ntoken 0x20 140\ntick\n"},
    {"dme.dashes", "RadioDME",
     "place RadioDME\ntoken 0x1F -1\ntoken 0x20 0\ntick\n"},
    {"dme.off", "RadioDME",
     "place RadioDME\ntoken 0x1F 12.37\ntoken 0x20 140\ntick\nlvar SW_DME_ON 0\ntick\n"},
    {"dme.second_source_long_distance", "RadioDME",
     "place RadioDME\ntoken 0x1F 12.37\ntoken 0x20 140\ntoken 0x23 1234.56\ntoken 0x24 649.99\n"
     "lvar SW_DME_SWAP 1\ntick\n"},

    // Audio panel: no lamp, then each marker lamp lit.
    {"audio.no_marker", "RadioAudio", "place RadioAudio\ntoken 0x162 0\ntick\n"},
    {"audio.outer_marker", "RadioAudio", "place RadioAudio\ntoken 0x162 1\ntick\n"},
    {"audio.middle_marker", "RadioAudio", "place RadioAudio\ntoken 0x162 2\ntick\n"},
    {"audio.inner_marker", "RadioAudio", "place RadioAudio\ntoken 0x162 3\ntick\n"},

    // Fuel computer: fuel used, STEP pressed (REM lit), endurance, no flow.
    {"fuel_flow.used", "FuelFlow",
     "token 0x182 50\nplace FuelFlow\ntoken 0x182 46.5\ntoken 0x89 12\ntoken 0x8a 72\ntick\n"},
    {"fuel_flow.step_pressed", "FuelFlow",
     "token 0x182 50\nplace FuelFlow\ntoken 0x182 46.5\ntoken 0x89 12\ntoken 0x8a 72\ntick\n"
     "click FuelFlow 130 343\ntick\n"},
    {"fuel_flow.endurance", "FuelFlow",
     "token 0x182 30\nplace FuelFlow\ntoken 0x89 12\ntoken 0x8a 72\ntick\n"
     "click FuelFlow 130 343\ntick 4\nclick FuelFlow 130 343\ntick 4\n"},
    {"fuel_flow.no_flow", "FuelFlow",
     "token 0x182 50\nplace FuelFlow\ntoken 0x89 0\ntoken 0x8a 0\ntick\n"},
};
// clang-format on

// Null when the file cannot be read as a PNG.
Surface ReadPicture(const std::filesystem::path &file)
{
    try {
        return ReadPngFile(file);
    } catch (const DrawingError &) {
        return nullptr;
    }
}

bool Blessing(std::string_view name)
{
    const char *bless = std::getenv("AVSTACK_BLESS");
    if (bless == nullptr || *bless == '\0')
        return false;
    if (std::string_view(bless) == "1")
        return true;
    std::stringstream words{std::string(bless)};
    for (std::string word; std::getline(words, word, ',');)
        if (!word.empty() && name.starts_with(word))
            return true;
    return false;
}

// A stored picture that is missing fails its case: a deleted picture must
// not go green. The message says how to store the actual one.
std::optional<std::string> MissingStoredPicture(const std::filesystem::path &stored,
                                                const std::filesystem::path &actual_file, std::string_view name)
{
    if (std::filesystem::exists(stored))
        return std::nullopt;
    return "no stored picture " + stored.string() + "; look at " + actual_file.string() +
           ", then store it with: AVSTACK_BLESS=" + std::string(name) + " ctest --preset native -R 'Pictures\\.'";
}

TEST(PictureStore, AMissingPictureFailsNamingTheCommandThatStoresIt)
{
    std::optional<std::string> missing = MissingStoredPicture("/nonexistent/dme.off.png", "/tmp/dme.off.actual.png",
                                                              "dme.off");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, "no stored picture /nonexistent/dme.off.png; look at /tmp/dme.off.actual.png, then store "
                        "it with: AVSTACK_BLESS=dme.off ctest --preset native -R 'Pictures\\.'");
    EXPECT_EQ(MissingStoredPicture(std::filesystem::path(AVSTACK_SOURCE_DIR) / "tests" / "pictures" / "stack.default.png",
                                   "unused", "stack.default"),
              std::nullopt);
}

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, MatchTheStoredPicture)
{
    const PictureCase &test = GetParam();
    const std::filesystem::path stored =
        std::filesystem::path(AVSTACK_SOURCE_DIR) / "tests" / "pictures" / (std::string(test.name) + ".png");
    const std::filesystem::path output = std::filesystem::path(AVSTACK_PICTURE_OUTPUT_DIR);
    const std::filesystem::path actual_file = output / (std::string(test.name) + ".actual.png");
    const std::filesystem::path difference_file = output / (std::string(test.name) + ".difference.png");

    Bench bench(AVSTACK_MODULE_PATH);
    PictureRenderer renderer({.resource_script = DefaultResourceScript()});
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures, &renderer);
    runner.Run(ParseScenario(test.scenario != nullptr ? test.scenario : DefaultScenarioText(), test.name));
    ASSERT_EQ(runner.Result().failed, 0) << failures.str();

    std::string placement = test.placement;
    auto window = [&] {
        std::filesystem::path config = std::filesystem::path(AVSTACK_SOURCE_DIR) / test.panel;
        PanelWindow window = ReadPanelConfig(config, test.section);
        PanelLayout layout =
            LayOutWindow(window, "avstack", MeasureGauges(bench.Linkage(), ResourceScript::Load(DefaultResourceScript())),
                         ReadWindowBitmap(window, config));
        PlaceWindowGauges(bench.GetPanel(), layout);
        return renderer.DrawPanelWindow(layout, bench.GetPanel().Placements(), bench.Selection());
    };
    Surface drawn = placement == "stack"   ? renderer.DrawStack(bench.GetPanel().Placements(), bench.Selection())
                    : placement == "panel" ? window()
                                           : renderer.DrawPlacement(bench.GetPanel().Get(placement), bench.Selection());
    WritePng(*drawn, actual_file);

    if (Blessing(test.name)) {
        WritePng(*drawn, stored);
        std::cout << "blessed " << stored.string() << "\n";
        return;
    }
    if (std::optional<std::string> missing = MissingStoredPicture(stored, actual_file, test.name))
        FAIL() << *missing;

    Surface expected = ReadPicture(stored);
    ASSERT_NE(expected, nullptr) << "cannot read " << stored.string();
    Surface actual = ReadPicture(actual_file);
    ASSERT_NE(actual, nullptr) << "cannot read back " << actual_file.string();
    ImageComparison comparison = CompareImages(*expected, *actual, PixelTolerance);
    ASSERT_TRUE(comparison.same_size) << test.name << ": the picture is "
                                      << actual->width << " x "
                                      << actual->height << ", the stored one "
                                      << expected->width << " x "
                                      << expected->height << "; actual picture "
                                      << actual_file.string();
    if (comparison.differing > OutlierPixels) {
        WritePng(*comparison.difference, difference_file);
        ADD_FAILURE() << test.name << ": " << comparison.differing << " pixels differ by more than "
                      << PixelTolerance << " per channel (at most " << OutlierPixels
                      << " may; the largest difference is " << comparison.largest << ")\n  actual:     "
                      << actual_file.string() << "\n  difference: " << difference_file.string()
                      << "\n  stored:     " << stored.string();
    }
}

std::string CaseName(const ::testing::TestParamInfo<PictureCase> &info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Gauges, Pictures, ::testing::ValuesIn(PictureCases), CaseName);

// The whole stack with the bench's built-in readings (no scenario of its own).
const PictureCase StackCases[] = {{"stack.default", "stack", nullptr}};

INSTANTIATE_TEST_SUITE_P(Stack, Pictures, ::testing::ValuesIn(StackCases), CaseName);

// panel.cfg windows: the README's, one with another file's gauges and
// gauges sized by W alone, by W and H, and by their default size, and an
// aircraft's: its window over a background bitmap that gives its height
// (pure black transparent) and its virtual cockpit's texture of pixel_size,
// the colour of background_color.
const PictureCase PanelCases[] = {
    {"panel.readme_sample", "panel", nullptr, "docs/panel.cfg"},
    {"panel.sizes_and_foreign_gauges", "panel", nullptr, "tests/panels/sizes_and_foreign_gauges.cfg"},
    {"panel.aircraft_window", "panel", nullptr, "tests/panels/aircraft_window.cfg"},
    {"panel.aircraft_vcockpit", "panel", nullptr, "tests/panels/aircraft_window.cfg",
     PanelSection{PanelSectionKind::Vcockpit, 1}},
};

INSTANTIATE_TEST_SUITE_P(Panel, Pictures, ::testing::ValuesIn(PanelCases), CaseName);

// `render` lines write where the scenario says, relative to the scenario
// file, making directories; a placement not yet evaluated is an error that
// names the line.
TEST(RenderLines, WritePicturesBesideTheScenario)
{
    std::filesystem::path directory = std::filesystem::path(AVSTACK_PICTURE_OUTPUT_DIR) / "render-lines";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    std::filesystem::path scenario = directory / "pictures.scn";
    std::ofstream(scenario) << "place RadioAdf as adf\nplace RadioDME\ntick\n"
                               "render adf adf.png\nrender stack deeper/stack.png\n";

    Bench bench(AVSTACK_MODULE_PATH);
    PictureRenderer renderer({.resource_script = DefaultResourceScript(), .scale = 0.5});
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures, &renderer);
    runner.Run(ReadScenarioFile(scenario));

    Surface adf = ReadPicture(directory / "adf.png");
    ASSERT_NE(adf, nullptr);
    EXPECT_EQ(adf->width, 300); // 600 x 149 at half scale
    EXPECT_EQ(adf->height, 75);
    EXPECT_NE(ReadPicture(directory / "deeper" / "stack.png"), nullptr);
}

TEST(RenderLines, UnevaluatedPlacementIsAnErrorOfItsLine)
{
    Bench bench(AVSTACK_MODULE_PATH);
    PictureRenderer renderer({.resource_script = DefaultResourceScript()});
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures, &renderer);
    std::filesystem::path file = std::filesystem::path(AVSTACK_PICTURE_OUTPUT_DIR) / "never.scn";
    try {
        runner.Run(ParseScenario("place RadioAdf\nrender RadioAdf never.png\n", file.string()));
        FAIL() << "no error";
    } catch (const std::exception &error) {
        EXPECT_EQ(std::string(error.what()),
                  file.string() + ":2: placement RadioAdf has not been evaluated yet: tick or evaluate before "
                                  "drawing it");
    }
    EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "never.png"));
}

} // namespace
} // namespace bench::drawing

#endif
