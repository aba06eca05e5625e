// What the bench records while the module runs: the module's service calls,
// the key events the simulation received, what the module's mouse handlers
// returned, and problems found along the way
// (unexpected service slots, string-buffer violations) that fail the
// scenario command during which they happened.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// One entry per call from the module into the host, in the scenario
// language's form ("register SW_ADF_ON", "lookup 0x1", "query RadioTrans").
class ServiceCallLog {
public:
    void Add(std::string entry) { entries_.push_back(std::move(entry)); }
    const std::vector<std::string> &Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::string> entries_;
};

enum class KeyEventSource { Module, MouseArea };

struct KeyEvent {
    uint32_t event;
    uint32_t value;
    KeyEventSource source;
};

class KeyEventLog {
public:
    void Add(KeyEvent event) { events_.push_back(event); }
    const std::vector<KeyEvent> &Events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    std::vector<KeyEvent> events_;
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

class Problems {
public:
    void Add(Problem problem) { problems_.push_back(std::move(problem)); }
    // The problems since the last call, in the order they were found.
    std::vector<Problem> Take() { return std::exchange(problems_, {}); }

private:
    std::vector<Problem> problems_;
};

std::string HexNumber(uint32_t value); // "0x1a"

} // namespace bench
