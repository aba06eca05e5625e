// The live panel's HTTP side (cpp-httplib): the page's files and the state
// feed (Server-Sent Events) itself; every request's checks and the API's
// routes are the RequestHandler's, which the routes forward to.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bench/live/change_feed.h"
#include "bench/live/host_thread.h"
#include "bench/live/request_handler.h"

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

    ChangeFeed &feed_;
    ServerSettings settings_;
    RequestHandler handler_;
    std::unique_ptr<httplib::Server> server_;
    std::mutex stopping_;
    bool stop_requested_ = false, listening_ = false;
    std::atomic<bool> listening_done_ = false;
    std::atomic<int> open_feeds_ = 0;
};

} // namespace bench::live
