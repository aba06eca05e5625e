// `avstack-bench serve`: the live panel until SIGINT or SIGTERM.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "bench/live/server/server.h"
#include "bench/live/session/session.h"

namespace bench::live {

struct ServeOptions {
    std::filesystem::path module;
    std::optional<std::filesystem::path> scenario; // else the built-in scenario
    drawing::PictureSettings pictures;
    ServerSettings server;
    bool paused = false; // the clock starts stopped
    std::optional<std::filesystem::path> panel; // a panel.cfg
    std::optional<PanelSection> section;        // its [WindowNN] or [VcockpitNN]
    bool flight = false;                        // play the built-in flight from the start
    bool watch = false;                         // follow the module, the panel.cfg and the scenario file
    std::filesystem::path bench_program;        // avstack-bench, which checks each new build (--watch)
    navigation::NavigationFiles navigation;     // --navaids and --track
};

// The session's settings: the scenario file's text, or the built-in scenario.
SessionSettings SessionSettingsOf(const ServeOptions &options);

// The control and view-only addresses with their tokens, every address of
// the machine when it is bound to all of them, and a warning beyond loopback.
void PrintAddresses(const LiveServer &server, int port, std::ostream &out);

// Serves until SIGINT or SIGTERM, then unloads the module the proper way;
// returns the exit code (0). Prints "live panel: http://ADDRESS:PORT/?token=..."
// once it listens, and with --watch a line for each change taken or refused
// (Reloader). Throws naming what could not be started.
int Serve(const ServeOptions &options, std::ostream &out);

} // namespace bench::live
