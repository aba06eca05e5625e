// The live panel's server sent raw bytes, as an attacker would, on loopback
// only: refused requests whose bodies are requests, bodies that are
// compressed, chunked, unsized or too large, heads too large, ranges, other
// sites' pages and framing, loopback spelt otherwise, and the tokens of the
// control and view-only addresses. Each refusal must close the connection
// with nothing after it, and nothing refused may reach the panel.
#if defined(AVSTACK_LIVE)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bench/drawing/picture_renderer.h"
#include "bench/live/hands_socket.h"
#include "bench/live/live_panel.h"
#include "bench/drawing/png_writer.h"
#include "bench/scenario/default_scenario.h"
#include "tests/unit/png_reading.h"

namespace bench::live {
namespace {

using nlohmann::json;

const Tokens TestTokens{"c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0", "7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e"};

SessionSettings Settings()
{
    SessionSettings settings;
    settings.module = AVSTACK_MODULE_PATH;
    settings.start = {std::string(DefaultScenarioText()), "start.scn"};
    settings.pictures.resource_script = drawing::DefaultResourceScript();
    settings.paused = true;
    return settings;
}

ServerSettings Server(std::string bind = "127.0.0.1")
{
    ServerSettings settings;
    settings.bind = std::move(bind);
    settings.port = 0;
    settings.page_directory = DefaultPageDirectory();
    settings.tokens = TestTokens;
    return settings;
}

struct Answer {
    int status = 0;
    std::string head; // the status line and fields, as sent
    std::string body;

    std::string Field(const std::string &name) const
    {
        std::string lower_head = Lower(head), key = "\r\n" + Lower(name) + ": ";
        std::size_t at = lower_head.find(key);
        if (at == std::string::npos)
            return "";
        std::size_t start = at + key.size();
        return head.substr(start, head.find("\r\n", start) - start);
    }
    static std::string Lower(std::string text)
    {
        for (char &c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
};

struct Exchange {
    std::vector<Answer> answers;
    bool closed = false;     // the server ended the connection
    std::size_t received = 0; // bytes in all
    std::string rest;        // bytes that are no whole answer
};

// Answers with a Content-Length, one after another, from what a connection received.
Exchange Parse(std::string bytes, bool closed)
{
    Exchange exchange{{}, closed, bytes.size(), {}};
    while (bytes.starts_with("HTTP/1.1 ")) {
        std::size_t end = bytes.find("\r\n\r\n");
        if (end == std::string::npos)
            break;
        Answer answer;
        answer.head = bytes.substr(0, end);
        answer.status = std::stoi(bytes.substr(9, 3));
        std::string length = answer.Field("Content-Length");
        std::size_t size = length.empty() ? 0 : std::stoul(length);
        if (bytes.size() < end + 4 + size)
            break;
        answer.body = bytes.substr(end + 4, size);
        bytes.erase(0, end + 4 + size);
        exchange.answers.push_back(std::move(answer));
    }
    exchange.rest = bytes;
    return exchange;
}

// A raw TCP client on loopback, from `source` (127.0.0.x) when given.
class RawClient {
public:
    explicit RawClient(int port, const char *source = nullptr)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // A server that neither reads nor closes must fail the test, not hang it.
        timeval limit{.tv_sec = 3, .tv_usec = 0};
        setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (source != nullptr) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source, &from.sin_addr);
            ::bind(socket_, reinterpret_cast<sockaddr *>(&from), sizeof from);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(socket_); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool Connected() const { return connected_; }
    // False when the server stopped taking bytes (it closed the connection).
    bool Send(const std::string &bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t now = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (now <= 0)
                return false;
            sent += static_cast<std::size_t>(now);
        }
        return true;
    }
    void EndSending() { ::shutdown(socket_, SHUT_WR); }
    // Bytes as they come, until `enough` says so, the server closes, or 5 s.
    std::string ReceiveUntil(const std::function<bool(const std::string &)> &enough, bool *closed = nullptr)
    {
        std::string bytes;
        char buffer[65536];
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!enough(bytes) && std::chrono::steady_clock::now() < end) {
            pollfd wait{socket_, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            ssize_t now = ::recv(socket_, buffer, sizeof buffer, 0);
            if (now <= 0) {
                if (closed != nullptr)
                    *closed = true;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(now));
        }
        return bytes;
    }
    // Everything until the server closes, until nothing came for `quiet`, or for 5 s at most.
    Exchange Receive(std::chrono::milliseconds quiet = std::chrono::milliseconds(1500))
    {
        std::string bytes;
        bool closed = false;
        char buffer[65536];
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            pollfd wait{socket_, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(quiet.count())) <= 0)
                break;
            ssize_t now = ::recv(socket_, buffer, sizeof buffer, 0);
            if (now <= 0) {
                closed = true;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(now));
            if (bytes.size() > (64u << 20))
                break;
        }
        return Parse(std::move(bytes), closed);
    }

private:
    int socket_ = -1;
    bool connected_ = false;
};

std::string Post(const std::string &host, const std::string &path, const std::string &body,
                 const std::string &extra = "Content-Type: application/json\r\n")
{
    return "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class LiveAttackTest : public testing::Test {
protected:
    LiveAttackTest() : panel_(Settings(), Server()), host_("127.0.0.1:" + std::to_string(panel_.Port())) {}

    Exchange Send(const std::string &bytes, bool end_sending = true)
    {
        RawClient client(panel_.Port());
        EXPECT_TRUE(client.Connected());
        client.Send(bytes);
        if (end_sending)
            client.EndSending();
        return client.Receive();
    }
    json State()
    {
        Exchange exchange = Send("GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
        EXPECT_EQ(exchange.answers.size(), 1u);
        return exchange.answers.empty() ? json() : json::parse(exchange.answers[0].body);
    }
    // What a smuggled request would change: the DME's power switch, on at the start.
    std::string SwitchOff() const { return Post(host_, "/api/controls/SW_DME_ON", R"({"value": 0})"); }

    LivePanel panel_;
    std::string host_;
};

struct Attack {
    const char *name;
    int status;             // of the one answer
    const char *reason;     // a part of its error text
    // The bytes, given the panel's Host and a request that would turn the DME off.
    std::string (*bytes)(const std::string &host, const std::string &smuggled);
};

void PrintTo(const Attack &attack, std::ostream *out) { *out << attack.name; }

std::string Chunked(const std::string &host, const std::string &)
{
    return "POST /api/controls/SW_DME_ON HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
           "c\r\n{\"value\": 0}\r\n0\r\n\r\n";
}

const Attack Attacks[] = {
    // A refused request's body is itself a request: it must never run.
    {"smuggled_behind_another_host", 403, "answers only to the address it prints",
     [](const std::string &, const std::string &smuggled) { return Post("evil.example", "/api/clock", smuggled); }},
    {"smuggled_behind_text_plain", 415, "Content-Type: application/json",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled, "Content-Type: text/plain\r\n");
     }},
    {"smuggled_behind_a_form", 415, "Content-Type: application/json",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled, "Content-Type: application/x-www-form-urlencoded\r\n");
     }},
    {"smuggled_behind_another_origin", 403, "another site",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled,
                     "Content-Type: application/json\r\nOrigin: http://evil.example\r\n");
     }},
    {"smuggled_behind_a_cross_site_fetch", 403, "another site",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled, "Content-Type: application/json\r\nSec-Fetch-Site: cross-site\r\n");
     }},
    {"smuggled_behind_a_view_token", 403, "view-only",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock?token=" + TestTokens.view, smuggled);
     }},
    {"smuggled_behind_a_wrong_token", 401, "not the live panel's token",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock?token=0000", smuggled);
     }},
    {"smuggled_behind_a_bad_method", 405, "GET, HEAD and POST",
     [](const std::string &host, const std::string &smuggled) {
         return "DELETE /api/clock HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " +
                std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled;
     }},
    {"smuggled_behind_a_get_with_a_body", 400, "has no body",
     [](const std::string &host, const std::string &smuggled) {
         return "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " +
                std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled;
     }},
    // Bodies that would be inflated, read whole or never end.
    {"brotli_body", 415, "compressed",
     [](const std::string &host, const std::string &) {
         return Post(host, "/api/clock", std::string(809, 'x'),
                     "Content-Type: application/json\r\nContent-Encoding: br\r\n");
     }},
    {"gzip_body", 415, "compressed",
     [](const std::string &host, const std::string &) {
         return Post(host, "/api/clock", std::string(100, 'x'),
                     "Content-Type: application/json\r\nContent-Encoding: GZIP\r\n");
     }},
    {"chunked_body", 411, "Content-Length", Chunked},
    {"post_without_a_length", 411, "needs a Content-Length",
     [](const std::string &host, const std::string &) {
         return "POST /api/controls/SW_DME_ON HTTP/1.1\r\nHost: " + host +
                "\r\nContent-Type: application/json\r\n\r\n{\"value\": 0}";
     }},
    {"a_200_megabyte_body_declared", 400, "the body is over 4096 bytes",
     [](const std::string &host, const std::string &) {
         return "POST /api/controls/SW_DME_ON HTTP/1.1\r\nHost: " + host +
                "\r\nContent-Type: application/json\r\nContent-Length: 209715200\r\n\r\n" + std::string(100000, ' ');
     }},
    // Heads too large.
    {"twenty_thousand_header_fields", 431, "",
     [](const std::string &host, const std::string &) {
         std::string bytes = "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\n";
         for (int i = 0; i < 20000; ++i)
             bytes += "X-" + std::to_string(i) + ": 1\r\n";
         return bytes + "\r\n";
     }},
    {"seventy_short_header_fields", 431, "over 64 header fields",
     [](const std::string &host, const std::string &) {
         std::string bytes = "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\n";
         for (int i = 0; i < 70; ++i)
             bytes += "X: 1\r\n";
         return bytes + "\r\n";
     }},
    {"a_header_line_of_200_kilobytes", 431, "",
     [](const std::string &host, const std::string &) {
         return "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\nX-Long: " + std::string(200000, 'a') + "\r\n\r\n";
     }},
    {"not_http", 400, "not well-formed",
     [](const std::string &, const std::string &) { return std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"); }},
    {"an_absolute_target", 400, "must be a path",
     [](const std::string &host, const std::string &) {
         return "GET http://" + host + "/api/state HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
     }},
};

class LiveAttack : public LiveAttackTest, public testing::WithParamInterface<Attack> {};

TEST_P(LiveAttack, IsRefusedTheConnectionClosesAndNothingRuns)
{
    const Attack &attack = GetParam();
    Exchange exchange = Send(attack.bytes(host_, SwitchOff()));
    ASSERT_EQ(exchange.answers.size(), 1u) << "received " << exchange.received << " bytes";
    const Answer &answer = exchange.answers[0];
    EXPECT_EQ(answer.status, attack.status) << answer.body;
    EXPECT_NE(answer.body.find(attack.reason), std::string::npos) << answer.body;
    EXPECT_EQ(answer.Field("Connection"), "close");
    EXPECT_TRUE(exchange.closed);
    EXPECT_EQ(exchange.rest, "");
    EXPECT_EQ(State()["values"]["SW_DME_ON"], 1);
}

INSTANTIATE_TEST_SUITE_P(Raw, LiveAttack, testing::ValuesIn(Attacks),
                         [](const testing::TestParamInfo<Attack> &info) { return info.param.name; });

TEST_F(LiveAttackTest, AdmittedRequestsOnOneConnectionAreEachAnswered)
{
    // Keep-alive still works: two requests in one write, the second a change.
    std::string two = "GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n" + SwitchOff();
    Exchange exchange = Send(two);
    ASSERT_EQ(exchange.answers.size(), 2u);
    EXPECT_EQ(exchange.answers[0].status, 200);
    EXPECT_EQ(exchange.answers[1].status, 200);
    EXPECT_EQ(State()["values"]["SW_DME_ON"], 0);
}

TEST_F(LiveAttackTest, MediaTypesAreComparedByTypeInAnyCase)
{
    struct Case {
        const char *type;
        int status;
    };
    const Case cases[] = {
        {"application/json", 200},          {"APPLICATION/JSON", 200}, {"Application/Json; charset=utf-8", 200},
        {"application/jsonx", 415},         {"application/json-seq", 415}, {"text/json", 415},
    };
    for (const Case &test : cases) {
        Exchange exchange =
            Send(Post(host_, "/api/selection", R"({"code": 0})", std::string("Content-Type: ") + test.type + "\r\n"));
        ASSERT_EQ(exchange.answers.size(), 1u) << test.type;
        EXPECT_EQ(exchange.answers[0].status, test.status) << test.type;
    }
}

TEST_F(LiveAttackTest, ARangeOfManyPartsGetsTheFileOnce)
{
    // 2600 parts in 7.8 KB, each the whole file: served as asked, 89 MB.
    std::string ranges = "bytes=0-";
    for (int i = 1; i < 2600; ++i)
        ranges += ",0-";
    Exchange exchange = Send("GET / HTTP/1.1\r\nHost: " + host_ + "\r\nRange: " + ranges + "\r\n\r\n");
    ASSERT_EQ(exchange.answers.size(), 1u);
    EXPECT_EQ(exchange.answers[0].status, 200);
    EXPECT_LT(exchange.received, 1u << 20);
}

TEST_F(LiveAttackTest, EveryAnswerForbidsFramingAndSniffing)
{
    for (const char *path : {"/", "/page/live.js", "/api/state", "/api/nothing"}) {
        Exchange exchange = Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
        ASSERT_EQ(exchange.answers.size(), 1u) << path;
        const Answer &answer = exchange.answers[0];
        EXPECT_EQ(answer.Field("X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(answer.Field("X-Content-Type-Options"), "nosniff") << path;
        EXPECT_NE(answer.Field("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos) << path;
    }
    Exchange page = Send("GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
    EXPECT_NE(page.answers[0].Field("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
}

TEST_F(LiveAttackTest, ASlowClientIsLetGoAtTheRequestsDeadline)
{
    ServerSettings quick = Server();
    quick.limits.request_deadline = std::chrono::milliseconds(300);
    LivePanel panel(Settings(), quick);
    RawClient slow(panel.Port());
    ASSERT_TRUE(slow.Connected());
    slow.Send("GET /api/state HTTP/1.1\r\nHo");
    auto start = std::chrono::steady_clock::now();
    Exchange exchange = slow.Receive(std::chrono::milliseconds(5000));
    EXPECT_TRUE(exchange.closed);
    EXPECT_TRUE(exchange.answers.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(LiveAttackTest, OneClientCannotHoldEveryConnection)
{
    ServerSettings capped = Server();
    capped.limits.connections_per_client = 4;
    LivePanel panel(Settings(), capped);
    std::vector<std::unique_ptr<RawClient>> hogs;
    for (int i = 0; i < 8; ++i) {
        hogs.push_back(std::make_unique<RawClient>(panel.Port(), "127.0.0.2"));
        hogs.back()->Send("GET /api/state HTTP/1.1\r\n"); // and never more
    }
    // Those beyond the cap are closed unanswered; another client is served.
    int closed = 0;
    for (auto &hog : hogs)
        closed += hog->Receive(std::chrono::milliseconds(300)).closed ? 1 : 0;
    EXPECT_EQ(closed, 4);
    RawClient other(panel.Port(), "127.0.0.3");
    other.Send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(panel.Port()) + "\r\n\r\n");
    other.EndSending();
    Exchange exchange = other.Receive();
    ASSERT_EQ(exchange.answers.size(), 1u);
    EXPECT_EQ(exchange.answers[0].status, 200);
}

// ---------------------------------------------------------------- the hands socket

// A client's WebSocket frame: masked, as a client's must be, unless told otherwise.
std::string Frame(int opcode, const std::string &payload, bool masked = true, bool final = true)
{
    std::string frame(1, static_cast<char>((final ? 0x80 : 0) | opcode));
    char mask_bit = masked ? char(0x80) : char(0);
    std::size_t size = payload.size();
    if (size < 126) {
        frame += static_cast<char>(mask_bit | static_cast<char>(size));
    } else if (size < 65536) {
        frame += static_cast<char>(mask_bit | 126);
        frame += static_cast<char>(size >> 8), frame += static_cast<char>(size & 0xFF);
    } else {
        frame += static_cast<char>(mask_bit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>(size >> shift & 0xFF);
    }
    const char key[4] = {0x3c, 0x5a, 0x0f, 0x71};
    if (!masked)
        return frame + payload;
    frame.append(key, 4);
    for (std::size_t i = 0; i < size; ++i)
        frame += static_cast<char>(payload[i] ^ key[i % 4]);
    return frame;
}

struct ServerFrame {
    int opcode = -1;
    std::string payload;
    bool final = true;
};

// The server's frames at the start of `bytes` (unmasked, each whole); the rest is left.
std::vector<ServerFrame> Frames(std::string &bytes)
{
    std::vector<ServerFrame> frames;
    for (;;) {
        if (bytes.size() < 2)
            return frames;
        auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        std::size_t size = byte(1) & 0x7F, at = 2;
        if (size == 126) {
            if (bytes.size() < 4)
                return frames;
            size = byte(2) << 8 | byte(3), at = 4;
        } else if (size == 127) {
            if (bytes.size() < 10)
                return frames;
            size = 0;
            for (std::size_t i = 2; i < 10; ++i)
                size = size << 8 | byte(i);
            at = 10;
        }
        if (bytes.size() < at + size)
            return frames;
        frames.push_back({byte(0) & 0x0F, bytes.substr(at, size), (byte(0) & 0x80) != 0});
        bytes.erase(0, at + size);
    }
}

// A message's answer: its head and its parts.
struct HandsAnswer {
    json head;
    std::vector<std::string> parts;
};

HandsAnswer Unpack(const std::string &message)
{
    HandsAnswer answer;
    if (message.size() < 4)
        return answer;
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<unsigned char>(message[static_cast<std::size_t>(i)]);
    answer.head = json::parse(message.substr(4, length));
    std::size_t at = 4 + length;
    for (const json &size : answer.head["parts"]) {
        answer.parts.push_back(message.substr(at, size.get<std::size_t>()));
        at += size.get<std::size_t>();
    }
    return answer;
}

std::string Upgrade(const std::string &host, const std::string &extra = "")
{
    return "GET /api/hands HTTP/1.1\r\nHost: " + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" + extra + "\r\n";
}

// A raw client that has opened the hands socket.
class HandsClient {
public:
    HandsClient(int port, const std::string &host) : client_(port)
    {
        client_.Send(Upgrade(host, "Origin: http://" + host + "\r\n"));
        std::string bytes = client_.ReceiveUntil([](const std::string &got) { return got.find("\r\n\r\n") != std::string::npos; });
        std::size_t end = bytes.find("\r\n\r\n");
        opening_ = bytes.substr(0, end);
        rest_ = end == std::string::npos ? "" : bytes.substr(end + 4);
    }
    const std::string &Opening() const { return opening_; }
    bool Open() const { return opening_.starts_with("HTTP/1.1 101"); }
    void Send(const std::string &frame) { client_.Send(frame); }
    // The next frame from the server; opcode -1 when none came.
    ServerFrame Next()
    {
        std::vector<ServerFrame> frames = Frames(rest_);
        if (frames.empty()) {
            std::string more = client_.ReceiveUntil([&](const std::string &got) {
                std::string all = rest_ + got;
                return !Frames(all).empty();
            }, &closed_);
            rest_ += more;
            frames = Frames(rest_);
        }
        if (frames.empty())
            return {};
        // Frames() took them all off: put back those after the first.
        std::string back;
        for (std::size_t i = 1; i < frames.size(); ++i)
            back += Frame(frames[i].opcode, frames[i].payload, false, frames[i].final);
        rest_ = back + rest_;
        return frames[0];
    }
    HandsAnswer Post(const std::string &message)
    {
        Send(Frame(0x1, message));
        ServerFrame frame = Next();
        while (!frame.final && frame.opcode != -1) {
            ServerFrame more = Next();
            if (more.opcode != 0x0)
                break;
            frame.payload += more.payload, frame.final = more.final;
        }
        EXPECT_EQ(frame.opcode, 0x2) << "an answer is one binary message";
        return frame.opcode == 0x2 ? Unpack(frame.payload) : HandsAnswer{};
    }
    // True when the server ends the connection within a few seconds.
    bool Closes()
    {
        client_.ReceiveUntil([](const std::string &) { return false; }, &closed_);
        return closed_;
    }

private:
    RawClient client_;
    std::string opening_, rest_;
    bool closed_ = false;
};

int CloseCode(const ServerFrame &frame)
{
    if (frame.opcode != 0x8 || frame.payload.size() < 2)
        return -1;
    return static_cast<unsigned char>(frame.payload[0]) << 8 | static_cast<unsigned char>(frame.payload[1]);
}

const char *const TensUp = R"({"post": "/api/click", "body": {"gauge": "RadioAdf", "x": 172, "y": 20, "pictures": true}})";

TEST_F(LiveAttackTest, AClickOverTheHandsSocketComesBackWithItsPictureAsRawBytes)
{
    HandsClient hands(panel_.Port(), host_);
    ASSERT_TRUE(hands.Open()) << hands.Opening();
    double before = State()["values"]["adf"];
    HandsAnswer answer = hands.Post(TensUp);
    ASSERT_EQ(answer.head["status"], 200) << answer.head.dump();
    const json &body = answer.head["body"];
    EXPECT_EQ(body["hit"], true);
    ASSERT_TRUE(body["pictures"].contains("RadioAdf")) << body.dump();
    const json &picture = body["pictures"]["RadioAdf"];
    EXPECT_FALSE(picture.contains("png")) << "no base64 beside the raw bytes";
    ASSERT_EQ(picture["part"], 0);
    ASSERT_EQ(answer.parts.size(), 1u);
    // The same bytes as the picture the server serves at that version.
    Exchange served = Send("GET /api/pictures/RadioAdf.png?v=" + std::to_string(picture["version"].get<uint64_t>()) +
                           " HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
    ASSERT_EQ(served.answers.size(), 1u);
    EXPECT_EQ(answer.parts[0], served.answers[0].body);
    EXPECT_EQ(State()["values"]["adf"], before + 10);
    // Knobs go the same way, answered in order on the same socket.
    HandsAnswer knob = hands.Post(R"({"post": "/api/knobs", "body": {"gauge": "RadioDME", "knob": "power", "action": "flip"}})");
    EXPECT_EQ(knob.head["status"], 200) << knob.head.dump();
    EXPECT_TRUE(knob.parts.empty());
}

TEST_F(LiveAttackTest, AClickOnThisMachineSendsOnlyThePixelsThatChangedSinceTheVersionShown)
{
    HandsClient hands(panel_.Port(), host_);
    ASSERT_TRUE(hands.Open()) << hands.Opening();
    // The first click has no picture to patch: a whole PNG.
    auto click = [&](const json &shown) {
        json message = {{"post", "/api/click"},
                        {"body", {{"gauge", "RadioAdf"}, {"x", 172}, {"y", 20}, {"pictures", true}, {"shown", shown}}}};
        return hands.Post(message.dump());
    };
    HandsAnswer first = click(json::object());
    const json &whole = first.head["body"]["pictures"]["RadioAdf"];
    ASSERT_FALSE(whole.contains("format")) << whole.dump();
    drawing::Surface before = drawing::DecodePng(first.parts.at(0));
    ASSERT_NE(before, nullptr);
    uint64_t base = whole["version"];

    HandsAnswer second = click({{"RadioAdf", base}});
    const json &patch = second.head["body"]["pictures"]["RadioAdf"];
    ASSERT_EQ(patch.value("format", ""), "rgba") << patch.dump();
    EXPECT_EQ(patch["base"], base);
    drawing::IntRect area{patch["x"], patch["y"], patch["width"], patch["height"]};
    ASSERT_FALSE(area.Empty());
    EXPECT_LT(area.Area() * 4, before->pixels.size()) << "a digit's worth, not the picture";
    const std::string &pixels = second.parts.at(0);
    ASSERT_EQ(pixels.size(), area.Area() * 4);
    // The patch over the picture it was taken from gives the new version's picture.
    Exchange served = Send("GET /api/pictures/RadioAdf.png?v=" + std::to_string(patch["version"].get<uint64_t>()) +
                           " HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
    ASSERT_EQ(served.answers.size(), 1u);
    drawing::Surface after = drawing::DecodePng(served.answers[0].body);
    ASSERT_NE(after, nullptr);
    drawing::IntRect everything{0, 0, after->width, after->height};
    std::string expected = drawing::StraightRgba(*after, everything), patched = drawing::StraightRgba(*before, everything);
    for (int row = 0; row < area.height; ++row)
        patched.replace((std::size_t(area.y + row) * std::size_t(after->width) + std::size_t(area.x)) * 4,
                        std::size_t(area.width) * 4, pixels, std::size_t(row) * std::size_t(area.width) * 4,
                        std::size_t(area.width) * 4);
    EXPECT_TRUE(patched == expected) << "the patched picture differs from the served one";

    // A version the bench did not patch from last is answered whole.
    HandsAnswer stale = click({{"RadioAdf", base}});
    EXPECT_FALSE(stale.head["body"]["pictures"]["RadioAdf"].contains("format"));
}

// A flood as one socket sends it, each message answered before the next:
// past its first burst the socket takes messages no faster than its rate,
// the rest are answered 429 and never reach the session or its journal.
TEST_F(LiveAttackTest, AFloodOverTheHandsSocketIsHeldToItsRate)
{
    HandsClient hands(panel_.Port(), host_);
    ASSERT_TRUE(hands.Open()) << hands.Opening();
    auto journaled = [&] { return panel_.Host().Call([](Session &session) { return session.Journal().Entries().size(); }); };
    std::size_t journal_before = journaled();
    const HandsLimits limits{};
    const std::string click = R"({"post": "/api/click", "body": {"gauge": "RadioAdf", "x": 172, "y": 20}})";
    constexpr int Flood = 3000;
    int taken = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Flood; ++i) {
        HandsAnswer answer = hands.Post(click);
        int status = answer.head.value("status", 0);
        ASSERT_TRUE(status == 200 || status == 429) << answer.head.dump();
        if (status == 200)
            ++taken;
        else
            ASSERT_NE(answer.head["body"].value("error", "").find("messages a second"), std::string::npos);
    }
    std::chrono::duration<double> taken_in = std::chrono::steady_clock::now() - start;
    EXPECT_LE(taken, limits.message_burst + limits.messages_per_second * taken_in.count() + 1);
    EXPECT_EQ(journaled(), journal_before + static_cast<std::size_t>(taken)) << "a click is one entry; no refused one";
    // The socket goes on: a little later it takes a message again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(hands.Post(click).head["status"], 200);
}

TEST_F(LiveAttackTest, ThePostedClickIgnoresTheVersionsShownAndAnswersWholePictures)
{
    std::string body = R"({"gauge": "RadioAdf", "x": 172, "y": 20, "pictures": true, "shown": {"RadioAdf": 1}})";
    for (int i = 0; i < 2; ++i) {
        Exchange exchange = Send(Post(host_, "/api/click", body));
        ASSERT_EQ(exchange.answers.size(), 1u);
        json picture = json::parse(exchange.answers[0].body)["pictures"]["RadioAdf"];
        EXPECT_TRUE(picture.contains("png")) << picture.dump().substr(0, 200);
    }
}

struct BadMessage {
    const char *name;
    const char *message;
    int status;
    const char *reason;
};

void PrintTo(const BadMessage &bad, std::ostream *out) { *out << bad.name; }

const BadMessage BadMessages[] = {
    {"not_json", "click!", 400, "a JSON object"},
    {"an_array", "[1, 2]", 400, "a JSON object"},
    {"no_route", R"({"body": {}})", 400, "names the API route"},
    {"a_route_outside_the_api", R"({"post": "/index.html"})", 400, "names the API route"},
    {"a_route_that_is_no_post", R"({"post": "/api/state"})", 404, "no such page or API"},
    {"a_body_that_is_no_object", R"({"post": "/api/click", "body": "x=1"})", 400, "is a JSON object"},
    {"a_click_without_a_gauge", R"({"post": "/api/click", "body": {"x": 1, "y": 2}})", 400, "gauge"},
    {"versions_shown_that_are_no_object",
     R"({"post": "/api/click", "body": {"gauge": "RadioAdf", "x": 172, "y": 20, "pictures": true, "shown": [3]}})", 400,
     "each gauge's version"},
};

class LiveHandsMessage : public LiveAttackTest, public testing::WithParamInterface<BadMessage> {};

TEST_P(LiveHandsMessage, IsAnsweredWithItsReasonAndTheSocketGoesOn)
{
    const BadMessage &bad = GetParam();
    HandsClient hands(panel_.Port(), host_);
    ASSERT_TRUE(hands.Open()) << hands.Opening();
    HandsAnswer answer = hands.Post(bad.message);
    EXPECT_EQ(answer.head["status"], bad.status) << answer.head.dump();
    EXPECT_NE(answer.head["body"].value("error", "").find(bad.reason), std::string::npos) << answer.head.dump();
    EXPECT_EQ(hands.Post(TensUp).head["status"], 200);
}

INSTANTIATE_TEST_SUITE_P(Raw, LiveHandsMessage, testing::ValuesIn(BadMessages),
                         [](const testing::TestParamInfo<BadMessage> &info) { return info.param.name; });

struct BadFrame {
    const char *name;
    int close_code; // of the server's close frame; 0: the connection just ends
    std::string (*frames)();
};

void PrintTo(const BadFrame &bad, std::ostream *out) { *out << bad.name; }

std::string SwitchOffMessage() { return R"({"post": "/api/controls/SW_DME_ON", "body": {"value": 0}})"; }

const BadFrame BadFrames[] = {
    // A client's frames are masked; one that is not is a protocol error.
    {"unmasked", 1002, [] { return Frame(0x1, SwitchOffMessage(), false); }},
    {"binary", 1003, [] { return Frame(0x2, SwitchOffMessage()); }},
    {"over_4096_bytes", 1009, [] { return Frame(0x1, std::string(5000, ' ') + SwitchOffMessage()); }},
    {"declared_as_eight_exabytes", 1009,
     [] {
         std::string frame = Frame(0x1, std::string(70000, ' '));
         frame[2] = 0x7F; // the length's top byte
         return frame.substr(0, 14);
     }},
    {"over_4096_bytes_in_pieces", 1009,
     [] {
         std::string pieces = Frame(0x1, std::string(3000, ' '), true, false);
         for (int i = 0; i < 3; ++i)
             pieces += Frame(0x0, std::string(3000, ' '), true, false);
         return pieces + Frame(0x0, SwitchOffMessage());
     }},
    {"not_utf8", 1007, [] { return Frame(0x1, "{\"post\": \"/api/\xff\xfe\"}"); }},
    {"a_continuation_with_no_start", 1002, [] { return Frame(0x0, SwitchOffMessage()); }},
    {"an_unknown_opcode", 1002, [] { return Frame(0x5, SwitchOffMessage()); }},
    {"a_ping_of_200_bytes", 1002, [] { return Frame(0x9, std::string(200, 'p')); }},
};

class LiveHandsFrame : public LiveAttackTest, public testing::WithParamInterface<BadFrame> {};

TEST_P(LiveHandsFrame, EndsTheSocketAndNothingRuns)
{
    const BadFrame &bad = GetParam();
    HandsClient hands(panel_.Port(), host_);
    ASSERT_TRUE(hands.Open()) << hands.Opening();
    hands.Send(bad.frames());
    ServerFrame frame = hands.Next();
    EXPECT_EQ(CloseCode(frame), bad.close_code) << "opcode " << frame.opcode;
    hands.Send(Frame(0x8, frame.payload)); // the close answered, as a browser does
    EXPECT_TRUE(hands.Closes());
    EXPECT_EQ(State()["values"]["SW_DME_ON"], 1);
}

INSTANTIATE_TEST_SUITE_P(Raw, LiveHandsFrame, testing::ValuesIn(BadFrames),
                         [](const testing::TestParamInfo<BadFrame> &info) { return info.param.name; });

struct BadOpening {
    const char *name;
    int status;
    const char *reason;
    std::string (*bytes)(const std::string &host);
};

void PrintTo(const BadOpening &bad, std::ostream *out) { *out << bad.name; }

const BadOpening BadOpenings[] = {
    // A browser opens a WebSocket to any site with the user's cookie, saying whose page asks.
    {"from_another_site", 403, "another site",
     [](const std::string &host) { return Upgrade(host, "Origin: http://evil.example\r\n"); }},
    {"from_a_cross_site_page", 403, "another site",
     [](const std::string &host) { return Upgrade(host, "Sec-Fetch-Site: cross-site\r\n"); }},
    {"by_another_name", 403, "answers only to the address it prints",
     [](const std::string &) { return Upgrade("evil.example"); }},
    {"with_the_view_token", 403, "view-only",
     [](const std::string &host) { return Upgrade(host, "Authorization: Bearer " + TestTokens.view + "\r\n"); }},
    {"with_a_wrong_token", 401, "not the live panel's token",
     [](const std::string &host) { return Upgrade(host, "Authorization: Bearer 0000\r\n"); }},
    {"without_the_upgrade", 426, "opened as a WebSocket",
     [](const std::string &host) { return "GET /api/hands HTTP/1.1\r\nHost: " + host + "\r\n\r\n"; }},
    {"with_a_message_before_its_answer", 400, "before the hands socket is open",
     [](const std::string &host) { return Upgrade(host) + Frame(0x1, SwitchOffMessage()); }},
};

class LiveHandsOpening : public LiveAttackTest, public testing::WithParamInterface<BadOpening> {};

TEST_P(LiveHandsOpening, IsRefusedAndTheConnectionCloses)
{
    const BadOpening &bad = GetParam();
    Exchange exchange = Send(bad.bytes(host_), false);
    ASSERT_EQ(exchange.answers.size(), 1u) << "received " << exchange.received << " bytes";
    EXPECT_EQ(exchange.answers[0].status, bad.status) << exchange.answers[0].body;
    EXPECT_NE(exchange.answers[0].body.find(bad.reason), std::string::npos) << exchange.answers[0].body;
    EXPECT_TRUE(exchange.closed);
    EXPECT_EQ(State()["values"]["SW_DME_ON"], 1);
}

INSTANTIATE_TEST_SUITE_P(Raw, LiveHandsOpening, testing::ValuesIn(BadOpenings),
                         [](const testing::TestParamInfo<BadOpening> &info) { return info.param.name; });

TEST_F(LiveAttackTest, HandsSocketsAreCapped)
{
    ServerSettings capped = Server();
    capped.limits.hands_sockets = 2;
    LivePanel panel(Settings(), capped);
    std::string host = "127.0.0.1:" + std::to_string(panel.Port());
    std::vector<std::unique_ptr<HandsClient>> open;
    for (int i = 0; i < 2; ++i) {
        open.push_back(std::make_unique<HandsClient>(panel.Port(), host));
        EXPECT_TRUE(open.back()->Open()) << open.back()->Opening();
    }
    HandsClient third(panel.Port(), host);
    EXPECT_TRUE(third.Opening().starts_with("HTTP/1.1 503")) << third.Opening();
    // One closed gives its place back.
    open.pop_back();
    bool reopened = false;
    for (int attempt = 0; attempt < 50 && !reopened; ++attempt) {
        reopened = HandsClient(panel.Port(), host).Open();
        if (!reopened)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reopened);
}

TEST_F(LiveAttackTest, ASilentHandsSocketIsPingedThenLetGo)
{
    ServerSettings quick = Server();
    quick.limits.hands_idle = std::chrono::milliseconds(400);
    LivePanel panel(Settings(), quick);
    HandsClient hands(panel.Port(), "127.0.0.1:" + std::to_string(panel.Port()));
    ASSERT_TRUE(hands.Open()) << hands.Opening();
    EXPECT_EQ(hands.Next().opcode, 0x9) << "a ping at half the idle time";
    // Never answered: the socket ends.
    EXPECT_TRUE(hands.Closes());
}

// Loopback, however --bind spells it, keeps the Host check on.
class LiveLoopbackSpelling : public testing::TestWithParam<const char *> {};

TEST_P(LiveLoopbackSpelling, RefusesAnotherHost)
{
    std::optional<LivePanel> panel;
    try {
        panel.emplace(Settings(), Server(GetParam()));
    } catch (const std::runtime_error &error) {
        GTEST_SKIP() << "this machine cannot listen on " << GetParam() << ": " << error.what();
    }
    EXPECT_TRUE(panel->Server().Loopback());
    std::string address = panel->Server().BoundAddress();
    ASSERT_TRUE(IsLoopbackAddress(address)) << address;
    // Reach it at the address it bound, as a client would.
    int family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
    int socket = ::socket(family, SOCK_STREAM, 0);
    sockaddr_storage storage{};
    socklen_t size;
    if (family == AF_INET6) {
        auto *six = reinterpret_cast<sockaddr_in6 *>(&storage);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(static_cast<uint16_t>(panel->Port()));
        inet_pton(AF_INET6, address.c_str(), &six->sin6_addr);
        size = sizeof *six;
    } else {
        auto *four = reinterpret_cast<sockaddr_in *>(&storage);
        four->sin_family = AF_INET;
        four->sin_port = htons(static_cast<uint16_t>(panel->Port()));
        inet_pton(AF_INET, address.c_str(), &four->sin_addr);
        size = sizeof *four;
    }
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr *>(&storage), size), 0);
    std::string request = "GET /api/state HTTP/1.1\r\nHost: evil.example:" + std::to_string(panel->Port()) + "\r\n\r\n";
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    ::close(socket);
    ASSERT_GT(got, 12);
    EXPECT_EQ(std::string(buffer, 12), "HTTP/1.1 403");
}

INSTANTIATE_TEST_SUITE_P(Live, LiveLoopbackSpelling,
                         testing::Values("127.0.0.1", "localhost", "2130706433", "127.1.2.3", "::1",
                                         "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string name;
                             for (const char *c = info.param; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Bound to every address: a LAN name needs the token; the printed address trades it for a cookie.
class LiveTokenTest : public testing::Test {
protected:
    LiveTokenTest() : panel_(Settings(), Server("0.0.0.0")), lan_("192.168.1.20:" + std::to_string(panel_.Port())) {}

    Answer Ask(const std::string &request)
    {
        RawClient client(panel_.Port());
        client.Send(request);
        client.EndSending();
        Exchange exchange = client.Receive();
        EXPECT_EQ(exchange.answers.size(), 1u) << request.substr(0, 60);
        return exchange.answers.empty() ? Answer() : exchange.answers[0];
    }
    std::string Get(const std::string &path, const std::string &extra = "")
    {
        return "GET " + path + " HTTP/1.1\r\nHost: " + lan_ + "\r\n" + extra + "\r\n";
    }

    LivePanel panel_;
    std::string lan_;
};

TEST_F(LiveTokenTest, ALanNameWithoutTheTokenIsRefused)
{
    EXPECT_FALSE(panel_.Server().Loopback());
    for (const char *path : {"/", "/api/state", "/api/pictures/RadioAdf.png", "/api/events"})
        EXPECT_EQ(Ask(Get(path)).status, 403) << path;
    EXPECT_EQ(Ask(Post(lan_, "/api/controls/SW_DME_ON", R"({"value": 0})")).status, 403);
    EXPECT_EQ(Ask(Get("/api/state", "Cookie: avstack_token_" + std::to_string(panel_.Port()) + "=1234\r\n")).status,
              403);
}

TEST_F(LiveTokenTest, ThePrintedAddressTradesItsTokenForACookieThatOpensTheState)
{
    Answer trade = Ask(Get("/?token=" + TestTokens.control + "&gauge=RadioAdf"));
    EXPECT_EQ(trade.status, 303);
    EXPECT_EQ(trade.Field("Location"), "/?gauge=RadioAdf");
    std::string cookie = trade.Field("Set-Cookie");
    std::string name = "avstack_token_" + std::to_string(panel_.Port());
    EXPECT_EQ(cookie, name + "=" + TestTokens.control + "; Path=/; HttpOnly; SameSite=Strict");

    std::string with_cookie = "Cookie: other=1; " + name + "=" + TestTokens.control + "\r\n";
    EXPECT_EQ(Ask(Get("/", with_cookie)).status, 200);
    EXPECT_EQ(Ask(Get("/api/state", with_cookie)).status, 200);
    json layout = json::parse(Ask(Get("/api/layout", with_cookie)).body);
    EXPECT_EQ(layout["role"], "control");
    EXPECT_EQ(Ask(Post(lan_, "/api/controls/SW_DME_ON", R"({"value": 0})", "Content-Type: application/json\r\n" +
                                                                                with_cookie))
                  .status,
              200);
    EXPECT_EQ(Ask(Get("/api/state", "Authorization: Bearer " + TestTokens.control + "\r\n")).status, 200);
}

TEST_F(LiveTokenTest, TheViewOnlyAddressShowsButCannotChange)
{
    std::string cookie = "Cookie: avstack_token_" + std::to_string(panel_.Port()) + "=" + TestTokens.view + "\r\n";
    EXPECT_EQ(Ask(Get("/api/state", cookie)).status, 200);
    EXPECT_EQ(Ask(Get("/api/pictures/RadioAdf.png", cookie)).status, 200);
    EXPECT_EQ(json::parse(Ask(Get("/api/layout", cookie)).body)["role"], "view");
    Answer post = Ask(Post(lan_, "/api/clock", R"({"step": 1})", "Content-Type: application/json\r\n" + cookie));
    EXPECT_EQ(post.status, 403);
    EXPECT_EQ(json::parse(post.body)["error"], "this address is view-only");
}

// Who may ask, apart from the socket.
TEST(PanelAccess, DecidesByTokenConnectionHostAndSite)
{
    PanelAccess access(TestTokens, 8018);
    struct Case {
        const char *name;
        Caller caller;
        bool changes;
        Role role;
        int status;
    };
    const std::string &control = TestTokens.control, &view = TestTokens.view;
    const Case cases[] = {
        {"loopback_name_no_token", {"127.0.0.1:8018", "", "", "", true}, true, Role::Control, 0},
        {"localhost_any_case", {"LocalHost:8018", "", "", "", true}, true, Role::Control, 0},
        {"ipv6_loopback", {"[::1]:8018", "", "", "", true}, false, Role::Control, 0},
        {"another_port", {"127.0.0.1:8019", "", "", "", true}, false, Role::None, 403},
        {"no_port", {"127.0.0.1", "", "", "", true}, false, Role::None, 403},
        {"lan_name_over_loopback", {"192.168.1.20:8018", "", "", "", true}, false, Role::None, 403},
        {"lan_connection_loopback_name", {"127.0.0.1:8018", "", "", "", false}, false, Role::None, 401},
        {"lan_connection_control_token", {"192.168.1.20:8018", "", "", control, false}, true, Role::Control, 0},
        {"lan_connection_view_token", {"192.168.1.20:8018", "", "", view, false}, false, Role::View, 0},
        {"view_token_changing", {"192.168.1.20:8018", "", "", view, false}, true, Role::None, 403},
        {"wrong_token", {"127.0.0.1:8018", "", "", "c0c0", true}, false, Role::None, 401},
        {"token_one_longer", {"127.0.0.1:8018", "", "", control + "0", true}, false, Role::None, 401},
        {"same_origin", {"127.0.0.1:8018", "http://127.0.0.1:8018", "same-origin", "", true}, true, Role::Control, 0},
        {"other_origin", {"127.0.0.1:8018", "http://evil.example", "", "", true}, true, Role::None, 403},
        {"other_origin_reading", {"127.0.0.1:8018", "http://evil.example", "", "", true}, false, Role::Control, 0},
        {"cross_site", {"127.0.0.1:8018", "", "cross-site", control, true}, true, Role::None, 403},
        {"same_site_other_port", {"127.0.0.1:8018", "http://127.0.0.1:9000", "same-site", "", true}, true, Role::None, 403},
        {"typed_address", {"127.0.0.1:8018", "", "none", "", true}, true, Role::Control, 0},
    };
    for (const Case &test : cases) {
        Decision decision = access.Decide(test.caller, test.changes);
        EXPECT_EQ(decision.role, test.role) << test.name;
        EXPECT_EQ(decision.status, test.status) << test.name << ": " << decision.reason;
    }
}

TEST(PanelAccess, LoopbackAddressesHoweverSpelt)
{
    for (const char *address : {"127.0.0.1", "127.255.0.9", "::1", "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(IsLoopbackAddress(address)) << address;
    for (const char *address : {"128.0.0.1", "0.0.0.0", "::", "::ffff:10.0.0.1", "localhost", "2130706433", ""})
        EXPECT_FALSE(IsLoopbackAddress(address)) << address;
}

TEST(PanelAccess, FreshTokensAreLongAndDiffer)
{
    Tokens first = Tokens::Fresh(), second = Tokens::Fresh();
    EXPECT_EQ(first.control.size(), 32u);
    EXPECT_NE(first.control, first.view);
    EXPECT_NE(first.control, second.control);
}

} // namespace
} // namespace bench::live

#endif
