// What a live session was asked to do since it started, as the calls made
// on it, so that a fresh session (a rebuilt module, a changed start file)
// is brought to the same state by making the same calls again: the clicks,
// switches and frequencies, failures, highlight, the flight started and
// stopped at the same ticks, recordings, panel.cfg layouts. Ticks in a row
// are one entry. Of settings in a row (a control, the highlight, a code's
// failure) each thing's last is kept: nothing between them runs the module,
// which so never sees the earlier ones, and a replay needs only the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/live/session/cockpit_knobs.h"
#include "bench/live/session/recorder.h"
#include "bench/panel/panel_config.h"

namespace bench::live {

enum class Button { Left, Right };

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
} // namespace journal

using JournalEntry = std::variant<journal::Ticks, journal::Click, journal::Control, journal::Select, journal::Failure,
                                  journal::StartFlight, journal::StopFlight, journal::StartRecording,
                                  journal::StopRecording, journal::Panel, journal::Knob, journal::Reset>;

class SessionJournal {
public:
    void Add(JournalEntry entry);
    void Ticks(int count);
    // Empty again, and no longer overflowed.
    void Clear();

    const std::vector<JournalEntry> &Entries() const { return entries_; }
    // Past MaximumEntries nothing more is kept, and the session cannot be
    // replayed until the journal is cleared (a reset).
    bool Overflowed() const { return overflowed_; }

    // As many as a recording keeps.
    static constexpr std::size_t MaximumEntries = Recorder::MaximumEntries;

private:
    std::vector<JournalEntry> entries_;
    bool overflowed_ = false;
};

} // namespace bench::live
