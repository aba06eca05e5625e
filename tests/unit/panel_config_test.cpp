// Reading a panel.cfg window and laying it out: what a line says, every bad
// line's message, which window is shown, and each entry's rectangle.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/host/gauge_sizes.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"

namespace bench {
namespace {

constexpr PanelSection Window(int number) { return {PanelSectionKind::Window, number}; }
constexpr PanelSection Vcockpit(int number) { return {PanelSectionKind::Vcockpit, number}; }

std::string ErrorOf(const std::string &text, std::optional<PanelSection> section = std::nullopt)
{
    try {
        ParsePanelConfig(text, "panel.cfg", section);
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
    EXPECT_EQ(window.kind, PanelSectionKind::Window);
    EXPECT_EQ(window.number, 0);
    EXPECT_EQ(window.line, 4);
    ASSERT_TRUE(window.size_mm);
    EXPECT_EQ(window.size_mm->width, 900);
    EXPECT_EQ(window.size_mm->height, 800);
    ASSERT_TRUE(window.bitmap);
    EXPECT_EQ(window.bitmap->path, "panel.bmp");
    EXPECT_EQ(window.bitmap->line, 5);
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

// What the bench read of a section, in one line: "size_mm 640x400; gauge02
// avstack!RadioAdf at 0,470 size 400x-", or the error.
std::string Reading(const std::string &text)
{
    PanelWindow window;
    try {
        window = ParsePanelFile(text, "panel.cfg").windows.at(0);
    } catch (const PanelConfigError &error) {
        return error.what();
    }
    std::ostringstream out;
    auto part = [&]() -> std::ostream & { return out << (out.tellp() > 0 ? "; " : ""); };
    auto optional = [](std::optional<int> number) { return number ? std::to_string(*number) : std::string("-"); };
    if (window.size_mm)
        part() << "size_mm " << window.size_mm->width << "x" << optional(window.size_mm->height);
    if (window.pixel_size)
        part() << "pixel_size " << window.pixel_size->width << "x" << window.pixel_size->height;
    if (window.background_colour)
        part() << "colour " << int(window.background_colour->red) << "," << int(window.background_colour->green)
               << "," << int(window.background_colour->blue);
    if (window.bitmap)
        part() << "bitmap \"" << window.bitmap->path << "\" of line " << window.bitmap->line;
    for (const PanelGauge &gauge : window.gauges)
        part() << "gauge" << gauge.number << " " << gauge.file << "!" << gauge.gauge << " at " << gauge.x << ","
               << gauge.y << " size " << optional(gauge.width) << "x" << optional(gauge.height);
    if (window.html_gauges > 0)
        part() << window.html_gauges << " HTML";
    return out.str();
}

// Lines as aircraft write them, each with what the bench reads from it.
TEST(PanelConfig, EachLineGives)
{
    struct Case {
        const char *text; // after "[Window00]\n" unless it starts with a section of its own
        const char *gives;
    };
    const Case cases[] = {
        // size_mm, with its height or without
        {"size_mm=1280", "size_mm 1280x-"},
        {"Size_MM = 900 , 800   // the whole stack", "size_mm 900x800"},
        {"SIZE_MM=\t640,\t400\t; tabs", "size_mm 640x400"},
        // gauge lines: trailing comments, case, spaces and tabs, names with spaces
        {"gauge02=avstack!RadioAdf, 0, 470, 400 ; the ADF", "gauge2 avstack!RadioAdf at 0,470 size 400x-"},
        {"gauge02=avstack!RadioAdf, 0, 470, 400 // the ADF", "gauge2 avstack!RadioAdf at 0,470 size 400x-"},
        {"GAUGE00=avstack!RadioTrans, 0, -10", "gauge0 avstack!RadioTrans at 0,-10 size -x-"},
        {"\tGauge7 =\tavstack ! RadioAdf ,\t1 , +2 , 300 , 80 ", "gauge7 avstack!RadioAdf at 1,2 size 300x80"},
        {"gauge11=172Things!Avionics Switch,1036,  308 ,271,269",
         "gauge11 172Things!Avionics Switch at 1036,308 size 271x269"},
        // the background
        {"BACKGROUND_COLOR=24, 28 ,34", "colour 24,28,34"},
        {"Background_color=255,255,255 ; white", "colour 255,255,255"},
        {"file=panel.bmp", "bitmap \"panel.bmp\" of line 2"},
        {"File = panels\\Main Panel.bmp // by day", "bitmap \"panels\\Main Panel.bmp\" of line 2"},
        {"file_1024=b.bmp\nfile=a.bmp", "bitmap \"a.bmp\" of line 3"},
        {"file_640=a.bmp\nFILE_1600=c.bmp\nfile_1024=b.bmp", "bitmap \"c.bmp\" of line 3"},
        {"file=", ""},
        // keys and lines the bench has no use for
        {"ident=MAIN_PANEL\nposition=99\nzorder=3\nwindow_pos=0.1,0.2\nwindow_size=2,3\nvisible=0\nnomenu=1", ""},
        {"texture=$Panel\npixel_size=10 ; only a virtual cockpit's", ""},
        {"; a comment line\n// and another\n   \n", ""},
        {"htmlgauge00=Screens/a.html, 0, 0, 100, 100\nhtmlgauge01=Screens/b.html?x=1, 0, 0, 1, 1", "2 HTML"},
        // virtual cockpits
        {"[VCockpit01]\nsize_mm=1024,512\npixel_size=512 , 256\ntexture=$RadioStack",
         "size_mm 1024x512; pixel_size 512x256"},
        {"[vcockpit03] ; the radios\nBackground_Color=1,2,3\ngauge00=avstack!RadioAdf, 10, 20, 300",
         "colour 1,2,3; gauge0 avstack!RadioAdf at 10,20 size 300x-"},
        // other sections are read past, whatever they hold
        {"[Window Titles]\nWindow00=Main Panel; the first\n[Color]\nDay=255,255,255\n[Default View]\nX=0\n"
         "[VIEWS]\nVIEW_FORWARD_WINDOWS=MAIN_PANEL\nnot a key\n[Window00]\nsize_mm=10,10",
         "size_mm 10x10"},
    };
    for (const Case &test : cases) {
        std::string text = test.text;
        if (!text.starts_with("["))
            text = "[Window00]\n" + text;
        EXPECT_EQ(Reading(text + "\n"), test.gives) << test.text;
    }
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
        {"[Window00]\ngauge00=avstack!RadioTrans, 0, 0, 100 ; 2 fields, 3 in the comment, 0\n"
         "gauge01=avstack!RadioTrans, 0; 0\n",
         "panel.cfg:3: gauge01 needs FILE!GAUGE, X, Y[, W[, H]]: 2 fields given"},
        {"[Window00]\n\ngauge03=avstack!RadioTrans, 0, 0\nGauge3=avstack!RadioAdf, 0, 0\n",
         "panel.cfg:4: Gauge3 is given twice in Window00 (first on line 3)"},
        {"[Window00]\nsize_mm=0,800\n",
         "panel.cfg:2: size_mm needs WIDTH[,HEIGHT], whole numbers from 1 to 8192, not \"0,800\""},
        {"[Window00]\nsize_mm=900,\n",
         "panel.cfg:2: size_mm needs WIDTH[,HEIGHT], whole numbers from 1 to 8192, not \"900,\""},
        {"[Window00]\nsize_mm=900,800,700 // three\n",
         "panel.cfg:2: size_mm needs WIDTH[,HEIGHT], whole numbers from 1 to 8192, not \"900,800,700\""},
        {"[Window00]\nsize_mm=900,800\nsize_mm=900,800\n",
         "panel.cfg:3: size_mm is given twice in Window00 (first on line 2)"},
        {"[Vcockpit01]\npixel_size=512\n",
         "panel.cfg:2: pixel_size needs WIDTH,HEIGHT, two whole numbers from 1 to 8192, not \"512\""},
        {"[Vcockpit01]\npixel_size=512,9000\n",
         "panel.cfg:2: pixel_size needs WIDTH,HEIGHT, two whole numbers from 1 to 8192, not \"512,9000\""},
        {"[Window00]\nBACKGROUND_COLOR=256,0,0\n",
         "panel.cfg:2: BACKGROUND_COLOR needs R,G,B, three whole numbers from 0 to 255, not \"256,0,0\""},
        {"[Window00]\nbackground_color=10,20 ; no blue\n",
         "panel.cfg:2: background_color needs R,G,B, three whole numbers from 0 to 255, not \"10,20\""},
        {"[Window00]\nfile=a.bmp\nFILE=b.bmp\n", "panel.cfg:3: FILE is given twice in Window00 (first on line 2)"},
        {"[Window00]\nfile_1024=a.bmp\nFILE_01024=b.bmp\n",
         "panel.cfg:3: FILE_01024 is given twice in Window00 (first on line 2)"},
        {"[Window00]\ngauge00 avstack!RadioTrans, 0, 0\n",
         "panel.cfg:2: expected KEY=VALUE in Window00, not \"gauge00 avstack!RadioTrans, 0, 0\""},
        {"[Vcockpit02]\nnot a key ; at all\n", "panel.cfg:2: expected KEY=VALUE in Vcockpit02, not \"not a key\""},
        {"[Window00\n", "panel.cfg:1: a section header needs its closing ']': \"[Window00\""},
        {"[Window01]\n[Window1]\n", "panel.cfg:2: [Window01] is given twice (first on line 1)"},
        {"[VCOCKPIT01]\n[Window01]\n[vcockpit1] ; again\n",
         "panel.cfg:3: [Vcockpit01] is given twice (first on line 1)"},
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
    EXPECT_EQ(ParsePanelConfig(text, "panel.cfg", Window(2)).gauges.at(0).gauge, "RadioAdf");
    EXPECT_EQ(ParsePanelConfig(text, "panel.cfg", Window(0)).gauges.size(), 0u);
    EXPECT_EQ(ErrorOf(text, Window(5)), "panel.cfg: no [Window05]; its sections are Window00, Window01, Window02");
    EXPECT_EQ(ErrorOf("[Window00]\nsize_mm=10,10\n"),
              "panel.cfg: no window or virtual cockpit holds a gauge line; its sections are Window00");
    EXPECT_EQ(ErrorOf("[Views]\n"), "panel.cfg: no window or virtual cockpit holds a gauge line; it has no "
                                     "[WindowNN] or [VcockpitNN] section");
}

// Windows come first; a file whose gauges are all in virtual cockpits shows
// the lowest-numbered of those; one with HTML gauges alone is refused saying so.
TEST(PanelConfig, ChoosesAVirtualCockpitWhereNoWindowHasGauges)
{
    const std::string cockpits = "[Vcockpit02]\ngauge00=avstack!RadioAdf, 0, 0\n"
                                 "[Window00]\nsize_mm=10,10\n"
                                 "[VCockpit01]\ngauge00=avstack!RadioDME, 0, 0\n";
    PanelWindow chosen = ParsePanelConfig(cockpits, "panel.cfg");
    EXPECT_EQ(chosen.kind, PanelSectionKind::Vcockpit);
    EXPECT_EQ(chosen.number, 1);
    EXPECT_EQ(ParsePanelConfig(cockpits, "panel.cfg", Vcockpit(2)).gauges.at(0).gauge, "RadioAdf");
    EXPECT_EQ(ParsePanelConfig(cockpits + "[Window03]\ngauge00=avstack!RadioTrans, 0, 0\n", "panel.cfg").number, 3);
    EXPECT_EQ(ErrorOf(cockpits, Vcockpit(3)),
              "panel.cfg: no [Vcockpit03]; its sections are Window00, Vcockpit01, Vcockpit02");

    const std::string html = "[VCockpit01]\nhtmlgauge00=Screens/a.html, 0, 0, 100, 100\n"
                             "[VCockpit02]\nHTMLGAUGE00=Screens/b.html, 0, 0, 100, 100\n";
    EXPECT_EQ(ErrorOf(html), "panel.cfg: this panel.cfg has no window with gauge lines; its virtual-cockpit "
                             "sections hold HTML gauges, which this bench does not run");
    EXPECT_EQ(ErrorOf("[Window00]\nhtmlgauge00=Screens/a.html, 0, 0, 100, 100\n"),
              "panel.cfg: this panel.cfg has no window with gauge lines; its windows hold HTML gauges, which this "
              "bench does not run");
    EXPECT_EQ(ErrorOf(html, Vcockpit(2)),
              "panel.cfg: [Vcockpit02] holds only HTML gauges, which this bench does not run");
    EXPECT_EQ(ParsePanelConfig(html + "[Window04]\ngauge00=avstack!RadioAdf, 0, 0\n", "panel.cfg").number, 4);
}

// An aircraft's file holds sections made for other hosts that its panel
// maker cannot mend: only the section drawn is held to the bench's rules.
TEST(PanelConfig, OnlyTheSectionDrawnIsRefusedForItsLinesAndTheOthersAreWarnings)
{
    const std::string bad_window = "[Window00]\nsize_mm=0,0\ngauge00=avstack!RadioAdf, 0, 0\n";
    const std::string good_window = "[Window01]\ngauge00=avstack!RadioDME, 0, 0\n";
    const std::string html_cockpit = "[Vcockpit03]\nsize_mm=0,0\nhtmlgauge00=Screens/a.html, 0, 0, 100, 100\n";
    const std::string size_problem =
        "panel.cfg:2: size_mm needs WIDTH[,HEIGHT], whole numbers from 1 to 8192, not \"0,0\"";
    struct Case {
        std::string text;
        std::optional<PanelSection> section;
        std::string refused; // "": drawn
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {bad_window + good_window, Window(1), "", {size_problem + " (in [Window00], which is not drawn)"}},
        {bad_window + good_window, std::nullopt, size_problem, {}},
        {bad_window + good_window, Window(0), size_problem, {}},
        {good_window + html_cockpit, std::nullopt, "", {}},
        {good_window + html_cockpit, Vcockpit(3), "panel.cfg: [Vcockpit03] holds only HTML gauges, which this "
                                                  "bench does not run", {}},
        {"[Window00]\nhtmlgauge00=a.html, 0, 0, 10, 10\n[Window02]\nhtmlgauge00=b.html, 0, 0, 10, 10\n"
         "[Window03]\ngauge00=avstack!RadioDME, 0, 0\n[Window04]\nhtmlgauge00=c.html, 0, 0, 10, 10\n",
         std::nullopt, "",
         {"panel.cfg: passed over [Window00] and [Window02], which hold only HTML gauges, which this bench does "
          "not run"}},
        {"[Window00]\nhtmlgauge00=a.html, 0, 0, 10, 10\n" + good_window, Window(1), "", {}},
        {good_window + "[Window01]\ngauge00=avstack!RadioAdf, 0, 0\n", Window(1),
         "panel.cfg:3: [Window01] is given twice (first on line 1)", {}},
        {"[Views\n" + good_window, std::nullopt, "",
         {"panel.cfg:1: a section header needs its closing ']': \"[Views\""}},
        {"[Window00\ngauge00=avstack!RadioAdf, 0, 0\n" + good_window, Window(1), "",
         {"panel.cfg:1: a section header needs its closing ']': \"[Window00\" (in [Window00], which is not "
          "drawn)"}},
    };
    for (const Case &test : cases) {
        try {
            PanelWindow window = ParsePanelConfig(test.text, "panel.cfg", test.section);
            EXPECT_EQ(test.refused, "") << test.text;
            EXPECT_EQ(window.warnings, test.warnings) << test.text;
        } catch (const PanelConfigError &error) {
            EXPECT_EQ(error.what(), test.refused) << test.text;
        }
    }
}

// (render.panel_twin_vcockpit draws it.)
TEST(PanelConfig, ATwinsRadioTextureIsChosenBesideItsHtmlScreens)
{
    const std::filesystem::path twin =
        std::filesystem::path(AVSTACK_SOURCE_DIR) / "tests" / "panels" / "twin_html_cockpits.cfg";
    for (std::optional<PanelSection> section : {std::optional(Vcockpit(6)), std::optional<PanelSection>()}) {
        PanelWindow window = ReadPanelConfig(twin, section);
        EXPECT_EQ(window.Section(), Vcockpit(6));
        EXPECT_EQ(window.gauges.size(), 3u);
        EXPECT_EQ(window.warnings, std::vector<std::string>{});
    }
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

// A bitmap of that size; the layout reads no pixels.
std::shared_ptr<const Bitmap> BitmapOf(int width, int height)
{
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    return bitmap;
}

// The section's size from size_mm, the background bitmap and pixel_size, and
// a virtual cockpit's panel stretched onto its texture.
TEST(PanelLayout, TheSectionsSizeAndAVirtualCockpitsTexture)
{
    struct Case {
        const char *text;
        int bitmap_width, bitmap_height; // 0: no bitmap
        double width, height;
        PanelRect first; // the first gauge's rectangle
    };
    const std::string gauge = "gauge00=avstack!Wide, 100, 50, 400\n"; // 400 x 100
    const Case cases[] = {
        {"[Window00]\nsize_mm=640\n", 160, 100, 640, 400, {100, 50, 400, 100}},         // height from the bitmap
        {"[Window00]\nsize_mm=1280,300\n", 160, 100, 1280, 300, {100, 50, 400, 100}},   // stretched over it
        {"[Window00]\n", 160, 100, 160, 100, {100, 50, 400, 100}},                      // the bitmap's size
        {"[Window00]\nsize_mm=640\n", 0, 0, 640, 150, {100, 50, 400, 100}},             // the gauges' reach
        {"[Vcockpit01]\nsize_mm=1024,512\npixel_size=512,256\n", 0, 0, 512, 256, {50, 25, 200, 50}},
        {"[Vcockpit01]\nsize_mm=1024,1024\npixel_size=512,256\n", 0, 0, 512, 256, {50, 12.5, 200, 25}},
        {"[Vcockpit01]\nsize_mm=1024\npixel_size=512,256\n", 0, 0, 512, 256, {50, 25, 200, 50}},  // its aspect
        {"[Vcockpit01]\npixel_size=512,256\n", 0, 0, 512, 256, {100, 50, 400, 100}},   // size_mm = pixel_size
        {"[Vcockpit01]\nsize_mm=1000,500\n", 0, 0, 1000, 500, {100, 50, 400, 100}},    // no pixel_size: 1 to 1
        {"[Vcockpit01]\nsize_mm=1000\npixel_size=500,500\n", 250, 100, 500, 500, {50, 62.5, 200, 125}},
    };
    for (const Case &test : cases) {
        std::shared_ptr<const Bitmap> bitmap =
            test.bitmap_width > 0 ? BitmapOf(test.bitmap_width, test.bitmap_height) : nullptr;
        PanelLayout layout =
            LayOutWindow(ParsePanelConfig(test.text + gauge, "panel.cfg"), "avstack", FixtureGauges, bitmap);
        EXPECT_EQ(layout.width, test.width) << test.text;
        EXPECT_EQ(layout.height, test.height) << test.text;
        ASSERT_EQ(layout.entries.size(), 1u);
        const PanelRect &rect = layout.entries[0].rect;
        EXPECT_EQ(rect.x, test.first.x) << test.text;
        EXPECT_EQ(rect.y, test.first.y) << test.text;
        EXPECT_EQ(rect.width, test.first.width) << test.text;
        EXPECT_EQ(rect.height, test.first.height) << test.text;
        EXPECT_EQ(layout.background_bitmap, bitmap);
    }

    PanelLayout coloured = LayOut("[Window00]\nbackground_color=1,2,3\n" + gauge);
    EXPECT_EQ(coloured.background_colour, (Rgb{1, 2, 3}));
    try {
        LayOutWindow(ParsePanelConfig("[Window00]\nsize_mm=8000\n" + gauge, "panel.cfg"), "avstack", FixtureGauges,
                     BitmapOf(100, 200));
        FAIL() << "no error";
    } catch (const PanelConfigError &error) {
        EXPECT_STREQ(error.what(), "panel.cfg:2: size_mm=8000 takes its height from the background bitmap's 100 x "
                                   "200, which makes it 16000 tall, more than 8192");
    }
}

// What a layout quietly makes of a line it can draw, each told: a module
// under another file name, a size guessed for another file's gauge, and the
// section's edges cutting a gauge.
TEST(PanelLayout, WarnsOfWhatItMakesOfItsLinesQuietly)
{
    struct Case {
        const char *lines;  // after [Window00] and size_mm=900,800
        const char *module; // the module's file name
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"gauge00=avstack!Wide, 0, 0\ngauge01=Other!Clock, 0, 200, 50, 20\n", "avstack", {}},
        {"gauge00=avstack!Wide, 0, 0\ngauge01=Other!Clock, 10, 200, 50\n", "avstack", {}}, // W alone: a square
        {"gauge00=avstack!Wide, 0, 0, 300\ngauge01=avstack!Square, 0, 300, 50\ngauge02=Other!Clock, 0, 400, 50, 20\n",
         "before",
         {"panel.cfg: no gauge line names before; 2 lines name avstack (gauges this module has), 1 names Other; a "
          "line names its module's file without the extension, so every gauge here is drawn as an outlined box"}},
        {"gauge00=a!X, 0, 0, 9, 9\ngauge01=b!X, 0, 0, 9, 9\ngauge02=B!X, 0, 0, 9, 9\ngauge03=c!X, 0, 0, 9, 9\n"
         "gauge04=d!X, 0, 0, 9, 9\n",
         "avstack",
         {"panel.cfg: no gauge line names avstack; 2 lines name b, 1 names a, 1 names c, and lines name 1 other file; "
          "a line names its module's file without the extension, so every gauge here is drawn as an outlined box"}},
        {"gauge00=avstack!Wide, 0, 0\ngauge01=Other!Clock, 1, 200\n",
         "avstack",
         {"panel.cfg:4: Other!Clock gives no size, and the bench cannot know another file's: it is drawn as a 100 x "
          "100 box"}},
        {"gauge00=avstack!Wide, 600, 10\ngauge01=Other!Clock, -10, 790, 50, 20\n",
         "avstack",
         {"panel.cfg:3: avstack!Wide reaches past the window's right edge (900 x 800): the part past it is not drawn",
          "panel.cfg:4: Other!Clock reaches past the window's left and bottom edges (900 x 800): the part past it is "
          "not drawn"}},
        {"gauge00=avstack!Wide, 900, 0\ngauge01=Other!Clock, 0, -20, 50, 20\ngauge02=avstack!Square, 0, 0, 900, 800\n",
         "avstack",
         {"panel.cfg:3: avstack!Wide lies outside the window (900 x 800): it is not drawn",
          "panel.cfg:4: Other!Clock lies outside the window (900 x 800): it is not drawn"}},
    };
    for (const Case &test : cases) {
        PanelLayout layout = LayOutWindow(
            ParsePanelConfig(std::string("[Window00]\nsize_mm=900,800\n") + test.lines, "panel.cfg"), test.module,
            FixtureGauges);
        EXPECT_EQ(layout.warnings, test.warnings) << test.lines;
    }

    // A virtual cockpit says so, in its panel units.
    PanelLayout texture = LayOutWindow(
        ParsePanelConfig("[Vcockpit01]\nsize_mm=1024,512\npixel_size=512,256\ngauge00=avstack!Wide, 0, 0\n"
                         "gauge01=Other!Clock, 1000, 0, 50, 20\n",
                         "panel.cfg"),
        "avstack", FixtureGauges);
    EXPECT_EQ(texture.warnings, std::vector<std::string>{"panel.cfg:5: Other!Clock reaches past the virtual cockpit's "
                                                         "right edge (1024 x 512): the part past it is not drawn"});
}

// tests/panels/busy_window.cfg shows each warning: with the module under its
// own name, its gauges without size and at the window's edge; under another,
// first that no line names it.
TEST(PanelLayout, TheBusyWindowsWarnings)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::vector<ModuleGauge> gauges = MeasureGauges(bench.Linkage(), ResourceScript::Load(SourceResourceScript()));
    PanelWindow window = ReadPanelConfig(std::filesystem::path(AVSTACK_SOURCE_DIR) / "tests/panels/busy_window.cfg");
    window.file_name = "busy_window.cfg";
    EXPECT_EQ(LayOutWindow(window, "avstack", gauges).warnings,
              (std::vector<std::string>{
                  "busy_window.cfg:34: Trim!Elevator Trim Wheel gives no size, and the bench cannot know another "
                  "file's: it is drawn as a 100 x 100 box",
                  "busy_window.cfg:35: Lights!Panel Dimmer gives no size, and the bench cannot know another file's: it "
                  "is drawn as a 100 x 100 box",
                  "busy_window.cfg:36: Warnings!Annunciator Panel reaches past the window's right edge (1024 x 600): "
                  "the part past it is not drawn",
                  "busy_window.cfg:37: Hobbs!Hour Meter lies outside the window (1024 x 600): it is not drawn",
              }));
    std::vector<std::string> renamed = LayOutWindow(window, "before", gauges).warnings;
    ASSERT_FALSE(renamed.empty());
    EXPECT_EQ(renamed[0], "busy_window.cfg: no gauge line names before; 3 lines name avstack (gauges this module has), 6 "
                          "name SixPack, 5 name Engine Gauges, and lines name 9 other files; a line names its module's file without the "
                          "extension, so every gauge here is drawn as an outlined box");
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
