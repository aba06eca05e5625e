#include "bench/scenario/runner.h"

#include <ostream>

#include "bench/scenario/execution.h"

namespace bench {

void ScenarioRunner::Run(const Scenario &scenario, RunMode mode)
{
    bool full = mode == RunMode::Full;
    // Problems found while the module loaded fail the first line.
    ScenarioExecution execution(bench_, scenario, report_, renderer_, {.checks = full, .pictures = full});
    execution.RunToEnd();
}

int RunScenarioFiles(const std::filesystem::path &module, const std::vector<std::filesystem::path> &files,
                     std::ostream &out, std::ostream &errors, Renderer *renderer)
{
    Tally total;
    try {
        for (const std::filesystem::path &file : files) {
            Scenario scenario = ReadScenarioFile(file);
            Bench bench(module);
            ScenarioRunner runner(bench, out, renderer);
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
