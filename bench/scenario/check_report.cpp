#include "bench/scenario/check_report.h"

#include <ostream>

namespace bench {

void CheckReport::At(const std::string &file, int line)
{
    file_ = &file;
    line_ = line;
}

void CheckReport::StartCase(const std::string &name)
{
    case_ = name;
    case_failed_ = false;
    ++tally_.cases;
    if (keep_cases_)
        cases_.push_back({.name = name, .file = file_ != nullptr ? *file_ : std::string(), .line = line_});
}

void CheckReport::Check(bool passed, const std::string &expected, const std::string &got)
{
    if (passed) {
        ++tally_.passed;
        return;
    }
    ++tally_.failed;
    if (!case_.empty() && !case_failed_) {
        case_failed_ = true;
        ++tally_.failed_cases;
    }
    std::string text = (file_ != nullptr ? *file_ : std::string()) + ":" + std::to_string(line_) + ": ";
    if (!case_.empty())
        text += "case " + case_ + ": ";
    text += "expected " + expected + ", got " + got;
    if (keep_cases_) {
        if (case_.empty() && (cases_.empty() || !cases_.front().name.empty()))
            cases_.insert(cases_.begin(), {.name = {}, .file = file_ != nullptr ? *file_ : std::string(), .line = line_});
        CaseOutcome &outcome = case_.empty() ? cases_.front() : cases_.back();
        if (outcome.failures.size() < MaximumKeptFailures)
            outcome.failures.push_back(text);
        ++outcome.failure_count;
    }
    if (out_ != nullptr)
        *out_ << text << "\n";
    else if (failures_.size() < MaximumKeptFailures)
        failures_.push_back(std::move(text));
}

std::string ClosingLine(const Tally &tally)
{
    // The checks' counts end the line, in the form test tools read.
    return std::to_string(tally.cases) + (tally.cases == 1 ? " case, " : " cases, ") +
           std::to_string(tally.failed_cases) + " failed; checks: " + std::to_string(tally.passed) + " passed, " +
           std::to_string(tally.failed) + " failed";
}

} // namespace bench
