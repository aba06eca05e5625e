#include "bench/live/serve/serve_command.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h> // before windows.h, which would bring the old winsock.h that Asio refuses
#include <windows.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#endif

#include <boost/asio/ip/address.hpp>

#include "bench/host/file_problem.h"
#include "bench/live/live_panel.h"
#include "bench/live/watch/reloader.h"
#include "bench/live/serve/token_file.h"
#include "bench/live/serve/stop_signal.h"
#include "bench/panel/window_bitmap.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"

namespace bench::live {

namespace {

// From SIGINT to the module unloaded, at most: the host thread ends its job
// first, which a module that does not return never lets it do.
constexpr std::chrono::milliseconds StopDeadline{3000};

} // namespace

SessionSettings SessionSettingsOf(const ServeOptions &options)
{
    SessionSettings settings;
    settings.module = options.module;
    settings.pictures = options.pictures;
    settings.paused = options.paused;
    settings.flight = options.flight;
    settings.navigation = options.navigation;
    if (options.panel) {
        settings.panel = ReadPanelConfig(*options.panel, options.section);
        settings.panel_bitmap = ReadWindowBitmap(*settings.panel, *options.panel, settings.panel->warnings);
    }
    if (options.scenario) {
        settings.start = {ReadScenarioText(*options.scenario), options.scenario->string()};
    } else {
        settings.start = {std::string(DefaultScenarioText()), DefaultScenarioName};
    }
    return settings;
}

namespace {

// This machine's own addresses beyond loopback, as a LAN sees them. The
// Windows bench names none: its wildcard binding is printed as loopback alone.
std::vector<std::string> MachineAddresses([[maybe_unused]] bool version4, [[maybe_unused]] bool version6)
{
    std::vector<std::string> addresses;
#if !defined(_WIN32)
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        int family = entry->ifa_addr->sa_family;
        if (!(family == AF_INET && version4) && !(family == AF_INET6 && version6))
            continue;
        char text[NI_MAXHOST];
        socklen_t size = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        if (getnameinfo(entry->ifa_addr, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        boost::system::error_code error;
        boost::asio::ip::address address = boost::asio::ip::make_address(text, error);
        if (error || (address.is_v6() && address.to_v6().is_link_local()))
            continue; // a link-local address needs its interface's name, which a browser cannot take
        addresses.push_back(address.to_string());
    }
    freeifaddrs(list);
#endif
    return addresses;
}

std::string InAddress(const std::string &address)
{
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

} // namespace

void PrintAddresses(const LiveServer &server, int port, std::ostream &out)
{
    const Tokens &tokens = server.GetTokens();
    std::vector<std::string> hosts;
    std::string bound = server.BoundAddress();
    if (server.Unspecified()) {
        bool version6 = bound.find(':') != std::string::npos;
        hosts.push_back(version6 ? "::1" : "127.0.0.1");
        for (const std::string &address : MachineAddresses(true, version6))
            hosts.push_back(address);
    } else {
        hosts.push_back(bound);
    }
    for (const std::string &host : hosts) {
        std::string base = "http://" + InAddress(host) + ":" + std::to_string(port) + "/";
        out << "live panel: " << base << "?token=" << tokens.control << "\n";
        out << "live panel, view only: " << base << "?token=" << tokens.view << "\n";
    }
    if (!server.Loopback())
        out << "live panel: warning: bound to " << bound << ", beyond this machine: whoever holds the control "
            << "address can click the gauges, set switches and frequencies, make calculator code fail, run the "
            << "flight and download recordings; the view-only address shows the panel without changing it\n";
    out << std::flush;
}

namespace {

// The control token for this user's scripts; serve goes on without the file when it cannot be written.
std::unique_ptr<TokenFile> WriteTokenFile(const Tokens &tokens, int port, std::ostream &out)
{
    try {
        auto file = std::make_unique<TokenFile>(tokens.control, port);
        out << "live panel: token file (the control token, for this account's scripts): " << file->Path().string()
            << std::endl;
        return file;
    } catch (const BenchError &error) {
        out << "live panel: warning: " << error.what() << "; the printed address carries the token" << std::endl;
        return nullptr;
    }
}

} // namespace

int Serve(const ServeOptions &options, std::ostream &out)
{
    std::mutex telling;
    auto tell = [&](const std::string &line) {
        std::lock_guard lock(telling);
        out << "live panel: " << line << std::endl;
    };
    // From the start: a module that hangs while the session starts cannot keep it from ending.
    StopSignal stop(StopDeadline, tell);

    SessionSettings session = SessionSettingsOf(options);
    std::optional<TemporaryCopy> loaded;
    if (options.watch) {
        // The session runs from a copy of its own: the file given is replaced by every build.
        loaded.emplace(options.module);
        session.module = loaded->Path();
        session.module_name = ModuleFileName(options.module);
    }
    {
        LivePanel panel(session, options.server);
        PrintAddresses(panel.Server(), panel.Port(), out);
        std::unique_ptr<TokenFile> token_file = WriteTokenFile(panel.Server().GetTokens(), panel.Port(), out);
        if (options.server.tokenless_loopback)
            out << "live panel: warning: --no-token: any program of any account on this machine may control "
                   "the panel without a token"
                << std::endl;
        if (session.panel)
            for (const std::string &warning : session.panel->warnings)
                tell("warning: " + warning);
        // What the layout makes of the panel.cfg quietly, told at once, and in the page's status line.
        if (options.panel) {
            std::string laid_out = "laid out " + options.panel->string();
            for (const std::string &warning : panel.Host().Call([laid_out](Session &session) {
                     std::vector<std::string> warnings = session.LayoutWarnings();
                     if (!warnings.empty())
                         session.Announce(laid_out, true);
                     return warnings;
                 }))
                tell("warning: " + warning);
        }
        if (options.watch) {
            WatchSettings watch{.module = options.module,
                                .bench_program = options.bench_program,
                                .panel = options.panel,
                                .section = options.section,
                                .scenario = options.scenario};
            panel.Watch(std::move(watch), std::move(*loaded), tell);
            tell("watching " + options.module.string() + (options.panel ? ", " + options.panel->string() : "") +
                 (options.scenario ? ", " + options.scenario->string() : ""));
        }
        std::string stopped_by = stop.Wait();
        panel.StopWatching();
        tell("stopping (" + stopped_by + "), unloading the module");
    }
    stop.Ended();
    tell("stopped");
    return 0;
}

} // namespace bench::live
