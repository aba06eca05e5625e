// Reading a panel.cfg window and laying it out: what a line says, every bad
// line's message, which window is shown, and each entry's rectangle.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/host/gauge_sizes.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"

namespace bench {
namespace {

std::string ErrorOf(const std::string &text, std::optional<int> window = std::nullopt)
{
    try {
        ParsePanelConfig(text, "panel.cfg", window);
    } catch (const PanelConfigError &error) {
        return error.what();
    }
    return "";
}

TEST(PanelConfig, ReadsAWindowAsWritten)
{
    PanelWindow window = ParsePanelConfig("\xEF\xBB\xBF// made by hand\n"
                                          "[Window Titles]\nwindow00=Main panel\n"
                                          "[WINDOW00]\r\n"
                                          "file=panel.bmp\n"
                                          "Size_MM = 900, 800   // the whole stack\n"
                                          "position=7\n"
                                          "window_size=0.5,0.25\n"
                                          "; the gauges, drawn by number\n"
                                          "gauge02=Other!Clock, 5, 6\n"
                                          "GAUGE00=avstack!RadioTrans, 0, -10, 400\n"
                                          "gauge01 = avstack ! RadioAdf , 1 , 2 , 300 , 80 // a comment\n"
                                          "[VIEWS]\nnot a key at all\n",
                                          "panel.cfg");
    EXPECT_EQ(window.number, 0);
    EXPECT_EQ(window.line, 4);
    ASSERT_TRUE(window.size_mm);
    EXPECT_EQ(window.size_mm->width, 900);
    EXPECT_EQ(window.size_mm->height, 800);
    EXPECT_EQ(window.position, 7);
    ASSERT_TRUE(window.window_size);
    EXPECT_EQ(window.window_size->width, 0.5);
    EXPECT_EQ(window.window_size->height, 0.25);
    ASSERT_EQ(window.gauges.size(), 3u);
    const PanelGauge &trans = window.gauges[0], &adf = window.gauges[1], &clock = window.gauges[2];
    EXPECT_EQ(trans.number, 0);
    EXPECT_EQ(trans.line, 11);
    EXPECT_EQ(trans.file, "avstack");
    EXPECT_EQ(trans.gauge, "RadioTrans");
    EXPECT_EQ(trans.x, 0);
    EXPECT_EQ(trans.y, -10);
    EXPECT_EQ(trans.width, 400);
    EXPECT_EQ(trans.height, std::nullopt);
    EXPECT_EQ(adf.gauge, "RadioAdf");
    EXPECT_EQ(adf.width, 300);
    EXPECT_EQ(adf.height, 80);
    EXPECT_EQ(clock.file, "Other");
    EXPECT_EQ(clock.width, std::nullopt);
}

TEST(PanelConfig, WindowsAndGaugesAreNumberedWithOneToThreeDigits)
{
    PanelWindow window = ParsePanelConfig("[Window1234]\ngauge00=avstack!RadioAdf, 0, 0\n"
                                          "[Window123]\n"
                                          "gauge1000=avstack!RadioAdf, 0, 0\n"
                                          "gauge=avstack!RadioAdf, 0, 0\n"
                                          "gauge100=avstack!RadioDME, 0, 0\n"
                                          "gauge7=avstack!RadioTrans, 0, 0\n",
                                          "panel.cfg");
    EXPECT_EQ(window.number, 123);
    ASSERT_EQ(window.gauges.size(), 2u);
    EXPECT_EQ(window.gauges[0].number, 7);
    EXPECT_EQ(window.gauges[1].number, 100);
}

TEST(PanelConfig, BadLinesNameFileLineAndReason)
{
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"[Window00]\ngauge00=avstack!RadioTrans, 0\n",
         "panel.cfg:2: gauge00 needs FILE!GAUGE, X, Y[, W[, H]]: 2 fields given"},
        {"[Window00]\ngauge00=avstack!RadioTrans, 0, 0, 1, 2, params\n",
         "panel.cfg:2: gauge00 needs FILE!GAUGE, X, Y[, W[, H]]: 6 fields given"},
        {"[Window00]\ngauge00=RadioTrans, 0, 0\n",
         "panel.cfg:2: gauge00 needs FILE!GAUGE, X, Y[, W[, H]]: \"RadioTrans\" has no '!' between file and gauge"},
        {"[Window00]\ngauge00=avstack!, 0, 0\n",
         "panel.cfg:2: gauge00 needs FILE!GAUGE, X, Y[, W[, H]]: \"avstack!\" needs one file name, '!' and one "
         "gauge name"},
        {"[Window00]\ngauge00=a!b!c, 0, 0\n",
         "panel.cfg:2: gauge00 needs FILE!GAUGE, X, Y[, W[, H]]: \"a!b!c\" needs one file name, '!' and one gauge "
         "name"},
        {"[Window00]\ngauge00=avstack!RadioTrans, ten, 0\n",
         "panel.cfg:2: gauge00: X needs a whole number from -8192 to 8192, not \"ten\""},
        {"[Window00]\ngauge00=avstack!RadioTrans, 0, 1.5\n",
         "panel.cfg:2: gauge00: Y needs a whole number from -8192 to 8192, not \"1.5\""},
        {"[Window00]\ngauge00=avstack!RadioTrans, 0, 0, 0\n",
         "panel.cfg:2: gauge00: W needs a whole number from 1 to 8192, not \"0\""},
        {"[Window00]\ngauge00=avstack!RadioTrans, 0, 0, 100, 99999\n",
         "panel.cfg:2: gauge00: H needs a whole number from 1 to 8192, not \"99999\""},
        {"[Window00]\ngauge00=avstack!RadioTrans, 0, 0, , 100\n",
         "panel.cfg:2: gauge00: W needs a whole number from 1 to 8192, not \"\""},
        {"[Window00]\n\ngauge03=avstack!RadioTrans, 0, 0\nGauge3=avstack!RadioAdf, 0, 0\n",
         "panel.cfg:4: Gauge3 is given twice in Window00 (first on line 3)"},
        {"[Window00]\nsize_mm=900\n",
         "panel.cfg:2: size_mm needs WIDTH,HEIGHT, two whole numbers from 1 to 8192, not \"900\""},
        {"[Window00]\nsize_mm=0,800\n",
         "panel.cfg:2: size_mm needs WIDTH,HEIGHT, two whole numbers from 1 to 8192, not \"0,800\""},
        {"[Window00]\nsize_mm=900,800\nsize_mm=900,800\n",
         "panel.cfg:3: size_mm is given twice in Window00 (first on line 2)"},
        {"[Window00]\nposition=9\n", "panel.cfg:2: position needs a whole number from 0 to 8, not \"9\""},
        {"[Window00]\nwindow_size=0.5,1.5\n",
         "panel.cfg:2: window_size needs WIDTH,HEIGHT, two fractions of the screen above 0 and at most 1, not "
         "\"0.5,1.5\""},
        {"[Window00]\ngauge00 avstack!RadioTrans, 0, 0\n",
         "panel.cfg:2: expected KEY=VALUE in Window00, not \"gauge00 avstack!RadioTrans, 0, 0\""},
        {"[Window00\n", "panel.cfg:1: a section header needs its closing ']': \"[Window00\""},
        {"[Window01]\n[Window1]\n", "panel.cfg:2: [Window01] is given twice (first on line 1)"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(ErrorOf(test.text), test.message) << test.text;
}

TEST(PanelConfig, ChoosesTheLowestNumberedWindowWithGaugesOrTheOneAskedFor)
{
    const std::string text = "[Window02]\ngauge00=avstack!RadioAdf, 0, 0\n"
                             "[Window00]\nsize_mm=10,10\n"
                             "[Window01]\ngauge00=avstack!RadioDME, 0, 0\n";
    EXPECT_EQ(ParsePanelConfig(text, "panel.cfg").number, 1);
    EXPECT_EQ(ParsePanelConfig(text, "panel.cfg", 2).gauges.at(0).gauge, "RadioAdf");
    EXPECT_EQ(ParsePanelConfig(text, "panel.cfg", 0).gauges.size(), 0u);
    EXPECT_EQ(ErrorOf(text, 5), "panel.cfg: no [Window05]; its windows are Window00, Window01, Window02");
    EXPECT_EQ(ErrorOf("[Window00]\nsize_mm=10,10\n"),
              "panel.cfg: no window holds a gauge line; its windows are Window00");
    EXPECT_EQ(ErrorOf("[VCockpit01]\ngauge00=avstack!RadioAdf, 0, 0\n"),
              "panel.cfg: no window holds a gauge line; it has no [WindowNN] section");
}

TEST(PanelConfig, ReadsAFileAndNamesOneThatCannotBeRead)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / "avstack-panel-config-test.cfg";
    std::ofstream(file) << "[Window00]\ngauge00=avstack!RadioAdf, 0\n";
    try {
        ReadPanelConfig(file);
        FAIL() << "no error";
    } catch (const PanelConfigError &error) {
        EXPECT_EQ(std::string(error.what()),
                  file.string() + ":2: gauge00 needs FILE!GAUGE, X, Y[, W[, H]]: 2 fields given");
    }
    std::filesystem::remove(file);
    EXPECT_THROW(ReadPanelConfig(file), PanelConfigError);
}

TEST(PanelConfig, RefusesAFileLargerThanAPanelConfigCanBe)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / "avstack-panel-config-large.cfg";
    std::ofstream(file, std::ios::binary) << std::string(PanelConfigLargestFile + 1, ';');
    try {
        ReadPanelConfig(file);
        ADD_FAILURE() << "no error";
    } catch (const PanelConfigError &error) {
        EXPECT_EQ(std::string(error.what()), file.string() + ": larger than 4 MiB; a panel.cfg is a few kilobytes");
    }
    std::ofstream(file, std::ios::binary) << "[Window00]\n"
                                          << std::string(PanelConfigLargestFile - 64, ';') // one comment line
                                          << "\ngauge00=avstack!RadioAdf, 0, 0\n";
    EXPECT_EQ(ReadPanelConfig(file).gauges.size(), 1u);
    std::filesystem::remove(file);
}

// Two gauges of distinct shapes: a wide one and a square one.
const ModuleGauge FixtureGauges[] = {
    {.name = "Wide", .root_bitmap = 1, .width = 600, .height = 150, .default_size = 400},
    {.name = "Square", .root_bitmap = 2, .width = 409, .height = 409, .default_size = 0},
};

PanelLayout LayOut(const std::string &text)
{
    return LayOutWindow(ParsePanelConfig(text, "panel.cfg"), "avstack", FixtureGauges);
}

TEST(PanelLayout, SizesEachEntryFromItsLineAndTheGaugesAspect)
{
    struct Case {
        const char *line;
        bool ours;
        PanelRect rect;
    };
    const Case cases[] = {
        {"avstack!Wide, 10, 20, 300", true, {10, 20, 300, 75}},          // W: height from the aspect
        {"avstack!Wide, 10, 20, 300, 200", true, {10, 20, 300, 200}},    // W and H: stretched
        {"avstack!Wide, 10, 20", true, {10, 20, 400, 100}},              // neither: the default size wide
        {"avstack!Square, 0, 0", true, {0, 0, 409, 409}},                // default size 0: the bitmap's width
        {"AVSTACK!Square, -5, 0, 100", true, {-5, 0, 100, 100}},         // the file ignores case
        {"avstack.dll!Wide, 0, 0, 300", false, {0, 0, 300, 300}},        // another file: a square box
        {"Other!Clock, 1, 2, 50, 20", false, {1, 2, 50, 20}},
        {"Other!Clock, 1, 2", false, {1, 2, ForeignGaugeSide, ForeignGaugeSide}},
    };
    for (const Case &test : cases) {
        PanelLayout layout = LayOut(std::string("[Window00]\nsize_mm=900,800\ngauge00=") + test.line + "\n");
        ASSERT_EQ(layout.entries.size(), 1u);
        const PanelEntry &entry = layout.entries[0];
        EXPECT_EQ(entry.ours, test.ours) << test.line;
        EXPECT_EQ(entry.rect.x, test.rect.x) << test.line;
        EXPECT_EQ(entry.rect.y, test.rect.y) << test.line;
        EXPECT_EQ(entry.rect.width, test.rect.width) << test.line;
        EXPECT_EQ(entry.rect.height, test.rect.height) << test.line;
        EXPECT_EQ(layout.width, 900);
        EXPECT_EQ(layout.height, 800);
    }
}

TEST(PanelLayout, WithoutSizeMmTheWindowHoldsItsGaugesInNumberOrder)
{
    PanelLayout layout = LayOut("[Window00]\ngauge01=Other!Clock, 500, 0, 50\ngauge00=avstack!Wide, 0, 100, 300\n");
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(layout.entries[0].line.gauge, "Wide");
    EXPECT_EQ(layout.entries[1].line.gauge, "Clock");
    EXPECT_EQ(layout.width, 550);
    EXPECT_EQ(layout.height, 175);
}

TEST(PanelLayout, AnUnknownGaugeOfThisModuleNamesTheGaugesThereAre)
{
    try {
        LayOut("[Window00]\n\ngauge00=Other!Nothing, 0, 0\ngauge01=avstack!Radio, 0, 0\n");
        FAIL() << "no error";
    } catch (const PanelConfigError &error) {
        EXPECT_STREQ(error.what(), "panel.cfg:4: avstack has no gauge Radio; its gauges are Wide, Square");
    }
}

// The README's window with the module's own sizes: the first gauge is 400
// units wide and as tall as its 887 x 220 face allows.
TEST(PanelLayout, TheReadmeSampleWithTheModulesGauges)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::vector<ModuleGauge> gauges =
        MeasureGauges(bench.Linkage(), ResourceScript::Load(SourceResourceScript()));
    ASSERT_EQ(gauges.size(), 8u);
    EXPECT_EQ(gauges[0].name, "RadioTrans");
    EXPECT_EQ(gauges[0].width, 887);
    EXPECT_EQ(gauges[0].height, 220);
    EXPECT_EQ(gauges[0].default_size, 400u);
    PanelWindow window = ReadPanelConfig(std::filesystem::path(AVSTACK_SOURCE_DIR) / "docs" / "panel.cfg");
    PanelLayout layout = LayOutWindow(window, ModuleFileName(AVSTACK_MODULE_PATH), gauges);
    ASSERT_EQ(layout.entries.size(), 8u);
    EXPECT_TRUE(layout.entries[0].ours);
    EXPECT_DOUBLE_EQ(layout.entries[0].rect.height, 400.0 * 220 / 887);
    EXPECT_EQ(layout.width, 900);
}

// The window's gauges that a scenario left unplaced are placed, even where a
// placement already bears the gauge's name; placed ones are not placed again.
TEST(PanelLayout, PlacesTheWindowsGaugesThatAreNotPlaced)
{
    Bench bench(AVSTACK_MODULE_PATH);
    Panel &panel = bench.GetPanel();
    panel.Place("RadioAdf", "RadioDME");
    PanelLayout layout = LayOutWindow(
        ParsePanelConfig("[Window00]\ngauge00=avstack!RadioDME, 0, 0\ngauge01=avstack!RadioAdf, 0, 0\n"
                         "gauge02=Other!Clock, 0, 0\ngauge03=avstack!RadioDME, 0, 200\n",
                         "panel.cfg"),
        "avstack", MeasureGauges(bench.Linkage(), ResourceScript::Load(SourceResourceScript())));
    PlaceWindowGauges(panel, layout);
    ASSERT_EQ(panel.Placements().size(), 2u);
    EXPECT_STREQ(panel.Placements()[1].gauge->name, "RadioDME");
    EXPECT_EQ(panel.Placements()[1].name, "RadioDME_panel");
    for (const Placement &placement : panel.Placements())
        EXPECT_TRUE(placement.evaluated) << placement.name;
}

} // namespace
} // namespace bench
