// What the live panel answers to one request, apart from the socket: who
// may ask (PanelAccess), the body's type and every API route, so that the
// HTTP server only forwards to it and a test or fuzz target can call it
// directly. The framing of requests (sizes, lengths, deadlines), the state
// feed (Server-Sent Events) and the page's files stay with the server.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/live/pictures/picture_shelf.h"
#include "bench/live/server/access.h"
#include "bench/live/session/change_feed.h"
#include "bench/live/session/host_thread.h"

namespace bench::live {

struct Request {
    std::string method; // "GET" or "POST"; others are refused
    std::string path;   // decoded, without the query
    std::multimap<std::string, std::string> query;
    std::string host;         // the Host header
    std::string content_type; // the Content-Type header
    std::string body;
    std::string origin;       // the Origin header, "" when none was sent
    std::string fetch_site;   // the Sec-Fetch-Site header, "" when none was sent
    std::string token;        // the token the caller shows (a ticket's, for a ticket), "" when none
    bool loopback_connection = true; // both ends of its connection are loopback addresses
    bool takes_parts = false;        // pictures may come as raw parts beside the body (the hands socket)
};

struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // besides Content-Type
    // Raw bytes the body names by index ("part": 0), for a caller that takes parts.
    std::vector<std::shared_ptr<const std::string>> parts;
};

// The state's text as the view-only role is sent it: the last reload's text without folders (WithoutFolders).
std::string StateForViewOnly(const std::string &state);

class RequestHandler {
public:
    // `tokenless_loopback`: serve --no-token (PanelAccess).
    RequestHandler(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, std::size_t body_limit, Tokens tokens,
                   bool tokenless_loopback = false);

    // The port is known once the server is bound; the Host check needs it.
    void Listening(int port) { access_.SetPort(port); }
    const PanelAccess &Access() const { return access_; }

    struct Admission {
        Role role = Role::None;
        std::optional<Response> refusal; // with Role::None
    };
    // The checks every request passes first, its page's files and feed too.
    Admission Admit(const Request &request) const;
    // A request to open the hands socket, which changes the panel as a POST does.
    Admission AdmitHands(const Request &request) const;
    // An API request, admitted or not: Admit() first, then its route.
    Response Handle(const Request &request) const;

    // A JSON {"error": message} answer.
    static Response Error(int status, const std::string &message);

private:
    Admission Decided(const Request &request, bool changes_something) const; // by who asks, and from where
    Response Route(const Request &request, Role role) const;

    HostThread &host_;
    ChangeFeed &feed_;
    PictureShelf &shelf_;
    std::size_t body_limit_;
    PanelAccess access_;
};

} // namespace bench::live
