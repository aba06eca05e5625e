// The live panel's controls and its recorder, without a server: the coded
// forms a pilot's units are converted to, the cockpit's own knobs, and how a
// session becomes a script.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "bench/host/gauge_sizes.h"

#include "bench/live/session/cockpit_knobs.h"
#include "bench/live/session/controls.h"
#include "bench/live/session/drawn_parts.h"
#include "bench/live/session/recorder.h"
#include "bench/live/session/session_journal.h"
#include "bench/state/aircraft.h"

namespace bench::live {
namespace {

// The coded form keeps four decimal digits, one per hex digit: 118025 kHz loses its leading 1 and
// its last digit and becomes 0x1802. The way back has to restore both, so the trip is tried for
// each channel and not just for a few samples.
TEST(LiveControls, EveryChannelOfEachBandComesBackFromItsCodedForm)
{
    // Frequencies in kilohertz. Both ends are channels themselves, so the loop below includes the
    // highest.
    struct Band {
        const ChannelBand &band;
        int32_t lowest, highest, channel;
    };
    // That makes 760 COM channels, (136975 - 118000) / 25 + 1, and 200 NAV channels.
    for (Band band : {Band{ComBand, 118000, 136975, 25}, Band{NavBand, 108000, 117950, 50}})
        for (int32_t kilohertz = band.lowest; kilohertz <= band.highest; kilohertz += band.channel)
            ASSERT_EQ(ChannelKilohertz(ChannelCode(kilohertz), band.band), kilohertz) << kilohertz;
    // The round trip alone would also pass if both conversions shared the same mistake, so a few
    // codes are pinned as literals.
    EXPECT_EQ(ChannelCode(118025), 0x1802u);
    EXPECT_EQ(ChannelCode(136975), 0x3697u);
    // A squawk keeps all four digits: decimal 7700 reads the same in hex.
    EXPECT_EQ(SquawkCode(7700), 0x7700u);
    EXPECT_EQ(SquawkOf(0x1200), 1200);
}

// A DME over its station reads 0 NM and 0 knots; -1 is its "no reading";
// just past either end is refused.
TEST(LiveControls, TheDmeReadingsTakeTheirWholeRangeAndNoReading)
{
    struct Case {
        const char *id;
        double value;
        bool taken;
    };
    const Case cases[] = {
        {"dme1_distance", 0, true},    {"dme1_distance", 9999.9, true}, {"dme1_distance", -1, true},
        {"dme1_distance", -0.5, false}, {"dme1_distance", 10000, false}, {"dme1_speed", 0, true},
        {"dme1_speed", 3000, true},    {"dme1_speed", 3001, false},
    };
    for (const Case &row : cases) {
        const Control *control = FindControl(row.id);
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_EQ(!CheckControl(*control, row.value).has_value(), row.taken) << row.id << " " << row.value;
    }
}

// The low token holds the hundreds, tens and units, the high token the thousands in its third hex
// digit and the tenths in its last. So 1345.5 splits into 0x345 and 0x105.
TEST(LiveControls, TheAdfFrequencyIsWrittenAsTheTwoTokensTheGaugeReads)
{
    Bench bench(AVSTACK_MODULE_PATH);
    const Control &adf = *FindControl("adf");
    struct Case {
        double kilohertz;
        uint32_t low, high;
    };
    // 190.0 is the lowest frequency accepted and leaves the high token at zero. 1799.9 has no
    // exact binary form, so a conversion that cut off instead of rounding could lose a tenth.
    for (Case test : {Case{1345.5, 0x345, 0x105}, Case{190.0, 0x190, 0x000}, Case{1799.9, 0x799, 0x109}}) {
        EXPECT_EQ(CheckControl(adf, test.kilohertz), std::nullopt);
        WriteControl(bench, adf, test.kilohertz);
        EXPECT_EQ(bench.Variables().Coded(0x10), test.low) << test.kilohertz;
        EXPECT_EQ(bench.Variables().Coded(0x12), test.high) << test.kilohertz;
        // Reading has to join both tokens again, which shows that neither write spoiled the other.
        EXPECT_DOUBLE_EQ(ReadControl(bench, adf), test.kilohertz);
    }
    // CheckControl returns a value when it refuses. 189.9 lies just below the range; 400.05 is
    // inside it but falls between tenths, which the single tenths digit cannot hold.
    EXPECT_NE(CheckControl(adf, 189.9), std::nullopt);
    EXPECT_NE(CheckControl(adf, 400.05), std::nullopt);
}

// Each kind of knob at the ends of its travel, where faults hide: a selector
// stops, a digit and a tuner go round, a spring position comes back.
TEST(CockpitKnobs, TurnWithinTheirTravel)
{
    // The value is what the control holds before the action, turned what it must hold after it.
    struct Case {
        const char *gauge, *knob;
        double value;
        KnobAction action;
        double turned;
    };
    // The squawk digits run from 0 to 7 and each turns alone, without carry or borrow: units down
    // from 1200 gives 1207, tens up from 1277 gives 1207. The megahertz knobs likewise keep the
    // channel, so 118.5 down becomes 136.5.
    const Case cases[] = {
        // gauge              knob             value    action               turned
        {"RadioTrans",        "mode",          3,       KnobAction::Down,    2},
        {"RadioTrans",        "mode",          3,       KnobAction::Up,      3},       // ALT is the last position that stays
        {"RadioTrans",        "mode",          0,       KnobAction::Down,    0},
        {"RadioTrans",        "mode",          3,       KnobAction::Hold,    4},       // TST while pressed
        {"RadioTrans",        "mode",          4,       KnobAction::Release, 3},
        {"RadioTrans",        "mode",          1,       KnobAction::Release, 1},       // moved meanwhile: stays
        {"RadioTrans",        "mode",          4,       KnobAction::Down,    3},
        {"RadioTrans",        "thousands",     1200,    KnobAction::Up,      2200},
        {"RadioTrans",        "thousands",     7200,    KnobAction::Up,      200},     // 7 goes round to 0
        {"RadioTrans",        "units",         1200,    KnobAction::Down,    1207},
        {"RadioTrans",        "tens",          1277,    KnobAction::Up,      1207},
        {"RadioDME",          "power",         1,       KnobAction::Flip,    0},
        {"RadioDME",          "source",        0,       KnobAction::Up,      1},
        {"RadioDME",          "source",        1,       KnobAction::Up,      1},
        {"RadioCom1Nav1_1",   "com_channel",   118.5,   KnobAction::Up,      118.525},
        {"RadioCom1Nav1_1",   "com_channel",   118.975, KnobAction::Up,      118.0},   // the channel goes round, the MHz stay
        {"RadioCom1Nav1_1",   "com_channel",   118.0,   KnobAction::Down,    118.975},
        {"RadioCom1Nav1_1",   "com_megahertz", 118.5,   KnobAction::Down,    136.5},   // round within the band
        {"RadioCom1Nav1_1",   "com_megahertz", 136.975, KnobAction::Up,      118.975},
        {"RadioCom1Nav1_1",   "nav_channel",   108.95,  KnobAction::Up,      108.0},
        {"RadioCom1Nav1_1",   "nav_megahertz", 117.95,  KnobAction::Up,      108.95},
        {"RadioCom2Nav2",     "nav_power",     0,       KnobAction::Up,      1},
    };
    for (const Case &test : cases) {
        const CockpitKnob *knob = FindKnob(test.gauge, test.knob);
        // The knob is dereferenced next, so a missing one has to end the test here.
        ASSERT_NE(knob, nullptr) << test.gauge << " " << test.knob;
        const Control &control = *FindControl(knob->control);
        // Turned only computes the new value from the one passed in; no bench is needed and
        // nothing is written.
        double turned = Turned(*knob, control, test.value, test.action);
        // Steps such as 0.025 are not exact in binary, hence the tolerance.
        EXPECT_NEAR(turned, test.turned, 1e-9) << test.gauge << " " << test.knob << " from " << test.value;
        // Wherever a knob ends up, its control must accept the value, the pressed TST position
        // included.
        EXPECT_EQ(CheckControl(control, turned), std::nullopt) << test.gauge << " " << test.knob;
    }
    // An action that a kind of knob does not have throws instead of leaving the value as it was: a
    // selector cannot be flipped, a power switch cannot be held.
    EXPECT_THROW(Turned(*FindKnob("RadioTrans", "mode"), *FindControl("SW_TRANS_POS"), 3, KnobAction::Flip),
                 std::invalid_argument);
    EXPECT_THROW(Turned(*FindKnob("RadioDME", "power"), *FindControl("SW_DME_ON"), 1, KnobAction::Hold),
                 std::invalid_argument);
}

// Every knob lies within its gauge, over none of the module's areas (the
// gauge's own clicks stay the gauge's), and names a control that exists.
TEST(CockpitKnobs, StandOnTheirGaugesBesideTheModulesAreas)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::vector<ModuleGauge> gauges = MeasureGauges(bench.Linkage(), ResourceScript::Load(SourceResourceScript()));
    for (const CockpitKnob &knob : CockpitKnobs()) {
        SCOPED_TRACE(std::string(knob.gauge) + " " + knob.id);
        auto gauge = std::find_if(gauges.begin(), gauges.end(), [&](const ModuleGauge &g) { return g.name == knob.gauge; });
        ASSERT_NE(gauge, gauges.end());
        // The right and bottom edges are exclusive, so a knob may end exactly at the gauge's
        // border.
        EXPECT_TRUE(knob.x >= 0 && knob.y >= 0 && knob.x + knob.width <= gauge->width &&
                    knob.y + knob.height <= gauge->height);
        const MouseArea *areas = bench.GetPanel().FindGauge(knob.gauge)->mouse_areas;
        if (knob.kind == KnobKind::Areas) {
            // Its steps: two of the module's areas that send events, one tuning up, one down.
            std::vector<PlacedArea> placed = PlaceMouseAreas(areas);
            for (auto [number, cursor] : {std::pair{knob.up_area, 1u}, std::pair{knob.down_area, 2u}}) { // up, down arrows
                // The knob's area numbers index the placed list, so the bound is checked before
                // the lookups.
                ASSERT_LT(number, static_cast<int>(placed.size()));
                EXPECT_EQ(placed[static_cast<std::size_t>(number)].row->kind, ChildArea);
                EXPECT_EQ(placed[static_cast<std::size_t>(number)].row->cursor, cursor);
            }
        } else {
            EXPECT_NE(FindControl(knob.control), nullptr) << knob.control;
        }
        // Knobs of both kinds are sampled at every second pixel each way. A null target means that
        // no area of the module takes the click there.
        for (int32_t x = knob.x; x < knob.x + knob.width; x += 2)
            for (int32_t y = knob.y; y < knob.y + knob.height; y += 2)
                ASSERT_EQ(ClickTarget(areas, x, y), nullptr) << x << ", " << y;
    }
}

// A control nothing works lies within its gauge, over none of the module's
// areas and none of the bench's knobs: where something works, the page must
// not call it unworked. A display window lies within its gauge.
TEST(DrawnParts, UnworkedControlsStandWhereNothingWorksAndDisplaysOnTheirGauges)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::vector<ModuleGauge> gauges = MeasureGauges(bench.Linkage(), ResourceScript::Load(SourceResourceScript()));
    auto within = [&](const char *name, int32_t x, int32_t y, int32_t width, int32_t height) {
        auto gauge = std::find_if(gauges.begin(), gauges.end(), [&](const ModuleGauge &g) { return g.name == name; });
        return gauge != gauges.end() && x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= gauge->width &&
               y + height <= gauge->height;
    };
    for (const UnworkedControl &control : UnworkedControls()) {
        SCOPED_TRACE(std::string(control.gauge) + " " + control.label);
        EXPECT_TRUE(within(control.gauge, control.x, control.y, control.width, control.height));
        const MouseArea *areas = bench.GetPanel().FindGauge(control.gauge)->mouse_areas;
        for (int32_t x = control.x; x < control.x + control.width; ++x)
            for (int32_t y = control.y; y < control.y + control.height; ++y)
                ASSERT_EQ(ClickTarget(areas, x, y), nullptr) << x << ", " << y;
        for (const CockpitKnob &knob : CockpitKnobs())
            EXPECT_FALSE(std::string_view(knob.gauge) == control.gauge && knob.x < control.x + control.width &&
                         control.x < knob.x + knob.width && knob.y < control.y + control.height &&
                         control.y < knob.y + knob.height)
                << "over the bench's " << knob.label;
    }
    for (const DisplayWindow &window : DisplayWindows())
        EXPECT_TRUE(within(window.gauge, window.x, window.y, window.width, window.height)) << window.gauge;
}

// A session's recorder and journal as the session keeps them: each action's
// lines journaled with its call.
struct RecordedSession {
    Recorder recorder{"place RadioAdf\n", "start.scn"};
    SessionJournal journal;
    Bench nothing_placed{AVSTACK_MODULE_PATH};

    void Journal(JournalCall call)
    {
        if (const auto *ticks = std::get_if<journal::Ticks>(&call))
            journal.Ticks(ticks->count, recorder.Take());
        else
            journal.Add(std::move(call), recorder.Take());
    }
    void Ticks(int count)
    {
        recorder.Ticks(count);
        Journal(journal::Ticks{count});
    }
    void Set(const std::string &id, int value)
    {
        recorder.Setting(id, "token 0x2a " + std::to_string(value));
        Journal(journal::Control{id, static_cast<double>(value)});
    }
    void Start()
    {
        recorder.Start(journal);
        Journal(journal::StartRecording{});
    }
    std::string Stop()
    {
        std::string text = recorder.Stop(journal, nothing_placed.GetPanel());
        Journal(journal::StopRecording{});
        return text;
    }
};

TEST(LiveRecorder, TicksMergeButNotAcrossTheStartOfTheRecording)
{
    RecordedSession session;
    session.Ticks(2);
    session.Ticks(3);
    session.Start();
    session.Ticks(4);
    session.Ticks(1);
    session.recorder.Line("lvar SW_ADF_ON 0");
    session.Journal(journal::Knob{"RadioAdf", "power", KnobAction::Flip});
    session.recorder.Event(0x10071, 0);
    std::string text = session.Stop();
    EXPECT_NE(text.find("place RadioAdf\n\n# What the page did before Record, so that the module is in the same "
                        "state.\ntick 5\n\n# Recorded.\nclear log\ntick 5\nlvar SW_ADF_ON 0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("expect events 0x10071:0\n"), std::string::npos);
    EXPECT_THROW(session.Stop(), std::runtime_error); // no recording runs
}

// Settings in a row keep each thing's last, never one from before Record,
// also where the journal keeps both calls (a knob's turn, which a replay must
// make); a journal past its bound is refused until a restart, which a
// recording under way holds off.
TEST(LiveRecorder, SettingsInARowKeepTheLastAndARestartEndsAnOverflow)
{
    RecordedSession session;
    session.Set("com1_standby", 1);
    session.recorder.Setting("select", "select 3");
    session.Journal(journal::Select{3});
    session.Set("com1_standby", 2);
    session.Start();
    session.Set("com1_standby", 3);
    session.Ticks(1);
    session.recorder.Setting("com1_standby", "token 0x2a 9", "the bench's COMM knob");
    session.Journal(journal::Knob{"RadioCom1Nav1", "com_whole", KnobAction::Up});
    session.Set("com1_standby", 4);
    std::string text = session.Stop();
    EXPECT_NE(text.find("same state.\nselect 3\ntoken 0x2a 2\n\n# Recorded.\nclear log\ntoken 0x2a 3\ntick 1\n"
                        "token 0x2a 4\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("token 0x2a 9"), std::string::npos) << text;

    for (std::size_t i = 0; i <= SessionJournal::MaximumEntries; ++i) {
        session.recorder.Line("click RadioAdf 172 20");
        session.Journal(journal::Click{"RadioAdf", 172, 20, Button::Left});
    }
    EXPECT_THROW(session.Start(), std::runtime_error);
    session.recorder.Restart(); // a reset: the journal starts afresh
    session.journal.Clear();
    EXPECT_NO_THROW(session.Start());
    session.recorder.Restart(); // a recording runs: nothing is forgotten
    for (std::size_t i = 0; i <= SessionJournal::MaximumEntries; ++i) {
        session.recorder.Line("click RadioAdf 172 20");
        session.Journal(journal::Click{"RadioAdf", 172, 20, Button::Left});
    }
    EXPECT_THROW(session.Stop(), std::runtime_error);
}

} // namespace
} // namespace bench::live
