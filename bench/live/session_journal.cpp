#include "bench/live/session_journal.h"

namespace bench::live {

namespace {

// Whether `later` makes `earlier`, just before it, of no effect.
bool Overrides(const JournalEntry &earlier, const JournalEntry &later)
{
    if (earlier.index() != later.index())
        return false;
    if (const auto *control = std::get_if<journal::Control>(&later))
        return std::get<journal::Control>(earlier).id == control->id;
    if (const auto *failure = std::get_if<journal::Failure>(&later))
        return std::get<journal::Failure>(earlier).code == failure->code;
    return std::holds_alternative<journal::Select>(later);
}

} // namespace

void SessionJournal::Add(JournalEntry entry)
{
    if (!entries_.empty() && Overrides(entries_.back(), entry)) {
        entries_.back() = std::move(entry);
        return;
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
