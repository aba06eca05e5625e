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
};

// The exit code: 0 when nothing differs, 1 when something does, 2 when the
// modules could not be compared (told on `errors`).
int RunDiffCommand(const DiffCommandOptions &options, std::ostream &out, std::ostream &errors);

} // namespace bench::diff
