// The `list` and `show` reports, line for line: on the fixture module
// (tests/fixture_module/), whose gauges have every element kind, odd trees
// and odd mouse lists, and on headers made here for what a module that loads
// cannot have (no elements, no name).
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/reports/gauge_report.h"
#include "model/mouse_areas.h"

namespace bench {
namespace {

std::string GaugeList(const ModuleLinkage &linkage)
{
    std::ostringstream out;
    PrintGaugeList(linkage, out);
    return out.str();
}

TEST(GaugeList, CountsEveryElementAndMouseRowWithinTheBoundsOfItsWalks)
{
    Bench bench(AVSTACK_FIXTURE_MODULE_PATH);
    // Deep: a chain of 40 elements, counted to depth 32, and a mouse list
    // without an end, counted to 512 rows. Wide: 300 children, counted to 256,
    // and its end row at row 300. Clicks: its end row counted.
    EXPECT_EQ(GaugeList(bench.Linkage()),
              "Recorder: default size 101, root bitmap 282, callback present, 5 elements, 0 mouse rows\n"
              "Shapes: default size 102, root bitmap 282, callback present, 11 elements, 0 mouse rows\n"
              "Clicks: default size 103, root bitmap 282, callback null, 2 elements, 18 mouse rows\n"
              "Deep: default size 104, root bitmap 282, callback present, 33 elements, 512 mouse rows\n"
              "Wide: default size 105, root bitmap 282, callback present, 257 elements, 301 mouse rows\n");
}

TEST(GaugeList, NamesWhatAHeaderLacks)
{
    static ElementHeader *const no_root[] = {nullptr};
    static constexpr MouseArea only_the_end[] = {EndOfListRow()};
    static const GaugeHeader nameless = {.version = GaugeHeaderVersion, .name = nullptr, .default_size = 7};
    static const GaugeHeader rootless = {.version = GaugeHeaderVersion, .name = "Rootless", .elements = no_root,
                                         .mouse_areas = only_the_end};
    static const GaugeHeader after_the_end = {.version = GaugeHeaderVersion, .name = "Unlisted"};
    ModuleLinkage linkage{.module_id = ModuleIdentifier, .link_version = LinkVersion,
                          .gauges = {&nameless, &rootless, nullptr, &after_the_end}};
    EXPECT_EQ(GaugeList(linkage),
              "?: default size 7, root bitmap none, callback null, 0 elements, 0 mouse rows\n"
              "Rootless: default size 0, root bitmap none, callback null, 0 elements, 1 mouse rows\n");
}

std::string PanelReport(const Panel &panel)
{
    std::ostringstream out;
    PrintPanel(panel, out);
    return out.str();
}

TEST(PanelReport, ShowsEveryElementAsLastEvaluatedInDrawingOrder)
{
    Bench bench(AVSTACK_FIXTURE_MODULE_PATH);
    HostVariables &variables = bench.Variables();
    variables.SetNumber(0x401, 3.0);
    variables.SetCoded(0x26, 0x1234);
    variables.SetCoded(0x10, 0x456);
    variables.SetNumber(0x1F, 12.5);
    variables.SetNumber(0x403, -2.25);
    Panel &panel = bench.GetPanel();
    panel.Place("Shapes", "Shapes");
    panel.Place("Recorder", "Recorder");
    panel.Tick(1);
    panel.Place("Recorder", "Late");

    // Shapes: icons without a callback, with no picture and hidden with one;
    // drums with and without a callback; strings with and without; kinds 3
    // and 7, which are none of the interface's; children indented under
    // their parents.
    EXPECT_EQ(PanelReport(panel), "Shapes\n"
                                  "  image 0 at (0, 0): picture 282\n"
                                  "    icon 0 at (1, 2): picture (no callback)\n"
                                  "    icon 1 at (3, 4): picture none\n"
                                  "    icon 2 at (5, 6): picture 283 + 2 [hidden]\n"
                                  "      drum 0 at (7, 8): strip 273 at 2.5\n"
                                  "    drum 1 at (9, 10): strip 273 at (no callback)\n"
                                  "    string 0 at (11, 12): \"a b\", value 7\n"
                                  "    string 1 at (13, 14): \"\"\n"
                                  "    element 0 at (15, 16)\n"
                                  "    image 1 at (17, 18): picture 284\n"
                                  "      element 0 at (19, 20)\n"
                                  "Recorder\n"
                                  "  image 0 at (0, 0): picture 282\n"
                                  "    icon 0 at (1, 2): picture 283 + 3\n"
                                  "    drum 0 at (3, 4): strip 273 at 4660\n"
                                  "    drum 1 at (5, 6): strip 273 at 0\n"
                                  "    string 0 at (7, 8): \"0 456 12.5\", value -2.25\n"
                                  "Late (Recorder)\n"
                                  "  not evaluated\n");
}

} // namespace
} // namespace bench
