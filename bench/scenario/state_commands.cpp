// Commands that set the simulation's state: host, L- and A-variables, ramps,
// calculator failures, the string buffer, selection, precision, the logs,
// the stations the radios receive and the track the aircraft flies.
#include "bench/scenario/commands.h"

#include "bench/host/folder_files.h"
#include "bench/navigation/navaid_reader.h"
#include "bench/navigation/track_reader.h"

namespace bench {

void StateCommands::operator()(const TokenCommand &command)
{
    // The token decides which field of the command counts: `coded` for a coded token, `number` for
    // any other.
    if (IsCodedToken(command.token))
        bench_.Variables().SetCoded(command.token, command.coded);
    else
        bench_.Variables().SetNumber(command.token, command.number);
}

void StateCommands::operator()(const LocalCommand &command) { bench_.Locals().Set(command.name, command.value); }

void StateCommands::operator()(const SimulationCommand &command)
{
    bench_.Simulation().Set(command.name, command.value);
}

// Only the start value is set now; the later steps come from Ramps::Apply, before each tick.
void StateCommands::operator()(const RampCommand &command) { ramps_.Start(bench_, command); }

void StateCommands::operator()(const FailCommand &command)
{
    // The code text is the key: clearing needs the very text that was injected, and does nothing
    // for one that was not.
    if (command.fail)
        bench_.GetCalculator().InjectFailure(command.code);
    else
        bench_.GetCalculator().ClearFailure(command.code);
}

void StateCommands::operator()(const BufferCommand &command) { bench_.GetPanel().SetStringCapacity(command.bytes); }

void StateCommands::operator()(const SelectCommand &command) { bench_.Select(command.code); }

void StateCommands::operator()(const PrecisionCommand &command) { bench_.Caller().SetPrecision(command.precision); }

void StateCommands::operator()(const ClearLogCommand &)
{
    // The three logs are emptied together; variables, ramps and injected failures stay as they
    // are.
    bench_.Calls().Clear();
    bench_.Events().Clear();
    bench_.HandlerResults().Clear();
}

namespace {

// A file the scenario names beside itself, held to its folder as its pictures are.
std::filesystem::path BesideScenario(const std::string &scenario_file, const std::string &file, const char *what)
{
    std::filesystem::path folder = std::filesystem::path(scenario_file).parent_path();
    if (folder.empty())
        folder = ".";
    if (!StaysInFolder(folder, file))
        throw BenchError(std::string(what) + " \"" + file +
                         "\" leads out of the scenario's folder through a link; it is read from inside it");
    return folder / file;
}

} // namespace

void StateCommands::operator()(const NavaidsCommand &command)
{
    track_.SetNavaids(navigation::ReadNavaidFile(BesideScenario(scenario_file_, command.file, "the navaid file")));
}

void StateCommands::operator()(const ClearTrackCommand &) { track_.Stop(); }

void StateCommands::operator()(const TrackCommand &command)
{
    track_.Start(bench_, navigation::ReadTrackFile(BesideScenario(scenario_file_, command.file, "the track")));
}

} // namespace bench
