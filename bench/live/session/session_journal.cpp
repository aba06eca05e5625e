#include "bench/live/session/session_journal.h"

#include <iterator>
#include <optional>
#include <string>

namespace bench::live {

namespace {

// What a setting sets (a control, the highlight, one code's failure); none
// for an entry that is no setting. Settings call nothing in the module: one
// of another thing may go before or after it alike.
std::optional<std::string> Setting(const JournalCall &call)
{
    if (const auto *control = std::get_if<journal::Control>(&call))
        return "control " + control->id;
    if (const auto *failure = std::get_if<journal::Failure>(&call))
        return "failure " + failure->code;
    if (std::holds_alternative<journal::Select>(call))
        return "select";
    return std::nullopt;
}

} // namespace

void AppendLine(std::vector<RecordedLine> &lines, RecordedLine line)
{
    if (line.ticks > 0 && !lines.empty() && lines.back().ticks > 0)
        lines.back().ticks += line.ticks;
    else
        lines.push_back(std::move(line));
}

bool SessionJournal::Fits(std::size_t more_entries, std::size_t more_lines)
{
    if (entries_.size() + more_entries > MaximumEntries || lines_ + more_lines > MaximumEntries)
        overflowed_ = true;
    return !overflowed_;
}

void SessionJournal::Add(JournalCall call, std::vector<RecordedLine> lines)
{
    // In the settings since the last entry of another kind, a setting of the
    // same thing goes, with its one line, which the recording drops as well.
    if (std::optional<std::string> setting = Setting(call))
        for (auto earlier = entries_.rbegin(); earlier != entries_.rend(); ++earlier) {
            std::optional<std::string> earlier_setting = Setting(earlier->call);
            if (!earlier_setting || earlier->lines.size() > 1)
                break;
            if (*earlier_setting == *setting) {
                lines_ -= earlier->lines.size();
                entries_.erase(std::next(earlier).base());
                break;
            }
        }
    if (!Fits(1, lines.size()))
        return;
    lines_ += lines.size();
    entries_.push_back({std::move(call), std::move(lines)});
}

void SessionJournal::Clear()
{
    entries_.clear();
    lines_ = 0;
    overflowed_ = false;
}

void SessionJournal::Ticks(int count, std::vector<RecordedLine> lines)
{
    if (!entries_.empty())
        if (auto *ticks = std::get_if<journal::Ticks>(&entries_.back().call)) {
            if (!Fits(0, lines.size()))
                return;
            std::vector<RecordedLine> &kept = entries_.back().lines;
            lines_ -= kept.size();
            for (RecordedLine &line : lines)
                AppendLine(kept, std::move(line));
            lines_ += kept.size();
            ticks->count += count;
            return;
        }
    Add(journal::Ticks{count}, std::move(lines));
}

} // namespace bench::live
