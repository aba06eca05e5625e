// The scenario lines a session writes as it acts, and the recording made of
// them. Each action's lines wait here until the session journals them with
// its call (Take); Stop reads the journal back as a scenario: every action
// since the module was loaded, ticks merged into `tick N` lines, so that a
// recording made at any moment replays from the same state, then checks of
// what every placed gauge shows and of the key events sent since Start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/live/session/session_journal.h"
#include "bench/panel/panel.h"

namespace bench::live {

class Recorder {
public:
    // The script starts with `start_lines`, the state the session began from.
    Recorder(std::string start_lines, std::string start_name);

    void SetStartLines(std::string start_lines) { start_lines_ = std::move(start_lines); }

    // One action in the scenario language (a line, or lines joined by '\n').
    void Line(const std::string &line, const std::string &comment = {});
    // A line that sets `what` (a control's variable, the highlight, a code's
    // failure): of settings in a row each thing's last is kept, as nothing
    // between them runs the module.
    void Setting(const std::string &what, const std::string &line, const std::string &comment = {});
    void Ticks(int count);
    void Event(uint32_t event, uint32_t value);
    // The lines written since the last Take, for the journal's entry of the action that wrote them.
    std::vector<RecordedLine> Take() { return std::exchange(pending_, {}); }

    bool Recording() const { return recording_; }
    // Forgets the lines not yet taken: for a session back where it started
    // (a reset, which clears the journal too), while no recording runs.
    void Restart();
    // Both throw std::runtime_error when the journal has grown past its bound.
    // The session journals StartRecording after Start, and StopRecording
    // after Stop: the recording runs from the last StartRecording entry.
    void Start(const SessionJournal &journal);
    std::string Stop(const SessionJournal &journal, const Panel &panel);

private:
    std::string start_lines_, start_name_;
    std::vector<RecordedLine> pending_;
    bool recording_ = false;
    std::vector<std::pair<uint32_t, uint32_t>> events_;
    bool overflowed_ = false; // of events_
};

// `expect` lines for what each placement shows: every drum's value, icon's
// picture, string's text, and whether each is hidden.
std::string ShownChecks(const Panel &panel);

} // namespace bench::live
