// The live panel put together: the host thread with its session, and the
// server in a thread of its own. Destroying it stops the server first, then
// the host thread, which unloads the module.
#pragma once

#include <thread>

#include "bench/live/session/change_feed.h"
#include "bench/live/session/host_thread.h"
#include "bench/live/server/server.h"
#include "bench/live/session/session.h"

namespace bench::live {

class LivePanel {
public:
    // Loads the module, runs the start script and binds the address; throws
    // naming what failed.
    LivePanel(const SessionSettings &session, const ServerSettings &server);
    ~LivePanel();
    LivePanel(const LivePanel &) = delete;
    LivePanel &operator=(const LivePanel &) = delete;

    int Port() const { return port_; }
    const LiveServer &Server() const { return server_; }
    HostThread &Host() { return host_; }

private:
    ChangeFeed feed_;
    PictureShelf shelf_;
    HostThread host_;
    LiveServer server_;
    int port_;
    std::thread listener_;
};

} // namespace bench::live
