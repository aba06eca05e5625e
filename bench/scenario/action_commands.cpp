// Commands that act on the panel: placing and removing gauges, time, service
// codes, reloading the module, clicks and pictures.
#include "bench/scenario/commands.h"

#include "bench/host/folder_files.h"

namespace bench {

void ActionCommands::Tick()
{
    ramps_.Apply(bench_);
    track_.Apply(bench_);
    bench_.GetPanel().Tick(1);
}

void ActionCommands::operator()(const PlaceCommand &command) { bench_.GetPanel().Place(command.gauge, command.name); }

void ActionCommands::operator()(const RemoveCommand &command) { bench_.GetPanel().Remove(command.name); }

void ActionCommands::operator()(const EvaluateCommand &) { bench_.GetPanel().EvaluateAll(); }

void ActionCommands::operator()(const ServiceCommand &command)
{
    bench_.GetPanel().Service(command.name, command.code);
}

void ActionCommands::operator()(const ReloadCommand &) { bench_.Reload(); }

void ActionCommands::operator()(const ClickCommand &command) { bench_.Click(command.name, command.x, command.y); }

void ActionCommands::operator()(const RenderCommand &command)
{
    if (renderer_ == nullptr)
        throw BenchError("drawing is not built into this bench");
    bool beside = picture_folder_.empty();
    std::filesystem::path folder = beside ? std::filesystem::path(scenario_file_).parent_path() : picture_folder_;
    if (!StaysInFolder(folder.empty() ? "." : folder, command.file))
        throw BenchError("the picture \"" + command.file + "\" leads out of " +
                         (beside ? "the scenario's folder" : folder.string()) +
                         " through a link; a picture is written inside it");
    std::filesystem::path file = folder / command.file;
    if (command.stack)
        renderer_->RenderStack(bench_, file);
    else
        renderer_->RenderPlacement(bench_, bench_.GetPanel().Get(command.name), file);
}

} // namespace bench
