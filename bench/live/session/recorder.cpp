#include "bench/live/session/recorder.h"

#include <optional>
#include <stdexcept>

#include "bench/live/session/scenario_text.h"
#include "bench/scenario/runner.h"

namespace bench::live {

Recorder::Recorder(std::string start_lines, std::string start_name)
    : start_lines_(std::move(start_lines)), start_name_(std::move(start_name))
{
}

void Recorder::Line(const std::string &line, const std::string &comment)
{
    AppendLine(pending_, {comment.empty() ? line : line + "    # " + comment, 0});
}

void Recorder::Setting(const std::string &what, const std::string &line, const std::string &comment)
{
    AppendLine(pending_, {comment.empty() ? line : line + "    # " + comment, 0, what});
}

void Recorder::Ticks(int count) { AppendLine(pending_, {{}, count}); }

void Recorder::Event(uint32_t event, uint32_t value)
{
    if (!recording_)
        return;
    if (events_.size() >= SessionJournal::MaximumEntries)
        overflowed_ = true;
    else
        events_.emplace_back(event, value);
}

void Recorder::Restart()
{
    if (Recording())
        return;
    pending_.clear();
    events_.clear();
    overflowed_ = false;
}

namespace {

std::string Overflow()
{
    return "this session ran past " + std::to_string(SessionJournal::MaximumEntries) +
           " actions and can no longer be recorded";
}

// The journal's lines as one script, and where the recording in it starts.
class Script {
public:
    void Put(const RecordedLine &line)
    {
        // Ticks merge into the last line, unless that line is where the recording starts.
        if (line.ticks > 0) {
            if (!lines_.empty() && lines_.back().ticks > 0 && !AtStart())
                lines_.back().ticks += line.ticks;
            else
                lines_.push_back(line);
            return;
        }
        // A setting: back over the settings since the last other line (not past where the recording starts).
        if (!line.setting.empty()) {
            std::size_t first = start_ && *start_ <= lines_.size() ? *start_ : 0;
            for (std::size_t at = lines_.size(); at > first && !lines_[at - 1].setting.empty(); --at)
                if (lines_[at - 1].setting == line.setting) {
                    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at - 1));
                    break;
                }
        }
        lines_.push_back(line);
    }
    void Put(const JournalEntry &entry)
    {
        for (const RecordedLine &line : entry.lines)
            Put(line);
        if (std::holds_alternative<journal::StartRecording>(entry.call))
            start_ = lines_.size();
        if (std::holds_alternative<journal::StopRecording>(entry.call))
            start_.reset();
    }
    std::size_t Start() const { return start_.value_or(lines_.size()); }
    const std::vector<RecordedLine> &Lines() const { return lines_; }

private:
    bool AtStart() const { return start_ && *start_ == lines_.size(); }

    std::vector<RecordedLine> lines_;
    std::optional<std::size_t> start_;
};

} // namespace

void Recorder::Start(const SessionJournal &journal)
{
    if (journal.Overflowed() || overflowed_)
        throw std::runtime_error(Overflow());
    recording_ = true;
    events_.clear();
}

std::string Recorder::Stop(const SessionJournal &journal, const Panel &panel)
{
    if (!recording_)
        throw std::runtime_error("no recording runs: press Record first");
    recording_ = false;
    if (journal.Overflowed() || overflowed_)
        throw std::runtime_error(Overflow());
    Script script;
    for (const JournalEntry &entry : journal.Entries())
        script.Put(entry);
    for (const RecordedLine &line : pending_)
        script.Put(line);

    std::string text = "# A session of the live panel, recorded as a test.\n"
                       "# Replay: avstack-bench run FILE\n\n"
                       "# The state the session started from (" +
                       start_name_ + ").\n" + start_lines_;
    auto write = [&text](const RecordedLine &line) {
        text += line.ticks > 0 ? "tick " + std::to_string(line.ticks) : line.text;
        text += '\n';
    };
    const std::vector<RecordedLine> &lines = script.Lines();
    std::size_t start = script.Start();
    text += "\n# What the page did before Record, so that the module is in the same state.\n";
    for (std::size_t i = 0; i < start; ++i)
        write(lines[i]);
    text += "\n# Recorded.\nclear log\n";
    for (std::size_t i = start; i < lines.size(); ++i)
        write(lines[i]);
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
