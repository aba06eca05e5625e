// What `run` tells of its files, taken one file at a time in the files'
// order: the failure lines and the closing line (or TAP with --tap), JUnit
// XML with --junit FILE (one test case per `case`), and on a terminal a
// progress line that the next line overwrites.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/scenario/file_result.h"

namespace bench {

struct RunReportOptions {
    std::optional<std::filesystem::path> junit;
    bool tap = false;
    bool progress = false; // the progress line on `errors`, for a terminal
};

class RunReport {
public:
    RunReport(std::ostream &out, std::ostream &errors, RunReportOptions options, std::size_t files);

    // False when the file could not be used: the run stops there.
    bool Add(const std::string &file, FileResult result);
    // The closing line and the reports; the exit code: 0 when every check
    // passed, 1 when one failed, 2 when a file could not be used. Throws
    // std::runtime_error naming a report file that could not be written.
    int Finish();

private:
    void WriteTap(const FileResult &result);
    void ShowProgress(bool last);

    std::ostream &out_;
    std::ostream &errors_;
    RunReportOptions options_;
    std::size_t files_;
    std::size_t files_done_ = 0;
    Tally total_;
    bool stopped_ = false;
    std::vector<std::pair<std::string, std::vector<CaseOutcome>>> junit_cases_;
    std::size_t tap_points_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
    std::size_t progress_width_ = 0;
};

// JUnit XML: a test suite for each file, a test case for each of its cases,
// failing with its failure lines ("FILE:LINE: case NAME: expected ...").
std::string RunJunit(const std::vector<std::pair<std::string, std::vector<CaseOutcome>>> &files);

} // namespace bench
