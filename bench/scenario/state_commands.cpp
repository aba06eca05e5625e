// Commands that set the simulation's state: host, L- and A-variables, ramps,
// calculator failures, the string buffer, selection, precision, the logs.
#include "bench/scenario/commands.h"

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

} // namespace bench
