#include "bench/live/server/server.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "bench/live/server/admission.h"
#include "bench/live/server/hands_socket.h"
#include "bench/live/server/request_handler.h"

namespace bench::live {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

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
    {"/page/layout.js", "layout.js", "text/javascript; charset=utf-8"},
    {"/page/hands.js", "hands.js", "text/javascript; charset=utf-8"},
    {"/page/hands-socket.js", "hands-socket.js", "text/javascript; charset=utf-8"},
    {"/page/areas.js", "areas.js", "text/javascript; charset=utf-8"},
    {"/page/view.js", "view.js", "text/javascript; charset=utf-8"},
    {"/page/flight.js", "flight.js", "text/javascript; charset=utf-8"},
    {"/page/plan.js", "plan.js", "text/javascript; charset=utf-8"},
    {"/page/pictures.js", "pictures.js", "text/javascript; charset=utf-8"},
    {"/page/feed.js", "feed.js", "text/javascript; charset=utf-8"},
    {"/page/logs.js", "logs.js", "text/javascript; charset=utf-8"},
    {"/page/fingers.js", "fingers.js", "text/javascript; charset=utf-8"},
    {"/page/enlarged.js", "enlarged.js", "text/javascript; charset=utf-8"},
    {"/page/tooltip.js", "tooltip.js", "text/javascript; charset=utf-8"},
    {"/page/gauge-keys.js", "gauge-keys.js", "text/javascript; charset=utf-8"},
    {"/page/displays.js", "displays.js", "text/javascript; charset=utf-8"},
    {"/page/unworked.js", "unworked.js", "text/javascript; charset=utf-8"},
    {"/page/true-size.js", "true-size.js", "text/javascript; charset=utf-8"},
    {"/page/kiosk-exit.js", "kiosk-exit.js", "text/javascript; charset=utf-8"},
    {"/page/knob-cursor.svg", "knob-cursor.svg", "image/svg+xml"},
};

const PageFile *FindPageFile(std::string_view path)
{
    for (const PageFile &page : PageFiles)
        if (path == page.path)
            return &page;
    return nullptr;
}

// The page runs only its own files; nobody frames it, nothing is sniffed.
constexpr const char *PagePolicy = "default-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
                                   "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr const char *ApiPolicy = "default-src 'none'; frame-ancestors 'none'";

// Sent with every answer, the state feed's head too.
constexpr std::pair<const char *, const char *> SafetyHeaders[] = {
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

// A feed without news for this long sends a comment, so that a vanished
// client is noticed when the write fails.
constexpr auto FeedHeartbeat = std::chrono::seconds(10);
constexpr auto FeedWait = std::chrono::milliseconds(500);

asio::ip::address Plain(asio::ip::address address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX decoded (and + as a space in a query); nullopt when an escape is broken.
std::optional<std::string> Decoded(std::string_view text, bool query)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += query && c == '+' ? ' ' : c;
        }
    }
    return out;
}

// A target's query, each name and value decoded; a pair with a broken escape is left out.
std::multimap<std::string, std::string> QueryOf(std::string_view target)
{
    std::multimap<std::string, std::string> pairs;
    std::size_t mark = target.find('?');
    if (mark == std::string_view::npos)
        return pairs;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        std::size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        std::size_t equals = pair.find('=');
        std::optional<std::string> name = Decoded(pair.substr(0, equals), true);
        std::optional<std::string> value =
            Decoded(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
        if (name && value)
            pairs.emplace(std::move(*name), std::move(*value));
    }
    return pairs;
}

// A query's name or value as it may stand in an address.
std::string Encoded(std::string_view text)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += Digits[byte >> 4];
            out += Digits[byte & 0xF];
        }
    }
    return out;
}

class Connection;

// Hands every new revision of the feed to each open state feed, and holds
// the feeds: between messages nothing else does.
class FeedHub {
public:
    explicit FeedHub(ChangeFeed &feed) : feed_(feed) {}
    void Join(std::shared_ptr<Connection> connection);
    // Waits for the revisions after `seen` until the feed is closed, then lets
    // every feed go; runs on a thread of its own. `seen` is read before any
    // feed opens: read by the thread once it runs, a change made before then
    // would reach no feed.
    void Pump(uint64_t seen);

private:
    std::vector<std::shared_ptr<Connection>> Members();

    ChangeFeed &feed_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Connection>> members_;
};

} // namespace

struct LiveServer::Core {
    Core(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, ServerSettings settings)
        : settings(std::move(settings)),
          handler(host, feed, shelf, this->settings.limits.body_bytes,
                  this->settings.tokens.value_or(Tokens::Fresh()), this->settings.tokenless_loopback),
          feed(feed), hub(feed), admission(AdmissionOf(this->settings.limits)), acceptor(io)
    {
    }

    void Accept();
    static AdmissionLimits AdmissionOf(const ServerLimits &limits)
    {
        return {.connections = limits.connections,
                .anonymous_connections = limits.anonymous_connections,
                .anonymous_per_client = limits.anonymous_per_client,
                .feeds_per_token = limits.feeds_per_token,
                .hands_sockets_per_token = limits.hands_sockets_per_token};
    }

    ServerSettings settings;
    RequestHandler handler;
    ChangeFeed &feed;
    FeedHub hub;
    Admission admission;
    asio::ip::address bound;

    std::mutex stopping;
    bool stop_requested = false;
    std::vector<std::thread> threads;
    std::thread pump;
    // Last, so that it is destroyed first: the connections its handlers hold end
    // while the admission and the hub they refer to are still there.
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::steady_timer retry{io};
};

namespace {

using Core = LiveServer::Core;

// One client connection: requests read one at a time, each refused or served,
// until a refusal, the client's end, a deadline, a feed, or the hands socket
// it becomes; or until the admission lets it go to make room.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Core &core, tcp::socket socket, bool loopback)
        : core_(core), limits_(core.settings.limits), stream_(std::move(socket)), loopback_(loopback),
          buffer_(limits_.header_bytes + limits_.body_bytes)
    {
    }

    // What ends this connection, or what it became, from any thread.
    Admission::LetGo Ender();
    void Start(std::unique_ptr<Admission::Place> place)
    {
        place_ = std::move(place);
        ReadHead();
    }
    // A feed whose client is gone or stuck.
    bool Ended() const { return ended_; }
    // A feed opened with the view-only token: it is sent the state as that role sees it.
    bool ViewOnly() const { return view_only_; }
    // A feed's new state: sent now, or after the message being sent, newest
    // only; a state no newer than one taken already is dropped. A heartbeat
    // has revision 0.
    void Offer(std::string message, uint64_t revision);

private:
    using Parser = http::request_parser<http::string_body>;
    using Answer = http::response<http::string_body>;

    void ReadHead();
    void ReadRestOfHead();
    void OnHead(ErrorCode error);
    void OnBody(ErrorCode error);
    std::optional<std::string> HeadProblem(int &status) const;
    const std::string &ShownToken();
    Request Forwarded();
    bool ShowsToken(const Request &request) const;
    void Serve(Request request);
    void ServePage(const PageFile &page, const Request &request);
    void OpenFeed(const Request &request);
    void OpenHands(Request request);
    void End();
    void Refuse(int status, const std::string &message);
    void Refuse(Response answer);
    void Send(Response answer, bool keep_alive);
    void Write(bool keep_alive);
    void Linger();
    void Drain();
    void WriteFeed();

    Core &core_;
    const ServerLimits &limits_;
    beast::tcp_stream stream_;
    std::shared_ptr<Admission::Place> place_; // among the connections; the hands socket takes it over
    std::unique_ptr<Admission::Place> stream_place_; // among its token's feeds, once it is one
    std::function<void()> end_hands_;               // once it is the hands socket
    bool known_ = false;                             // a request showed a token
    bool loopback_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::optional<std::string> shown_token_; // ShownToken()'s, once it is known
    bool view_only_ = false;                 // the request being served was admitted as view-only
    Answer answer_;
    bool head_only_ = false;
    std::array<char, 4096> drain_{};
    std::size_t drained_ = 0;
    // The feed, once this connection is one.
    bool feed_ = false, writing_ = false;
    std::atomic<bool> ended_ = false;
    std::string sending_, waiting_;
    uint64_t revision_ = 0; // of the newest state taken to send
};

Admission::LetGo Connection::Ender()
{
    return [weak = weak_from_this(), executor = stream_.get_executor()] {
        asio::post(executor, [weak] {
            if (std::shared_ptr<Connection> self = weak.lock())
                self->End();
        });
    };
}

void Connection::End()
{
    if (end_hands_)
        return end_hands_();
    ended_ = true;
    stream_.close();
}

void Connection::ReadHead()
{
    shown_token_.reset();
    view_only_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.header_bytes));
    parser_->body_limit(limits_.body_bytes);
    if (known_ || buffer_.size() != 0)
        return ReadRestOfHead();
    // Anonymous and idle: a connection that only holds a place is let go soon.
    stream_.expires_after(limits_.anonymous_first_byte);
    stream_.async_read_some(buffer_.prepare(std::min<std::size_t>(1024, buffer_.max_size())),
                            [self = shared_from_this()](ErrorCode error, std::size_t bytes) {
                                self->buffer_.commit(bytes);
                                if (!error)
                                    self->ReadRestOfHead();
                            });
}

void Connection::ReadRestOfHead()
{
    stream_.expires_after(limits_.request_deadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnHead(error); });
}

void Connection::OnHead(ErrorCode error)
{
    if (error == http::error::end_of_stream || error == beast::error::timeout || error == asio::error::eof ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset)
        return; // gone, or out of time: nothing to answer
    if (error == http::error::header_limit)
        return Refuse(431, "the request's head is over " + std::to_string(limits_.header_bytes) + " bytes");
    if (error == http::error::body_limit)
        return Refuse(400, "the body is over " + std::to_string(limits_.body_bytes) + " bytes");
    if (error)
        return Refuse(400, "the request is not well-formed HTTP: " + error.message());
    int status = 0;
    if (std::optional<std::string> problem = HeadProblem(status))
        return Refuse(status, *problem);
    Request request = Forwarded();
    if (!known_ && ShowsToken(request)) {
        known_ = true;
        place_->Known();
    }
    // The page's own files are the same for every start and hold nothing of
    // it: a page opened again, its address no longer holding the token (the
    // page keeps it), loads them without one. All else needs the token.
    bool page_file = request.method == "GET" && request.token.empty() && FindPageFile(request.path) != nullptr;
    if (!page_file) {
        RequestHandler::Admission admission = core_.handler.Admit(request);
        if (admission.refusal)
            return Refuse(std::move(*admission.refusal));
        view_only_ = admission.role == Role::View;
    }
    if (parser_->is_done())
        return Serve(std::move(request));
    auto read_body = [self = shared_from_this()] {
        http::async_read(self->stream_, self->buffer_, *self->parser_,
                         [self](ErrorCode error, std::size_t) { self->OnBody(error); });
    };
    // A client that asked may wait for this before it sends the body; the head was admitted.
    if (parser_->get().find(http::field::expect) != parser_->get().end()) {
        static constexpr std::string_view Continue = "HTTP/1.1 100 Continue\r\n\r\n";
        return asio::async_write(stream_, asio::buffer(Continue),
                                 [read_body](ErrorCode error, std::size_t) {
                                     if (!error)
                                         read_body();
                                 });
    }
    read_body();
}

void Connection::OnBody(ErrorCode error)
{
    if (error == beast::error::timeout || error == http::error::end_of_stream || error == asio::error::eof ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset)
        return;
    if (error == http::error::body_limit)
        return Refuse(400, "the body is over " + std::to_string(limits_.body_bytes) + " bytes");
    if (error)
        return Refuse(400, "the request's body is not well-formed: " + error.message());
    Request request = Forwarded();
    request.body = std::move(parser_->get().body());
    Serve(std::move(request));
}

// What the head alone shows to be unservable, with its status.
std::optional<std::string> Connection::HeadProblem(int &status) const
{
    const http::request<http::string_body> &head = parser_->get();
    std::size_t fields = static_cast<std::size_t>(std::distance(head.begin(), head.end()));
    if (fields > limits_.header_fields) {
        status = 431;
        return "the request has over " + std::to_string(limits_.header_fields) + " header fields";
    }
    http::verb method = head.method();
    if (method != http::verb::get && method != http::verb::head && method != http::verb::post) {
        status = 405;
        return "this live panel answers GET, HEAD and POST only";
    }
    if (head.target().empty() || head.target().front() != '/') {
        status = 400;
        return "the request's target must be a path";
    }
    if (head.find(http::field::transfer_encoding) != head.end()) {
        status = 411;
        return "a body is sent with a Content-Length, not in chunks";
    }
    auto encoding = head.find(http::field::content_encoding);
    if (encoding != head.end() && !beast::iequals(encoding->value(), "identity")) {
        status = 415;
        return "a compressed body is not read";
    }
    auto expect = head.find(http::field::expect);
    if (expect != head.end() && !beast::iequals(expect->value(), "100-continue")) {
        status = 417;
        return "the only expectation answered is 100-continue";
    }
    boost::optional<std::uint64_t> length = parser_->content_length();
    if (method == http::verb::post) {
        if (!length) {
            status = 411;
            return "a POST needs a Content-Length";
        }
        if (*length > limits_.body_bytes) {
            status = 400;
            return "the body is over " + std::to_string(limits_.body_bytes) + " bytes";
        }
    } else if (length && *length > 0) {
        status = 400;
        return "a GET or HEAD has no body";
    }
    return std::nullopt;
}

template <class Name>
std::string FieldOf(const http::request<http::string_body> &head, Name name)
{
    auto found = head.find(name);
    return found == head.end() ? std::string() : std::string(found->value());
}

// The token this request shows: an Authorization: Bearer header's, the
// address's `token`, or for the state feed and the hands socket the token a
// ticket in the address stands for (the ticket is spent). "" when none. Read
// once per request, then kept: a ticket is good once only.
const std::string &Connection::ShownToken()
{
    if (shown_token_)
        return *shown_token_;
    const http::request<http::string_body> &head = parser_->get();
    std::string_view target(head.target().data(), head.target().size());
    std::multimap<std::string, std::string> query = QueryOf(target);
    std::string_view path = target.substr(0, target.find('?'));
    std::string token;
    if (std::string authorization = FieldOf(head, http::field::authorization);
        authorization.size() > 7 && beast::iequals(authorization.substr(0, 7), "Bearer ")) {
        token = authorization.substr(7);
    } else if (auto given = query.find("token"); given != query.end()) {
        token = given->second;
    } else if (auto ticket = query.find("ticket");
               ticket != query.end() && (path == "/api/events" || path == "/api/hands")) {
        // A ticket unknown, spent or too old is a wrong token, not none.
        token = core_.handler.Access().GetTickets().Redeem(ticket->second).value_or("\x01");
    }
    shown_token_ = std::move(token);
    return *shown_token_;
}

Request Connection::Forwarded()
{
    const http::request<http::string_body> &head = parser_->get();
    Request request;
    request.method = head.method() == http::verb::post ? "POST" : "GET"; // HEAD is answered as GET
    std::string_view target(head.target().data(), head.target().size());
    request.path = Decoded(target.substr(0, target.find('?')), false).value_or("\x01");
    request.query = QueryOf(target);
    request.host = FieldOf(head, http::field::host);
    request.content_type = FieldOf(head, http::field::content_type);
    request.origin = FieldOf(head, http::field::origin);
    request.fetch_site = FieldOf(head, "Sec-Fetch-Site");
    request.loopback_connection = loopback_;
    request.token = ShownToken();
    return request;
}

// Whether the request shows the control or the view token: its connection
// then keeps its place, and its streams count as that token's.
bool Connection::ShowsToken(const Request &request) const
{
    return core_.handler.Access().RoleOf(request.token) != Role::None;
}

void Connection::Serve(Request request)
{
    head_only_ = parser_->get().method() == http::verb::head;
    if (request.method == "GET") {
        if (const PageFile *page = FindPageFile(request.path))
            return ServePage(*page, request);
        if (request.path == "/api/events")
            return OpenFeed(request);
        if (request.path == "/api/hands")
            return OpenHands(std::move(request));
    }
    if (!request.path.starts_with("/api/"))
        return Send(RequestHandler::Error(404, "no such page or API"), false);
    Response answer = core_.handler.Handle(request);
    bool keep_alive = answer.status < 400 && parser_->get().keep_alive();
    Send(std::move(answer), keep_alive);
}

void Connection::ServePage(const PageFile &page, const Request &request)
{
    // The page keeps an address's token for this origin alone, and only when
    // the user opened that address: one that a page of another site navigated
    // to is shown without its token, and the page goes on with the one it holds.
    if (request.query.contains("token") && !MayTakeTokenFromAddress(request.fetch_site)) {
        std::string location = page.path, separator = "?";
        for (const auto &[name, value] : request.query) {
            if (name == "token")
                continue;
            location += separator + Encoded(name) + "=" + Encoded(value);
            separator = "&";
        }
        return Send({303, "text/plain; charset=utf-8", "", {{"Location", location}, {"Cache-Control", "no-store"}}},
                    parser_->get().keep_alive());
    }
    std::filesystem::path file = core_.settings.page_directory / page.file;
    std::ifstream input(file, std::ios::binary);
    if (!input) // where the bench's files are is not told to whoever asks
        return Send(RequestHandler::Error(500, std::string("the page file ") + page.file + " cannot be read"), false);
    std::ostringstream text;
    text << input.rdbuf();
    // An address that carried a token is kept in no cache.
    const char *caching = request.query.contains("token") ? "no-store" : "no-cache";
    Send({200, page.type, text.str(), {{"Cache-Control", caching}, {"Content-Security-Policy", PagePolicy}}},
         parser_->get().keep_alive());
}

void Connection::Refuse(int status, const std::string &message) { Refuse(RequestHandler::Error(status, message)); }

void Connection::Refuse(Response answer)
{
    head_only_ = false;
    Send(std::move(answer), false);
}

void Connection::Send(Response answer, bool keep_alive)
{
    answer_ = {};
    answer_.version(11);
    answer_.result(static_cast<unsigned>(answer.status));
    answer_.set(http::field::content_type, answer.content_type);
    bool policy = false;
    for (const auto &[name, value] : answer.headers) {
        answer_.set(name, value);
        policy = policy || beast::iequals(name, "Content-Security-Policy");
    }
    if (!policy)
        answer_.set("Content-Security-Policy", ApiPolicy);
    for (const auto &[name, value] : SafetyHeaders)
        answer_.set(name, value);
    answer_.body() = std::move(answer.body);
    answer_.keep_alive(keep_alive);
    answer_.prepare_payload();
    Write(keep_alive);
}

void Connection::Write(bool keep_alive)
{
    stream_.expires_after(limits_.write_deadline);
    auto done = [self = shared_from_this(), keep_alive](ErrorCode error, std::size_t) {
        if (error)
            return;
        if (keep_alive)
            return self->ReadHead();
        self->Linger();
    };
    if (head_only_) {
        auto serializer = std::make_shared<http::response_serializer<http::string_body>>(answer_);
        http::async_write_header(stream_, *serializer,
                                 [serializer, done](ErrorCode error, std::size_t bytes) { done(error, bytes); });
    } else {
        http::async_write(stream_, answer_, done);
    }
}

// The answer is out: say no more, read what the client still sends for a
// moment and drop it, then close. The client reads the whole answer before
// it sees the connection end.
void Connection::Linger()
{
    ErrorCode ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(limits_.linger);
    Drain();
}

void Connection::Drain()
{
    stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](ErrorCode error, std::size_t bytes) {
        self->drained_ += bytes;
        if (!error && self->drained_ < self->limits_.linger_bytes)
            return self->Drain();
        ErrorCode ignored;
        self->stream_.socket().close(ignored);
    });
}

void Connection::OpenFeed(const Request &request)
{
    stream_place_ = core_.admission.OpenStream(StreamKind::Feed, ShowsToken(request) ? request.token : "", Ender());
    feed_ = true;
    writing_ = true;
    // A stream without a length: its messages until either side ends it.
    sending_ = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
               "X-Accel-Buffering: no\r\nContent-Security-Policy: " + std::string(ApiPolicy) + "\r\n";
    for (const auto &[name, value] : SafetyHeaders)
        sending_ += std::string(name) + ": " + value + "\r\n";
    sending_ += "Connection: close\r\n\r\n";
    // Joined before the state is read, so that every later state is offered
    // to it (an earlier one offered meanwhile is dropped as older).
    core_.hub.Join(shared_from_this());
    Published latest = core_.feed.Latest();
    revision_ = latest.revision;
    if (latest.revision != 0)
        sending_ += "data: " + (view_only_ ? StateForViewOnly(latest.text) : latest.text) + "\n\n";
    WriteFeed();
}

void Connection::OpenHands(Request request)
{
    if (!beast::websocket::is_upgrade(parser_->get()))
        return Send(RequestHandler::Error(426, "the hands socket is opened as a WebSocket"), false);
    RequestHandler::Admission admission = core_.handler.AdmitHands(request);
    if (admission.refusal)
        return Refuse(std::move(*admission.refusal));
    // A client waits for the opening's answer before it sends a message: bytes already read are refused.
    if (buffer_.size() != 0)
        return Refuse(400, "nothing is sent before the hands socket is open");
    // Both places are held while the socket is open; the stream's is taken once it can be let go.
    struct Places {
        std::shared_ptr<Admission::Place> connection;
        std::unique_ptr<Admission::Place> stream;
    };
    auto places = std::make_shared<Places>(Places{.connection = place_, .stream = nullptr});
    std::string token = ShowsToken(request) ? request.token : "";
    end_hands_ = ServeHands(std::move(stream_), parser_->release(), std::move(request), core_.handler,
                            {.message_bytes = limits_.body_bytes,
                             .handshake_deadline = limits_.request_deadline,
                             .idle_deadline = limits_.hands_idle},
                            places);
    // The socket's handlers run on this connection's strand, after this one returns.
    place_->LetGoBy(end_hands_);
    places->stream = core_.admission.OpenStream(StreamKind::Hands, token, end_hands_);
}

void Connection::WriteFeed()
{
    stream_.expires_after(limits_.write_deadline);
    asio::async_write(stream_, asio::buffer(sending_), [self = shared_from_this()](ErrorCode error, std::size_t) {
        if (error) {
            self->ended_ = true; // gone or stuck: the hub lets it go
            return;
        }
        if (self->waiting_.empty()) {
            // Idle until the next message: a deadline left running would fail that write at once.
            self->stream_.expires_never();
            self->writing_ = false;
            self->sending_.clear();
            return;
        }
        self->sending_ = std::move(self->waiting_);
        self->waiting_.clear();
        self->WriteFeed();
    });
}

void Connection::Offer(std::string message, uint64_t revision)
{
    asio::dispatch(stream_.get_executor(), [self = shared_from_this(), message = std::move(message),
                                            revision]() mutable {
        if (revision != 0) {
            if (revision <= self->revision_)
                return;
            self->revision_ = revision;
        }
        if (!self->writing_) {
            self->writing_ = true;
            self->sending_ = std::move(message);
            return self->WriteFeed();
        }
        // Only the newest state matters; a heartbeat never replaces one.
        if (message.starts_with("data: ") || self->waiting_.empty())
            self->waiting_ = std::move(message);
    });
}

void FeedHub::Join(std::shared_ptr<Connection> connection)
{
    std::lock_guard lock(mutex_);
    members_.push_back(std::move(connection));
}

std::vector<std::shared_ptr<Connection>> FeedHub::Members()
{
    std::lock_guard lock(mutex_);
    std::erase_if(members_, [](const std::shared_ptr<Connection> &member) { return member->Ended(); });
    return members_;
}

void FeedHub::Pump(uint64_t seen)
{
    auto quiet = std::chrono::steady_clock::now();
    while (!feed_.Closed()) {
        std::optional<Published> next = feed_.WaitAfter(seen, FeedWait);
        auto now = std::chrono::steady_clock::now();
        std::string message, view_message; // the latter made once a view-only feed wants it
        uint64_t revision = 0;
        if (next) {
            seen = revision = next->revision;
            message = "data: " + next->text + "\n\n";
        } else if (now - quiet >= FeedHeartbeat) {
            message = ": still here\n\n";
        } else {
            continue;
        }
        quiet = now;
        for (const std::shared_ptr<Connection> &connection : Members()) {
            if (revision == 0 || !connection->ViewOnly()) {
                connection->Offer(message, revision);
                continue;
            }
            if (view_message.empty())
                view_message = "data: " + StateForViewOnly(next->text) + "\n\n";
            connection->Offer(view_message, revision);
        }
    }
    std::lock_guard lock(mutex_);
    members_.clear();
}

} // namespace

void LiveServer::Core::Accept()
{
    acceptor.async_accept(asio::make_strand(io), [this](ErrorCode error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (error) {
            // Out of descriptors, say: try again in a moment rather than stop accepting.
            retry.expires_after(std::chrono::milliseconds(50));
            retry.async_wait([this](ErrorCode waited) {
                if (!waited)
                    Accept();
            });
            return;
        }
        ErrorCode ignored;
        tcp::endpoint peer = socket.remote_endpoint(ignored), local = socket.local_endpoint(ignored);
        asio::ip::address client = Plain(peer.address());
        socket.set_option(tcp::no_delay(true), ignored);
        bool loopback = client.is_loopback() && Plain(local.address()).is_loopback();
        auto connection = std::make_shared<Connection>(*this, std::move(socket), loopback);
        // Without a place (every one held by a token's connections) it ends unread as it goes out of scope.
        if (std::unique_ptr<Admission::Place> place = admission.OpenConnection(client.to_string(), connection->Ender()))
            connection->Start(std::move(place));
        Accept();
    });
}

std::filesystem::path DefaultPageDirectory() { return AVSTACK_LIVE_PAGE_DIR; }

LiveServer::LiveServer(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, ServerSettings settings)
    : core_(std::make_unique<Core>(host, feed, shelf, std::move(settings)))
{
}

LiveServer::~LiveServer() { Stop(); }

int LiveServer::Bind()
{
    const ServerSettings &settings = core_->settings;
    std::string where = settings.bind + " port " + std::to_string(settings.port);
    ErrorCode error;
    tcp::resolver resolver(core_->io);
    tcp::resolver::results_type found =
        resolver.resolve(settings.bind, std::to_string(settings.port), tcp::resolver::passive, error);
    if (error || found.empty())
        throw std::runtime_error("cannot listen on " + where + ": " +
                                 (error ? error.message() : std::string("the name has no address")));
    tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor &acceptor = core_->acceptor;
    acceptor.open(endpoint.protocol(), error);
    // Never a shared port: a second panel must not take half of this one's connections.
#if defined(_WIN32)
    // Windows' SO_REUSEADDR would let another program bind the same port over this one.
    if (!error)
        acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), error);
#else
    if (!error)
        acceptor.set_option(tcp::acceptor::reuse_address(true), error); // a restart need not wait out TIME_WAIT
#endif
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    // Windows may answer "access denied" for a port another socket holds alone; its
    // words for either may be missing (Wine's "Unknown error (10048)").
    bool taken = error == asio::error::address_in_use;
#if defined(_WIN32)
    taken = taken || error == asio::error::access_denied;
#endif
    if (taken)
        throw PortTakenError("cannot listen on " + where + ": another program holds the port");
    if (error)
        throw std::runtime_error("cannot listen on " + where + ": " + error.message());
    tcp::endpoint bound = acceptor.local_endpoint();
    core_->bound = Plain(bound.address());
    core_->handler.Listening(bound.port());
    return bound.port();
}

void LiveServer::Listen()
{
    Core &core = *core_;
    {
        std::lock_guard lock(core.stopping);
        if (core.stop_requested)
            return;
        core.Accept();
        uint64_t seen = core.feed.Latest().revision;
        core.pump = std::thread([&core, seen] { core.hub.Pump(seen); });
        for (int i = 1; i < std::max(1, core.settings.threads); ++i)
            core.threads.emplace_back([&core] { core.io.run(); });
    }
    core.io.run();
}

void LiveServer::Stop()
{
    Core &core = *core_;
    core.feed.Close();
    {
        std::lock_guard lock(core.stopping);
        core.stop_requested = true;
        core.io.stop();
    }
    for (std::thread &thread : core.threads)
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
    core.threads.clear();
    if (core.pump.joinable())
        core.pump.join();
}

const Tokens &LiveServer::GetTokens() const { return core_->handler.Access().GetTokens(); }
std::string LiveServer::BoundAddress() const { return core_->bound.to_string(); }
bool LiveServer::Loopback() const { return core_->bound.is_loopback(); }
bool LiveServer::Unspecified() const { return core_->bound.is_unspecified(); }

} // namespace bench::live
