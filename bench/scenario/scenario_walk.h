// The order a scenario's lines run in, tick by tick: a `tick N` line is N
// single ticks, so that a walk can stop between any two. The execution
// carries the lines out as it walks; the live panel's mirror writes them
// out; both walk the same way because both walk with this.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "bench/scenario/language.h"

namespace bench {

class ScenarioWalk {
public:
    // `lines` outlive the walk.
    explicit ScenarioWalk(const std::vector<ScenarioLine> &lines) : lines_(lines) {}

    bool Finished() const { return ticks_left_ == 0 && next_ == lines_.size(); }

    // Gives `each` every line up to the next single tick, and takes that
    // tick; true when there was one, false at the end of the scenario. A line
    // that `each` throws on is passed: the next walk goes on after it.
    template <class Each>
    bool Advance(Each each)
    {
        for (;;) {
            if (ticks_left_ > 0) {
                --ticks_left_;
                return true;
            }
            if (next_ == lines_.size())
                return false;
            const ScenarioLine &line = lines_[next_++];
            if (const TickCommand *tick = std::get_if<TickCommand>(&line.command)) {
                ticks_left_ = tick->count;
                tick_line_ = line.line;
                continue;
            }
            each(line);
        }
    }

    // The `tick` line of the tick last taken.
    int TickLine() const { return tick_line_; }

private:
    const std::vector<ScenarioLine> &lines_;
    std::size_t next_ = 0; // the next line to walk
    int ticks_left_ = 0;   // of the `tick` line at tick_line_
    int tick_line_ = 0;
};

} // namespace bench
