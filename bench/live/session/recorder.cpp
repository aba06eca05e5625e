#include "bench/live/session/recorder.h"

#include <stdexcept>

#include "bench/live/session/scenario_text.h"
#include "bench/scenario/runner.h"

namespace bench::live {

Recorder::Recorder(std::string start_lines, std::string start_name)
    : start_lines_(std::move(start_lines)), start_name_(std::move(start_name))
{
}

void Recorder::Add(Entry entry)
{
    if (script_.size() >= MaximumEntries) {
        overflowed_ = true;
        return;
    }
    script_.push_back(std::move(entry));
}

void Recorder::Line(const std::string &line, const std::string &comment)
{
    Add({comment.empty() ? line : line + "    # " + comment, 0});
}

void Recorder::Setting(const std::string &what, const std::string &line, const std::string &comment)
{
    // Back over the settings since the last other line (and not past where the recording starts).
    std::size_t first = start_ && *start_ <= script_.size() ? *start_ : 0;
    for (std::size_t at = script_.size(); at > first && !script_[at - 1].setting.empty(); --at)
        if (script_[at - 1].setting == what) {
            script_.erase(script_.begin() + static_cast<std::ptrdiff_t>(at - 1));
            break;
        }
    Add({comment.empty() ? line : line + "    # " + comment, 0, what});
}

void Recorder::Ticks(int count)
{
    // Ticks merge into the last line, unless that line is where the recording starts.
    bool at_start = start_ && *start_ == script_.size();
    if (!script_.empty() && script_.back().ticks > 0 && !at_start)
        script_.back().ticks += count;
    else
        Add({{}, count});
}

void Recorder::Event(uint32_t event, uint32_t value)
{
    if (!start_)
        return;
    if (events_.size() >= MaximumEntries)
        overflowed_ = true;
    else
        events_.emplace_back(event, value);
}

void Recorder::Restart()
{
    if (Recording())
        return;
    script_.clear();
    events_.clear();
    overflowed_ = false;
}

void Recorder::Start()
{
    if (overflowed_)
        throw std::runtime_error("this session ran past " + std::to_string(MaximumEntries) +
                                 " actions and can no longer be recorded");
    start_ = script_.size();
    events_.clear();
}

std::string Recorder::Stop(const Panel &panel)
{
    if (!start_)
        throw std::runtime_error("no recording runs: press Record first");
    std::size_t start = *start_;
    start_.reset();
    if (overflowed_)
        throw std::runtime_error("this session ran past " + std::to_string(MaximumEntries) +
                                 " actions and can no longer be recorded");

    std::string text = "# A session of the live panel, recorded as a test.\n"
                       "# Replay: avstack-bench run FILE\n\n"
                       "# The state the session started from (" +
                       start_name_ + ").\n" + start_lines_;
    auto write = [&text](const Entry &entry) {
        text += entry.ticks > 0 ? "tick " + std::to_string(entry.ticks) : entry.text;
        text += '\n';
    };
    text += "\n# What the page did before Record, so that the module is in the same state.\n";
    for (std::size_t i = 0; i < start; ++i)
        write(script_[i]);
    text += "\n# Recorded.\nclear log\n";
    for (std::size_t i = start; i < script_.size(); ++i)
        write(script_[i]);
    text += "\n# What every gauge shows at the end.\n" + ShownChecks(panel);
    text += "\n# The key events sent since Record.\nexpect events";
    if (events_.empty())
        text += " none";
    for (auto [event, value] : events_)
        text += " " + HexNumber(event) + ":" + std::to_string(value);
    text += "\n";
    return text;
}

std::string ShownChecks(const Panel &panel)
{
    std::string text;
    for (const Placement &placement : panel.Placements()) {
        if (!placement.evaluated)
            continue;
        int drums = 0, icons = 0, strings = 0;
        for (const EvaluatedElement &element : placement.evaluation) {
            std::string what;
            std::string shown;
            if (element.kind == ElementMovingImage) {
                what = "drum " + std::to_string(drums++);
                shown = "value " + FormatNumber(element.value);
            } else if (element.kind == ElementIcon) {
                what = "icon " + std::to_string(icons++);
                shown = "picture " + FormatNumber(element.value);
            } else if (element.kind == ElementString) {
                what = "string " + std::to_string(strings++);
                shown = "text " + QuotedWord(element.text);
            } else {
                continue;
            }
            std::string prefix = "expect " + placement.name + " " + what + " ";
            if (element.has_value || element.kind == ElementString)
                text += prefix + shown + "\n";
            text += prefix + "hidden " + (element.hidden ? "yes" : "no") + "\n";
        }
    }
    return text;
}

} // namespace bench::live
