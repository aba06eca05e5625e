#include "bench/diff/diff_command.h"

#include <ostream>

#include "bench/diff/diff_processes.h"
#include "bench/diff/diff_reports.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/flights.h"
#include "bench/scenario/parser.h"

namespace bench::diff {

namespace {

std::vector<Scenario> Scenarios(const DiffCommandOptions &options)
{
    std::vector<Scenario> scenarios;
    if (options.files.empty()) {
        scenarios.push_back(ParseScenario(DefaultScenarioText(), DefaultScenarioName));
        scenarios.push_back(ApproachFlight());
    }
    for (const std::filesystem::path &file : options.files)
        scenarios.push_back(ReadScenarioFile(file));
    return scenarios;
}

} // namespace

int RunDiffCommand(const DiffCommandOptions &options, std::ostream &out, std::ostream &errors)
{
    try {
        DiffSettings settings{options.old_module, options.new_module, Scenarios(options), options.pictures,
                              options.progress};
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

int RunDiffChild(const DiffCommandOptions &options, const ChildChannel &channel, std::ostream &out,
                 std::ostream &errors)
{
    int code = 0;
    if (channel.Part() == ChildPart::Compare) {
        DiffCommandOptions told = options;
        told.progress = channel.Progress();
        code = RunDiffCommand(told, out, errors);
    } else {
        // What the comparison would have said of a load or a file, it said already.
        try {
            PlayAlone(channel.Part() == ChildPart::OldAlone ? options.old_module : options.new_module,
                      Scenarios(options), channel.Progress());
        } catch (const std::exception &) {
            code = 2;
        }
    }
    out.flush();
    channel.Done();
    return code;
}

} // namespace bench::diff
