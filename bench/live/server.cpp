#include "bench/live/server.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <httplib.h>

namespace bench::live {

namespace {

void Send(httplib::Response &response, const Response &answer)
{
    response.status = answer.status;
    for (const auto &[name, value] : answer.headers)
        response.set_header(name, value);
    response.set_content(answer.body, answer.content_type);
}

void SendError(httplib::Response &response, int status, const std::string &message)
{
    Send(response, RequestHandler::Error(status, message));
}

// What the handler needs of an httplib request; HEAD comes as GET.
Request Forwarded(const httplib::Request &request, const char *method)
{
    return {method,
            request.path,
            {request.params.begin(), request.params.end()},
            request.get_header_value("Host"),
            request.get_header_value("Content-Type"),
            request.body};
}

// One row of the page table. Serve compares the decoded path with `path` as a whole, and ServePage
// joins `file` to the page directory, so a new page file needs a row here before it can be
// fetched.
struct PageFile {
    const char *path;
    const char *file;
    const char *type;
};

// The only files served: nothing from a request's path reaches the file system.
constexpr PageFile PageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/page/live.css", "live.css", "text/css; charset=utf-8"},
    {"/page/live.js", "live.js", "text/javascript; charset=utf-8"},
    {"/page/markers.js", "markers.js", "text/javascript; charset=utf-8"},
};

// A feed without news for this long sends a comment, so that a vanished
// client is noticed when the write fails.
constexpr auto FeedHeartbeat = std::chrono::seconds(10);
// The wait Pump asks for in one go. It looks at the heartbeat's age and at Closed between waits,
// so a heartbeat can go out about half a second after it is due.
constexpr auto FeedWait = std::chrono::milliseconds(500);

int MaximumFeeds(int threads) { return std::max(1, threads - 16); }

} // namespace

std::filesystem::path DefaultPageDirectory() { return AVSTACK_LIVE_PAGE_DIR; }

LiveServer::LiveServer(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, ServerSettings settings)
    : feed_(feed), settings_(std::move(settings)), handler_(host, feed, shelf, settings_.body_limit),
      server_(std::make_unique<httplib::Server>())
{
    int threads = settings_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server_->set_payload_max_length(settings_.body_limit);
    // Address reuse only: httplib's default also shares the port (SO_REUSEPORT), which would let a
    // second panel bind the same port and take half of the first one's connections.
    server_->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Small writes (a feed message, a chunk's end) go out at once, not after the peer's delayed ACK.
    server_->set_tcp_nodelay(true);
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    // An idle browser connection holds its thread this long, and the server's stop waits for it.
    server_->set_keep_alive_timeout(1);
    server_->set_keep_alive_max_count(1000);
    Route();
}

LiveServer::~LiveServer() { Stop(); }

int LiveServer::Bind()
{
    int port = settings_.port == 0 ? server_->bind_to_any_port(settings_.bind)
                                   : (server_->bind_to_port(settings_.bind, settings_.port) ? settings_.port : -1);
    if (port < 0)
        throw std::runtime_error("cannot listen on " + settings_.bind + " port " + std::to_string(settings_.port));
    handler_.Listening({settings_.bind, port});
    return port;
}

void LiveServer::Listen()
{
    {
        std::lock_guard lock(stopping_);
        if (stop_requested_)
            return;
        listening_ = true;
    }
    server_->listen_after_bind();
    listening_done_ = true;
}

void LiveServer::Stop()
{
    feed_.Close();
    bool listening;
    {
        std::lock_guard lock(stopping_);
        stop_requested_ = true;
        listening = listening_;
    }
    if (!listening)
        return;
    // The listening loop may not have begun yet; a stop before it would be lost.
    for (int i = 0; i < 2000 && !server_->is_running() && !listening_done_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
}

void LiveServer::Route()
{
    httplib::Server &server = *server_;
    const std::size_t limit = settings_.body_limit;

    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        if (std::optional<Response> refused = handler_.Admit(Forwarded(request, request.method.c_str()))) {
            Send(response, *refused);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.set_error_handler([limit](const httplib::Request &, httplib::Response &response) {
        if (response.status == 413)
            SendError(response, 400, "the body is over " + std::to_string(limit) + " bytes");
        else if (response.body.empty())
            SendError(response, response.status, response.status == 404 ? "no such page or API" : "bad request");
    });
    server.set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        SendError(response, 500, "the request could not be served");
    });

    for (const PageFile &page : PageFiles) {
        std::filesystem::path file = settings_.page_directory / page.file;
        const char *type = page.type;
        server.Get(page.path, [file, type](const httplib::Request &, httplib::Response &response) {
            std::ifstream input(file, std::ios::binary);
            if (!input)
                return SendError(response, 500, "the page file " + file.string() + " cannot be read");
            std::ostringstream text;
            text << input.rdbuf();
            response.set_header("Cache-Control", "no-cache");
            response.set_content(text.str(), type);
        });
    }

    server.Get("/api/events", [this](const httplib::Request &, httplib::Response &response) {
        // Each open feed holds a thread of the pool; the rest stay free for requests.
        if (open_feeds_.fetch_add(1) >= MaximumFeeds(settings_.threads)) {
            --open_feeds_;
            return SendError(response, 503, "too many pages are open on this live panel");
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Accel-Buffering", "no");
        auto seen = std::make_shared<uint64_t>(0);
        auto quiet = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        ChangeFeed &feed = feed_;
        response.set_chunked_content_provider(
            "text/event-stream", [&feed, seen, quiet](std::size_t, httplib::DataSink &sink) {
                if (feed.Closed())
                    return false;
                std::optional<Published> next = feed.WaitAfter(*seen, FeedWait);
                auto now = std::chrono::steady_clock::now();
                if (!next) {
                    if (now - *quiet < FeedHeartbeat)
                        return !feed.Closed();
                    *quiet = now;
                    return sink.write(": still here\n\n", 14);
                }
                *seen = next->revision;
                *quiet = now;
                std::string message = "data: " + next->text + "\n\n";
                return sink.write(message.data(), message.size());
            },
            [this](bool) { --open_feeds_; });
    });

    // Every other API request, as the handler answers it.
    server.Get(R"(/api/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        Send(response, handler_.Handle(Forwarded(request, "GET")));
    });
    server.Post(R"(/api/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        Send(response, handler_.Handle(Forwarded(request, "POST")));
    });
}

} // namespace bench::live
