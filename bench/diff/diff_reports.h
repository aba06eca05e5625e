// What `avstack-bench diff` tells: a few lines on standard output, a report
// to open in a browser (index.html with the pictures beside it, plain HTML
// and CSS), and JUnit XML for CI, one test case for each placement and log
// of each scenario file.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "bench/diff/module_diff.h"

namespace bench::diff {

struct ComparedModules {
    std::string old_name, new_name; // the files as given
};

// "RadioDME, tick 1 of FILE: string 1 (element 3) text: old " 140 KT", new " 140 KN" (at 10 ticks)".
std::string DifferenceLine(const Difference &difference);

// The first `lines` differences, the ticks of each file and the count.
void WriteSummary(const DiffResult &result, const ComparedModules &modules, std::ostream &out,
                  std::size_t lines = 10);

// Both throw std::runtime_error naming the file that could not be written.
void WriteJunit(const DiffResult &result, const ComparedModules &modules, const std::filesystem::path &file);
// DIRECTORY/index.html and the pictures it shows, in DIRECTORY/pictures/.
void WriteHtmlReport(const DiffResult &result, const ComparedModules &modules, const std::filesystem::path &directory);

// How the pictures were compared, in one sentence.
std::string PictureNote(const DiffResult &result);

} // namespace bench::diff
