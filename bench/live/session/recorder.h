// A session kept as a scenario: every action since the module was loaded,
// ticks merged into `tick N` lines, so that a recording made at any moment
// replays from the same state. Record marks where the recording begins; Stop
// returns the whole script with checks of what every placed gauge shows and
// of the key events sent since Record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

    bool Recording() const { return start_.has_value(); }
    // Forgets every action so far, and that there were too many: for a
    // session back where it started (a reset), while no recording runs.
    void Restart();
    // Both throw std::runtime_error when the script has grown past its bound.
    void Start();
    std::string Stop(const Panel &panel);

    // Actions kept at most; a session past this is not recorded any more, until a Restart.
    static constexpr std::size_t MaximumEntries = 200000;

private:
    struct Entry {
        std::string text; // empty for ticks
        int ticks;
        std::string setting = {}; // what the line sets, if it is a Setting
    };
    void Add(Entry entry);

    std::string start_lines_, start_name_;
    std::vector<Entry> script_;
    std::optional<std::size_t> start_;
    std::vector<std::pair<uint32_t, uint32_t>> events_;
    bool overflowed_ = false;
};

// `expect` lines for what each placement shows: every drum's value, icon's
// picture, string's text, and whether each is hidden.
std::string ShownChecks(const Panel &panel);

} // namespace bench::live
