// What the bench records while the module runs: the module's service calls,
// the key events the simulation received, what the module's mouse handlers
// returned, and problems found along the way
// (unexpected service slots, string-buffer violations) that fail the
// scenario command during which they happened.
//
// The logs are bounded, since a panel may run for hours: each keeps the
// entries since its last Clear up to a limit, and past it drops the oldest
// while counting on, so that a check needing the whole log can tell that it
// is no longer there instead of passing on a part of it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/base/words.h"

namespace bench {

template <class Entry>
class BoundedLog {
public:
    // About half a simulated minute of the whole stack's service calls.
    static constexpr std::size_t DefaultLimit = 8192;

    explicit BoundedLog(std::size_t limit = DefaultLimit) : limit_(limit) { assert(limit > 0); }

    // Adds an entry through `write(Entry &slot)`, which replaces whatever an
    // older entry left in the slot. Once the log is full the slots are
    // reused, so adding allocates nothing that the slot cannot hold already.
    template <class Write>
    void Emplace(Write &&write);
    void Add(const Entry &entry)
    {
        Emplace([&](Entry &slot) { slot = entry; });
    }

    // Forgets every entry; the count starts again (the slots stay for reuse).
    void Clear();

    // At most `limit` entries kept from now on; a smaller limit drops the oldest.
    void SetLimit(std::size_t limit);
    std::size_t Limit() const { return limit_; }

    std::size_t Count() const { return count_; } // added since the last Clear, dropped ones included
    std::size_t KeptCount() const { return kept_; }
    std::size_t Dropped() const { return count_ - kept_; }
    bool Complete() const { return count_ == kept_; }

    // Why a check that needs every entry since the last Clear cannot be made
    // ("9000 calls since the last clear log, of which only the last 8192
    // are kept: ..."); empty while the log is complete. `what` names the
    // entries ("calls").
    std::string Shortfall(std::string_view what) const;

    // The kept entries, oldest first.
    std::vector<Entry> Kept() const;
    // The newest `count` of them (all, if fewer are kept), oldest first.
    std::vector<Entry> Newest(std::size_t count) const;

    // Starts the next tick: LastTicks counts back by these marks.
    void MarkTick() { ++tick_; }

    struct Window {
        std::vector<Entry> entries; // oldest first
        bool complete;              // false when some of the window's entries were dropped
    };
    // The kept entries of the last `ticks` ticks, the one under way included
    // (entries added after the last mark belong to it).
    Window LastTicks(std::size_t ticks) const;

private:
    struct Slot {
        Entry entry;
        uint64_t tick;
    };
    std::size_t Oldest() const { return (next_ + limit_ - kept_) % limit_; }
    bool InWindow(uint64_t tick, std::size_t ticks) const { return ticks > 0 && tick + ticks > tick_; }

    std::size_t limit_;
    std::vector<Slot> slots_; // a ring once it holds `limit_` slots
    std::size_t next_ = 0;    // the slot the next entry goes to
    std::size_t kept_ = 0;
    std::size_t count_ = 0;
    uint64_t tick_ = 0;
    uint64_t last_dropped_tick_ = 0; // the tick of the newest dropped entry
};

// Which service of the host a call asked for.
enum class CallKind {
    ElementList, // query, install, initialize, update, generate, plot, kill
    Event,       // a key event sent
    Lookup,      // a host variable looked up
    Register,    // an L-variable's name registered
    Calculator,  // calculator code run
};

// One call from the module into the host, kept with its kind so that no
// reader needs to take the text apart again.
struct ServiceCall {
    CallKind kind = CallKind::ElementList;
    std::string entry;       // the scenario language's form: "register SW_ADF_ON", "lookup 0x1", "query RadioTrans"
    std::size_t subject = 0; // where what follows the call's word begins in `entry`
    uint32_t number = 0;     // the event (Event) or the token (Lookup)
    uint32_t value = 0;      // the event's value (Event)

    // "SW_ADF_ON", "0x1", "RadioTrans", the calculator code.
    std::string_view Subject() const { return std::string_view(entry).substr(subject); }
};

class ServiceCallLog : public BoundedLog<ServiceCall> {
public:
    using BoundedLog::BoundedLog;

    // One entry: `word`, a blank, then the parts joined, written into a
    // reused slot.
    void Add(CallKind kind, std::string_view word, std::initializer_list<std::string_view> parts,
             uint32_t number = 0, uint32_t value = 0);
    std::vector<ServiceCall> Calls() const { return Kept(); }
    std::vector<std::string> Entries() const; // the kept entries' texts
};

// The calls' entries, in order.
std::vector<std::string> EntryTexts(const std::vector<ServiceCall> &calls);

enum class KeyEventSource { Module, MouseArea };

struct KeyEvent {
    uint32_t event;
    uint32_t value;
    KeyEventSource source;
};

class KeyEventLog : public BoundedLog<KeyEvent> {
public:
    using BoundedLog::BoundedLog;
    std::vector<KeyEvent> Events() const { return Kept(); }
};

// One entry per mouse handler called for a click: its result, in order.
class HandlerResultLog {
public:
    void Add(uint32_t result) { results_.push_back(result); }
    const std::vector<uint32_t> &Results() const { return results_; }
    void Clear() { results_.clear(); }

private:
    std::vector<uint32_t> results_;
};

// A fault of the module found outside any check, told as a failed check.
struct Problem {
    std::string expected;
    std::string got;
};

// Bounded as the logs are: a problem found again before the next Take is
// counted, not kept twice (a faulty callback repeats on every tick), and
// past DistinctLimit different ones the rest are only counted.
class Problems {
public:
    static constexpr std::size_t DistinctLimit = 64;

    void Add(Problem problem);
    // The problems since the last call, in the order first found; a
    // repeated one says how often it happened, and the last names how many
    // more were not listed.
    std::vector<Problem> Take();

private:
    struct Found {
        Problem problem;
        std::size_t times;
    };
    std::vector<Found> found_;
    std::size_t unlisted_ = 0;
};

// The entries a bounded log gained since it last held `seen` (its count
// then); `seen` becomes its count now. A cleared log starts again from 0.
template <class Log>
auto EntriesSince(const Log &log, std::size_t &seen)
{
    std::size_t count = log.Count();
    std::size_t fresh = count >= seen ? count - seen : count;
    seen = count;
    return log.Newest(fresh);
}

template <class Entry>
template <class Write>
void BoundedLog<Entry>::Emplace(Write &&write)
{
    if (next_ == slots_.size())
        slots_.emplace_back();
    Slot &slot = slots_[next_];
    if (kept_ == limit_)
        last_dropped_tick_ = slot.tick;
    else
        ++kept_;
    write(slot.entry);
    slot.tick = tick_;
    if (++next_ == limit_) // no division: this runs for every service call
        next_ = 0;
    ++count_;
}

template <class Entry>
void BoundedLog<Entry>::Clear()
{
    next_ = 0;
    kept_ = 0;
    count_ = 0;
}

template <class Entry>
void BoundedLog<Entry>::SetLimit(std::size_t limit)
{
    assert(limit > 0);
    std::size_t keep = kept_ < limit ? kept_ : limit;
    std::size_t first = kept_ - keep; // the oldest that stays, counted among the kept
    if (first > 0)
        last_dropped_tick_ = slots_[(Oldest() + first - 1) % limit_].tick;
    std::vector<Slot> kept;
    kept.reserve(keep);
    for (std::size_t i = first; i < kept_; ++i)
        kept.push_back(slots_[(Oldest() + i) % limit_]);
    slots_ = std::move(kept);
    limit_ = limit;
    kept_ = keep;
    next_ = keep % limit;
}

template <class Entry>
std::string BoundedLog<Entry>::Shortfall(std::string_view what) const
{
    if (Complete())
        return {};
    return std::to_string(count_) + " " + std::string(what) + " since the last clear log, of which only the last " +
           std::to_string(kept_) + " are kept: clear the log nearer the check";
}

template <class Entry>
std::vector<Entry> BoundedLog<Entry>::Kept() const
{
    std::vector<Entry> entries;
    entries.reserve(kept_);
    for (std::size_t i = 0; i < kept_; ++i)
        entries.push_back(slots_[(Oldest() + i) % limit_].entry);
    return entries;
}

template <class Entry>
std::vector<Entry> BoundedLog<Entry>::Newest(std::size_t count) const
{
    std::size_t taken = count < kept_ ? count : kept_;
    std::vector<Entry> entries;
    entries.reserve(taken);
    for (std::size_t i = kept_ - taken; i < kept_; ++i)
        entries.push_back(slots_[(Oldest() + i) % limit_].entry);
    return entries;
}

template <class Entry>
typename BoundedLog<Entry>::Window BoundedLog<Entry>::LastTicks(std::size_t ticks) const
{
    Window window{{}, Complete() || !InWindow(last_dropped_tick_, ticks)};
    for (std::size_t i = 0; i < kept_; ++i) {
        const Slot &slot = slots_[(Oldest() + i) % limit_];
        if (InWindow(slot.tick, ticks))
            window.entries.push_back(slot.entry);
    }
    return window;
}

} // namespace bench
