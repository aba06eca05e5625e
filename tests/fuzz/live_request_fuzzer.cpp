// The live panel's requests on arbitrary input, through its request handler
// on one panel with the module loaded and the clock paused. The input reads
// as a request: "METHOD PATH[?QUERY]", header lines, a blank line, the body.
// Every answer must be one of the panel's statuses, every refusal a JSON
// {"error": "..."}, and every answer of 200 what its type says it is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bench/base/letter_case.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/live/server/request_handler.h"
#include "bench/scenario/default_scenario.h"
#include "tests/fuzz/live_reset.h"

namespace {

using nlohmann::json;
using bench::live::Request;
using bench::live::Response;

// A request steps the clock at most this far, so that each input stays quick.
constexpr double MaximumStep = 20;
constexpr int Port = 8018;

// One panel for the whole run: loading the module and drawing its first
// pictures for each input would leave little time for the requests.
struct Panel {
    bench::live::ChangeFeed feed;
    bench::live::PictureShelf shelf;
    bench::live::HostThread host;
    bench::live::RequestHandler handler;

    Panel()
        : host([this] {
              bench::live::SessionSettings settings;
              settings.module = AVSTACK_MODULE_PATH;
              settings.start = {std::string(bench::DefaultScenarioText()), "start.scn"};
              settings.pictures.resource_script = bench::drawing::DefaultResourceScript();
              settings.paused = true;
              return std::make_unique<bench::live::Session>(settings, feed, shelf);
          }),
          // The corpus speaks as --no-token's loopback, to reach the routes; a Token header shows one.
          handler(host, feed, shelf, 4096, {"control-token", "view-token"}, true)
    {
        handler.Listening(Port);
    }
};

Panel &ThePanel()
{
    static Panel *panel = new Panel; // lives until the process ends, as the host thread must
    return *panel;
}

std::string_view Line(std::string_view &text)
{
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

Request Parse(std::string_view text)
{
    Request request;
    std::string_view first = Line(text);
    std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    std::string_view target = space == std::string_view::npos ? std::string_view() : first.substr(space + 1);
    std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        while (!query.empty()) {
            std::size_t amp = query.find('&');
            std::string_view pair = query.substr(0, amp);
            std::size_t equals = pair.find('=');
            request.query.emplace(pair.substr(0, equals),
                                  equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }
    while (!text.empty()) {
        std::string_view header = Line(text);
        if (header.empty())
            break;
        std::size_t colon = header.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = header.substr(0, colon), value = header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (bench::SameIgnoringCase(name, "Host"))
            request.host = value;
        else if (bench::SameIgnoringCase(name, "Content-Type"))
            request.content_type = value;
        else if (bench::SameIgnoringCase(name, "Origin"))
            request.origin = value;
        else if (bench::SameIgnoringCase(name, "Sec-Fetch-Site"))
            request.fetch_site = value;
        else if (bench::SameIgnoringCase(name, "Token"))
            request.token = value;
    }
    request.body = text;
    return request;
}

// A clock step past the bound: skipped, not run.
bool TooSlow(const Request &request)
{
    json body = json::parse(request.body, nullptr, false);
    if (!body.is_object())
        return false;
    auto step = body.find("step");
    return step != body.end() && step->is_number() && !(step->get<double>() <= MaximumStep);
}

[[noreturn]] void Fault(const Request &request, const Response &response, const char *what)
{
    std::fprintf(stderr, "live request fault: %s\n%s %s -> %d %s\n%s\n", what, request.method.c_str(),
                 request.path.c_str(), response.status, response.content_type.c_str(), response.body.c_str());
    std::abort();
}

void Check(const Request &request, const Response &response)
{
    static const std::set<int> statuses = {200, 400, 401, 403, 404, 415, 503};
    if (!statuses.contains(response.status))
        Fault(request, response, "a status the panel does not answer");
    if (response.status != 200) {
        json body = json::parse(response.body, nullptr, false);
        if (response.content_type != "application/json" || !body.is_object() || body.size() != 1 ||
            !body.contains("error") || !body["error"].is_string())
            Fault(request, response, "a refusal that is not {\"error\": \"...\"}");
        return;
    }
    if (response.content_type == "application/json") {
        if (json::parse(response.body, nullptr, false).is_discarded())
            Fault(request, response, "an answer that is not JSON");
    } else if (response.content_type == "image/png") {
        if (!response.body.starts_with("\x89PNG\r\n\x1a\n"))
            Fault(request, response, "a picture that is not a PNG");
    } else if (response.content_type != "text/plain; charset=utf-8" || request.path != "/api/recording/stop") {
        Fault(request, response, "an answer of an unexpected type");
    }
}

} // namespace

// Fontconfig keeps its configuration for the life of the process, out of the
// leak checker's sight; the first picture drawn loads it.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Request request = Parse(std::string_view(reinterpret_cast<const char *>(data), size));
    if (TooSlow(request))
        return 0;
    Panel &panel = ThePanel();
    Check(request, panel.handler.Handle(request));

    ResetBetweenInputs(panel.host);
    return 0;
}
