// The live panel's HTTP side: connections, the framing of requests, the
// page's files, the state feed (Server-Sent Events) and the opening of the
// hands socket (hands_socket.h). Who may ask and the
// API's routes are the RequestHandler's, which the server forwards to; who
// keeps a place when connections and streams run short, the Admission's
// (admission.h).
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
#include <stdexcept>
#include <string>

#include "bench/base/error.h"
#include "bench/live/server/access.h"
#include "bench/live/session/change_feed.h"
#include "bench/live/session/host_thread.h"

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
    int connections = 512; // open at once, all clients together
    // A connection is anonymous until a request on it shows a token (the
    // control or the view token). Anonymous ones hold at most this many places,
    // this many from one address, and wait this long at most for each
    // request's first byte; a new connection that finds no room lets the oldest
    // anonymous one go, so that a token's holder always gets in.
    int anonymous_connections = 64;
    int anonymous_per_client = 16;
    std::chrono::milliseconds anonymous_first_byte{2000};
    // Open at once for one token (no token counts as one): a new one lets the
    // same token's oldest go. State feeds for a class's view-only screens, and
    // hands sockets (clicks over a WebSocket).
    int feeds_per_token = 48;
    int hands_sockets_per_token = 16;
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

// Bind() found the port held by another program.
class PortTakenError : public BenchError {
public:
    explicit PortTakenError(const std::string &message) : BenchError(message, ErrorKind::Unavailable) {}
};

class LiveServer {
public:
    LiveServer(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, ServerSettings settings);
    ~LiveServer();

    // Binds the address; returns the port, or throws naming the address and why
    // (PortTakenError when another program holds the port).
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
