// Reading scenario lines: each malformed line is an error naming file and
// line; well-formed words, quotes, numbers and lists read as written.
#include <cmath>

#include <gtest/gtest.h>

#include "bench/scenario/parser.h"

namespace bench {
namespace {

TEST(ScenarioParser, MalformedLineIsAnErrorNamingFileAndLine)
{
    struct Case {
        const char *line;
        const char *message; // after "t.scn:3: "
    };
    const Case cases[] = {
        {"plce RadioTrans", "unknown command 'plce'; did you mean place?"},
        {"tikc", "unknown command 'tikc'; did you mean tick?"},
        {"xyzzy 3", "unknown command 'xyzzy'"},
        {"place", "'place' needs GAUGE"},
        {"place RadioTrans at Left", "'place GAUGE' may be followed only by 'as NAME'"},
        {"place RadioTrans as", "'place RadioTrans as' needs NAME after 'as'"},
        {"place RadioTrans as token", "'token' is reserved and cannot name a placement; use 'as NAME'"},
        {"tick x", "'tick' COUNT must be a whole number from 0 to 10000000, got 'x'"},
        {"tick -1", "'tick' COUNT must be a whole number from 0 to 10000000, got '-1'"},
        {"tick 2 3", "'tick 2' takes nothing more, got '3'"},
        {"evaluate now", "'evaluate' takes nothing more, got 'now'"},
        {"reload now", "'reload' takes nothing more, got 'now'"},
        {"remove RadioTrans now", "'remove RadioTrans' takes nothing more, got 'now'"},
        {"token 0x26 1.5", "'token 0x26' VALUE (a coded token takes a whole number) must be a whole number from 0 to 4294967295, got '1.5'"},
        {"token 0x26 0x100000000", "'token 0x26' VALUE (a coded token takes a whole number) must be a whole number from 0 to 4294967295, got '0x100000000'"},
        {"token 0x1F twelve", "'token 0x1F' VALUE must be a number, got 'twelve'"},
        {"token 0x1F +1", "'token 0x1F' VALUE must be a number, got '+1'"},
        {"lvar SW_ADF_ON", "'lvar SW_ADF_ON' needs VALUE"},
        {"avar \"GPS GROUND SPEED 140", "a quoted word is not closed"},
        {"avar \"GPS\"SPEED 140", "a blank must follow the closing quote"},
        {"avar GPS\"SPEED\" 140", "a quote inside a word; quote the whole word"},
        {"fail \"(L:X\\n, number)\"", "only \\\" and \\\\ may follow a backslash in a quoted word"},
        {"buffer 2000000", "'buffer' BYTES must be a whole number from 0 to 1048576, got '2000000'"},
        {"precision half", "'precision' takes single, double or extended, got 'half'"},
        {"clear logs", "'clear' takes log or track, got 'logs'"},
        {"click RadioAdf 10", "'click RadioAdf 10' needs Y"},
        {"render RadioAdf", "'render RadioAdf' needs FILE"},
        {"render RadioAdf /tmp/adf.png", "a picture is written in the scenario's folder or below it, not to '/tmp/adf.png'"},
        {"render stack ../stack.png", "a picture is written in the scenario's folder or below it, not to '../stack.png'"},
        {"render stack pictures/../../stack.png",
         "a picture is written in the scenario's folder or below it, not to 'pictures/../../stack.png'"},
        {"render stack \"a\\\\..\\\\b.png\"", "a picture is written in the scenario's folder or below it, not to 'a\\..\\b.png'"},
        {"expect", "'expect' needs what to check"},
        {"expect RadioTrans dial 0 value 1", "'expect RadioTrans' takes image, icon, drum, string, element, cursor or tooltip, got 'dial'"},
        {"expect RadioTrans drum 0 text \"1\"", "'expect RadioTrans drum 0' takes value or hidden, got 'text'"},
        {"expect RadioTrans drum 0 hidden maybe", "'expect RadioTrans drum 0 hidden' takes yes or no, got 'maybe'"},
        {"expect RadioTrans icon 0 picture", "'expect RadioTrans icon 0 picture' needs V"},
        {"expect RadioTrans cursor 1 2 pointer", "'expect RadioTrans cursor 1 2' KIND or none must be a whole number from 0 to 4294967295, got 'pointer'"},
        {"expect lvar X missing now", "'expect lvar X missing' takes nothing more, got 'now'"},
        {"expect token 0x1F 1 now", "'expect token 0x1F 1' takes nothing more, got 'now'"},
        {"expect events 0x10344", "'expect events' entries are EVENT:VALUE, got '0x10344'"},
        {"expect events", "'expect events' needs entries EVENT:VALUE, or none"},
        {"expect calls", "'expect calls' needs entries, or none"},
        {"expect handlers", "'expect handlers' needs results, or none"},
        {"expect handlers 0 -1", "'expect handlers' entries are whole numbers 0 to 4294967295, got '-1'"},
        {"place FuelFlow as handlers", "'handlers' is reserved and cannot name a placement; use 'as NAME'"},
    };
    for (const Case &row : cases) {
        std::string text = std::string("# header\n\n") + row.line + "\ntick\n";
        try {
            ParseScenario(text, "t.scn");
            ADD_FAILURE() << "accepted: " << row.line;
        } catch (const ScenarioError &error) {
            EXPECT_EQ(error.what(), "t.scn:3: " + std::string(row.message)) << row.line;
        }
    }
}

// A panel.cfg given where a scenario is expected fails on its first line; the
// message says what the file is and where it belongs, whatever that line is.
TEST(ScenarioParser, APanelConfigGivenAsAScenarioIsToldSo)
{
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"// a comment\n[Window00]\ngauge00=avstack!RadioAdf, 0, 0\n",
         "p.cfg:1: unknown command '//'; this file reads as a panel.cfg ([Window00] on line 2), not a scenario: "
         "give a panel.cfg with --panel"},
        {"[Window Titles]\r\nWindow00=Radios\r\n\r\n  [VCOCKPIT01]  \r\n",
         "p.cfg:1: unknown command '[Window'; this file reads as a panel.cfg ([Window Titles] on line 1), not a "
         "scenario: give a panel.cfg with --panel"},
        // A scenario's slip with brackets elsewhere is only the slip.
        {"tick\n[Views]\n", "p.cfg:2: unknown command '[Views]'"},
    };
    for (const Case &row : cases) {
        try {
            ParseScenario(row.text, "p.cfg");
            ADD_FAILURE() << "accepted: " << row.text;
        } catch (const ScenarioError &error) {
            EXPECT_EQ(error.what(), std::string(row.message));
        }
    }
}

TEST(ScenarioParser, TakesEachNumberUpToItsBoundAndRefusesItPast)
{
    struct Case {
        const char *line;
        bool accepted;
    };
    const Case cases[] = {
        {"tick 0", true},
        {"tick 10000000", true},
        {"tick 10000001", false},
        {"buffer 1048576", true},
        {"buffer 1048577", false},
        {"token 4294967295 1", true},
        {"token 4294967296 1", false},
        {"token -1 1", false},
        {"token 0x26 0xFFFFFFFF", true},
        {"token 0x26 -1", false},
        {"token 0x1F 0x4000000000000000", true},  // integers are read up to 2^62;
        {"token 0x1F 0x4000000000000001", false}, // a hexadecimal one past it is no number
        {"expect token 0xFFFFFFFF 0", true},
        {"expect token 0x100000000 0", false},
        {"expect RadioTrans drum 1048576 value 0", true},
        {"expect RadioTrans drum 1048577 value 0", false},
        {"expect RadioTrans element 0 flags 0xFFFFFFFF", true},
        {"expect RadioTrans element 0 flags 0x100000000", false},
        {"expect RadioTrans cursor 2147483647 -2147483648 4294967295", true},
        {"expect RadioTrans cursor 2147483648 0 1", false},
        {"expect RadioTrans tooltip 0 -2147483649 1", false},
        {"expect RadioTrans tooltip 0 0 4294967296", false},
        {"click RadioAdf 2147483647 -2147483648", true},
        {"click RadioAdf -2147483649 0", false},
        {"click RadioAdf 0 2147483648", false},
        {"select -2147483648", true},
        {"select 2147483648", false},
        {"service RadioAdf 0xFFFFFFFF", true},
        {"service RadioAdf 0x100000000", false},
        {"ramp token 0x1F from 0 to 1 over 1 tick", true},
        {"ramp token 0x1F from 0 to 1 over 10000000 ticks", true},
        {"ramp token 0x1F from 0 to 1 over 0 ticks", false},
        {"ramp token 0x1F from 0 to 1 over 10000001 ticks", false},
        {"expect events 0xFFFFFFFF:0xFFFFFFFF 0:0", true},
        {"expect events 0x100000000:0", false},
        {"expect events 0:0x100000000", false},
        {"expect events -1:0", false},
        {"expect events 0:-1", false},
        {"expect events 0:", false},
        {"expect events :0", false},
        {"expect handlers 0xFFFFFFFF 0", true},
        {"expect handlers 0x100000000", false},
    };
    for (const Case &row : cases) {
        bool accepted = true;
        try {
            ParseScenario(row.line, "t.scn");
        } catch (const ScenarioError &) {
            accepted = false;
        }
        EXPECT_EQ(accepted, row.accepted) << row.line;
    }
}

TEST(ScenarioParser, ReadsWordsQuotesAndNumbersAsWritten)
{
    Scenario scenario = ParseScenario(
        "place RadioCom1Nav1 as Left   # a comment\n"
        "\t\n"
        "fail \"(A:GPS GROUND SPEED,  knots)\"\n"
        "expect Left string 0 text \"say \\\"hi\\\" \\\\ # not a comment\"\n"
        "token 0x1F -inf\n"
        "expect token 0x1F nan\n"
        "expect calls \"query RadioTrans\" none\n"
        "expect calls none\n"
        "expect events 0x10344:1 65536:0\n"
        "expect Left tooltip -3 7 none\n"
        "expect handlers 0 0xFFFFFFFF\n"
        "expect handlers none\n",
        "t.scn");
    ASSERT_EQ(scenario.lines.size(), 11u);
    EXPECT_EQ(scenario.lines[1].line, 3);

    auto &place = std::get<PlaceCommand>(scenario.lines[0].command);
    EXPECT_EQ(place.gauge, "RadioCom1Nav1");
    EXPECT_EQ(place.name, "Left");
    EXPECT_EQ(std::get<FailCommand>(scenario.lines[1].command).code, "(A:GPS GROUND SPEED,  knots)");
    EXPECT_EQ(std::get<ExpectElementCommand>(scenario.lines[2].command).text, "say \"hi\" \\ # not a comment");
    EXPECT_EQ(std::get<TokenCommand>(scenario.lines[3].command).number, -INFINITY);
    EXPECT_TRUE(std::isnan(std::get<ExpectTokenCommand>(scenario.lines[4].command).number));
    // Unquoted "none" alone means an empty list; among entries it is an entry.
    EXPECT_EQ(std::get<ExpectCallsCommand>(scenario.lines[5].command).calls,
              (std::vector<std::string>{"query RadioTrans", "none"}));
    EXPECT_TRUE(std::get<ExpectCallsCommand>(scenario.lines[6].command).calls.empty());
    EXPECT_EQ(std::get<ExpectEventsCommand>(scenario.lines[7].command).events,
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x10344, 1}, {0x10000, 0}}));
    auto &tooltip = std::get<ExpectPointerCommand>(scenario.lines[8].command);
    EXPECT_TRUE(tooltip.tooltip);
    EXPECT_EQ(tooltip.x, -3);
    EXPECT_EQ(tooltip.expected, std::nullopt);
    EXPECT_EQ(std::get<ExpectHandlersCommand>(scenario.lines[9].command).results,
              (std::vector<uint32_t>{0, 0xFFFFFFFF}));
    EXPECT_TRUE(std::get<ExpectHandlersCommand>(scenario.lines[10].command).results.empty());
}

} // namespace
} // namespace bench
