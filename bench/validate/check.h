// One check of validate: what it is called, the rule it holds a module to,
// and what it found. Each runs on a module file of its own loading, in a
// child process of validate's unless --in-process, so that a crash or a hang
// ends only the check it happened in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bench::validate {

// Something a check found wrong; `gauge` is empty where the module as a whole is meant.
struct Finding {
    std::string gauge;
    std::string text;
};

enum class Verdict { Passed, Failed, Skipped };

struct Outcome {
    Verdict verdict = Verdict::Passed;
    std::vector<Finding> findings;
    std::vector<std::string> notes; // told, and fail nothing
    std::string skip_reason;
};

// What a check is given, and how it tells the gauge it is about to call, so
// that a crash or a hang in it is told with that gauge.
struct CheckContext {
    std::filesystem::path module;
    std::filesystem::path resources; // the resource script that names the bitmaps
    uint64_t seed = 1;
    int level = 2;
    std::function<void(std::string_view gauge)> entering = [](std::string_view) {};
};

// Collects one check's findings.
class Report {
public:
    Report() = default;
    // `found` hears each finding as it is made, so that a crash later in the
    // check cannot lose it.
    explicit Report(std::function<void(const Finding &)> found) : found_(std::move(found)) {}

    void Fail(std::string gauge, std::string text)
    {
        outcome_.findings.push_back({std::move(gauge), std::move(text)});
        if (found_)
            found_(outcome_.findings.back());
    }
    void Note(std::string text) { outcome_.notes.push_back(std::move(text)); }
    // Ends the check as skipped, unless it found something already.
    void Skip(std::string reason) { outcome_.skip_reason = std::move(reason); }
    bool Failed() const { return !outcome_.findings.empty(); }

    Outcome Take()
    {
        outcome_.verdict = !outcome_.findings.empty()      ? Verdict::Failed
                           : !outcome_.skip_reason.empty() ? Verdict::Skipped
                                                            : Verdict::Passed;
        return std::move(outcome_);
    }

private:
    Outcome outcome_;
    std::function<void(const Finding &)> found_;
};

struct CheckRecord {
    std::string_view name;    // what --only and --exclude name
    int level;                // 1 the quick checks, 2 the usual, 3 the long ones
    std::string_view rule;    // the rule a failure breaks, in the gauge reference's words
    std::string_view catches; // what a failure means for a host
    void (*run)(const CheckContext &context, Report &report);
};

// Every check, in the order they run and are reported.
std::span<const CheckRecord> Checks();
const CheckRecord *FindCheck(std::string_view name);

} // namespace bench::validate
