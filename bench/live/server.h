// The live panel's HTTP side (cpp-httplib): the page's files, the state feed
// (Server-Sent Events), the pictures, and the API that hands each request to
// the host thread. Every request is checked here: an unknown gauge, control
// or code is 404, a malformed body or a value no host would send is 400,
// each with a JSON {"error": "..."} reason.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bench/live/change_feed.h"
#include "bench/live/host_thread.h"

namespace httplib {
class Server;
}

namespace bench::live {

struct ServerSettings {
    std::string bind = "127.0.0.1";
    int port = 8018; // 0: any free port
    std::filesystem::path page_directory;
    std::size_t body_limit = 4096; // bytes
    int threads = 64;              // each open page holds one for its feed
};

// The page directory of the source tree this bench was built from.
std::filesystem::path DefaultPageDirectory();

class LiveServer {
public:
    LiveServer(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, ServerSettings settings);
    ~LiveServer();

    // Binds the address; returns the port, or throws naming the address.
    int Bind();
    // Serves until Stop(); call from one thread after Bind().
    void Listen();
    // Ends the feed's waits and stops serving; any thread may call it.
    void Stop();

private:
    void Route();
    bool HostAllowed(const std::string &host) const;

    HostThread &host_;
    ChangeFeed &feed_;
    PictureShelf &shelf_;
    ServerSettings settings_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::mutex stopping_;
    bool stop_requested_ = false, listening_ = false;
    std::atomic<bool> listening_done_ = false;
    std::atomic<int> open_feeds_ = 0;
};

} // namespace bench::live
