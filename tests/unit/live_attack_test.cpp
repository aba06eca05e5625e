// The live panel's server sent raw bytes, as an attacker would, on loopback
// only: refused requests whose bodies are requests, bodies that are
// compressed, chunked, unsized or too large, heads too large, ranges, other
// sites' pages and framing, loopback without the token (a connection does
// not tell which account opened it), the tokens of the control and view-only
// addresses, tickets, and another site's navigation to a tokened address.
// Each refusal must close the connection with nothing after it, and nothing
// refused may reach the panel.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bench/base/letter_case.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/live/server/hands_socket.h"
#include "bench/live/live_panel.h"
#include "bench/live/serve/token_file.h"
#include "bench/drawing/png_writer.h"
#include "bench/scenario/default_scenario.h"
#include "tests/unit/png_reading.h"

namespace bench::live {
namespace {

using nlohmann::json;

const Tokens TestTokens{"c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0", "7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e"};
// The header a script that read the token file sends.
const std::string Bearer = "Authorization: Bearer " + TestTokens.control + "\r\n";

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
    static std::string Lower(const std::string &text) { return LowerCase(text); }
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
    // True when the server has ended the connection, or ends it within `wait`;
    // what it sent meanwhile is dropped.
    bool Ended(std::chrono::milliseconds wait = std::chrono::milliseconds(0))
    {
        char buffer[65536];
        auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd ready{socket_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) {
                if (left.count() <= 0)
                    return false;
                continue;
            }
            if (::recv(socket_, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
    }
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

// A POST showing the control token, unless `token` says otherwise ("": none).
std::string Post(const std::string &host, const std::string &path, const std::string &body,
                 const std::string &extra = "Content-Type: application/json\r\n",
                 const std::string &token = TestTokens.control)
{
    std::string authorization = token.empty() ? "" : "Authorization: Bearer " + token + "\r\n";
    return "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + authorization + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A GET showing the control token.
std::string Get(const std::string &host, const std::string &path, const std::string &extra = "")
{
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + Bearer + extra + "\r\n";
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
        Exchange exchange = Send(Get(host_, "/api/state"));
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
    // Any process of any account can reach loopback: no token, no answer.
    {"tokenless_post_over_loopback", 401, "needs its token",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled, "Content-Type: application/json\r\n", "");
     }},
    {"tokenless_post_by_another_name", 401, "needs its token",
     [](const std::string &, const std::string &smuggled) {
         return Post("evil.example", "/api/clock", smuggled, "Content-Type: application/json\r\n", "");
     }},
    {"smuggled_behind_a_wrong_bearer", 401, "not the live panel's token",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled, "Content-Type: application/json\r\n", TestTokens.control + "0");
     }},
    {"smuggled_behind_a_cookie", 401, "needs its token",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled,
                     "Content-Type: application/json\r\nCookie: avstack_token=" + TestTokens.control + "\r\n", "");
     }},
    // A ticket opens the feed or the hands socket, nothing else.
    {"smuggled_behind_a_ticket", 401, "needs its token",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock?ticket=" + TestTokens.control, smuggled, "Content-Type: application/json\r\n",
                     "");
     }},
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
         return Post(host, "/api/clock?token=" + TestTokens.view, smuggled, "Content-Type: application/json\r\n", "");
     }},
    {"smuggled_behind_a_view_bearer", 403, "view-only",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled, "Content-Type: application/json\r\n", TestTokens.view);
     }},
    {"smuggled_behind_a_wrong_token", 401, "not the live panel's token",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock?token=0000", smuggled, "Content-Type: application/json\r\n", "");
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
    {"an_expectation_other_than_continue", 417, "100-continue",
     [](const std::string &host, const std::string &smuggled) {
         return Post(host, "/api/clock", smuggled, "Content-Type: application/json\r\nExpect: 200-ok\r\n");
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
    std::string two = Get(host_, "/api/state") + SwitchOff();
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
    for (const char *path : {"/", "/page/live.js", "/api/state", "/api/nothing", "/api/events"}) {
        Exchange exchange = Send(Get(host_, path));
        ASSERT_EQ(exchange.answers.size(), 1u) << path;
        const Answer &answer = exchange.answers[0];
        EXPECT_EQ(answer.Field("Referrer-Policy"), "no-referrer") << path;
        EXPECT_EQ(answer.Field("Cross-Origin-Resource-Policy"), "same-origin") << path;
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

std::string Upgrade(const std::string &host, const std::string &extra = "", const std::string &path = "/api/hands")
{
    return "GET " + path + " HTTP/1.1\r\nHost: " + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" + extra + "\r\n";
}

// A raw client that has opened the hands socket.
class HandsClient {
public:
    HandsClient(int port, const std::string &host, const std::string &path = "/api/hands", bool bearer = true)
        : client_(port)
    {
        client_.Send(Upgrade(host, "Origin: http://" + host + "\r\n" + (bearer ? Bearer : ""), path));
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
    Exchange served =
        Send(Get(host_, "/api/pictures/RadioAdf.png?v=" + std::to_string(picture["version"].get<uint64_t>())));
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
    Exchange served = Send(Get(host_, "/api/pictures/RadioAdf.png?v=" + std::to_string(patch["version"].get<uint64_t>())));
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
    // A page of any site may open a WebSocket here; its browser says whose page asks.
    {"from_another_site", 403, "another site",
     [](const std::string &host) { return Upgrade(host, Bearer + "Origin: http://evil.example\r\n"); }},
    {"from_a_cross_site_page", 403, "another site",
     [](const std::string &host) { return Upgrade(host, Bearer + "Sec-Fetch-Site: cross-site\r\n"); }},
    {"without_a_token", 401, "needs its token",
     [](const std::string &host) { return Upgrade(host, "Origin: http://" + host + "\r\n"); }},
    {"with_a_made_up_ticket", 401, "not the live panel's token",
     [](const std::string &host) { return Upgrade(host, "", "/api/hands?ticket=" + TestTokens.control); }},
    {"with_the_view_token", 403, "view-only",
     [](const std::string &host) { return Upgrade(host, "Authorization: Bearer " + TestTokens.view + "\r\n"); }},
    {"with_a_wrong_token", 401, "not the live panel's token",
     [](const std::string &host) { return Upgrade(host, "Authorization: Bearer 0000\r\n"); }},
    {"without_the_upgrade", 426, "opened as a WebSocket",
     [](const std::string &host) { return Get(host, "/api/hands"); }},
    {"with_a_message_before_its_answer", 400, "before the hands socket is open",
     [](const std::string &host) { return Upgrade(host, Bearer) + Frame(0x1, SwitchOffMessage()); }},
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

// ---------------------------------------------------------------- admission by who asks

// Limits small enough for a few sockets to fill. Anonymous connections wait a
// minute for their first byte here: only making room may let them go.
ServerSettings Crowded()
{
    ServerSettings settings = Server();
    settings.limits.connections = 48;
    settings.limits.anonymous_connections = 16;
    settings.limits.anonymous_per_client = 4;
    settings.limits.anonymous_first_byte = std::chrono::seconds(60);
    settings.limits.feeds_per_token = 4;
    settings.limits.hands_sockets_per_token = 4;
    return settings;
}

std::string BearerOf(const std::string &token) { return "Authorization: Bearer " + token + "\r\n"; }

// What one of a crowd's sockets sends first; "" is nothing at all.
std::string Nothing(const std::string &) { return ""; }
std::string HalfAHead(const std::string &) { return "GET /api/state HTTP/1.1\r\n"; }
std::string FeedWithoutAToken(const std::string &host)
{
    return "GET /api/events HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}
std::string FeedWithTheViewToken(const std::string &host)
{
    return "GET /api/events HTTP/1.1\r\nHost: " + host + "\r\n" + BearerOf(TestTokens.view) + "\r\n";
}
std::string FeedWithTheControlToken(const std::string &host)
{
    return "GET /api/events HTTP/1.1\r\nHost: " + host + "\r\n" + BearerOf(TestTokens.control) + "\r\n";
}
std::string HandsWithoutAToken(const std::string &host) { return Upgrade(host, "Origin: http://" + host + "\r\n"); }
std::string HandsWithTheControlToken(const std::string &host)
{
    return Upgrade(host, "Origin: http://" + host + "\r\n" + BearerOf(TestTokens.control));
}

struct Group {
    const char *source; // 127.0.0.x
    int sockets;
    std::string (*first_bytes)(const std::string &host);
    bool stream; // a feed or hands socket: held once its answer's head came
};

struct Crowd {
    const char *name;
    std::vector<Group> groups;
    int most_left_open; // of the crowd's sockets, once the holder is in
};

void PrintTo(const Crowd &crowd, std::ostream *out) { *out << crowd.name; }

std::vector<Group> FromAliases(std::string (*first_bytes)(const std::string &), int sockets_each, bool stream = false)
{
    std::vector<Group> groups;
    for (const char *source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        groups.push_back({source, sockets_each, first_bytes, stream});
    return groups;
}

std::vector<Group> AllAtOnce()
{
    std::vector<Group> groups = FromAliases(Nothing, 16);
    groups.push_back({"127.0.0.1", 16, Nothing, false});
    for (std::vector<Group> streams : {FromAliases(FeedWithoutAToken, 3, true), FromAliases(HandsWithoutAToken, 3, true)})
        groups.insert(groups.end(), streams.begin(), streams.end());
    return groups;
}

// Four times what anonymous connections may hold, from four addresses or one;
// three times a token's streams, each address under its own cap. The holder's
// own address is 127.0.0.1.
const Crowd Crowds[] = {
    {"idle_from_loopback_aliases", FromAliases(Nothing, 16), 16},
    {"half_heads_from_loopback_aliases", FromAliases(HalfAHead, 16), 16},
    {"idle_from_the_holders_address", {{"127.0.0.1", 64, Nothing, false}}, 16},
    {"feeds_without_a_token", FromAliases(FeedWithoutAToken, 3, true), 4},
    {"hands_sockets_without_a_token", FromAliases(HandsWithoutAToken, 3, true), 4},
    {"feeds_with_the_view_token", {{"127.0.0.3", 12, FeedWithTheViewToken, true}}, 4},
    {"all_at_once", AllAtOnce(), 16},
};

class LiveCrowd : public testing::TestWithParam<Crowd> {};

TEST_P(LiveCrowd, LetsTheHolderIn)
{
    LivePanel panel(Settings(), Crowded());
    std::string host = "127.0.0.1:" + std::to_string(panel.Port());
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (const Group &group : GetParam().groups)
        for (int i = 0; i < group.sockets; ++i) {
            crowd.push_back(std::make_unique<RawClient>(panel.Port(), group.source));
            ASSERT_TRUE(crowd.back()->Connected()) << group.source;
            crowd.back()->Send(group.first_bytes(host));
            if (group.stream) // its answer's head, or its end when it was let go at once
                crowd.back()->ReceiveUntil([](const std::string &got) { return got.find("\r\n\r\n") != std::string::npos; });
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // every socket accepted

    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        RawClient holder(panel.Port());
        holder.Send("GET /api/state HTTP/1.1\r\nHost: " + host + "\r\n" + BearerOf(TestTokens.control) +
                    "Connection: close\r\n\r\n");
        Exchange exchange = holder.Receive();
        answered += exchange.answers.size() == 1 && exchange.answers[0].status == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, 20);
    RawClient feed(panel.Port());
    feed.Send(FeedWithTheControlToken(host));
    std::string opened = feed.ReceiveUntil([](const std::string &got) { return got.find("\ndata: ") != std::string::npos; });
    EXPECT_TRUE(opened.starts_with("HTTP/1.1 200")) << opened.substr(0, 200);
    EXPECT_NE(opened.find("\ndata: "), std::string::npos) << "the feed's first state";
    HandsClient hands(panel.Port(), host);
    EXPECT_TRUE(hands.Open()) << hands.Opening();
    EXPECT_EQ(hands.Post(TensUp).head["status"], 200);

    int open = 0;
    for (const std::unique_ptr<RawClient> &socket : crowd)
        open += socket->Ended() ? 0 : 1;
    EXPECT_LE(open, GetParam().most_left_open);
}

INSTANTIATE_TEST_SUITE_P(Raw, LiveCrowd, testing::ValuesIn(Crowds),
                         [](const testing::TestParamInfo<Crowd> &info) { return info.param.name; });

TEST(LiveAdmission, AFloodFromOneAddressLetsOnlyItsOwnConnectionsGo)
{
    LivePanel panel(Settings(), Crowded()); // 4 anonymous ones from one address
    std::vector<std::unique_ptr<RawClient>> neighbours, flood;
    for (int i = 0; i < 3; ++i)
        neighbours.push_back(std::make_unique<RawClient>(panel.Port(), "127.0.0.3"));
    for (int i = 0; i < 12; ++i)
        flood.push_back(std::make_unique<RawClient>(panel.Port(), "127.0.0.2"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const std::unique_ptr<RawClient> &neighbour : neighbours)
        EXPECT_FALSE(neighbour->Ended());
    int open = 0;
    for (const std::unique_ptr<RawClient> &socket : flood)
        open += socket->Ended() ? 0 : 1;
    EXPECT_EQ(open, 4) << "the newest four";
    EXPECT_FALSE(flood.back()->Ended());
}

struct TokenStreams {
    const char *name;
    std::string (*opening)(const std::string &host);  // the streams opened beyond their cap
    std::string (*another)(const std::string &host);  // another token's, opened before
    const char *answer;                               // the start of an opening's answer
    const char *another_answer;                       // and of another's
};

void PrintTo(const TokenStreams &streams, std::ostream *out) { *out << streams.name; }

// Only the control token opens a hands socket: the view token's feeds are
// the other token's streams beside it.
const TokenStreams StreamsOfOneToken[] = {
    {"feeds_with_the_control_token", FeedWithTheControlToken, FeedWithTheViewToken, "HTTP/1.1 200", "HTTP/1.1 200"},
    {"feeds_with_the_view_token", FeedWithTheViewToken, FeedWithTheControlToken, "HTTP/1.1 200", "HTTP/1.1 200"},
    {"hands_sockets_with_the_control_token", HandsWithTheControlToken, FeedWithTheViewToken, "HTTP/1.1 101",
     "HTTP/1.1 200"},
};

class LiveTokenStreams : public testing::TestWithParam<TokenStreams> {};

TEST_P(LiveTokenStreams, OneBeyondItsTokensCapLetsThatTokensOldestGo)
{
    const TokenStreams &streams = GetParam();
    LivePanel panel(Settings(), Crowded()); // 4 of each kind for a token
    std::string host = "127.0.0.1:" + std::to_string(panel.Port());
    auto open = [&](std::string (*opening)(const std::string &), const char *answer) {
        auto client = std::make_unique<RawClient>(panel.Port());
        client->Send(opening(host));
        std::string head =
            client->ReceiveUntil([](const std::string &got) { return got.find("\r\n\r\n") != std::string::npos; });
        EXPECT_TRUE(head.starts_with(answer)) << head.substr(0, 200);
        return client;
    };
    std::vector<std::unique_ptr<RawClient>> others, mine;
    for (int i = 0; i < 2; ++i)
        others.push_back(open(streams.another, streams.another_answer));
    for (int i = 0; i < 5; ++i)
        mine.push_back(open(streams.opening, streams.answer));
    EXPECT_TRUE(mine[0]->Ended(std::chrono::milliseconds(2000))) << "the oldest is let go";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (std::size_t i = 1; i < mine.size(); ++i)
        EXPECT_FALSE(mine[i]->Ended()) << "stream " << i;
    for (const std::unique_ptr<RawClient> &other : others)
        EXPECT_FALSE(other->Ended()) << "another token's";
}

INSTANTIATE_TEST_SUITE_P(Raw, LiveTokenStreams, testing::ValuesIn(StreamsOfOneToken),
                         [](const testing::TestParamInfo<TokenStreams> &info) { return info.param.name; });

struct IdleConnection {
    const char *name;
    std::string (*request)(const std::string &host); // answered before the connection idles; null: none
    bool let_go_soon;
};

void PrintTo(const IdleConnection &idle, std::ostream *out) { *out << idle.name; }

std::string StateWithoutAToken(const std::string &host) { return "GET /api/state HTTP/1.1\r\nHost: " + host + "\r\n\r\n"; }
std::string StateWithTheToken(const std::string &host)
{
    return "GET /api/state?token=" + TestTokens.view + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

const IdleConnection IdleConnections[] = {
    {"silent_from_the_start", nullptr, true},
    {"after_a_request_without_a_token", StateWithoutAToken, true},
    {"after_a_request_with_the_token", StateWithTheToken, false},
};

class LiveIdleConnection : public testing::TestWithParam<IdleConnection> {};

TEST_P(LiveIdleConnection, IsLetGoAtTheFirstBytesDeadlineUnlessItShowedAToken)
{
    const IdleConnection &idle = GetParam();
    ServerSettings quick = Server();
    quick.limits.anonymous_first_byte = std::chrono::milliseconds(300);
    quick.limits.request_deadline = std::chrono::milliseconds(4000);
    LivePanel panel(Settings(), quick);
    RawClient client(panel.Port());
    if (idle.request != nullptr) {
        client.Send(idle.request("127.0.0.1:" + std::to_string(panel.Port())));
        client.ReceiveUntil([](const std::string &got) { return Parse(got, false).answers.size() == 1; });
    }
    // Well past the first byte's deadline, well before the request's.
    EXPECT_EQ(client.Ended(std::chrono::milliseconds(2000)), idle.let_go_soon);
}

INSTANTIATE_TEST_SUITE_P(Raw, LiveIdleConnection, testing::ValuesIn(IdleConnections),
                         [](const testing::TestParamInfo<IdleConnection> &info) { return info.param.name; });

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

// A ticket bought with the token opens the feed or the hands socket once.
TEST_F(LiveAttackTest, ATicketOpensTheFeedOrTheHandsSocketOnce)
{
    auto buy = [&](const std::string &token) {
        Exchange bought = Send("GET /api/ticket HTTP/1.1\r\nHost: " + host_ + "\r\nAuthorization: Bearer " + token +
                               "\r\n\r\n");
        return bought.answers.size() == 1 && bought.answers[0].status == 200
                   ? json::parse(bought.answers[0].body)
                   : json();
    };
    json ticket = buy(TestTokens.control);
    ASSERT_TRUE(ticket.contains("ticket"));
    EXPECT_EQ(ticket["role"], "control");
    std::string feed = "GET /api/events?ticket=" + ticket["ticket"].get<std::string>() + " HTTP/1.1\r\nHost: " + host_ +
                       "\r\n\r\n";
    Exchange first = Send(feed);
    ASSERT_EQ(first.answers.size(), 1u);
    EXPECT_EQ(first.answers[0].status, 200);
    EXPECT_NE(first.rest.find("data: {"), std::string::npos);
    Exchange again = Send(feed);
    ASSERT_EQ(again.answers.size(), 1u);
    EXPECT_EQ(again.answers[0].status, 401) << "a ticket is good once";

    std::string hands = "/api/hands?ticket=" + buy(TestTokens.control)["ticket"].get<std::string>();
    EXPECT_TRUE(HandsClient(panel_.Port(), host_, hands, false).Open());
    EXPECT_TRUE(HandsClient(panel_.Port(), host_, hands, false).Opening().starts_with("HTTP/1.1 401"));
    // A view-only ticket is the view-only token: it shows, it does not click.
    json view = buy(TestTokens.view);
    EXPECT_EQ(view["role"], "view");
    HandsClient viewer(panel_.Port(), host_, "/api/hands?ticket=" + view["ticket"].get<std::string>(), false);
    EXPECT_TRUE(viewer.Opening().starts_with("HTTP/1.1 403")) << viewer.Opening();
    EXPECT_EQ(State()["values"]["SW_DME_ON"], 1);
}

TEST(Tickets, AreGoodOnceAndOnlyTheNewestAreKept)
{
    Tickets tickets;
    std::string first = tickets.Issue("c0c0");
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(tickets.Redeem(first), "c0c0");
    EXPECT_EQ(tickets.Redeem(first), std::nullopt);
    EXPECT_EQ(tickets.Redeem(""), std::nullopt);
    std::string oldest = tickets.Issue("c0c0");
    std::string newest;
    for (std::size_t i = 0; i < Tickets::Most; ++i)
        newest = tickets.Issue("7e7e");
    EXPECT_EQ(tickets.Redeem(oldest), std::nullopt) << "beyond the cap the oldest goes";
    EXPECT_EQ(tickets.Redeem(newest), "7e7e");
}

TEST_F(LiveAttackTest, ThePrintedTokenWorksAsABearerInAnyCaseOfTheScheme)
{
    for (const char *scheme : {"Bearer ", "bearer ", "BEARER "}) {
        Exchange exchange = Send("GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\nAuthorization: " + scheme +
                                 TestTokens.control + "\r\n\r\n");
        ASSERT_EQ(exchange.answers.size(), 1u) << scheme;
        EXPECT_EQ(exchange.answers[0].status, 200) << scheme;
    }
    Exchange basic = Send("GET /api/state HTTP/1.1\r\nHost: " + host_ + "\r\nAuthorization: Basic " +
                          TestTokens.control + "\r\n\r\n");
    ASSERT_EQ(basic.answers.size(), 1u);
    EXPECT_EQ(basic.answers[0].status, 401);
}

TEST_F(LiveAttackTest, ABodyWaitingForContinueIsAskedForOnlyOnceItsHeadIsAdmitted)
{
    std::string body = R"({"value": 0})";
    std::string head = "POST /api/controls/SW_DME_ON HTTP/1.1\r\nHost: " + host_ +
                       "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n";
    RawClient client(panel_.Port());
    client.Send(head + Bearer + "\r\n");
    std::string interim = client.ReceiveUntil([](const std::string &got) { return got.find("\r\n\r\n") != std::string::npos; });
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    client.Send(body);
    Exchange answered = client.Receive(std::chrono::milliseconds(500));
    ASSERT_EQ(answered.answers.size(), 1u);
    EXPECT_EQ(answered.answers[0].status, 200);
    EXPECT_EQ(State()["values"]["SW_DME_ON"], 0);

    // Without the token: refused at once, no 100 first.
    RawClient refused(panel_.Port());
    refused.Send(head + "\r\n");
    std::string bytes = refused.ReceiveUntil([](const std::string &got) { return got.find("\r\n\r\n") != std::string::npos; });
    EXPECT_TRUE(bytes.starts_with("HTTP/1.1 401")) << bytes.substr(0, 40);
}

TEST_F(LiveAttackTest, AMissingPageFileIsToldWithoutWhereTheBenchKeepsIt)
{
    ServerSettings settings = Server();
    settings.page_directory = "/nonexistent/avstack-page-folder";
    LivePanel panel(Settings(), settings);
    RawClient client(panel.Port());
    client.Send(Get("127.0.0.1:" + std::to_string(panel.Port()), "/page/live.js"));
    client.EndSending();
    Exchange exchange = client.Receive();
    ASSERT_EQ(exchange.answers.size(), 1u);
    EXPECT_EQ(exchange.answers[0].status, 500);
    EXPECT_NE(exchange.answers[0].body.find("live.js"), std::string::npos);
    EXPECT_EQ(exchange.answers[0].body.find("nonexistent"), std::string::npos) << exchange.answers[0].body;
}

// The address's token reaches the page (which keeps it for this origin
// alone) only when the user opened the address; no cookie, ever.
TEST_F(LiveAttackTest, OnlyTheUsersOwnNavigationHandsTheAddressesTokenToThePage)
{
    struct Case {
        const char *name;
        const char *fetch_site; // nullptr: none sent
        int status;
    };
    const Case cases[] = {
        {"typed_or_bookmarked", "none", 200},
        {"from_the_panel_itself", "same-origin", 200},
        {"from_another_site", "cross-site", 303},
        {"from_another_port_of_this_host", "same-site", 303},
        // Said to no origin a browser holds insecure (a plain-HTTP LAN address); the page then keeps control over view.
        {"from_a_browser_that_does_not_say", nullptr, 200},
    };
    for (const std::string &token : {TestTokens.view, TestTokens.control})
        for (const Case &test : cases) {
            std::string site = test.fetch_site ? std::string("Sec-Fetch-Site: ") + test.fetch_site + "\r\n" : "";
            Exchange exchange = Send("GET /?gauge=RadioAdf&token=" + token + " HTTP/1.1\r\nHost: " + host_ + "\r\n" +
                                     site + "\r\n");
            ASSERT_EQ(exchange.answers.size(), 1u) << test.name;
            const Answer &answer = exchange.answers[0];
            EXPECT_EQ(answer.status, test.status) << test.name;
            EXPECT_EQ(answer.Field("Set-Cookie"), "") << test.name;
            EXPECT_EQ(answer.Field("Cache-Control"), "no-store") << test.name;
            if (test.status == 303) {
                EXPECT_EQ(answer.Field("Location"), "/?gauge=RadioAdf") << test.name;
            }
        }
    // A wrong token in a page's address is refused, whoever navigated.
    Exchange wrong = Send("GET /?token=0000 HTTP/1.1\r\nHost: " + host_ + "\r\nSec-Fetch-Site: none\r\n\r\n");
    ASSERT_EQ(wrong.answers.size(), 1u);
    EXPECT_EQ(wrong.answers[0].status, 401);
}

TEST(PanelAccess, TheViewOnlyRoleSeesFileNamesNotFolders)
{
    struct Case {
        const char *text, *shown;
    };
    const Case cases[] = {
        {"took /home/someone/build/avstack.so (built 12:00)", "took avstack.so (built 12:00)"},
        {"refused ~/panels/panel.cfg: line 3", "refused panel.cfg: line 3"},
        {"took C:\\Users\\someone\\avstack.dll", "took avstack.dll"},
        {"the panel was reset to \"/srv/flights/a b.scn\"", "the panel was reset to \"a b.scn\""},
        {"the panel was reset to the built-in scenario", "the panel was reset to the built-in scenario"},
        {"frequency 118.50/121.00, 1/2 tick", "frequency 118.50/121.00, 1/2 tick"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(WithoutFolders(test.text), test.shown) << test.text;
}

TEST_F(LiveAttackTest, TheViewOnlyAddressIsToldNoFolderOfThisMachine)
{
    panel_.Host().Call([](Session &session) {
        session.Announce("took /home/someone/build/avstack.so", true);
        session.Publish();
    });
    auto ask = [&](const std::string &path, const std::string &token) {
        Exchange exchange =
            Send("GET " + path + " HTTP/1.1\r\nHost: " + host_ + "\r\nAuthorization: Bearer " + token + "\r\n\r\n");
        return exchange.answers.empty() ? std::string() : exchange.answers[0].body + exchange.rest;
    };
    for (const char *path : {"/api/state", "/api/log", "/api/events"}) {
        EXPECT_NE(ask(path, TestTokens.control).find("/home/someone/build/avstack.so"), std::string::npos) << path;
        std::string viewed = ask(path, TestTokens.view);
        EXPECT_EQ(viewed.find("/home/someone"), std::string::npos) << path;
        EXPECT_NE(viewed.find("took avstack.so"), std::string::npos) << path;
    }
}

// The plan view's answer is the panel's as every route's is: no token, none;
// a view-only token sees it.
TEST_F(LiveAttackTest, ThePlanIsAnsweredOnlyWithAToken)
{
    auto ask = [&](const std::string &authorization) {
        return Send("GET /api/plan HTTP/1.1\r\nHost: " + host_ + "\r\n" + authorization + "\r\n");
    };
    Exchange tokenless = ask("");
    ASSERT_EQ(tokenless.answers.size(), 1u);
    EXPECT_EQ(tokenless.answers[0].status, 401);
    EXPECT_EQ(tokenless.answers[0].body.find("\"track\""), std::string::npos);
    Exchange viewed = ask("Authorization: Bearer " + TestTokens.view + "\r\n");
    ASSERT_EQ(viewed.answers.size(), 1u);
    EXPECT_EQ(viewed.answers[0].status, 200);
    EXPECT_NE(viewed.answers[0].body.find("\"track\":[]"), std::string::npos) << viewed.answers[0].body;
}

// The token file: this account's alone, in a folder no other may open, gone when serve ends.
TEST(TokenFile, IsThisAccountsAloneAndGoneWhenServeEnds)
{
    std::filesystem::path runtime = std::filesystem::temp_directory_path() / ("avstack-token-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    const char *before = std::getenv("XDG_RUNTIME_DIR");
    std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::filesystem::path path;
    {
        TokenFile file(TestTokens.control, 8018);
        path = file.Path();
        EXPECT_EQ(path, runtime / "avstack-bench" / "live-8018.token");
        std::ifstream input(path);
        std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, TestTokens.control + "\n");
        using std::filesystem::perms;
        EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all, perms::owner_read | perms::owner_write);
        EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions() & perms::all, perms::owner_all);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // A folder another account may open is no place for it.
    std::filesystem::permissions(runtime / "avstack-bench", std::filesystem::perms::group_read,
                                 std::filesystem::perm_options::add);
    EXPECT_THROW(TokenFile(TestTokens.control, 8018), BenchError);
    if (kept)
        setenv("XDG_RUNTIME_DIR", kept->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime);
}

// --no-token: loopback, however --bind spells it, needs no token but keeps the Host check on.
class LiveLoopbackSpelling : public testing::TestWithParam<const char *> {};

TEST_P(LiveLoopbackSpelling, RefusesAnotherHost)
{
    std::optional<LivePanel> panel;
    try {
        ServerSettings settings = Server(GetParam());
        settings.tokenless_loopback = true;
        panel.emplace(Settings(), settings);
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

// Bound to every address: a LAN name needs the token, as loopback does.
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
    for (const char *path : {"/api/state", "/api/layout", "/api/pictures/RadioAdf.png", "/api/events", "/api/ticket"})
        EXPECT_EQ(Ask(Get(path)).status, 401) << path;
    EXPECT_EQ(Ask(Post(lan_, "/api/controls/SW_DME_ON", R"({"value": 0})", "Content-Type: application/json\r\n", ""))
                  .status,
              401);
    // The page's own files hold nothing of the panel: a page opened again, its address without the token, loads.
    EXPECT_EQ(Ask(Get("/")).status, 200);
    EXPECT_EQ(Ask(Get("/page/live.js")).status, 200);
}

TEST_F(LiveTokenTest, TheControlTokenOpensTheStateAndChanges)
{
    std::string bearer = "Authorization: Bearer " + TestTokens.control + "\r\n";
    EXPECT_EQ(Ask(Get("/api/state", bearer)).status, 200);
    EXPECT_EQ(Ask(Get("/api/state?token=" + TestTokens.control)).status, 200);
    EXPECT_EQ(json::parse(Ask(Get("/api/layout", bearer)).body)["role"], "control");
    EXPECT_EQ(Ask(Post(lan_, "/api/controls/SW_DME_ON", R"({"value": 0})")).status, 200);
}

TEST_F(LiveTokenTest, TheViewOnlyAddressShowsButCannotChange)
{
    std::string bearer = "Authorization: Bearer " + TestTokens.view + "\r\n";
    EXPECT_EQ(Ask(Get("/api/state", bearer)).status, 200);
    EXPECT_EQ(Ask(Get("/api/pictures/RadioAdf.png", bearer)).status, 200);
    EXPECT_EQ(json::parse(Ask(Get("/api/layout", bearer)).body)["role"], "view");
    Answer post = Ask(Post(lan_, "/api/clock", R"({"step": 1})", "Content-Type: application/json\r\n", TestTokens.view));
    EXPECT_EQ(post.status, 403);
    EXPECT_EQ(json::parse(post.body)["error"], "this address is view-only");
}

// Who may ask, apart from the socket.
TEST(PanelAccess, DecidesByTokenConnectionHostAndSite)
{
    PanelAccess always(TestTokens, 8018), tokenless(TestTokens, 8018, true);
    struct Case {
        const char *name;
        bool tokenless; // serve --no-token
        Caller caller;
        bool changes;
        Role role;
        int status;
    };
    const std::string &control = TestTokens.control, &view = TestTokens.view;
    const Case cases[] = {
        // The token always: a connection does not say which account opened it.
        {"loopback_no_token", false, {"127.0.0.1:8018", "", "", "", true}, true, Role::None, 401},
        {"loopback_no_token_reading", false, {"127.0.0.1:8018", "", "", "", true}, false, Role::None, 401},
        {"loopback_control_token", false, {"127.0.0.1:8018", "", "", control, true}, true, Role::Control, 0},
        {"loopback_view_token", false, {"127.0.0.1:8018", "", "", view, true}, false, Role::View, 0},
        {"lan_connection_control_token", false, {"192.168.1.20:8018", "", "", control, false}, true, Role::Control, 0},
        {"lan_connection_view_token", false, {"192.168.1.20:8018", "", "", view, false}, false, Role::View, 0},
        {"view_token_changing", false, {"192.168.1.20:8018", "", "", view, false}, true, Role::None, 403},
        {"wrong_token", false, {"127.0.0.1:8018", "", "", "c0c0", true}, false, Role::None, 401},
        {"token_one_longer", false, {"127.0.0.1:8018", "", "", control + "0", true}, false, Role::None, 401},
        {"other_origin_with_token", false, {"127.0.0.1:8018", "http://evil.example", "", control, true}, true, Role::None, 403},
        {"other_origin_reading", false, {"127.0.0.1:8018", "http://evil.example", "", control, true}, false, Role::Control, 0},
        {"cross_site", false, {"127.0.0.1:8018", "", "cross-site", control, true}, true, Role::None, 403},
        {"same_site_other_port", false, {"127.0.0.1:8018", "http://127.0.0.1:9000", "same-site", control, true}, true, Role::None, 403},
        {"same_origin", false, {"127.0.0.1:8018", "http://127.0.0.1:8018", "same-origin", control, true}, true, Role::Control, 0},
        // --no-token: the developer's own loopback, by the names it prints.
        {"tokenless_loopback_name", true, {"127.0.0.1:8018", "", "", "", true}, true, Role::Control, 0},
        {"tokenless_localhost_any_case", true, {"LocalHost:8018", "", "", "", true}, true, Role::Control, 0},
        {"tokenless_ipv6_loopback", true, {"[::1]:8018", "", "", "", true}, false, Role::Control, 0},
        {"tokenless_another_port", true, {"127.0.0.1:8019", "", "", "", true}, false, Role::None, 403},
        {"tokenless_no_port", true, {"127.0.0.1", "", "", "", true}, false, Role::None, 403},
        {"tokenless_lan_name_over_loopback", true, {"192.168.1.20:8018", "", "", "", true}, false, Role::None, 403},
        {"tokenless_lan_connection", true, {"127.0.0.1:8018", "", "", "", false}, false, Role::None, 401},
        {"tokenless_wrong_token", true, {"127.0.0.1:8018", "", "", "c0c0", true}, false, Role::None, 401},
        {"tokenless_other_origin", true, {"127.0.0.1:8018", "http://evil.example", "", "", true}, true, Role::None, 403},
        {"tokenless_typed_address", true, {"127.0.0.1:8018", "", "none", "", true}, true, Role::Control, 0},
    };
    for (const Case &test : cases) {
        Decision decision = (test.tokenless ? tokenless : always).Decide(test.caller, test.changes);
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

// A panel.cfg the session took may still fail where a request reaches it: a
// window too large to draw at the pictures' scale is the file's fault, told
// as a 400 with the line that sized it, never as the bench's own 500.
TEST(LiveErrors, APanelConfigProblemReachingARequestIsTheFilesFaultWithItsLine)
{
    SessionSettings settings = Settings();
    settings.pictures.scale = 2;
    settings.panel = ParsePanelConfig("[Window00]\nsize_mm=6000,5000\nbackground_color=20,20,20\n"
                                      "gauge00=avstack!RadioTrans, 0, 0, 400\n",
                                      "big.cfg");
    LivePanel panel(settings, Server());
    RawClient client(panel.Port());
    client.Send(Get("127.0.0.1:" + std::to_string(panel.Port()), "/api/pictures/panel.background.png"));
    client.EndSending();
    Exchange exchange = client.Receive();
    ASSERT_EQ(exchange.answers.size(), 1u);
    EXPECT_EQ(exchange.answers[0].status, 400);
    EXPECT_EQ(json::parse(exchange.answers[0].body)["error"],
              "big.cfg:2: the window would be 12000 x 10000 pixels, more than 8192 a side: draw it at a smaller "
              "scale");
}

} // namespace
} // namespace bench::live
