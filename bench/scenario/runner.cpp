#include "bench/scenario/runner.h"

#include <ostream>

#include "bench/host/folder_files.h"
#include "bench/scenario/execution.h"

namespace bench {

std::filesystem::path PictureFolders::For(const std::string &scenario_file) const
{
    if (output)
        return *output;
    std::filesystem::path beside = std::filesystem::path(scenario_file).parent_path();
    if (beside.empty())
        beside = ".";
    if (!source_tree.empty() && IsWithin(source_tree, beside) && !IsWithin(build_tree, beside))
        return bench_pictures;
    return {};
}

void ScenarioRunner::Run(const Scenario &scenario, RunMode mode)
{
    bool full = mode == RunMode::Full;
    // Problems found while the module loaded fail the first line.
    ScenarioExecution execution(bench_, scenario, report_, renderer_,
                                {.checks = full, .pictures = full, .picture_folder = folders_.For(scenario.file)});
    execution.RunToEnd();
}

int RunScenarioFiles(const std::filesystem::path &module, const std::vector<std::filesystem::path> &files,
                     std::ostream &out, std::ostream &errors, Renderer *renderer, const PictureFolders &folders)
{
    Tally total;
    try {
        for (const std::filesystem::path &file : files) {
            Scenario scenario = ReadScenarioFile(file);
            Bench bench(module);
            ScenarioRunner runner(bench, out, renderer, folders);
            runner.Run(scenario);
            const Tally &result = runner.Result();
            total.passed += result.passed;
            total.failed += result.failed;
            total.cases += result.cases;
            total.failed_cases += result.failed_cases;
        }
    } catch (const std::exception &error) {
        out.flush();
        errors << error.what() << "\n";
        return 2;
    }
    out << ClosingLine(total) << "\n";
    return total.failed == 0 ? 0 : 1;
}

} // namespace bench
