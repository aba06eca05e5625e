#include "bench/diff/diff_command.h"

#include <ostream>

#include "bench/diff/diff_reports.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/flights.h"
#include "bench/scenario/parser.h"

namespace bench::diff {

int RunDiffCommand(const DiffCommandOptions &options, std::ostream &out, std::ostream &errors)
{
    try {
        DiffSettings settings{options.old_module, options.new_module, {}, options.pictures};
        if (options.files.empty()) {
            settings.scenarios.push_back(ParseScenario(DefaultScenarioText(), DefaultScenarioName));
            settings.scenarios.push_back(ApproachFlight());
        }
        for (const std::filesystem::path &file : options.files)
            settings.scenarios.push_back(ReadScenarioFile(file));
        DiffResult result = CompareModules(settings);
        ComparedModules modules{options.old_module.string(), options.new_module.string()};
        WriteSummary(result, modules, out);
        if (options.html) {
            WriteHtmlReport(result, modules, *options.html);
            out << "wrote " << (*options.html / "index.html").string() << "\n";
        }
        if (options.junit) {
            WriteJunit(result, modules, *options.junit);
            out << "wrote " << options.junit->string() << "\n";
        }
        return result.Count() == 0 ? 0 : 1;
    } catch (const std::exception &error) {
        out.flush();
        errors << "avstack-bench diff: " << error.what() << "\n";
        return 2;
    }
}

} // namespace bench::diff
