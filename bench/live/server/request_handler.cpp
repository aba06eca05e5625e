#include "bench/live/server/request_handler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "bench/base/letter_case.h"
#include "bench/live/pictures/gauge_pictures.h"
#include "bench/live/session/controls.h"

namespace bench::live {

namespace {

using nlohmann::json;

// The status each kind of error is answered with.
constexpr std::pair<ErrorKind, int> KindStatuses[] = {
    //  kind                   status
    {ErrorKind::BadInput,      400},
    {ErrorKind::NotFound,      404},
    {ErrorKind::Unavailable,   503},
    {ErrorKind::Internal,      500},
};
static_assert(std::size(KindStatuses) == static_cast<std::size_t>(ErrorKind::Internal) + 1, "a status for each kind");

// The answer to what a route threw: its kind's status, or 500 for what is no BenchError.
Response ErrorAnswer(const std::exception &error)
{
    int status = 500;
    if (const auto *known = dynamic_cast<const BenchError *>(&error))
        for (const auto &[kind, kind_status] : KindStatuses)
            if (kind == known->Kind())
                status = kind_status;
    return RequestHandler::Error(status, error.what());
}

// Runs `work`, answering what it answers, or the error it threw.
template <class Work>
Response Answered(Work work)
{
    try {
        return work();
    } catch (const std::exception &error) {
        return ErrorAnswer(error);
    }
}

std::string Dump(const json &value)
{
    // Texts from outside may hold bytes that are not UTF-8; they are replaced, never thrown on.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Response Json(int status, const json &body)
{
    return {status, "application/json", Dump(body), {{"Cache-Control", "no-store"}}};
}

json Body(const Request &request, std::size_t limit)
{
    if (request.body.size() > limit)
        throw BadValue("the body is over " + std::to_string(limit) + " bytes");
    json body;
    try {
        body = json::parse(request.body);
    } catch (const json::out_of_range &) {
        throw BadValue("a number in the body is out of range");
    } catch (const json::exception &) {
        throw BadValue("the body is not well-formed JSON");
    }
    if (!body.is_object())
        throw BadValue("the body must be a JSON object");
    return body;
}

const json &Field(const json &body, const char *key)
{
    auto found = body.find(key);
    if (found == body.end())
        throw BadValue(std::string("the body needs \"") + key + "\"");
    return *found;
}

double Number(const json &body, const char *key)
{
    const json &value = Field(body, key);
    if (!value.is_number())
        throw BadValue(std::string("\"") + key + "\" must be a number");
    double number = value.get<double>();
    if (!std::isfinite(number))
        throw BadValue(std::string("\"") + key + "\" must be a finite number");
    return number;
}

int32_t Integer(const json &body, const char *key, int64_t lowest, int64_t highest)
{
    double number = Number(body, key);
    if (number != std::floor(number))
        throw BadValue(std::string("\"") + key + "\" must be a whole number");
    if (number < static_cast<double>(lowest) || number > static_cast<double>(highest))
        throw BadValue(std::string("\"") + key + "\" is " + std::to_string(lowest) + " to " +
                       std::to_string(highest));
    return static_cast<int32_t>(number);
}

std::string Text(const json &body, const char *key)
{
    const json &value = Field(body, key);
    if (!value.is_string())
        throw BadValue(std::string("\"") + key + "\" must be a string");
    return value.get<std::string>();
}

bool Flag(const json &body, const char *key)
{
    const json &value = Field(body, key);
    if (!value.is_boolean())
        throw BadValue(std::string("\"") + key + "\" must be true or false");
    return value.get<bool>();
}

// Runs `work`, answering its JSON, or the error it threw.
template <class Work>
Response Answer(Work work)
{
    return Answered([&] { return Json(200, work()); });
}

// "application/json", whatever its case, with or without parameters.
bool IsJsonMediaType(std::string_view type)
{
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
        type.remove_prefix(1);
    return SameIgnoringCase(type, "application/json");
}

// What a route's handler is given: the request, who asks, the name its path
// held, and what the bench serves from.
struct RouteCall {
    const Request &request;
    Role role;
    std::string name; // what the path's {name} or {id} stood for; "" when it has none
    HostThread &host;
    ChangeFeed &feed;
    PictureShelf &shelf;
    std::size_t body_limit;
    const PanelAccess &access;

    json Body() const { return bench::live::Body(request, body_limit); }
};

Response GetLayout(const RouteCall &call)
{
    return Answer([&] {
        json layout = call.host.Call([](Session &session) { return session.Layout(); });
        layout["role"] = RoleName(call.role); // the page offers no controls to a view-only address
        return layout;
    });
}

// A ticket for the state feed or the hands socket, whose addresses a page cannot give a header.
Response GetTicket(const RouteCall &call)
{
    return Json(200, {{"ticket", call.access.GetTickets().Issue(call.request.token)},
                      {"role", RoleName(call.role)},
                      {"seconds", Tickets::Lifetime.count()}});
}

Response GetState(const RouteCall &call)
{
    std::string state = call.feed.Latest().text;
    return {200, "application/json", call.role == Role::View ? StateForViewOnly(state) : std::move(state),
            {{"Cache-Control", "no-store"}}};
}

Response GetLog(const RouteCall &call)
{
    return Answer([&] {
        json log = call.host.Call([](Session &session) { return session.Log(); });
        if (call.role == Role::View && log.contains("notes"))
            for (json &note : log["notes"])
                if (note.contains("text") && note["text"].is_string())
                    note["text"] = WithoutFolders(note["text"].get<std::string>());
        return log;
    });
}

Response GetPlan(const RouteCall &call)
{
    return Answer([&] { return call.host.Call([](Session &session) { return session.Plan(); }); });
}

Response GetGauge(const RouteCall &call)
{
    return Answer([&] {
        return call.host.Call([name = call.name](Session &session) { return session.Shown(name); });
    });
}

Response GetPicture(const RouteCall &call)
{
    const std::string &name = call.name;
    int scale = 1;
    if (auto asked = call.request.query.find("scale"); asked != call.request.query.end()) {
        // One digit: the session says which of them it draws at.
        const std::string &word = asked->second;
        if (word.size() != 1 || word[0] < '1' || word[0] > '0' + GaugePictures::MostScale)
            return RequestHandler::Error(400, "a picture's scale is a whole number from 1 to " +
                                                  std::to_string(GaugePictures::MostScale));
        scale = word[0] - '0';
    }
    std::optional<PictureShelf::Picture> picture;
    if (auto version = call.request.query.find("v"); version != call.request.query.end()) {
        const std::string &word = version->second;
        char *end = nullptr;
        unsigned long long number = std::strtoull(word.c_str(), &end, 10);
        if (!word.empty() && word.size() <= 20 && *end == '\0')
            picture = call.shelf.Find(PictureShelf::Shelved(name, scale), number);
    }
    return Answered([&]() -> Response {
        if (!picture)
            picture = call.host.Call([name, scale](Session &session) { return session.Picture(name, scale); });
        return {200,
                "image/png",
                *picture->png,
                {{"Cache-Control", "no-cache"}, {"X-Version", std::to_string(picture->version)}}};
    });
}

Response PostClick(const RouteCall &call)
{
    std::vector<std::shared_ptr<const std::string>> parts;
    Response response = Answer([&] {
        json body = call.Body();
        std::string gauge = Text(body, "gauge");
        int32_t x = Integer(body, "x", -100000, 100000), y = Integer(body, "y", -100000, 100000);
        Button button = Button::Left;
        if (body.contains("button")) {
            std::string word = Text(body, "button");
            if (word != "left" && word != "right")
                throw BadValue("\"button\" is \"left\" or \"right\"");
            button = word == "left" ? Button::Left : Button::Right;
        }
        // The clicking page may take the pictures the click changed in the answer, a request sooner.
        bool pictures = body.contains("pictures") && Flag(body, "pictures");
        GaugePictures::Page page;
        page.scale = body.contains("scale") ? Integer(body, "scale", 1, GaugePictures::MostScale) : 1;
        page.parts = call.request.takes_parts;
        // The versions the page shows: over a connection on this machine, what changed since is sent as pixels.
        if (page.parts && call.request.loopback_connection && body.contains("shown")) {
            const json &versions = body["shown"];
            if (!versions.is_object() || versions.size() > 256)
                throw BadValue("\"shown\" gives each gauge's version: {\"RadioAdf\": 12}");
            page.shown.emplace();
            for (const auto &[name, version] : versions.items())
                if (version.is_number_unsigned())
                    (*page.shown)[name] = version.get<uint64_t>();
        }
        // The parts come back with the answer: a job left behind by a timeout holds nothing of this call's.
        auto [clicked, shown] = call.host.Call([=](Session &session) {
            if (pictures && page.scale > session.LargestPictureScale()) // refused before the click, not after it
                throw BadValue("a picture's scale is at most " + std::to_string(session.LargestPictureScale()));
            json answer = session.Click(gauge, x, y, button);
            GaugePictures::Sent sent;
            if (pictures && answer.contains("changed") && !answer["changed"].empty()) {
                sent = session.PicturesFor(answer["changed"].get<std::vector<std::string>>(), page);
                answer["pictures"] = std::move(sent.pictures);
            }
            return std::pair{answer, std::move(sent.parts)};
        });
        parts = std::move(shown);
        return clicked;
    });
    if (response.status == 200)
        response.parts = std::move(parts);
    return response;
}

Response PostKnob(const RouteCall &call)
{
    return Answer([&] {
        json body = call.Body();
        std::string gauge = Text(body, "gauge"), knob = Text(body, "knob");
        std::optional<KnobAction> action = KnobActionNamed(Text(body, "action"));
        if (!action)
            throw BadValue("\"action\" is \"up\", \"down\", \"flip\", \"hold\" or \"release\"");
        return call.host.Call([=](Session &session) { return session.TurnKnob(gauge, knob, *action); });
    });
}

Response PostControl(const RouteCall &call)
{
    return Answer([&] {
        const std::string &id = call.name;
        if (FindControl(id) == nullptr)
            throw NotFound("no control is called \"" + id + "\"");
        double value = Number(call.Body(), "value");
        return call.host.Call([=](Session &session) { return session.SetControl(id, value); });
    });
}

Response PostSelection(const RouteCall &call)
{
    return Answer([&] {
        int32_t code = Integer(call.Body(), "code", 0, 0xFFFF);
        call.host.Call([=](Session &session) { session.Select(code); });
        return json{{"selection", code}};
    });
}

Response PostFailure(const RouteCall &call)
{
    return Answer([&] {
        json body = call.Body();
        std::string code = Text(body, "code");
        bool fail = Flag(body, "fail");
        call.host.Call([=](Session &session) { session.SetFailure(code, fail); });
        return json{{"code", code}, {"fail", fail}};
    });
}

Response PostClock(const RouteCall &call)
{
    return Answer([&] {
        json body = call.Body();
        std::optional<bool> running;
        std::optional<int> speed;
        int step = 0;
        if (body.contains("running"))
            running = Flag(body, "running");
        if (body.contains("speed")) {
            speed = Integer(body, "speed", 1, 16);
            if (*speed != 1 && *speed != 4 && *speed != 16)
                throw BadValue("\"speed\" is 1, 4 or 16");
        }
        if (body.contains("step"))
            step = Integer(body, "step", 1, 1000);
        if (!running && !speed && step == 0)
            throw BadValue("the body needs \"running\", \"speed\" or \"step\"");
        return call.host.Call([=](Session &session) {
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
}

Response PostRecordingStart(const RouteCall &call)
{
    return Answer([&] {
        call.host.Call([](Session &session) { session.StartRecording(); });
        return json{{"recording", true}};
    });
}

Response PostRecordingStop(const RouteCall &call)
{
    return Answered([&]() -> Response {
        std::string text = call.host.Call([](Session &session) { return session.StopRecording(); });
        return {200,
                "text/plain; charset=utf-8",
                std::move(text),
                {{"Cache-Control", "no-store"}, {"Content-Disposition", "attachment; filename=\"recorded.scn\""}}};
    });
}

Response PostFlight(const RouteCall &call)
{
    return Answer([&] {
        json body = call.Body();
        bool running = Flag(body, "running");
        bool keep_radios = body.contains("keep_radios") && Flag(body, "keep_radios");
        bool restart = body.contains("restart") && Flag(body, "restart");
        if (restart && !running)
            throw BadValue("a restart is a start: \"running\" must be true");
        call.host.Call([=](Session &session) {
            if (!running)
                return session.StopFlight();
            if (restart && session.FlightPlaying())
                session.StopFlight();
            session.StartFlight(keep_radios);
        });
        return json{{"running", running}, {"keep_radios", keep_radios}};
    });
}

Response PostReset(const RouteCall &call)
{
    return Answer([&] {
        call.Body();
        call.host.Call([](Session &session) { session.Reset(); });
        return json{{"reset", true}};
    });
}

// What a path's {name} may hold: a gauge's name as the page's links spell it,
// or (for {id}) any control id the controls' table could hold.
bool IsGaugeNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

// `path` as the route's pattern has it: its words exactly, and at most one
// {name} or {id} of 1 to 100 letters, which `name` receives.
bool MatchPath(std::string_view pattern, std::string_view path, std::string &name)
{
    std::size_t open = pattern.find('{');
    if (open == std::string_view::npos)
        return pattern == path;
    std::size_t close = pattern.find('}', open);
    std::string_view prefix = pattern.substr(0, open), suffix = pattern.substr(close + 1);
    std::string_view kind = pattern.substr(open + 1, close - open - 1);
    if (path.size() < prefix.size() + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix))
        return false;
    std::string_view middle = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (middle.empty() || middle.size() > 100)
        return false;
    bool fits = kind == "id" ? middle.find('/') == std::string_view::npos
                             : std::all_of(middle.begin(), middle.end(), IsGaugeNameCharacter);
    if (fits)
        name = middle;
    return fits;
}

struct ApiRoute {
    std::string_view method;
    std::string_view path; // {name}: a gauge's name; {id}: a control's
    Response (*handler)(const RouteCall &call);
};

// Every API route; any other method or path is answered 404.
constexpr ApiRoute Routes[] = {
    //  method  path                        handler
    {"GET",  "/api/layout",               GetLayout},
    {"GET",  "/api/ticket",               GetTicket},
    {"GET",  "/api/state",                GetState},
    {"GET",  "/api/log",                  GetLog},
    {"GET",  "/api/plan",                 GetPlan},
    {"GET",  "/api/gauges/{name}",        GetGauge},
    {"GET",  "/api/pictures/{name}.png",  GetPicture},
    {"POST", "/api/click",                PostClick},
    {"POST", "/api/knobs",                PostKnob},
    {"POST", "/api/controls/{id}",        PostControl},
    {"POST", "/api/selection",            PostSelection},
    {"POST", "/api/failures",             PostFailure},
    {"POST", "/api/clock",                PostClock},
    {"POST", "/api/recording/start",      PostRecordingStart},
    {"POST", "/api/recording/stop",       PostRecordingStop},
    {"POST", "/api/flight",               PostFlight},
    {"POST", "/api/reset",                PostReset},
};

} // namespace

RequestHandler::RequestHandler(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, std::size_t body_limit,
                               Tokens tokens, bool tokenless_loopback)
    : host_(host), feed_(feed), shelf_(shelf), body_limit_(body_limit),
      access_(std::move(tokens), 0, tokenless_loopback)
{
}

std::string StateForViewOnly(const std::string &state)
{
    json parsed = json::parse(state, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("reload") || !parsed["reload"].is_object() ||
        !parsed["reload"].contains("text") || !parsed["reload"]["text"].is_string())
        return state;
    parsed["reload"]["text"] = WithoutFolders(parsed["reload"]["text"].get<std::string>());
    return Dump(parsed);
}

Response RequestHandler::Error(int status, const std::string &message)
{
    return Json(status, {{"error", message}});
}

RequestHandler::Admission RequestHandler::Decided(const Request &request, bool changes_something) const
{
    Decision decision = access_.Decide({.host = request.host,
                                        .origin = request.origin,
                                        .fetch_site = request.fetch_site,
                                        .token = request.token,
                                        .loopback_connection = request.loopback_connection},
                                       changes_something);
    if (decision.role == Role::None)
        return {Role::None, Error(decision.status, decision.reason)};
    return {decision.role, std::nullopt};
}

RequestHandler::Admission RequestHandler::Admit(const Request &request) const
{
    bool changes = request.method == "POST";
    Admission admission = Decided(request, changes);
    // A JSON body: a page of another site cannot send one without asking first, and is not answered.
    if (!admission.refusal && changes && !IsJsonMediaType(request.content_type))
        return {Role::None, Error(415, "a request's body is JSON, sent as Content-Type: application/json")};
    return admission;
}

RequestHandler::Admission RequestHandler::AdmitHands(const Request &request) const
{
    // A page of any site may open a WebSocket here: the Origin check refuses other sites, token or not.
    return Decided(request, true);
}

Response RequestHandler::Handle(const Request &request) const
{
    Admission admission = Admit(request);
    if (admission.refusal)
        return *admission.refusal;
    return Route(request, admission.role);
}

Response RequestHandler::Route(const Request &request, Role role) const
{
    std::string name;
    for (const ApiRoute &route : Routes)
        if (route.method == request.method && MatchPath(route.path, request.path, name))
            return route.handler({request, role, std::move(name), host_, feed_, shelf_, body_limit_, access_});
    return Error(404, "no such page or API");
}

} // namespace bench::live
