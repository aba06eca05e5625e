#include "bench/live/server.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/live/controls.h"

namespace bench::live {

namespace {

using nlohmann::json;

// A request that cannot be served as it stands.
struct RequestError {
    int status;
    std::string message;
};

std::string Dump(const json &value)
{
    // Texts from outside may hold bytes that are not UTF-8; they are replaced, never thrown on.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void SendJson(httplib::Response &response, int status, const json &body)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(Dump(body), "application/json");
}

void SendError(httplib::Response &response, int status, const std::string &message)
{
    SendJson(response, status, {{"error", message}});
}

json Body(const httplib::Request &request, std::size_t limit)
{
    if (request.body.size() > limit)
        throw RequestError{400, "the body is over " + std::to_string(limit) + " bytes"};
    json body;
    try {
        body = json::parse(request.body);
    } catch (const json::out_of_range &) {
        throw RequestError{400, "a number in the body is out of range"};
    } catch (const json::exception &) {
        throw RequestError{400, "the body is not well-formed JSON"};
    }
    if (!body.is_object())
        throw RequestError{400, "the body must be a JSON object"};
    return body;
}

const json &Field(const json &body, const char *key)
{
    auto found = body.find(key);
    if (found == body.end())
        throw RequestError{400, std::string("the body needs \"") + key + "\""};
    return *found;
}

double Number(const json &body, const char *key)
{
    const json &value = Field(body, key);
    if (!value.is_number())
        throw RequestError{400, std::string("\"") + key + "\" must be a number"};
    double number = value.get<double>();
    if (!std::isfinite(number))
        throw RequestError{400, std::string("\"") + key + "\" must be a finite number"};
    return number;
}

int32_t Integer(const json &body, const char *key, int64_t lowest, int64_t highest)
{
    double number = Number(body, key);
    if (number != std::floor(number))
        throw RequestError{400, std::string("\"") + key + "\" must be a whole number"};
    if (number < static_cast<double>(lowest) || number > static_cast<double>(highest))
        throw RequestError{400, std::string("\"") + key + "\" is " + std::to_string(lowest) + " to " +
                                    std::to_string(highest)};
    return static_cast<int32_t>(number);
}

std::string Text(const json &body, const char *key)
{
    const json &value = Field(body, key);
    if (!value.is_string())
        throw RequestError{400, std::string("\"") + key + "\" must be a string"};
    return value.get<std::string>();
}

bool Flag(const json &body, const char *key)
{
    const json &value = Field(body, key);
    if (!value.is_boolean())
        throw RequestError{400, std::string("\"") + key + "\" must be true or false"};
    return value.get<bool>();
}

// Runs `work`, answering its JSON, or the status and reason of what it threw.
template <class Work>
void Answer(httplib::Response &response, Work work)
{
    try {
        SendJson(response, 200, work());
    } catch (const RequestError &error) {
        SendError(response, error.status, error.message);
    } catch (const NotFound &error) {
        SendError(response, 404, error.what());
    } catch (const BadValue &error) {
        SendError(response, 400, error.what());
    } catch (const Busy &error) {
        SendError(response, 503, error.what());
    } catch (const BenchError &error) {
        SendError(response, 400, error.what());
    } catch (const std::exception &error) {
        SendError(response, 500, error.what());
    }
}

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
constexpr auto FeedWait = std::chrono::milliseconds(500);

int MaximumFeeds(int threads) { return std::max(1, threads - 16); }

} // namespace

std::filesystem::path DefaultPageDirectory() { return AVSTACK_LIVE_PAGE_DIR; }

LiveServer::LiveServer(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, ServerSettings settings)
    : host_(host), feed_(feed), shelf_(shelf), settings_(std::move(settings)),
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
    port_ = port;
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

bool LiveServer::HostAllowed(const std::string &host) const
{
    // Bound to this machine only, the panel answers only names of this machine: a page of another
    // site whose name was made to point here (DNS rebinding) is refused.
    const std::string &bind = settings_.bind;
    bool loopback = bind == "localhost" || bind == "::1" || bind.starts_with("127.");
    if (!loopback)
        return true;
    std::string port = ":" + std::to_string(port_);
    return host == "127.0.0.1" + port || host == "localhost" + port || host == "[::1]" + port ||
           host == bind + port;
}

void LiveServer::Route()
{
    httplib::Server &server = *server_;
    const std::size_t limit = settings_.body_limit;

    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        if (!HostAllowed(request.get_header_value("Host"))) {
            SendError(response, 403, "this live panel answers only to the address it prints");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A JSON body: a page of another site cannot send one without asking first, and is not answered.
        if (request.method == "POST" && !request.get_header_value("Content-Type").starts_with("application/json")) {
            SendError(response, 415, "a request's body is JSON, sent as Content-Type: application/json");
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

    server.Get("/api/layout", [this](const httplib::Request &, httplib::Response &response) {
        Answer(response, [&] { return host_.Call([](Session &session) { return session.Layout(); }); });
    });
    server.Get("/api/state", [this](const httplib::Request &, httplib::Response &response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content(feed_.Latest().text, "application/json");
    });
    server.Get(R"(/api/gauges/([A-Za-z0-9_.\-]{1,100}))", [this](const httplib::Request &request,
                                                              httplib::Response &response) {
        std::string name = request.matches[1];
        Answer(response, [&] { return host_.Call([name](Session &session) { return session.Shown(name); }); });
    });
    server.Get("/api/log", [this](const httplib::Request &, httplib::Response &response) {
        Answer(response, [&] { return host_.Call([](Session &session) { return session.Log(); }); });
    });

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

    server.Get(R"(/api/pictures/([A-Za-z0-9_.\-]{1,100})\.png)", [this](const httplib::Request &request,
                                                                       httplib::Response &response) {
        std::string name = request.matches[1];
        std::optional<PictureShelf::Picture> picture;
        if (request.has_param("v")) {
            const std::string &word = request.get_param_value("v");
            char *end = nullptr;
            unsigned long long version = std::strtoull(word.c_str(), &end, 10);
            if (!word.empty() && word.size() <= 20 && *end == '\0')
                picture = shelf_.Find(name, version);
        }
        try {
            if (!picture)
                picture = host_.Call([name](Session &session) { return session.Picture(name); });
        } catch (const NotFound &error) {
            return SendError(response, 404, error.what());
        } catch (const Busy &error) {
            return SendError(response, 503, error.what());
        } catch (const std::exception &error) {
            return SendError(response, 500, error.what());
        }
        response.set_header("Cache-Control", "no-cache");
        response.set_header("X-Version", std::to_string(picture->version));
        response.set_content(*picture->png, "image/png");
    });

    server.Post("/api/click", [this, limit](const httplib::Request &request, httplib::Response &response) {
        Answer(response, [&] {
            json body = Body(request, limit);
            std::string gauge = Text(body, "gauge");
            int32_t x = Integer(body, "x", -100000, 100000), y = Integer(body, "y", -100000, 100000);
            Button button = Button::Left;
            if (body.contains("button")) {
                std::string word = Text(body, "button");
                if (word != "left" && word != "right")
                    throw RequestError{400, "\"button\" is \"left\" or \"right\""};
                button = word == "left" ? Button::Left : Button::Right;
            }
            return host_.Call([=](Session &session) { return session.Click(gauge, x, y, button); });
        });
    });

    server.Post(R"(/api/controls/([^/]{1,100}))", [this, limit](const httplib::Request &request,
                                                               httplib::Response &response) {
        Answer(response, [&] {
            std::string id = request.matches[1];
            if (FindControl(id) == nullptr)
                throw NotFound("no control is called \"" + id + "\"");
            double value = Number(Body(request, limit), "value");
            return host_.Call([=](Session &session) { return session.SetControl(id, value); });
        });
    });

    server.Post("/api/selection", [this, limit](const httplib::Request &request, httplib::Response &response) {
        Answer(response, [&] {
            int32_t code = Integer(Body(request, limit), "code", 0, 0xFFFF);
            host_.Call([=](Session &session) { session.Select(code); });
            return json{{"selection", code}};
        });
    });

    server.Post("/api/failures", [this, limit](const httplib::Request &request, httplib::Response &response) {
        Answer(response, [&] {
            json body = Body(request, limit);
            std::string code = Text(body, "code");
            bool fail = Flag(body, "fail");
            host_.Call([=](Session &session) { session.SetFailure(code, fail); });
            return json{{"code", code}, {"fail", fail}};
        });
    });

    server.Post("/api/clock", [this, limit](const httplib::Request &request, httplib::Response &response) {
        Answer(response, [&] {
            json body = Body(request, limit);
            std::optional<bool> running;
            std::optional<int> speed;
            int step = 0;
            if (body.contains("running"))
                running = Flag(body, "running");
            if (body.contains("speed")) {
                speed = Integer(body, "speed", 1, 16);
                if (*speed != 1 && *speed != 4 && *speed != 16)
                    throw RequestError{400, "\"speed\" is 1, 4 or 16"};
            }
            if (body.contains("step"))
                step = Integer(body, "step", 1, 1000);
            if (!running && !speed && step == 0)
                throw RequestError{400, "the body needs \"running\", \"speed\" or \"step\""};
            return host_.Call([=](Session &session) {
                ClockState &clock = session.Clock();
                if (running)
                    clock.running = *running;
                if (speed)
                    clock.speed = *speed;
                if (step > 0) {
                    clock.running = false;
                    session.RunTicks(step);
                }
                return json{{"running", clock.running},
                            {"speed", clock.speed},
                            {"tick", session.GetBench().Variables().Number(TickCounterToken)}};
            });
        });
    });

    server.Post("/api/recording/start", [this](const httplib::Request &, httplib::Response &response) {
        Answer(response, [&] {
            host_.Call([](Session &session) { session.StartRecording(); });
            return json{{"recording", true}};
        });
    });
    server.Post("/api/recording/stop", [this](const httplib::Request &, httplib::Response &response) {
        try {
            std::string text = host_.Call([](Session &session) { return session.StopRecording(); });
            response.set_header("Cache-Control", "no-store");
            response.set_header("Content-Disposition", "attachment; filename=\"recorded.scn\"");
            response.set_content(text, "text/plain; charset=utf-8");
        } catch (const BadValue &error) {
            SendError(response, 400, error.what());
        } catch (const Busy &error) {
            SendError(response, 503, error.what());
        } catch (const std::exception &error) {
            SendError(response, 500, error.what());
        }
    });

    server.Post("/api/flight", [this, limit](const httplib::Request &request, httplib::Response &response) {
        Answer(response, [&] {
            bool running = Flag(Body(request, limit), "running");
            host_.Call([=](Session &session) { running ? session.StartFlight() : session.StopFlight(); });
            return json{{"running", running}};
        });
    });
}

} // namespace bench::live
