// The live panel's server on arbitrary bytes, as a client sends them: one
// panel listening on 127.0.0.1, each input written to a fresh connection,
// which is then half-closed. The server must end the connection within
// its deadlines; what it sends must be HTTP answers one after another, each
// with a status the panel answers; a refusal must say Connection: close and
// be the last thing sent, so that nothing after a refused request is ever
// read as a request. An opened hands socket sends WebSocket frames only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "bench/base/letter_case.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/live/live_panel.h"
#include "bench/scenario/default_scenario.h"
#include "tests/fuzz/live_reset.h"

namespace {

// Quick deadlines, so that an input that stops halfway costs little.
bench::live::ServerSettings QuickServer()
{
    bench::live::ServerSettings settings;
    settings.port = 0;
    settings.page_directory = bench::live::DefaultPageDirectory();
    settings.tokens = bench::live::Tokens{"c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0", "7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e"};
    // The corpus speaks as --no-token's loopback, to reach the routes; an
    // Authorization header or ?token= in an input shows a token as a page does.
    settings.tokenless_loopback = true;
    settings.limits.request_deadline = std::chrono::milliseconds(300);
    settings.limits.linger = std::chrono::milliseconds(50);
    settings.limits.hands_idle = std::chrono::milliseconds(300);
    return settings;
}

bench::live::LivePanel &ThePanel()
{
    static auto *panel = [] {
        bench::live::SessionSettings settings;
        settings.module = AVSTACK_MODULE_PATH;
        settings.start = {std::string(bench::DefaultScenarioText()), "start.scn"};
        settings.pictures.resource_script = bench::drawing::DefaultResourceScript();
        settings.paused = true;
        return new bench::live::LivePanel(settings, QuickServer()); // lives until the process ends
    }();
    return *panel;
}

[[noreturn]] void Fault(const std::string &received, const char *what)
{
    std::fprintf(stderr, "live stream fault: %s\n--- received (%zu bytes):\n%.2000s\n", what, received.size(),
                 received.c_str());
    std::abort();
}

std::string FieldOf(std::string_view head, std::string_view name)
{
    std::string lower = bench::LowerCase(head);
    std::string key = "\r\n" + std::string(name) + ": ";
    std::size_t at = lower.find(key);
    if (at == std::string::npos)
        return "";
    std::size_t start = at + key.size();
    return std::string(head.substr(start, head.find("\r\n", start) - start));
}

// What follows the opening of the hands socket: whole frames as a server
// sends them (unmasked), nothing after a close.
void CheckFrames(const std::string &received, std::string_view rest)
{
    while (!rest.empty()) {
        auto byte = [&](std::size_t at) { return static_cast<unsigned char>(rest[at]); };
        if (rest.size() < 2 || (byte(1) & 0x80) != 0)
            Fault(received, "bytes after the socket's opening that are no server frame");
        uint64_t length = byte(1) & 0x7F;
        std::size_t at = 2;
        if (length >= 126) {
            std::size_t bytes = length == 126 ? 2 : 8;
            if (rest.size() < 2 + bytes)
                Fault(received, "a frame's length cut short");
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                length = length << 8 | byte(2 + i);
            at += bytes;
        }
        if (rest.size() - at < length)
            Fault(received, "a frame shorter than its length");
        bool close = (byte(0) & 0x0F) == 0x8;
        rest.remove_prefix(at + length);
        if (close && !rest.empty())
            Fault(received, "bytes after the socket's close");
    }
}

// Each answer in turn; a feed (no length, open-ended) ends the reading.
// With `heads_asked` (the input holds a HEAD), an answer that stands alone
// before the next, or at the end, is a HEAD's: its head without the body.
void Check(const std::string &received, bool heads_asked)
{
    static const std::set<int> statuses = {100, 101, 200, 303, 400, 401, 403, 404, 405, 411, 415, 417, 426, 431, 500, 503};
    std::string_view rest = received;
    while (!rest.empty()) {
        if (!rest.starts_with("HTTP/1.1 ") || rest.size() < 12)
            Fault(received, "bytes that do not start an answer");
        std::size_t end = rest.find("\r\n\r\n");
        if (end == std::string_view::npos)
            Fault(received, "an answer's head without its end");
        std::string_view head = rest.substr(0, end);
        int status = std::atoi(std::string(rest.substr(9, 3)).c_str());
        if (!statuses.contains(status))
            Fault(received, "a status the panel does not answer");
        if (FieldOf(head, "content-type") == "text/event-stream")
            return;
        if (status == 101)
            return CheckFrames(received, rest.substr(end + 4));
        std::string_view after = rest.substr(end + 4);
        bool bodiless = status == 100 || // the body asked for; the answer follows
                        (heads_asked && status < 400 && (after.empty() || after.starts_with("HTTP/1.1 ")));
        if (bodiless) {
            rest = after;
            continue;
        }
        std::string length = FieldOf(head, "content-length");
        if (length.empty())
            Fault(received, "an answer without a length");
        std::size_t size = std::strtoul(length.c_str(), nullptr, 10);
        if (rest.size() < end + 4 + size)
            Fault(received, "an answer shorter than its length");
        rest.remove_prefix(end + 4 + size);
        if (status >= 400) {
            if (FieldOf(head, "connection") != "close")
                Fault(received, "a refusal that keeps the connection");
            if (!rest.empty())
                Fault(received, "bytes after a refusal");
        }
    }
}

} // namespace

// Fontconfig keeps its configuration for the life of the process, out of the
// leak checker's sight; the first picture drawn loads it.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    bench::live::LivePanel &panel = ThePanel();
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(panel.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        Fault("", "cannot connect to the panel");
    // The server may close before it has read everything: that is its right.
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t now = ::send(socket, data + sent, size - sent, MSG_NOSIGNAL);
        if (now <= 0)
            break;
        sent += static_cast<std::size_t>(now);
    }
    ::shutdown(socket, SHUT_WR);

    std::string received;
    char buffer[65536];
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, 1000) <= 0) {
            if (received.find("text/event-stream") != std::string::npos)
                break; // a feed stays open
            if (std::chrono::steady_clock::now() > give_up)
                Fault(received, "the connection was not ended");
            continue;
        }
        ssize_t now = ::recv(socket, buffer, sizeof buffer, 0);
        if (now <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(now));
        if (received.find("text/event-stream") != std::string::npos && received.find("\n\n") != std::string::npos)
            break;
    }
    ::close(socket);
    Check(received, std::string_view(reinterpret_cast<const char *>(data), size).find("HEAD ") != std::string_view::npos);

    ResetBetweenInputs(panel.Host());
    return 0;
}
