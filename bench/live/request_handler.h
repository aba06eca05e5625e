// What the live panel answers to one request, apart from the socket: the
// address and body checks and every API route, so that the HTTP server only
// forwards to it and a test or fuzz target can call it directly. The state
// feed (Server-Sent Events) and the page's files stay with the server.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/live/change_feed.h"
#include "bench/live/host_thread.h"

namespace bench::live {

struct Request {
    std::string method; // "GET" or "POST"; others are refused
    std::string path;   // decoded, without the query
    std::multimap<std::string, std::string> query;
    std::string host;         // the Host header
    std::string content_type; // the Content-Type header
    std::string body;
};

struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // besides Content-Type
};

// Where the panel listens, for the Host check; the port is known once bound.
struct Address {
    std::string bind = "127.0.0.1";
    int port = 0;
};

class RequestHandler {
public:
    RequestHandler(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, std::size_t body_limit);

    void Listening(Address address) { address_ = std::move(address); }

    // The checks every request passes first, its page's files and feed too:
    // a refusal, or nullopt when it may go on.
    std::optional<Response> Admit(const Request &request) const;
    // An API request, admitted or not: Admit() first, then its route.
    Response Handle(const Request &request) const;

    // A JSON {"error": message} answer.
    static Response Error(int status, const std::string &message);

private:
    bool HostAllowed(const std::string &host) const;
    Response Route(const Request &request) const;
    Response Picture(const std::string &name, const Request &request) const;
    Response StopRecording() const;

    HostThread &host_;
    ChangeFeed &feed_;
    PictureShelf &shelf_;
    std::size_t body_limit_;
    Address address_;
};

} // namespace bench::live
