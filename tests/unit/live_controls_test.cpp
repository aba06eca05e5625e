// The live panel's controls and its recorder, without a server: the coded
// forms a pilot's units are converted to, and how a session becomes a script.
#if defined(AVSTACK_LIVE)

#include <gtest/gtest.h>

#include "bench/live/controls.h"
#include "bench/live/recorder.h"

namespace bench::live {
namespace {

TEST(LiveControls, EveryChannelOfEachBandComesBackFromItsCodedForm)
{
    struct Band {
        bool com;
        int32_t lowest, highest, channel;
    };
    for (Band band : {Band{true, 118000, 136975, 25}, Band{false, 108000, 117950, 50}})
        for (int32_t kilohertz = band.lowest; kilohertz <= band.highest; kilohertz += band.channel)
            ASSERT_EQ(ChannelOf(ChannelCode(kilohertz), band.com), kilohertz) << kilohertz;
    EXPECT_EQ(ChannelCode(118025), 0x1802u);
    EXPECT_EQ(ChannelCode(136975), 0x3697u);
    EXPECT_EQ(SquawkCode(7700), 0x7700u);
    EXPECT_EQ(SquawkOf(0x1200), 1200);
}

TEST(LiveControls, TheAdfFrequencyIsWrittenAsTheTwoTokensTheGaugeReads)
{
    Bench bench(AVSTACK_MODULE_PATH);
    const Control &adf = *FindControl("adf");
    struct Case {
        double kilohertz;
        uint32_t low, high;
    };
    for (Case test : {Case{1345.5, 0x345, 0x105}, Case{190.0, 0x190, 0x000}, Case{1799.9, 0x799, 0x109}}) {
        EXPECT_EQ(CheckControl(adf, test.kilohertz), std::nullopt);
        WriteControl(bench, adf, test.kilohertz);
        EXPECT_EQ(bench.Variables().Coded(0x10), test.low) << test.kilohertz;
        EXPECT_EQ(bench.Variables().Coded(0x12), test.high) << test.kilohertz;
        EXPECT_DOUBLE_EQ(ReadControl(bench, adf), test.kilohertz);
    }
    EXPECT_NE(CheckControl(adf, 189.9), std::nullopt);
    EXPECT_NE(CheckControl(adf, 400.05), std::nullopt);
}

TEST(LiveRecorder, TicksMergeButNotAcrossTheStartOfTheRecording)
{
    Recorder recorder("place RadioAdf\n", "start.scn");
    recorder.Ticks(2);
    recorder.Ticks(3);
    recorder.Start();
    recorder.Ticks(4);
    recorder.Ticks(1);
    recorder.Line("lvar SW_ADF_ON 0");
    recorder.Event(0x10071, 0);
    Bench nothing_placed(AVSTACK_MODULE_PATH);
    std::string text = recorder.Stop(nothing_placed.GetPanel());
    EXPECT_NE(text.find("place RadioAdf\n\n# What the page did before Record, so that the module is in the same "
                        "state.\ntick 5\n\n# Recorded.\nclear log\ntick 5\nlvar SW_ADF_ON 0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("expect events 0x10071:0\n"), std::string::npos);
    EXPECT_THROW(recorder.Stop(nothing_placed.GetPanel()), std::runtime_error); // no recording runs
}

} // namespace
} // namespace bench::live

#endif
