#include "bench/live/session/session_journal.h"

#include <iterator>
#include <optional>
#include <string>

namespace bench::live {

namespace {

// What a setting sets (a control, the highlight, one code's failure); none
// for an entry that is no setting. Settings call nothing in the module: one
// of another thing may go before or after it alike.
std::optional<std::string> Setting(const JournalEntry &entry)
{
    if (const auto *control = std::get_if<journal::Control>(&entry))
        return "control " + control->id;
    if (const auto *failure = std::get_if<journal::Failure>(&entry))
        return "failure " + failure->code;
    if (std::holds_alternative<journal::Select>(entry))
        return "select";
    return std::nullopt;
}

} // namespace

void SessionJournal::Add(JournalEntry entry)
{
    // In the settings since the last entry of another kind, a setting of the same thing goes.
    if (std::optional<std::string> setting = Setting(entry))
        for (auto earlier = entries_.rbegin(); earlier != entries_.rend(); ++earlier) {
            std::optional<std::string> earlier_setting = Setting(*earlier);
            if (!earlier_setting)
                break;
            if (*earlier_setting == *setting) {
                entries_.erase(std::next(earlier).base());
                break;
            }
        }
    if (entries_.size() >= MaximumEntries) {
        overflowed_ = true;
        return;
    }
    entries_.push_back(std::move(entry));
}

void SessionJournal::Clear()
{
    entries_.clear();
    overflowed_ = false;
}

void SessionJournal::Ticks(int count)
{
    if (!entries_.empty())
        if (auto *ticks = std::get_if<journal::Ticks>(&entries_.back())) {
            ticks->count += count;
            return;
        }
    Add(journal::Ticks{count});
}

} // namespace bench::live
