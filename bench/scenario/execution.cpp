#include "bench/scenario/execution.h"

#include <type_traits>

#include "bench/scenario/parser.h"

namespace bench {

ScenarioExecution::ScenarioExecution(Bench &bench, const Scenario &scenario, CheckReport &report,
                                     Renderer *renderer, ExecutionOptions options)
    : bench_(bench), scenario_(scenario), report_(report), options_(options),
      state_(bench, ramps_, track_, scenario.file),
      actions_(bench, ramps_, track_, renderer, scenario.file, options.picture_folder), checks_(bench, report),
      walk_(scenario.lines)
{
    if (options_.navigation.navaids)
        track_.SetNavaids(options_.navigation.navaids);
    if (options_.navigation.track)
        track_.Start(bench_, options_.navigation.track);
}

template <class Command>
void ScenarioExecution::Dispatch(const Command &command)
{
    if constexpr (std::is_same_v<Command, CaseCommand>) {
        report_.StartCase(command.name);
    } else if constexpr (std::is_invocable_v<StateCommands &, const Command &>) {
        state_(command);
    } else if constexpr (std::is_same_v<Command, RenderCommand>) {
        if (options_.pictures)
            actions_(command);
    } else if constexpr (std::is_invocable_v<ActionCommands &, const Command &>) {
        actions_(command);
    } else if constexpr (std::is_invocable_v<CheckCommands &, const Command &>) {
        if (options_.checks)
            checks_(command);
    } else {
        static_assert(std::is_same_v<Command, TickCommand>, "a command that no group carries out");
    }
}

template <class Work>
void ScenarioExecution::AtLine(int line, Work work)
{
    report_.At(scenario_.file, line);
    try {
        work();
    } catch (const ScenarioError &) {
        throw;
    } catch (const std::exception &error) {
        throw ScenarioError(scenario_.file + ":" + std::to_string(line) + ": " + error.what());
    }
    ReportProblems();
}

void ScenarioExecution::ReportProblems()
{
    // Taken even when not reported, so that they cannot pile up.
    for (const Problem &problem : bench_.GetProblems().Take())
        if (options_.checks)
            report_.Check(false, problem.expected, problem.got);
}

bool ScenarioExecution::AdvanceTick()
{
    bool ticked = walk_.Advance([&](const ScenarioLine &line) {
        AtLine(line.line, [&] { std::visit([&](const auto &command) { Dispatch(command); }, line.command); });
    });
    if (ticked)
        AtLine(walk_.TickLine(), [&] { actions_.Tick(); });
    return ticked;
}

void ScenarioExecution::RunToEnd()
{
    while (!Finished())
        AdvanceTick();
}

} // namespace bench
