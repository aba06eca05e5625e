#include "bench/live/request_handler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string_view>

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

Response Json(int status, const json &body)
{
    return {status, "application/json", Dump(body), {{"Cache-Control", "no-store"}}};
}

json Body(const Request &request, std::size_t limit)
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
Response Answer(Work work)
{
    try {
        return Json(200, work());
    } catch (const RequestError &error) {
        return RequestHandler::Error(error.status, error.message);
    } catch (const NotFound &error) {
        return RequestHandler::Error(404, error.what());
    } catch (const BadValue &error) {
        return RequestHandler::Error(400, error.what());
    } catch (const Busy &error) {
        return RequestHandler::Error(503, error.what());
    } catch (const BenchError &error) {
        return RequestHandler::Error(400, error.what());
    } catch (const std::exception &error) {
        return RequestHandler::Error(500, error.what());
    }
}

std::string Base64(std::string_view bytes)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        auto byte = [&](std::size_t at) { return at < bytes.size() ? static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) : 0u; };
        uint32_t chunk = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += Alphabet[chunk >> 18 & 63];
        out += Alphabet[chunk >> 12 & 63];
        out += i + 1 < bytes.size() ? Alphabet[chunk >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[chunk & 63] : '=';
    }
    return out;
}

// "application/json", whatever its case, with or without parameters.
bool IsJsonMediaType(std::string_view type)
{
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
        type.remove_prefix(1);
    constexpr std::string_view Json = "application/json";
    return type.size() == Json.size() && std::equal(type.begin(), type.end(), Json.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// A name in a path: a gauge's, as the page's links spell it.
const std::regex GaugePath(R"(/api/gauges/([A-Za-z0-9_.\-]{1,100}))");
const std::regex PicturePath(R"(/api/pictures/([A-Za-z0-9_.\-]{1,100})\.png)");
const std::regex ControlPath(R"(/api/controls/([^/]{1,100}))");

} // namespace

RequestHandler::RequestHandler(HostThread &host, ChangeFeed &feed, PictureShelf &shelf, std::size_t body_limit,
                               Tokens tokens)
    : host_(host), feed_(feed), shelf_(shelf), body_limit_(body_limit), access_(std::move(tokens), 0)
{
}

Response RequestHandler::Error(int status, const std::string &message)
{
    return Json(status, {{"error", message}});
}

RequestHandler::Admission RequestHandler::Admit(const Request &request) const
{
    bool changes = request.method == "POST";
    Decision decision = access_.Decide({.host = request.host,
                                        .origin = request.origin,
                                        .fetch_site = request.fetch_site,
                                        .token = request.token,
                                        .loopback_connection = request.loopback_connection},
                                       changes);
    if (decision.role == Role::None)
        return {Role::None, Error(decision.status, decision.reason)};
    // A JSON body: a page of another site cannot send one without asking first, and is not answered.
    if (changes && !IsJsonMediaType(request.content_type))
        return {Role::None, Error(415, "a request's body is JSON, sent as Content-Type: application/json")};
    return {decision.role, std::nullopt};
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
    const std::string &path = request.path;
    std::smatch match;
    if (request.method == "GET") {
        if (path == "/api/layout")
            return Answer([&] {
                json layout = host_.Call([](Session &session) { return session.Layout(); });
                layout["role"] = RoleName(role); // the page offers no controls to a view-only address
                return layout;
            });
        if (path == "/api/state")
            return {200, "application/json", feed_.Latest().text, {{"Cache-Control", "no-store"}}};
        if (path == "/api/log")
            return Answer([&] { return host_.Call([](Session &session) { return session.Log(); }); });
        if (std::regex_match(path, match, GaugePath)) {
            std::string name = match[1];
            return Answer([&] { return host_.Call([name](Session &session) { return session.Shown(name); }); });
        }
        if (std::regex_match(path, match, PicturePath))
            return Picture(match[1], request);
        return Error(404, "no such page or API");
    }
    if (request.method != "POST")
        return Error(404, "no such page or API");

    const std::size_t limit = body_limit_;
    if (path == "/api/click")
        return Answer([&] {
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
            // The clicking page may take the pictures the click changed in the answer, a request sooner.
            bool pictures = body.contains("pictures") && Flag(body, "pictures");
            int scale = body.contains("scale") ? Integer(body, "scale", 1, Session::LargestPictureScale) : 1;
            return host_.Call([=](Session &session) {
                json answer = session.Click(gauge, x, y, button);
                if (pictures && answer.contains("changed"))
                    for (const json &name : answer["changed"]) {
                        PictureShelf::Picture picture = session.Picture(name.get<std::string>(), scale);
                        answer["pictures"][name.get<std::string>()] = {{"version", picture.version},
                                                                       {"png", Base64(*picture.png)}};
                    }
                return answer;
            });
        });
    if (path == "/api/knobs")
        return Answer([&] {
            json body = Body(request, limit);
            std::string gauge = Text(body, "gauge"), knob = Text(body, "knob");
            std::optional<KnobAction> action = KnobActionNamed(Text(body, "action"));
            if (!action)
                throw RequestError{400, "\"action\" is \"up\", \"down\", \"flip\", \"hold\" or \"release\""};
            return host_.Call([=](Session &session) { return session.TurnKnob(gauge, knob, *action); });
        });
    if (std::regex_match(path, match, ControlPath)) {
        std::string id = match[1];
        return Answer([&] {
            if (FindControl(id) == nullptr)
                throw NotFound("no control is called \"" + id + "\"");
            double value = Number(Body(request, limit), "value");
            return host_.Call([=](Session &session) { return session.SetControl(id, value); });
        });
    }
    if (path == "/api/selection")
        return Answer([&] {
            int32_t code = Integer(Body(request, limit), "code", 0, 0xFFFF);
            host_.Call([=](Session &session) { session.Select(code); });
            return json{{"selection", code}};
        });
    if (path == "/api/failures")
        return Answer([&] {
            json body = Body(request, limit);
            std::string code = Text(body, "code");
            bool fail = Flag(body, "fail");
            host_.Call([=](Session &session) { session.SetFailure(code, fail); });
            return json{{"code", code}, {"fail", fail}};
        });
    if (path == "/api/clock")
        return Answer([&] {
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
    if (path == "/api/recording/start")
        return Answer([&] {
            host_.Call([](Session &session) { session.StartRecording(); });
            return json{{"recording", true}};
        });
    if (path == "/api/recording/stop")
        return StopRecording();
    if (path == "/api/flight")
        return Answer([&] {
            json body = Body(request, limit);
            bool running = Flag(body, "running");
            bool keep_radios = body.contains("keep_radios") && Flag(body, "keep_radios");
            bool restart = body.contains("restart") && Flag(body, "restart");
            if (restart && !running)
                throw RequestError{400, "a restart is a start: \"running\" must be true"};
            host_.Call([=](Session &session) {
                if (!running)
                    return session.StopFlight();
                if (restart && session.FlightPlaying())
                    session.StopFlight();
                session.StartFlight(keep_radios);
            });
            return json{{"running", running}, {"keep_radios", keep_radios}};
        });
    if (path == "/api/reset")
        return Answer([&] {
            Body(request, limit);
            host_.Call([](Session &session) { session.Reset(); });
            return json{{"reset", true}};
        });
    return Error(404, "no such page or API");
}

Response RequestHandler::Picture(const std::string &name, const Request &request) const
{
    int scale = 1;
    if (auto asked = request.query.find("scale"); asked != request.query.end()) {
        if (asked->second != "1" && asked->second != "2")
            return Error(400, "a picture's scale is 1 or 2");
        scale = asked->second[0] - '0';
    }
    std::optional<PictureShelf::Picture> picture;
    if (auto version = request.query.find("v"); version != request.query.end()) {
        const std::string &word = version->second;
        char *end = nullptr;
        unsigned long long number = std::strtoull(word.c_str(), &end, 10);
        if (!word.empty() && word.size() <= 20 && *end == '\0')
            picture = shelf_.Find(PictureShelf::Shelved(name, scale), number);
    }
    try {
        if (!picture)
            picture = host_.Call([name, scale](Session &session) { return session.Picture(name, scale); });
    } catch (const NotFound &error) {
        return Error(404, error.what());
    } catch (const Busy &error) {
        return Error(503, error.what());
    } catch (const std::exception &error) {
        return Error(500, error.what());
    }
    return {200,
            "image/png",
            *picture->png,
            {{"Cache-Control", "no-cache"}, {"X-Version", std::to_string(picture->version)}}};
}

Response RequestHandler::StopRecording() const
{
    try {
        std::string text = host_.Call([](Session &session) { return session.StopRecording(); });
        return {200,
                "text/plain; charset=utf-8",
                std::move(text),
                {{"Cache-Control", "no-store"}, {"Content-Disposition", "attachment; filename=\"recorded.scn\""}}};
    } catch (const BadValue &error) {
        return Error(400, error.what());
    } catch (const Busy &error) {
        return Error(503, error.what());
    } catch (const std::exception &error) {
        return Error(500, error.what());
    }
}

} // namespace bench::live
