#include "bench/scenario/run_report.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "bench/diff/markup.h"
#include "bench/host/file_problem.h"

namespace bench {

namespace {

using diff::EscapeAttribute;
using diff::EscapeText;

constexpr auto ProgressInterval = std::chrono::milliseconds(100);

// A case outside any: the failures before the first one, or a crash.
std::string CaseName(const CaseOutcome &outcome)
{
    return outcome.name.empty() ? "(outside a case)" : outcome.name;
}

std::string FailureText(const CaseOutcome &outcome)
{
    std::string text;
    for (const std::string &failure : outcome.failures)
        text += failure + "\n";
    if (outcome.failure_count > static_cast<int>(outcome.failures.size()))
        text += "... and " + std::to_string(outcome.failure_count - static_cast<int>(outcome.failures.size())) +
                " more failures\n";
    return text;
}

} // namespace

std::string RunJunit(const std::vector<std::pair<std::string, std::vector<CaseOutcome>>> &files)
{
    std::ostringstream suites;
    std::size_t tests = 0, failures = 0;
    for (const auto &[file, cases] : files) {
        std::size_t suite_failures = 0;
        std::ostringstream rows;
        for (const CaseOutcome &outcome : cases) {
            rows << "    <testcase classname=\"" << EscapeAttribute(file) << "\" name=\""
                 << EscapeAttribute(CaseName(outcome)) << "\" file=\"" << EscapeAttribute(outcome.file)
                 << "\" line=\"" << outcome.line << "\"";
            if (outcome.failure_count == 0) {
                rows << "/>\n";
                continue;
            }
            ++suite_failures;
            rows << ">\n      <failure type=\"check\" message=\"" << EscapeAttribute(outcome.failures.front())
                 << "\">" << EscapeText(FailureText(outcome)) << "</failure>\n    </testcase>\n";
        }
        tests += cases.size();
        failures += suite_failures;
        suites << "  <testsuite name=\"" << EscapeAttribute(file) << "\" tests=\"" << cases.size()
               << "\" failures=\"" << suite_failures << "\" errors=\"0\">\n"
               << rows.str() << "  </testsuite>\n";
    }
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"avstack-bench run\" tests=\"" << tests
        << "\" failures=\"" << failures << "\" errors=\"0\">\n"
        << suites.str() << "</testsuites>\n";
    return xml.str();
}

RunReport::RunReport(std::ostream &out, std::ostream &errors, RunReportOptions options, std::size_t files)
    : out_(out), errors_(errors), options_(std::move(options)), files_(files)
{
    if (options_.tap)
        out_ << "TAP version 13\n";
}

bool RunReport::Add(const std::string &file, FileResult result)
{
    ++files_done_;
    total_.passed += result.tally.passed;
    total_.failed += result.tally.failed;
    total_.cases += result.tally.cases;
    total_.failed_cases += result.tally.failed_cases;
    if (!result.error.empty()) {
        ShowProgress(true);
        if (options_.tap)
            out_ << "Bail out! " << result.error << "\n";
        else
            out_ << result.report;
        out_.flush();
        errors_ << result.error << "\n";
        stopped_ = true;
        return false;
    }
    // The progress line goes before a line of the report is printed over it.
    if (!result.report.empty())
        ShowProgress(true);
    if (options_.tap)
        WriteTap(result);
    else
        out_ << result.report;
    if (options_.junit)
        junit_cases_.emplace_back(file, std::move(result.cases));
    ShowProgress(false);
    return true;
}

void RunReport::WriteTap(const FileResult &result)
{
    for (const CaseOutcome &outcome : result.cases) {
        std::string where = outcome.file + (outcome.line > 0 ? ":" + std::to_string(outcome.line) : "");
        out_ << (outcome.failure_count == 0 ? "ok " : "not ok ") << ++tap_points_ << " - " << CaseName(outcome)
             << " (" << where << ")\n";
        std::istringstream lines(FailureText(outcome));
        for (std::string line; std::getline(lines, line);)
            out_ << "# " << line << "\n";
    }
}

void RunReport::ShowProgress(bool last)
{
    if (!options_.progress)
        return;
    auto now = std::chrono::steady_clock::now();
    if (last || files_done_ == files_) {
        // Cleared, so that what follows starts on a clean line.
        if (progress_width_ > 0)
            errors_ << "\r" << std::string(progress_width_, ' ') << "\r" << std::flush;
        progress_width_ = 0;
        return;
    }
    if (now - shown_ < ProgressInterval)
        return;
    shown_ = now;
    double elapsed_seconds = std::chrono::duration<double>(now - started_).count();
    double left_seconds =
        elapsed_seconds / static_cast<double>(files_done_) * static_cast<double>(files_ - files_done_);
    char left[32];
    std::snprintf(left, sizeof left, "%.1f", left_seconds);
    std::string line = std::to_string(files_done_) + "/" + std::to_string(files_) + " files, " +
                       std::to_string(total_.cases) + " cases, " + std::to_string(total_.failed) +
                       " failed checks, about " + left + " s left";
    std::size_t width = line.size();
    if (line.size() < progress_width_)
        line.append(progress_width_ - line.size(), ' ');
    progress_width_ = width;
    // The report's lines so far come first, on the same terminal.
    out_.flush();
    errors_ << "\r" << line << std::flush;
}

int RunReport::Finish()
{
    ShowProgress(true);
    if (stopped_)
        return 2;
    if (options_.tap)
        out_ << "1.." << tap_points_ << "\n# " << ClosingLine(total_) << "\n";
    else
        out_ << ClosingLine(total_) << "\n";
    if (options_.junit) {
        std::ofstream stream(*options_.junit, std::ios::binary);
        stream << RunJunit(junit_cases_);
        if (!stream.flush())
            throw std::runtime_error(CannotWriteFile("the JUnit report", *options_.junit));
    }
    return total_.failed == 0 ? 0 : 1;
}

} // namespace bench
