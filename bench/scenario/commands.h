// Scenario commands carried out on a bench, grouped by what they do: those
// that set the simulation's state, those that act on the panel, and the
// checks. One overload per command; ScenarioExecution picks the group.
#pragma once

#include <filesystem>
#include <string>

#include "bench/bench.h"
#include "bench/navigation/track_playback.h"
#include "bench/scenario/renderer.h"
#include "bench/scenario/check_report.h"
#include "bench/scenario/language.h"
#include "bench/scenario/ramps.h"

namespace bench {

class StateCommands {
public:
    // `navaids` and `track` lines name files beside `scenario_file`.
    StateCommands(Bench &bench, Ramps &ramps, navigation::TrackPlayback &track, const std::string &scenario_file)
        : bench_(bench), ramps_(ramps), track_(track), scenario_file_(scenario_file)
    {
    }

    void operator()(const TokenCommand &command);
    void operator()(const LocalCommand &command);
    void operator()(const SimulationCommand &command);
    void operator()(const RampCommand &command);
    void operator()(const FailCommand &command);
    void operator()(const BufferCommand &command);
    void operator()(const SelectCommand &command);
    void operator()(const PrecisionCommand &command);
    void operator()(const ClearLogCommand &command);
    void operator()(const ClearTrackCommand &command);
    void operator()(const NavaidsCommand &command);
    void operator()(const TrackCommand &command);

private:
    Bench &bench_;
    Ramps &ramps_;
    navigation::TrackPlayback &track_;
    const std::string &scenario_file_;
};

class ActionCommands {
public:
    // `renderer` may be null: `render` lines are then errors. Their files are
    // relative to `picture_folder`, or when it is empty to the directory of
    // `scenario_file`, and stay in it: a link on the way that leads out of
    // it is refused (host/folder_files.h).
    ActionCommands(Bench &bench, Ramps &ramps, navigation::TrackPlayback &track, Renderer *renderer,
                   const std::string &scenario_file, std::filesystem::path picture_folder = {})
        : bench_(bench), ramps_(ramps), track_(track), renderer_(renderer), scenario_file_(scenario_file),
          picture_folder_(std::move(picture_folder))
    {
    }

    // One tick: every running ramp sets its value, then the track its
    // readings, then the panel ticks.
    void Tick();

    void operator()(const PlaceCommand &command);
    void operator()(const RemoveCommand &command);
    void operator()(const EvaluateCommand &command);
    void operator()(const ServiceCommand &command);
    void operator()(const ReloadCommand &command);
    void operator()(const ClickCommand &command);
    void operator()(const RenderCommand &command);

private:
    Bench &bench_;
    Ramps &ramps_;
    navigation::TrackPlayback &track_;
    Renderer *renderer_;
    const std::string &scenario_file_;
    std::filesystem::path picture_folder_;
};

class CheckCommands {
public:
    CheckCommands(Bench &bench, CheckReport &report) : bench_(bench), report_(report) {}

    void operator()(const ExpectElementCommand &command);
    void operator()(const ExpectPointerCommand &command);
    void operator()(const ExpectTokenCommand &command);
    void operator()(const ExpectLocalCommand &command);
    void operator()(const ExpectEventsCommand &command);
    void operator()(const ExpectCallsCommand &command);
    void operator()(const ExpectHandlersCommand &command);

private:
    Bench &bench_;
    CheckReport &report_;
};

} // namespace bench
