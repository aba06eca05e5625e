// What running one scenario file gave: the failure lines as `run` prints
// them, the tally, each case (for --junit and --tap), and why the file could
// not be used or its worker ended. A worker process sends it to the bench as
// one frame: the length in decimal digits, a line end, then the fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/scenario/check_report.h"

namespace bench {

struct FileResult {
    std::string report; // the failure lines, each ending in a line end
    Tally tally;
    std::vector<CaseOutcome> cases;
    std::string error; // a line or the module could not be used: `run` stops there (exit 2)
    std::string crash; // how the worker that ran it ended ("signal 11 (SIGSEGV)"), if it did
};

// The failed file of a worker that ended while it ran it: one failure line,
// "FILE: the module crashed: HOW", counted as a failed check.
FileResult CrashedFile(const std::string &file, const std::string &how);

std::string EncodeFrame(std::string_view payload);
std::string EncodeFileResult(const FileResult &result);
// Nullopt for a payload that is not a FileResult.
std::optional<FileResult> DecodeFileResult(std::string_view payload);

} // namespace bench
