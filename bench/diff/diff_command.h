// `avstack-bench diff OLD NEW [FILE...]`: CompareModules on the scenario
// files (by default the built-in scenario and the built-in flight), told on
// standard output and, if asked, as an HTML report and JUnit XML.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "bench/diff/module_diff.h"

namespace bench::diff {

struct DiffCommandOptions {
    std::filesystem::path old_module, new_module;
    std::vector<std::filesystem::path> files; // none: the built-in scenario and flight
    std::optional<std::filesystem::path> html;  // the report's directory
    std::optional<std::filesystem::path> junit; // the XML file
    PictureComparer *pictures = nullptr;
    DiffProgress progress; // told as it goes; empty: not told
};

// The exit code: 0 when nothing differs, 1 when something does, 2 when the
// modules could not be compared (told on `errors`).
int RunDiffCommand(const DiffCommandOptions &options, std::ostream &out, std::ostream &errors);

class ChildChannel;

// `diff` as the child that RunDiffInChildProcesses starts: the comparison
// (RunDiffCommand, its exit code), or one module played alone (0, or 2 where
// it did not load or a file could not be read); then it tells it is done.
int RunDiffChild(const DiffCommandOptions &options, const ChildChannel &channel, std::ostream &out,
                 std::ostream &errors);

} // namespace bench::diff
