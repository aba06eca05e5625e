// What a live session was asked to do since it started, one entry an action:
// the call made on it, so that a fresh session (a rebuilt module, a changed
// start file) is brought to the same state by making the same calls again
// (journal_replay.cpp), and the lines it wrote in the scenario language, of
// which the recording is made (recorder.h). The calls: the clicks, switches
// and frequencies, failures, highlight, the flight started and stopped at
// the same ticks, recordings, panel.cfg layouts. Ticks in a row are one
// entry. Of settings in a row (a control, the highlight, a code's failure)
// each thing's last is kept: nothing between them runs the module, which so
// never sees the earlier ones, and a replay needs only the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/live/session/cockpit_knobs.h"
#include "bench/panel/panel_config.h"

namespace bench::live {

enum class Button { Left, Right };

// A line an action wrote in the scenario language, or the ticks it ran.
struct RecordedLine {
    std::string text; // a line, or lines joined by '\n'; empty for ticks
    int ticks = 0;
    // What the line sets (a control's variable, the highlight, a code's
    // failure), if it is a setting: of settings in a row the recording keeps
    // each thing's last.
    std::string setting = {};
};

namespace journal {
struct Ticks { int count; };
struct Click { std::string placement; int32_t x, y; Button button; };
struct Control { std::string id; double value; };
struct Select { int32_t code; };
struct Failure { std::string code; bool fail; };
struct StartFlight { bool keep_radios; };
struct StopFlight {};
struct StartRecording {};
struct StopRecording {};
struct Panel { std::shared_ptr<const PanelWindow> window; std::shared_ptr<const Bitmap> bitmap; }; // rare: kept small
struct Knob { std::string placement, knob; KnobAction action; };
struct Reset {};
struct Started {}; // the session's own start: its lines are recorded, and a new session makes its own
} // namespace journal

using JournalCall = std::variant<journal::Ticks, journal::Click, journal::Control, journal::Select, journal::Failure,
                                 journal::StartFlight, journal::StopFlight, journal::StartRecording,
                                 journal::StopRecording, journal::Panel, journal::Knob, journal::Reset,
                                 journal::Started>;

struct JournalEntry {
    JournalCall call;
    std::vector<RecordedLine> lines;
};

// Appends `line` to `lines`, ticks merged into ticks just before.
void AppendLine(std::vector<RecordedLine> &lines, RecordedLine line);

class SessionJournal {
public:
    void Add(JournalCall call, std::vector<RecordedLine> lines = {});
    void Ticks(int count, std::vector<RecordedLine> lines = {});
    // Empty again, and no longer overflowed.
    void Clear();

    const std::vector<JournalEntry> &Entries() const { return entries_; }
    // Past MaximumEntries, or as many lines, nothing more is kept, and the
    // session can be neither replayed nor recorded until the journal is
    // cleared (a reset).
    bool Overflowed() const { return overflowed_; }

    static constexpr std::size_t MaximumEntries = 200000;

private:
    bool Fits(std::size_t more_entries, std::size_t more_lines);

    std::vector<JournalEntry> entries_;
    std::size_t lines_ = 0;
    bool overflowed_ = false;
};

} // namespace bench::live
