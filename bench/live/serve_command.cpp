#include "bench/live/serve_command.h"

#include <csignal>
#include <fstream>
#include <ostream>
#include <sstream>

#include <pthread.h>

#include "bench/live/live_panel.h"
#include "bench/panel/window_bitmap.h"
#include "bench/scenario/default_scenario.h"

namespace bench::live {

SessionSettings SessionSettingsOf(const ServeOptions &options)
{
    SessionSettings settings;
    settings.module = options.module;
    settings.pictures = options.pictures;
    settings.paused = options.paused;
    settings.flight = options.flight;
    if (options.panel) {
        settings.panel = ReadPanelConfig(*options.panel, options.section);
        settings.panel_bitmap = ReadWindowBitmap(*settings.panel, *options.panel);
    }
    if (options.scenario) {
        std::ifstream input(*options.scenario, std::ios::binary);
        if (!input)
            throw BenchError("cannot read the scenario file " + options.scenario->string());
        std::ostringstream text;
        text << input.rdbuf();
        settings.start = {text.str(), options.scenario->string()};
    } else {
        settings.start = {std::string(DefaultScenarioText()), DefaultScenarioName};
    }
    return settings;
}

int Serve(const ServeOptions &options, std::ostream &out)
{
    // The signals are taken by sigwait below; every thread started from here
    // on inherits the mask, so none of them is interrupted by one.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A client that vanishes mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    SessionSettings session = SessionSettingsOf(options);
    {
        LivePanel panel(session, options.server);
        std::string host = options.server.bind.find(':') != std::string::npos ? "[" + options.server.bind + "]"
                                                                                : options.server.bind;
        out << "live panel: http://" << host << ":" << panel.Port() << "/" << std::endl;
        int received = 0;
        sigwait(&signals, &received);
        out << "live panel: stopping (" << (received == SIGINT ? "SIGINT" : "SIGTERM")
            << "), unloading the module" << std::endl;
    }
    out << "live panel: stopped" << std::endl;
    return 0;
}

} // namespace bench::live
