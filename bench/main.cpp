// avstack-bench: loads the gauge module and drives it as a host would.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/default_scenario.h"
#include "bench/gauge_report.h"
#include "bench/scenario_runner.h"
#include "bench/validator.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr const char *Usage = R"(usage: avstack-bench COMMAND [--module PATH] [ARGUMENTS]

commands:
  list [--module PATH]            the gauges in Linkage: name, default size, root bitmap,
                                  callback, number of elements and mouse rows
  run [--module PATH] FILE...     runs scenario files, each on a fresh load of the module;
                                  exit 0 when every check passed, 1 when one failed
  check [--module PATH]           checks the module's static data and lists every problem
  show [--module PATH] [FILE]     runs the built-in scenario (or FILE) and prints what each
                                  gauge shows, element by element
  --help                          this text

The module is avstack.so / avstack.dll beside this program unless --module names one.
Bad usage and unreadable scenario lines exit with 2.
)";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::filesystem::path ExecutableDirectory()
{
#if defined(_WIN32)
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
#else
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : path.parent_path();
#endif
}

std::filesystem::path DefaultModule()
{
#if defined(_WIN32)
    return ExecutableDirectory() / "avstack.dll";
#else
    return ExecutableDirectory() / "avstack.so";
#endif
}

struct Arguments {
    std::string command;
    std::filesystem::path module;
    std::vector<std::filesystem::path> files;
};

Arguments ParseArguments(int count, char **words)
{
    if (count < 2)
        throw UsageError("no command given");
    Arguments arguments{words[1], DefaultModule(), {}};
    for (int i = 2; i < count; ++i) {
        std::string word = words[i];
        if (word == "--module") {
            if (++i == count)
                throw UsageError("--module needs a PATH");
            arguments.module = words[i];
        } else if (word.starts_with("--")) {
            throw UsageError("unknown option " + word);
        } else {
            arguments.files.emplace_back(word);
        }
    }
    return arguments;
}

int List(const Arguments &arguments)
{
    if (!arguments.files.empty())
        throw UsageError("list takes no files");
    bench::Bench bench(arguments.module);
    bench::PrintGaugeList(bench.Linkage(), std::cout);
    return 0;
}

int Check(const Arguments &arguments)
{
    if (!arguments.files.empty())
        throw UsageError("check takes no files");
    bench::Bench bench(arguments.module);
    std::vector<std::string> problems = bench::ValidateModule(bench.Linkage());
    for (const std::string &problem : problems)
        std::cout << problem << "\n";
    std::cout << problems.size() << (problems.size() == 1 ? " problem" : " problems") << "\n";
    return problems.empty() ? 0 : 1;
}

int Show(const Arguments &arguments)
{
    if (arguments.files.size() > 1)
        throw UsageError("show takes at most one file");
    bench::Scenario scenario = arguments.files.empty()
                                   ? bench::ParseScenario(bench::DefaultScenarioText(), bench::DefaultScenarioName)
                                   : bench::ReadScenarioFile(arguments.files[0]);
    bench::Bench bench(arguments.module);
    bench::ScenarioRunner runner(bench, std::cout);
    runner.Run(scenario);
    double ticks = bench.Variables().Number(TickCounterToken);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", ticks / bench::TicksPerSecond);
    std::cout << "after " << bench::FormatNumber(ticks) << " ticks (" << seconds << " s)\n";
    bench::PrintPanel(bench.GetPanel(), std::cout);
    return runner.Result().failed == 0 ? 0 : 1;
}

} // namespace

int main(int count, char **words)
{
    try {
        Arguments arguments = ParseArguments(count, words);
        if (arguments.command == "--help" || arguments.command == "help" || arguments.command == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (arguments.command == "list")
            return List(arguments);
        if (arguments.command == "check")
            return Check(arguments);
        if (arguments.command == "show")
            return Show(arguments);
        if (arguments.command == "run") {
            if (arguments.files.empty())
                throw UsageError("run needs at least one scenario FILE");
            return bench::RunScenarioFiles(arguments.module, arguments.files, std::cout, std::cerr);
        }
        throw UsageError("unknown command " + arguments.command);
    } catch (const UsageError &error) {
        std::cerr << "avstack-bench: " << error.what() << "\n\n" << Usage;
        return 2;
    } catch (const std::exception &error) {
        std::cout.flush();
        std::cerr << "avstack-bench: " << error.what() << "\n";
        return 2;
    }
}
