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
// their paths printed. A case without a stored picture fails, saying how to
// store one.
//
// Blessing: AVSTACK_BLESS=1 stores the actual picture of every case that
// runs; AVSTACK_BLESS=transponder,dme only of the cases whose names start
// with one of the words. Look at each blessed picture before committing it.
//   AVSTACK_BLESS=transponder ctest --preset native -R 'Pictures\.'

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/drawing/picture_difference.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/drawing/png_writer.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"
#include "bench/host/gauge_sizes.h"
#include "bench/panel/panel_layout.h"
#include "bench/panel/window_bitmap.h"
#include "png_reading.h"

namespace bench::drawing {
namespace {

constexpr int PixelTolerance = 3;
constexpr int OutlierPixels = 4;

struct PictureCase {
    const char *name;      // also the stored picture's file name, and its scenario's: NAME.png, NAME.scn
    const char *placement; // "stack" for the whole stack, "panel" for a panel.cfg window
    bool built_in_scenario = false; // else the scenario stored beside the picture
    const char *panel = nullptr; // the panel.cfg, from the source tree
    std::optional<PanelSection> section = std::nullopt; // its window or virtual cockpit, else the first
};

void PrintTo(const PictureCase &test, std::ostream *out) { *out << test.name; }

const std::filesystem::path StoredPictures = std::filesystem::path(AVSTACK_SOURCE_DIR) / "tests" / "pictures";

// Each case's scenario is tests/pictures/NAME.scn, which the browser test
// serves too (tests/browser/live_panel.test.mjs).
// clang-format off
const PictureCase PictureCases[] = {
    // Transponder: each knob position; the reply lamp dark, blinking lit, lit steadily.
    {"transponder.off", "RadioTrans"},
    {"transponder.standby", "RadioTrans"},
    {"transponder.on_reply_lit", "RadioTrans"},
    {"transponder.altitude_reply_dark", "RadioTrans"},
    {"transponder.test", "RadioTrans"},

    // Drum radios: both radios on; one radio switched off (its drums hidden).
    {"drum_radio.com1_nav1", "RadioCom1Nav1_1"},
    {"drum_radio.com1_off", "RadioCom1Nav1_1"},
    {"drum_radio.com2_on_nav2_off", "RadioCom2Nav2"},

    // LCD radio: transfer buttons pressed at load, released later, pressed by a click; switched off; digit groups
    // highlighted.
    {"lcd_radio.buttons_pressed_at_load", "RadioCom1Nav1"},
    {"lcd_radio.released", "RadioCom1Nav1"},
    {"lcd_radio.com_transfer_pressed", "RadioCom1Nav1"},
    {"lcd_radio.off", "RadioCom1Nav1"},
    {"lcd_radio.com_whole_megahertz_selected", "RadioCom1Nav1"},
    {"lcd_radio.standby_selected", "RadioCom1Nav1"},

    // ADF: on, off, the tens digit selected.
    {"adf.on", "RadioAdf"},
    {"adf.off", "RadioAdf"},
    {"adf.tens_selected", "RadioAdf"},

    // DME: readings, dashes, off, the second source with a distance too long for its eight characters.
    {"dme.readings", "RadioDME"},
    {"dme.dashes", "RadioDME"},
    {"dme.off", "RadioDME"},
    {"dme.second_source_long_distance", "RadioDME"},

    // Audio panel: no lamp, then each marker lamp lit.
    {"audio.no_marker", "RadioAudio"},
    {"audio.outer_marker", "RadioAudio"},
    {"audio.middle_marker", "RadioAudio"},
    {"audio.inner_marker", "RadioAudio"},

    // Fuel computer: fuel used, STEP pressed (REM lit), endurance, no flow.
    {"fuel_flow.used", "FuelFlow"},
    {"fuel_flow.step_pressed", "FuelFlow"},
    {"fuel_flow.endurance", "FuelFlow"},
    {"fuel_flow.no_flow", "FuelFlow"},
};
// clang-format on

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
    const std::filesystem::path stored = StoredPictures / (std::string(test.name) + ".png");
    const std::filesystem::path output = std::filesystem::path(AVSTACK_PICTURE_OUTPUT_DIR);
    const std::filesystem::path actual_file = output / (std::string(test.name) + ".actual.png");
    const std::filesystem::path difference_file = output / (std::string(test.name) + ".difference.png");

    Bench bench(AVSTACK_MODULE_PATH);
    PictureRenderer renderer({.resource_script = DefaultResourceScript()});
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures, &renderer);
    runner.Run(test.built_in_scenario ? ParseScenario(DefaultScenarioText(), DefaultScenarioName)
                                      : ReadScenarioFile(StoredPictures / (std::string(test.name) + ".scn")));
    ASSERT_EQ(runner.Result().failed, 0) << failures.str();

    std::string placement = test.placement;
    auto window = [&] {
        std::filesystem::path config = std::filesystem::path(AVSTACK_SOURCE_DIR) / test.panel;
        PanelWindow window = ReadPanelConfig(config, test.section);
        std::shared_ptr<const Bitmap> bitmap = ReadWindowBitmap(window, config, window.warnings);
        EXPECT_EQ(window.warnings, std::vector<std::string>{});
        PanelLayout layout = LayOutWindow(
            window, "avstack", MeasureGauges(bench.Linkage(), ResourceScript::Load(DefaultResourceScript())), bitmap);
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
const PictureCase StackCases[] = {{"stack.default", "stack", true}};

INSTANTIATE_TEST_SUITE_P(Stack, Pictures, ::testing::ValuesIn(StackCases), CaseName);

// panel.cfg windows: the README's, one with another file's gauges and
// gauges sized by W alone, by W and H, and by their default size, and an
// aircraft's: its window over a background bitmap that gives its height
// (pure black transparent) and its virtual cockpit's texture of pixel_size,
// the colour of background_color; a busy window of other files' gauges,
// cut at its right edge where a gauge reaches past it.
const PictureCase PanelCases[] = {
    {"panel.readme_sample", "panel", true, "docs/panel.cfg"},
    {"panel.sizes_and_foreign_gauges", "panel", true, "tests/panels/sizes_and_foreign_gauges.cfg"},
    {"panel.aircraft_window", "panel", true, "tests/panels/aircraft_window.cfg"},
    {"panel.busy_window", "panel", true, "tests/panels/busy_window.cfg"},
    {"panel.aircraft_vcockpit", "panel", true, "tests/panels/aircraft_window.cfg",
     PanelSection{PanelSectionKind::Vcockpit, 1}},
};

INSTANTIATE_TEST_SUITE_P(Panel, Pictures, ::testing::ValuesIn(PanelCases), CaseName);

// A picture or scenario in tests/pictures/ that no case draws would be kept
// and looked at for nothing; a case's scenario left behind after the case
// was renamed would never run.
TEST(PictureStore, EveryStoredFileBelongsToACase)
{
    std::set<std::string> expected;
    for (std::span<const PictureCase> cases : {std::span<const PictureCase>(PictureCases),
                                               std::span<const PictureCase>(StackCases),
                                               std::span<const PictureCase>(PanelCases)})
        for (const PictureCase &test : cases) {
            expected.insert(std::string(test.name) + ".png");
            if (!test.built_in_scenario)
                expected.insert(std::string(test.name) + ".scn");
        }
    std::set<std::string> stored;
    // Folders are other tests' (render/ holds what `render` writes).
    for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(StoredPictures))
        if (entry.is_regular_file())
            stored.insert(entry.path().filename().string());
    EXPECT_EQ(stored, expected);
}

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


// The files render writes, drawn and compressed by several renderers at once,
// each with its threads: every time the same bytes, or a picture drawn again
// would show in git as a changed file. The stack is drawn in bands and
// compressed in pieces side by side.
TEST(RenderSideBySide, GivesTheSameBytesEveryTime)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures, nullptr);
    runner.Run(ParseScenario(DefaultScenarioText(), DefaultScenarioName));
    ASSERT_EQ(runner.Result().failed, 0) << failures.str();
    const std::vector<Placement> &placements = bench.GetPanel().Placements();

    // The stack's file, then each placement's.
    auto files = [&] {
        PictureRenderer renderer({.resource_script = DefaultResourceScript(), .keep_pictures = false});
        std::vector<std::vector<unsigned char>> encoded;
        encoded.push_back(EncodePng(*renderer.StackFrame(placements, bench.Selection()).image, PngCompression::File));
        renderer.PlacementFrames(placements, bench.Selection(), [&](std::size_t, LiveFrame frame) {
            encoded.push_back(EncodePng(*frame.image, PngCompression::File));
        });
        return encoded;
    };
    const std::vector<std::vector<unsigned char>> first = files();
    constexpr int Renderers = 8, Rounds = 2;
    std::vector<std::vector<std::vector<unsigned char>>> drawn(Renderers * Rounds);
    std::vector<std::thread> threads;
    for (int renderer = 0; renderer < Renderers; ++renderer)
        threads.emplace_back([&, renderer] {
            for (int round = 0; round < Rounds; ++round)
                drawn[std::size_t(renderer * Rounds + round)] = files();
        });
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t run = 0; run < drawn.size(); ++run) {
        ASSERT_EQ(drawn[run].size(), first.size()) << run;
        for (std::size_t file = 0; file < first.size(); ++file)
            EXPECT_TRUE(drawn[run][file] == first[file])
                << (file == 0 ? std::string("stack") : placements[file - 1].name) << " of run " << run
                << " has other bytes";
    }
}

} // namespace
} // namespace bench::drawing
