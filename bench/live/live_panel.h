// The live panel put together: the host thread with its session, the server
// listening on a thread of its own, and with --watch the reloader.
//
// The threads serve starts, who owns each and how each ends, in the order
// they start (this is the one list; a new thread goes here too):
//
//   thread                     owner                          ends
//   the stop signal's          StopSignal, in Serve           joined as Serve returns; past the deadline
//                                                             after a signal it ends the process itself
//   the host thread            HostThread, here               the panel's last: the session goes on it,
//                                                             which unloads the module
//   a session's replacement    HostThread::Replace            detached; ends with the session it made,
//                                                             which is taken or, too late, dropped there
//   the drawing's pool         TaskPool of each renderer and  its helpers start when a picture is first
//                              PNG encoder, in the Session    drawn in bands of rows or pieces; joined when
//                                                             the session goes, on the host thread
//   the listener               here                           runs the server's connections; joined once
//                                                             LiveServer::Stop stopped them
//   the server's pool          LiveServer (threads - 1)       joined in LiveServer::Stop
//   the feed pump              LiveServer                     the feed closed in LiveServer::Stop; joined there
//   the watch (--watch)        FileWatch, in the Reloader     first of these, in the Reloader's Stop
//   a trial's output reader    CheckInOwnProcess (Windows)    when the checking process ends; joined there
//
// Destroying the panel so stops the watch first, then the server, then the
// host thread; the reloader's copy of the module goes after the session
// that ran from it.
#pragma once

#include <memory>
#include <thread>

#include "bench/live/session/change_feed.h"
#include "bench/live/session/host_thread.h"
#include "bench/live/server/server.h"
#include "bench/live/session/session.h"
#include "bench/live/watch/reloader.h"

namespace bench::live {

class LivePanel {
public:
    // Loads the module, runs the start script and binds the address; throws
    // naming what failed.
    LivePanel(const SessionSettings &session, const ServerSettings &server);
    ~LivePanel();
    LivePanel(const LivePanel &) = delete;
    LivePanel &operator=(const LivePanel &) = delete;

    // Follows the files of `settings` from now on (serve --watch); `loaded`
    // is the private copy of the module the session runs from.
    void Watch(WatchSettings settings, TemporaryCopy loaded, Reloader::Tell tell);
    // Takes no more changes: a trial under way ends at once.
    void StopWatching();

    int Port() const { return port_; }
    const LiveServer &Server() const { return server_; }
    HostThread &Host() { return host_; }

private:
    std::unique_ptr<Reloader> reloader_; // first, so that it goes last: the session runs from its copy
    ChangeFeed feed_;
    PictureShelf shelf_;
    HostThread host_;
    LiveServer server_;
    int port_;
    std::thread listener_;
};

} // namespace bench::live
