// The session's journal: of settings in a row each thing's last is kept,
// and nothing else is merged away, since a replay must make every call the
// module could have seen.

#include <gtest/gtest.h>

#include "bench/live/session/session_journal.h"

namespace bench::live {
namespace {

// An entry as a word, for tables: "com1=1", "select=2", "fail:x", "ticks:3", "click", "knob".
std::string Word(const JournalCall &entry)
{
    if (const auto *control = std::get_if<journal::Control>(&entry))
        return control->id + "=" + std::to_string(static_cast<int>(control->value));
    if (const auto *select = std::get_if<journal::Select>(&entry))
        return "select=" + std::to_string(select->code);
    if (const auto *failure = std::get_if<journal::Failure>(&entry))
        return (failure->fail ? "fail:" : "unfail:") + failure->code;
    if (const auto *ticks = std::get_if<journal::Ticks>(&entry))
        return "ticks:" + std::to_string(ticks->count);
    if (std::holds_alternative<journal::Click>(entry))
        return "click";
    return "knob";
}

struct Case {
    const char *name;
    std::vector<JournalCall> added;
    std::vector<std::string> kept;
};

TEST(LiveJournal, KeepsEachThingsLastSettingInARunAndEverythingElse)
{
    const journal::Click click{"RadioAdf", 172, 20, Button::Left};
    const journal::Knob flip{"RadioDME", "power", KnobAction::Flip};
    const Case cases[] = {
        {"one control set again", {journal::Control{"com1", 1}, journal::Control{"com1", 2}}, {"com1=2"}},
        {"settings of other things between",
         {journal::Control{"com1", 1}, journal::Select{3}, journal::Failure{"x", true}, journal::Control{"com1", 2},
          journal::Failure{"x", false}, journal::Select{4}},
         {"com1=2", "unfail:x", "select=4"}},
        {"two controls both kept", {journal::Control{"com1", 1}, journal::Control{"nav1", 2}}, {"com1=1", "nav1=2"}},
        {"a tick between: the module saw the first",
         {journal::Control{"com1", 1}, journal::Ticks{1}, journal::Control{"com1", 2}},
         {"com1=1", "ticks:1", "com1=2"}},
        {"a click between", {journal::Select{1}, click, journal::Select{2}}, {"select=1", "click", "select=2"}},
        {"a knob is no setting: each turn counts", {flip, flip}, {"knob", "knob"}},
        {"ticks in a row are one entry", {journal::Ticks{2}, journal::Ticks{3}}, {"ticks:5"}},
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.name);
        SessionJournal journal;
        for (const JournalCall &entry : one.added) {
            if (const auto *ticks = std::get_if<journal::Ticks>(&entry))
                journal.Ticks(ticks->count);
            else
                journal.Add(entry);
        }
        std::vector<std::string> kept;
        for (const JournalEntry &entry : journal.Entries())
            kept.push_back(Word(entry.call));
        EXPECT_EQ(kept, one.kept);
    }
}

TEST(LiveJournal, OverflowsPastItsBoundAndClearsAgain)
{
    SessionJournal journal;
    for (std::size_t i = 0; i <= SessionJournal::MaximumEntries; ++i)
        journal.Add(journal::Knob{"RadioDME", "power", KnobAction::Flip});
    EXPECT_TRUE(journal.Overflowed());
    EXPECT_EQ(journal.Entries().size(), SessionJournal::MaximumEntries);
    journal.Clear();
    EXPECT_FALSE(journal.Overflowed());
    EXPECT_TRUE(journal.Entries().empty());
}

} // namespace
} // namespace bench::live
