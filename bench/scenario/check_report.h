// The outcome of a scenario's checks: each failed check (or problem found
// outside a check) as "FILE:LINE: expected X, got Y", with "case NAME: "
// after the line inside a named case, and the counts of checks and cases.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "bench/base/words.h"

namespace bench {

struct Tally {
    int passed = 0;
    int failed = 0;
    int cases = 0;        // `case` lines carried out
    int failed_cases = 0; // cases with at least one failure
};

// A `case` and what failed in it, for the reports CI services read; the
// failures that came before the first case belong to one with an empty name.
struct CaseOutcome {
    std::string name;
    std::string file;
    int line = 0; // of its `case` line
    std::vector<std::string> failures; // the first MaximumKeptFailures
    int failure_count = 0;
};

class CheckReport {
public:
    // Failure lines are printed to `out`, or kept (Failures()) when it is
    // null: the first MaximumKeptFailures of them, since a problem can recur
    // on every tick of a long play. The tally counts them all.
    explicit CheckReport(std::ostream *out) : out_(out) {}
    static constexpr std::size_t MaximumKeptFailures = 1000;

    // Where the next results belong; `file` outlives the report's use of it.
    void At(const std::string &file, int line);
    void StartCase(const std::string &name);
    void Check(bool passed, const std::string &expected, const std::string &got);

    const Tally &Result() const { return tally_; }
    const std::vector<std::string> &Failures() const { return failures_; }
    // Every case in the order run, when kept (KeepCases).
    void KeepCases() { keep_cases_ = true; }
    const std::vector<CaseOutcome> &Cases() const { return cases_; }

private:
    std::ostream *out_;
    const std::string *file_ = nullptr;
    int line_ = 0;
    std::string case_; // empty: before the first case
    bool case_failed_ = false;
    Tally tally_;
    std::vector<std::string> failures_;
    bool keep_cases_ = false;
    std::vector<CaseOutcome> cases_;
};

// "3 cases, 1 failed; checks: 40 passed, 1 failed": the closing line's counts.
std::string ClosingLine(const Tally &tally);

} // namespace bench
