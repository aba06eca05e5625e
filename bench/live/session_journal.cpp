#include "bench/live/session_journal.h"

namespace bench::live {

void SessionJournal::Add(JournalEntry entry)
{
    if (entries_.size() >= MaximumEntries) {
        overflowed_ = true;
        return;
    }
    entries_.push_back(std::move(entry));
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
