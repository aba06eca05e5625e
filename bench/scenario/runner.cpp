#include "bench/scenario/runner.h"

#include <ostream>
#include <sstream>

#include "bench/host/folder_files.h"
#include "bench/scenario/execution.h"
#include "bench/scenario/run_report.h"
#include "bench/scenario/run_workers.h"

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
                                {.checks = full,
                                 .pictures = full,
                                 .picture_folder = folders_.For(scenario.file),
                                 .navigation = navigation_});
    execution.RunToEnd();
}

FileResult FileRunner::Run(const std::filesystem::path &file)
{
    FileResult result;
    std::ostringstream report;
    try {
        Scenario scenario = ReadScenarioFile(file);
        if (image_ == nullptr)
            image_ = ModuleImage::Load(module_);
        Bench bench(image_);
        ScenarioRunner runner(bench, report, renderer_, folders_);
        runner.SetNavigation(navigation_);
        runner.KeepCases();
        // A throw leaves the tally as it was; its failure lines stay in the report.
        try {
            runner.Run(scenario);
        } catch (...) {
            result.cases = runner.Cases();
            result.tally = runner.Result();
            throw;
        }
        result.cases = runner.Cases();
        result.tally = runner.Result();
    } catch (const std::exception &error) {
        result.error = error.what();
        if (result.error.empty())
            result.error = "an error without a message in " + file.string();
    }
    result.report = report.str();
    return result;
}

std::vector<std::filesystem::path> ShareOf(const std::vector<std::filesystem::path> &files, unsigned shard,
                                           unsigned shards)
{
    std::vector<std::filesystem::path> share;
    for (std::size_t i = shard - 1; i < files.size(); i += shards)
        share.push_back(files[i]);
    return share;
}

int RunScenarioFiles(const std::filesystem::path &module, const std::vector<std::filesystem::path> &files,
                     std::ostream &out, std::ostream &errors, Renderer *renderer, const PictureFolders &folders,
                     const RunOptions &options)
{
    std::vector<std::filesystem::path> share = ShareOf(files, options.shard, options.shards);
    RunReport report(out, errors, {.junit = options.junit, .tap = options.tap, .progress = options.progress},
                     share.size());
    auto take = [&](const std::string &file, FileResult result) { return report.Add(file, std::move(result)); };
    if (options.jobs > 1 && share.size() > 1 && !options.worker_command.empty()) {
        RunInWorkers(share, options.jobs, options.worker_command, take);
    } else {
        FileRunner runner(module, renderer, folders, options.navigation);
        for (const std::filesystem::path &file : share)
            if (!take(file.string(), runner.Run(file)))
                break;
    }
    return report.Finish();
}

} // namespace bench
