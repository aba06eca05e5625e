// The page's hands over one WebSocket: each text message is a POST the page
// would otherwise send (a click, a knob), answered in order by one binary
// message that carries the answer and the pictures it names as raw bytes.
// A click so costs the browser no request of its own and no base64.
//
// A message: {"post": "/api/click", "body": {...}}. Its answer: the length of
// a head as four bytes, least significant first; the head, JSON
// {"status": 200, "parts": [bytes, ...], "body": the route's answer}; then
// the parts, one after another. An answer's "part": N names the Nth.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "bench/live/server/request_handler.h"

namespace bench::live {

struct HandsLimits {
    std::size_t message_bytes;                   // a longer message ends the socket (close code 1009)
    std::chrono::milliseconds handshake_deadline; // for the server's side of the opening
    std::chrono::milliseconds idle_deadline;     // pinged at half of it; silent all of it: closed
    // Messages taken a second, after a first burst; one past them is answered
    // 429 and not acted on. The page sends 25 a second at most (a held
    // button's repeat): the bound is for a client that floods the session.
    double messages_per_second = 100;
    double message_burst = 100;
};

// Serves an admitted upgrade request's connection as the hands socket until
// either side ends it. Each message is handled as a POST by `caller` (the
// upgrade's host, origin and token). `lease` is held while the socket is open.
// Returns what ends the socket, from any thread.
std::function<void()> ServeHands(boost::beast::tcp_stream stream,
                boost::beast::http::request<boost::beast::http::string_body> upgrade, Request caller,
                const RequestHandler &handler, HandsLimits limits, std::shared_ptr<void> lease);

} // namespace bench::live
