// The live panel's HTTP side: connections, the framing of requests, the
// page's files, the state feed (Server-Sent Events) and the opening of the
// hands socket (hands_socket.h). Who may ask and the
// API's routes are the RequestHandler's, which the server forwards to.
//
// Every limit is stated once, in ServerLimits. A request is refused before
// its body is read whenever its head already says it will be; every refusal
// is answered, then the connection is closed after what the client still
// sends has been read and dropped for a moment, so that nothing left of a
// refused request is ever read as a request.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/live/access.h"
#include "bench/live/change_feed.h"
#include "bench/live/host_thread.h"

namespace bench::live {

struct ServerLimits {
    std::size_t header_bytes = 8192; // the request line and its header fields; beyond: 431
    std::size_t header_fields = 64;  // beyond: 431
    std::size_t body_bytes = 4096;   // a longer body is refused before it is read
    // From the first byte a connection waits for until the request's last:
    // a client that sends slowly is let go when it runs out.
    std::chrono::milliseconds request_deadline{10000};
    std::chrono::milliseconds write_deadline{10000}; // each answer, each feed message
    std::chrono::milliseconds linger{500};           // after a refusal, reading what is left
    std::size_t linger_bytes = 64 * 1024;
    int connections = 512;            // open at once, all clients together
    int connections_per_client = 128; // from one address
    int feeds = 48;                   // open state feeds
    int hands_sockets = 48;           // open hands sockets (clicks over a WebSocket)
    // A hands socket is pinged at half of this; one that stays silent all of it is closed.
    std::chrono::milliseconds hands_idle{30000};
};

struct ServerSettings {
    std::string bind = "127.0.0.1"; // an address, or a name of this machine
    int port = 8018;                // 0: any free port
    std::filesystem::path page_directory;
    ServerLimits limits;
    int threads = 4;              // serving connections; a slow client holds none
    std::optional<Tokens> tokens; // else fresh ones
    bool tokenless_loopback = false; // serve --no-token: loopback needs no token (PanelAccess)
};

// The page directory of the source tree this bench was built from.
std::filesystem::path DefaultPageDirectory();

class LiveServer {
public:
    LiveServer(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, ServerSettings settings);
    ~LiveServer();

    // Binds the address; returns the port, or throws naming the address and why.
    int Bind();
    // Serves until Stop(); call from one thread after Bind().
    void Listen();
    // Ends the feeds and stops serving; any thread may call it.
    void Stop();

    const Tokens &GetTokens() const;
    // The address bound, as an address ("127.0.0.1", "::1", "0.0.0.0").
    std::string BoundAddress() const;
    // Bound to a loopback address, however --bind spelt it.
    bool Loopback() const;
    // Bound to every address of the machine (0.0.0.0 or ::).
    bool Unspecified() const;

    struct Core; // the connections' shared parts, in server.cpp

private:
    std::unique_ptr<Core> core_;
};

} // namespace bench::live
