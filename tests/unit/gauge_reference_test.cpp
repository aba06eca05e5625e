// The panel maker's reference, written from the real module: facts about
// each gauge that only running it shows, each as the row it must hold.
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/host/gauge_sizes.h"
#include "bench/reports/gauge_reference.h"

namespace bench {
namespace {

// The gauge's section of the document, from its heading to the next one.
std::string Section(const std::string &document, const std::string &gauge)
{
    std::size_t start = document.find("\n## " + gauge + "\n");
    if (start == std::string::npos)
        return "";
    std::size_t end = document.find("\n## ", start + 1);
    return document.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class GaugeReference : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Bench bench(AVSTACK_MODULE_PATH);
        ResourceScript script = ResourceScript::Load(SourceResourceScript());
        std::ostringstream out;
        WriteGaugeReference(ObserveGauges(bench, script), script, out);
        document_ = new std::string(out.str());
    }
    static void TearDownTestSuite() { delete document_; }
    static std::string *document_;
};

std::string *GaugeReference::document_ = nullptr;

TEST_F(GaugeReference, HoldsWhatEachGaugeDoes)
{
    struct Case {
        const char *gauge;
        const char *row;
    };
    const Case cases[] = {
        // Registered and switched on at the first update, read at every one.
        {"RadioTrans", "| `SW_TRANS_POS` | the first tick | every tick | — |"},
        {"RadioAdf", "| `SW_ADF_ON` | the first tick | every tick | the first tick |"},
        {"RadioAdf", "| `1 (>L:SW_ADF_ON, number)` | the first tick |"},
        {"RadioDME", "| `SW_DME_SWAP` | the first tick | every tick | — |"},
        // The tick counter: always for the lamp's blinking, only while a transfer button shows pressed.
        {"RadioTrans", "| `0x1` | tick counter, 18 a second | looked up: every tick |"},
        {"RadioCom1Nav1", "| `0x1` | tick counter, 18 a second | looked up: some ticks |"},
        // The fuel on board: bound to the lower display, looked up on placing and by AUTO.
        {"FuelFlow", "| `0x182` | fuel on board | bound to string 1; looked up: when placed, a click in area 2 |"},
        {"FuelFlow", "| `(A:GPS GROUND SPEED,  knots)` | every tick |"},
        // Areas: the host's events, the module's from its handlers, and nothing asked.
        {"RadioAdf", "| `0x10396` | the host | a click in area 8 |"},
        {"RadioCom1Nav1", "| `0x10344` | the module, value 1 | a click in area 8 |"},
        {"RadioCom1Nav1", "| 1 | area | 0 | 43, 83, 14, 40 | down arrow (2) | — | a handler of the module runs (it "
                          "asks nothing of the host) |"},
        // The NAV transfer button's middle lies under a tuning area; its uncovered part still takes the click.
        {"RadioCom1Nav1", "| 15 | area | 0 | 275, 75, 30, 20 | hand (5) | — | a handler of the module runs; it sends "
                          "key event `0x10390` with value 1 |"},
        // Children of a group at the group's corner, in gauge pixels.
        {"RadioAdf", "| 4 | area | 1 | 162, 10, 20, 29 | up arrow (1) | — | the host sends `0x10071` |"},
        {"RadioAudio", "| 2 | group | 0 | 47, 17, 34, 35 | — | `0xab47` Outer marker | — |"},
        // Elements: parents, bitmaps as the resource script names them, bound tokens.
        {"RadioTrans", "| 2 | drum 1 | 1 | 624, 40 | strip `273_transponder_drum.bmp` over "
                       "`274_transponder_drum_companion.bmp` | `0x26` |"},
        {"RadioDME", "| 3 | string 0 | 2 | 150, 25 | text of 8 characters in a 144 × 35 box, #D06000 | `0x1f`, "
                     "`0x23`, `0x163` |"},
    };
    for (const Case &test : cases) {
        std::string section = Section(*document_, test.gauge);
        ASSERT_FALSE(section.empty()) << "no section for " << test.gauge;
        EXPECT_NE(section.find(test.row), std::string::npos) << test.gauge << " lacks the row\n"
                                                             << test.row << "\nin\n"
                                                             << section;
    }
}

// The key events by number and name, with what the simulation does and by
// how much; an event no row names is listed as one the bench does not know.
TEST_F(GaugeReference, NamesEachKeyEventAndWhatItDoes)
{
    std::string section = Section(*document_, "The key events");
    ASSERT_FALSE(section.empty());
    for (const char *row : {
             "| `0x10064` | COM1 standby MHz down | moves the COM1 standby frequency (token 0x269) down by 1 MHz, "
             "keeping its decimals; below 118 it comes round to 136 |",
             "| `0x1006b` | NAV1 standby kHz up | moves the NAV1 standby frequency (token 0x368) up by one channel, "
             "50 kHz, within its MHz; above .950 it comes round to .000 |",
             "| `0x10344` | COM1 transfer | swaps the COM1 active (token 0x17) and standby (token 0x269) "
             "frequencies |",
             "| `0x10396` | ADF 0.1 kHz up | moves the ADF frequency (tokens 0x10 and 0x12) up by 0.1 kHz within "
             "190.0 to 1799.9 kHz; a step past one end comes round by the band's width, 1610.0 kHz |",
         })
        EXPECT_NE(section.find(row), std::string::npos) << "lacks the row\n" << row << "\nin\n" << section;
    EXPECT_EQ(section.find("does not know it"), std::string::npos) << section;

    GaugeObservation stranger{nullptr, {"Stranger", 1, 10, 10, 100}, {}, {}, {}, {}};
    ObservedCall sent;
    sent.kind = CallKind::Event;
    sent.entry = "event 0x1abcd 3";
    sent.number = 0x1ABCD;
    sent.value = 3;
    stranger.calls.push_back(sent);
    std::ostringstream out;
    WriteGaugeReference({stranger}, ResourceScript::Load(SourceResourceScript()), out);
    EXPECT_NE(Section(out.str(), "The key events")
                  .find("| `0x1abcd` | — | nothing: the bench's simulation does not know it |"),
              std::string::npos)
        << out.str();
}

// The fixture's Clicks gauge tells every click's point (tests/fixture_module/):
// each handler area is clicked once, at the pixel nearest its middle that the
// click reaches, the first such pixel in reading order where several are
// equally near.
TEST(GaugeReferenceClicks, EachHandlerAreaIsClickedNearestItsMiddleWhereTheClickReachesIt)
{
    Bench bench(AVSTACK_FIXTURE_MODULE_PATH);
    ResourceScript script = ResourceScript::Load(SourceResourceScript());
    std::vector<GaugeObservation> gauges = ObserveGauges(bench, script);
    auto clicks = std::find_if(gauges.begin(), gauges.end(),
                               [](const GaugeObservation &gauge) { return gauge.size.name == "Clicks"; });
    ASSERT_NE(clicks, gauges.end());

    std::vector<std::pair<std::size_t, std::string>> clicked;
    for (const ObservedCall &call : clicks->calls)
        for (std::size_t area : call.occasions.clicks)
            clicked.emplace_back(area, call.entry);
    std::sort(clicked.begin(), clicked.end());
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {1, "register click 19 19 flags 0x20000000"},   // 20 x 20: four middle pixels, the top-left one
        {2, "register click 45 13 flags 0x20000000"},   // 11 x 7: its middle pixel
        {3, "register click 74 9 flags 0x20000000"},    // its middle under area 5: the nearest pixel outside it
        {6, "register click 300 44 flags 0x20000000"},  // 600 wide: every second pixel tried
        {9, "register click 104 4 flags 0x20200000"},   // nested in its group
    };
    EXPECT_EQ(clicked, expected);
    // Area 7 lies wholly under area 9; area 5 sends an event of the host's.
    EXPECT_EQ(clicks->clicked, (std::vector<std::size_t>{1, 2, 3, 6, 9}));
}

// What the fixture's records and calls come out as, table by table: tokens
// the bench knows no meaning of, areas of no use, an unknown cursor and
// tooltip, an area under others, kinds that are none of the interface's, a
// name registered on some ticks only.
TEST(GaugeReferenceTables, WriteTheFixturesOddRecordsAsTheyAre)
{
    Bench bench(AVSTACK_FIXTURE_MODULE_PATH);
    ResourceScript script = ResourceScript::Load(SourceResourceScript());
    std::ostringstream out;
    WriteGaugeReference(ObserveGauges(bench, script), script, out);
    const std::string document = out.str();
    auto table = [&](const std::string &gauge, const std::string &heading) {
        std::string section = Section(document, gauge);
        std::size_t start = section.find("### " + heading + "\n");
        if (start == std::string::npos)
            return std::string();
        std::size_t end = section.find("\n### ", start + 1);
        return section.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    };

    EXPECT_EQ(table("Recorder", "Host variables"), R"(### Host variables

| token | holds | read |
|---|---|---|
| `0x10` (coded) | ADF frequency: hundreds, tens and units | bound to string 0 |
| `0x1f` | DME distance of the first source, NM | bound to string 0 |
| `0x26` (coded) | transponder code | bound to drum 0 |
| `0x366` (coded) | COM2 frequency | bound to drum 1 |
| `0x401` | — | bound to icon 0 |
| `0x402` | — | bound to string 0 |
| `0x403` | — | looked up: every tick |

)");
    EXPECT_EQ(table("Shapes", "Elements"), R"(### Elements

Drawn in this order, each over those before it; a child's position is in gauge pixels too.

| element | kind | in | at | picture | host variables |
|---|---|---|---|---|---|
| 0 | image 0 | — | 0, 0 | `282_audio_face.bmp` | — |
| 1 | icon 0 | 0 | 1, 2 | one of `283_audio_outer_marker_lit.bmp`, `284_audio_middle_marker_lit.bmp`, `285_audio_inner_marker_lit.bmp` | — |
| 2 | icon 1 | 0 | 3, 4 | one of `283_audio_outer_marker_lit.bmp`, `284_audio_middle_marker_lit.bmp`, `285_audio_inner_marker_lit.bmp` | — |
| 3 | icon 2 | 0 | 5, 6 | one of `283_audio_outer_marker_lit.bmp`, `284_audio_middle_marker_lit.bmp`, `285_audio_inner_marker_lit.bmp` | — |
| 4 | drum 0 | 3 | 7, 8 | strip `273_transponder_drum.bmp` over `274_transponder_drum_companion.bmp` | — |
| 5 | drum 1 | 0 | 9, 10 | strip `273_transponder_drum.bmp` over `274_transponder_drum_companion.bmp` | — |
| 6 | string 0 | 0 | 11, 12 | text of 3 characters in a 40 × 20 box, #000000 | — |
| 7 | string 1 | 0 | 13, 14 | text of 3 characters in a 40 × 20 box, #000000 | — |
| 8 | element 0 | 0 | 15, 16 | — | — |
| 9 | image 1 | 0 | 17, 18 | `284_audio_middle_marker_lit.bmp` | — |
| 10 | element 0 | 9 | 19, 20 | — | — |

)");
    EXPECT_EQ(table("Clicks", "L-variables"), R"(### L-variables

| name | registered | read | written |
|---|---|---|---|
| `click 104 4 flags 0x20200000` | a click in area 9 | — | — |
| `click 19 19 flags 0x20000000` | a click in area 1 | — | — |
| `click 300 44 flags 0x20000000` | a click in area 6 | — | — |
| `click 45 13 flags 0x20000000` | a click in area 2 | — | — |
| `click 74 9 flags 0x20000000` | a click in area 3 | — | — |
| `odd tick` | some ticks | — | — |

)");
    EXPECT_EQ(table("Clicks", "Key events"), R"(### Key events

| event | sent by | on |
|---|---|---|
| `0x10070` | the host | a click in area 5 |
| `0x10070` | the host | a click in area 10 |

)");
    EXPECT_EQ(table("Clicks", "Mouse areas"), R"(### Mouse areas

Where areas overlap, the innermost one takes the click, the cursor and the tooltip.

| area | kind | in | rectangle | cursor | tooltip | a click |
|---|---|---|---|---|---|---|
| 0 | whole gauge | — | 0, 0, 719, 162 | — | — | — |
| 1 | area | 0 | 10, 10, 20, 20 | hand (5) | — | a handler of the module runs; it registers `click 19 19 flags 0x20000000` |
| 2 | area | 0 | 40, 10, 11, 7 | hand (5) | — | a handler of the module runs; it registers `click 45 13 flags 0x20000000` |
| 3 | area | 0 | 60, 0, 30, 30 | hand (5) | — | a handler of the module runs; it registers `click 74 9 flags 0x20000000` |
| 4 | group | 0 | 70, 10, 10, 10 | — | — | — |
| 5 | area | 4 | 70, 10, 10, 10 | up arrow (1) | — | the host sends `0x10070` |
| 6 | area | 0 | 0, 40, 600, 10 | hand (5) | — | a handler of the module runs; it registers `click 300 44 flags 0x20000000` |
| 7 | area | 0 | 100, 0, 10, 10 | hand (5) | — | a handler of the module would run, but the areas over this one take every click |
| 8 | group | 0 | 100, 0, 10, 10 | — | — | — |
| 9 | area | 8 | 100, 0, 10, 10 | down arrow (2) | — | a handler of the module runs; it registers `click 104 4 flags 0x20200000` |
| 10 | area | 0 | 120, 0, 5, 5 | kind 7 | — | the host sends `0x10070` |
| 11 | area | 0 | 130, 0, 5, 5 | — | — | nothing |
| 12 | group | 0 | 140, 0, 5, 5 | — | `0x1234` | — |

)");
}

} // namespace
} // namespace bench
