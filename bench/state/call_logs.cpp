/*
 * Writes service calls as text into reused log slots and gathers problems until they are taken. A
 * call's text is built in place inside Emplace, while readers get copies that later calls cannot
 * alter. Problems go in through Add and leave through Take, which hands them over and starts the
 * counts afresh.
 */
#include "bench/state/call_logs.h"

#include <algorithm>

namespace bench {

void ServiceCallLog::Add(CallKind kind, std::string_view word, std::initializer_list<std::string_view> parts,
                         uint32_t number, uint32_t value)
{
    // Room for the longest of the module's entries from the start, so that
    // a slot that a longer entry reuses need not grow.
    constexpr std::size_t SlotCapacity = 64;
    Emplace([&](ServiceCall &slot) {
        if (slot.entry.capacity() < SlotCapacity)
            slot.entry.reserve(SlotCapacity);
        slot.kind = kind;
        slot.entry.assign(word);
        slot.entry.push_back(' ');
        // Taken after the blank, so that Subject() begins at the first part: 9 for "register
        // SW_ADF_ON".
        slot.subject = slot.entry.size();
        for (std::string_view part : parts)
            slot.entry.append(part);
        slot.number = number;
        slot.value = value;
    });
}

std::vector<std::string> ServiceCallLog::Entries() const { return EntryTexts(Kept()); }

std::vector<std::string> EntryTexts(const std::vector<ServiceCall> &calls)
{
    std::vector<std::string> texts;
    texts.reserve(calls.size());
    for (const ServiceCall &call : calls)
        texts.push_back(call.entry);
    return texts;
}

void Problems::Add(Problem problem)
{
    auto same = [&problem](const Found &found) {
        return found.problem.expected == problem.expected && found.problem.got == problem.got;
    };
    // The search comes first, so a listed problem is still counted once the list is full. An
    // unlisted one adds to unlisted_ at each occurrence, repeats included.
    if (auto found = std::find_if(found_.begin(), found_.end(), same); found != found_.end())
        ++found->times;
    else if (found_.size() < DistinctLimit)
        found_.push_back({std::move(problem), 1});
    else
        ++unlisted_;
}

std::vector<Problem> Problems::Take()
{
    std::vector<Problem> problems;
    for (Found &found : found_) {
        // Added only on the way out, since Add compares the plain texts.
        if (found.times > 1)
            found.problem.got += " (" + std::to_string(found.times) + " times)";
        problems.push_back(std::move(found.problem));
    }
    if (unlisted_ > 0)
        problems.push_back({"at most " + std::to_string(DistinctLimit) + " different problems listed at once",
                            std::to_string(unlisted_) + " more"});
    found_.clear();
    unlisted_ = 0;
    return problems;
}

} // namespace bench
