// The live panel's server on a free port, driven through httplib's client:
// state, controls, clicks, the clock, pictures, the feed, recording, every
// kind of bad request, and ticks that go on while a client is stuck.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/drawing/picture_renderer.h"
#include "bench/live/live_panel.h"
#include "bench/panel/window_bitmap.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"
#include "png_reading.h"

namespace bench::live {
namespace {

using nlohmann::json;

SessionSettings Settings(std::string start = std::string(DefaultScenarioText()))
{
    SessionSettings settings;
    settings.module = AVSTACK_MODULE_PATH;
    settings.start = {std::move(start), "start.scn"};
    settings.pictures.resource_script = drawing::DefaultResourceScript();
    settings.paused = true; // the tests move time themselves
    return settings;
}

const Tokens TestTokens{"c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0", "7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e"};

ServerSettings Server()
{
    ServerSettings settings;
    settings.port = 0;
    settings.page_directory = DefaultPageDirectory();
    settings.tokens = TestTokens;
    return settings;
}

// A client of the panel that shows the control token, as a script does.
void Authorize(httplib::Client &client) { client.set_bearer_token_auth(TestTokens.control); }

class LiveServerTest : public testing::Test {
protected:
    LiveServerTest() : panel_(Settings(), Server()), client_("127.0.0.1", panel_.Port())
    {
        Authorize(client_);
        client_.set_read_timeout(5, 0);
    }

    json Get(const std::string &path)
    {
        httplib::Result result = client_.Get(path.c_str());
        EXPECT_TRUE(result) << path;
        EXPECT_EQ(result->status, 200) << path << ": " << result->body;
        return json::parse(result->body);
    }
    httplib::Result Post(const std::string &path, const std::string &body)
    {
        return client_.Post(path.c_str(), body, "application/json");
    }
    json PostOk(const std::string &path, const json &body)
    {
        httplib::Result result = Post(path, body.dump());
        EXPECT_TRUE(result) << path;
        EXPECT_EQ(result->status, 200) << path << ": " << result->body;
        return json::parse(result->body);
    }
    void Step(int ticks = 1) { PostOk("/api/clock", {{"step", ticks}}); }

    // What a placement shows, read on the host thread.
    std::string Text(const std::string &placement, std::size_t string_index)
    {
        return panel_.Host().Call([&](Session &session) {
            std::size_t count = 0;
            for (const EvaluatedElement &element : session.GetBench().GetPanel().Get(placement).evaluation)
                if (element.kind == ElementString && count++ == string_index)
                    return element.text;
            return std::string("no such string");
        });
    }
    double Tick()
    {
        return panel_.Host().Call([](Session &session) { return session.GetBench().Variables().Number(1); });
    }

    LivePanel panel_;
    httplib::Client client_;
};

TEST_F(LiveServerTest, StateNamesEveryPlacementAndTheControlsInTheirUnits)
{
    json state = Get("/api/state");
    EXPECT_EQ(state["versions"].size(), 8u);
    EXPECT_EQ(state["values"]["squawk"], 1200);
    EXPECT_DOUBLE_EQ(state["values"]["com1_active"].get<double>(), 118.5);
    EXPECT_DOUBLE_EQ(state["values"]["adf"].get<double>(), 1345.5);
    EXPECT_EQ(state["values"]["SW_TRANS_POS"], 3);
    EXPECT_EQ(state["clock"]["running"], false);

    json layout = Get("/api/layout");
    ASSERT_EQ(layout["gauges"].size(), 8u);
    EXPECT_EQ(layout["gauges"][0]["name"], "RadioAudio"); // the stack's top row
    EXPECT_GT(layout["width"].get<double>(), 0);
}

TEST_F(LiveServerTest, TheLayoutTellsThePageHowEachValueIsWritten)
{
    // The page writes a value as the log's change texts do: the server says how.
    struct Case {
        const char *id;
        json decimals, digits; // null: not sent
    } cases[] = {
        {"com1_active", 3, nullptr},  // 118.525
        {"nav1_standby", 2, nullptr}, // 108.05
        {"adf", 1, nullptr},          // 1799.9
        {"squawk", nullptr, 4},       // 0007
        {"SW_ADF_ON", nullptr, nullptr},
        {"dme1_distance", nullptr, nullptr},
    };
    json layout = Get("/api/layout");
    for (const Case &test : cases) {
        auto control = std::find_if(layout["controls"].begin(), layout["controls"].end(),
                                    [&](const json &row) { return row["id"] == test.id; });
        ASSERT_NE(control, layout["controls"].end()) << test.id;
        EXPECT_EQ(control->value("decimals", json(nullptr)), test.decimals) << test.id;
        EXPECT_EQ(control->value("digits", json(nullptr)), test.digits) << test.id;
    }
}

TEST_F(LiveServerTest, TheLayoutNamesAControlsSpringPosition)
{
    // The side panel holds a spring position only while pressed, as the cockpit knob that turns it does.
    struct Case {
        const char *id;
        json spring; // null: none
    } cases[] = {
        {"SW_TRANS_POS", 4}, // TST, back to ALT when let go
        {"SW_DME_ON", nullptr},
        {"squawk", nullptr},
        {"com1_active", nullptr},
    };
    json layout = Get("/api/layout");
    for (const Case &test : cases) {
        auto control = std::find_if(layout["controls"].begin(), layout["controls"].end(),
                                    [&](const json &row) { return row["id"] == test.id; });
        ASSERT_NE(control, layout["controls"].end()) << test.id;
        EXPECT_EQ(control->value("spring", json(nullptr)), test.spring) << test.id;
    }
}

TEST_F(LiveServerTest, ASetControlReachesTheGaugeAtTheNextTick)
{
    EXPECT_EQ(Text("RadioDME", 0), " 12.3 NM");
    PostOk("/api/controls/SW_DME_ON", {{"value", 0}});
    EXPECT_EQ(Text("RadioDME", 0), " 12.3 NM"); // the gauge reads its switch on code 6
    Step();
    EXPECT_EQ(Text("RadioDME", 0), "");

    PostOk("/api/controls/com1_active", {{"value", 121.025}});
    PostOk("/api/controls/adf", {{"value", 190.1}});
    json state = Get("/api/state");
    EXPECT_DOUBLE_EQ(state["values"]["com1_active"].get<double>(), 121.025);
    EXPECT_DOUBLE_EQ(state["values"]["adf"].get<double>(), 190.1);
}

TEST_F(LiveServerTest, AClickOnTheComTransferSwapsTheFrequenciesAndIsLogged)
{
    json hit = PostOk("/api/click", {{"gauge", "RadioCom1Nav1"}, {"x", 100}, {"y", 85}});
    EXPECT_EQ(hit["hit"], true);
    Step();
    json state = Get("/api/state");
    EXPECT_DOUBLE_EQ(state["values"]["com1_active"].get<double>(), 120.0);
    EXPECT_DOUBLE_EQ(state["values"]["com1_standby"].get<double>(), 118.5);
    json log = Get("/api/log");
    ASSERT_EQ(log["events"].size(), 1u);
    EXPECT_EQ(log["events"][0]["event"], "0x10344");
    EXPECT_EQ(log["events"][0]["name"], "COM1 transfer");
    EXPECT_EQ(log["events"][0]["value"], 1);
    EXPECT_EQ(log["events"][0]["change"],
              "COM1 active 118.500 → 120.000 MHz, COM1 standby 120.000 → 118.500 MHz");

    // Where no area is, or with a button the area does not take, nothing happens.
    EXPECT_EQ(PostOk("/api/click", {{"gauge", "RadioDME"}, {"x", 5}, {"y", 5}})["hit"], false);
    EXPECT_EQ(PostOk("/api/click", {{"gauge", "RadioCom1Nav1"}, {"x", 100}, {"y", 85}, {"button", "right"}})["hit"],
              false);
    EXPECT_EQ(Get("/api/log")["events"].size(), 1u);
}

TEST_F(LiveServerTest, TheServiceCallLogHoldsTheLastTicksAndFailuresTakeTheCodesItSaw)
{
    Step(2);
    json log = Get("/api/log");
    std::vector<std::string> calls = log["calls"];
    EXPECT_EQ(log["complete"], true);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "calc (L:SW_ADF_ON, number)"), calls.end());
    std::vector<std::string> codes = Get("/api/state")["codes"];
    EXPECT_NE(std::find(codes.begin(), codes.end(), "(A:GPS GROUND SPEED,  knots)"), codes.end());

    // A failed read leaves the ADF's power as it was: off stays off although the switch is on again.
    PostOk("/api/controls/SW_ADF_ON", {{"value", 0}});
    Step();
    PostOk("/api/failures", {{"code", "(L:SW_ADF_ON, number)"}, {"fail", true}});
    PostOk("/api/controls/SW_ADF_ON", {{"value", 1}});
    Step();
    EXPECT_EQ(Text("RadioAdf", 0), "");
    PostOk("/api/failures", {{"code", "(L:SW_ADF_ON, number)"}, {"fail", false}});
    Step();
    EXPECT_EQ(Text("RadioAdf", 0), "1345.5");
}

TEST_F(LiveServerTest, TheClockPausesStepsAndRuns)
{
    double start = Tick();
    Step(3);
    EXPECT_EQ(Tick(), start + 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(Tick(), start + 3); // paused

    PostOk("/api/clock", {{"running", true}, {"speed", 16}});
    EXPECT_EQ(Get("/api/state")["clock"]["speed"], 16);
    for (int i = 0; i < 100 && Tick() < start + 3 + 16; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(Tick(), start + 3 + 16);
    json paused = PostOk("/api/clock", {{"running", false}});
    EXPECT_EQ(paused["running"], false);
}

TEST_F(LiveServerTest, APictureIsTheRenderersOwnAndItsVersionMovesOnlyWithWhatItShows)
{
    httplib::Result result = client_.Get("/api/pictures/RadioAdf.png");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");

    drawing::Surface served = drawing::DecodePng(result->body);
    ASSERT_NE(served, nullptr) << "the served picture is no PNG";

    drawing::Surface drawn = panel_.Host().Call([](Session &session) {
        drawing::PictureSettings settings;
        settings.resource_script = drawing::DefaultResourceScript();
        drawing::PictureRenderer renderer(settings);
        return renderer.DrawPlacement(session.GetBench().GetPanel().Get("RadioAdf"), 0);
    });
    int width = drawn->width, height = drawn->height;
    ASSERT_EQ(served->width, width);
    ASSERT_EQ(served->height, height);
    int stride = 4 * drawn->width;
    // Pixels that are not fully transparent or opaque lose precision in a PNG either way; none differ more.
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x) {
            int a = reinterpret_cast<const unsigned char *>(drawn->pixels.data())[y * stride + x];
            int b = reinterpret_cast<const unsigned char *>(served->pixels.data())[y * stride + x];
            differing += std::abs(a - b) > 1;
        }
    EXPECT_EQ(differing, 0);

    json before = Get("/api/state")["versions"];
    Step(2);
    EXPECT_EQ(Get("/api/state")["versions"]["RadioAdf"], before["RadioAdf"]);
    PostOk("/api/controls/adf", {{"value", 400}});
    Step();
    EXPECT_GT(Get("/api/state")["versions"]["RadioAdf"], before["RadioAdf"]);
    EXPECT_EQ(Get("/api/state")["versions"]["RadioDME"], before["RadioDME"]);

    EXPECT_EQ(client_.Get("/api/pictures/NoSuchGauge.png")->status, 404);
}


// Bytes of the placement's served picture that differ by more than PNG's
// rounding from a new renderer's drawing of what it shows now; -1 when the
// picture cannot be read or is of another size.
int ServedUnlikeDrawn(LivePanel &panel, httplib::Client &client, const std::string &name)
{
    json versions = json::parse(client.Get("/api/state")->body)["versions"];
    httplib::Result result =
        client.Get("/api/pictures/" + name + ".png?v=" + std::to_string(versions[name].get<uint64_t>()));
    if (!result || result->status != 200)
        return -1;
    drawing::Surface served = drawing::DecodePng(result->body);
    drawing::Surface drawn = panel.Host().Call([&](Session &session) {
        drawing::PictureSettings settings;
        settings.resource_script = drawing::DefaultResourceScript();
        drawing::PictureRenderer renderer(settings);
        Bench &bench = session.GetBench();
        return renderer.DrawPlacement(bench.GetPanel().Get(name), bench.Selection());
    });
    if (served == nullptr || served->width != drawn->width ||
        served->height != drawn->height)
        return -1;
    int differing = 0;
    for (int y = 0; y < drawn->height; ++y)
        for (int x = 0; x < drawn->width * 4; ++x) {
            int a = reinterpret_cast<const unsigned char *>(drawn->pixels.data())[y * 4 * drawn->width + x];
            int b = reinterpret_cast<const unsigned char *>(served->pixels.data())[y * 4 * drawn->width + x];
            differing += std::abs(a - b) > 1;
        }
    return differing;
}

TEST_F(LiveServerTest, EachPictureServedShowsWhatItsGaugeShowsNow)
{
    const char *const shown[] = {"RadioAdf", "RadioCom1Nav1", "RadioDME"};
    auto expect_all_as_drawn = [&](const char *when) {
        for (const char *name : shown)
            EXPECT_EQ(ServedUnlikeDrawn(panel_, client_, name), 0) << name << " " << when;
    };
    expect_all_as_drawn("at the start");
    PostOk("/api/controls/adf", {{"value", 400}});
    Step();
    expect_all_as_drawn("after the ADF was tuned");
    // The highlight changes every gauge's version but only the LCD radio's pixels.
    PostOk("/api/selection", {{"code", 4}});
    expect_all_as_drawn("with the COM frequency highlighted");
    PostOk("/api/selection", {{"code", 0}});
    PostOk("/api/controls/SW_DME_ON", {{"value", 0}});
    Step();
    expect_all_as_drawn("after the DME was switched off");
    // A fresh load of the module places the gauges anew under the same names.
    PostOk("/api/flight", {{"running", true}});
    Step(3);
    expect_all_as_drawn("in the flight");
}

std::string Base64Decoded(const std::string &text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        bits = bits << 6 | static_cast<uint32_t>(alphabet.find(c));
        if ((count += 6) >= 8) {
            count -= 8;
            bytes += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return bytes;
}

TEST_F(LiveServerTest, AClickIsDrawnAndAnnouncedAtOnceWithoutATick)
{
    double tick = Tick();
    json before = Get("/api/state")["versions"];
    PostOk("/api/click", {{"gauge", "RadioAdf"}, {"x", 170}, {"y", 20}}); // the tens up
    json after = Get("/api/state")["versions"];
    EXPECT_EQ(Tick(), tick) << "no tick ran";
    EXPECT_GT(after["RadioAdf"], before["RadioAdf"]);
    EXPECT_EQ(Text("RadioAdf", 0), "1355.5");
    EXPECT_EQ(ServedUnlikeDrawn(panel_, client_, "RadioAdf"), 0);
    // A transfer the module's handler sends shows on both radios that read COM1,
    // whose new pictures the answer carries when asked.
    json answer = PostOk("/api/click", {{"gauge", "RadioCom1Nav1"}, {"x", 100}, {"y", 85}, {"pictures", true}});
    EXPECT_EQ(Text("RadioCom1Nav1", 0), "120.00");
    json versions = Get("/api/state")["versions"];
    EXPECT_GT(versions["RadioCom1Nav1_1"], after["RadioCom1Nav1_1"]);
    EXPECT_EQ(answer["changed"], json::array({"RadioCom1Nav1", "RadioCom1Nav1_1"}));
    for (const char *name : {"RadioCom1Nav1", "RadioCom1Nav1_1"}) {
        const json &picture = answer["pictures"][name];
        EXPECT_EQ(picture["version"], versions[name]) << name;
        std::string served = client_.Get(std::string("/api/pictures/") + name + ".png")->body;
        EXPECT_EQ(Base64Decoded(picture["png"].get<std::string>()), served) << name;
    }
    EXPECT_EQ(Tick(), tick);
}

TEST_F(LiveServerTest, AVersionMovesOnlyWhenThePixelsDo)
{
    json before = Get("/api/state")["versions"];
    // 12.37 NM and 12.31 NM both show " 12.3 NM": the element's value changes, its picture does not.
    PostOk("/api/controls/dme1_distance", {{"value", 12.31}});
    Step();
    EXPECT_EQ(Get("/api/state")["versions"], before);
    PostOk("/api/controls/dme1_distance", {{"value", 12.41}});
    Step();
    json moved = Get("/api/state")["versions"];
    EXPECT_GT(moved["RadioDME"], before["RadioDME"]);
    EXPECT_EQ(ServedUnlikeDrawn(panel_, client_, "RadioDME"), 0);
    // The highlight of the COM frequency draws on the LCD radio alone.
    PostOk("/api/selection", {{"code", 4}});
    json highlighted = Get("/api/state")["versions"];
    for (const auto &[name, version] : highlighted.items())
        EXPECT_EQ(version > moved[name], name == "RadioCom1Nav1") << name;
    EXPECT_EQ(ServedUnlikeDrawn(panel_, client_, "RadioCom1Nav1"), 0);
}

// Each whole scale up to the renderer's largest, for a screen of as many
// device pixels to each CSS pixel; more scales than the session keeps drop
// the one asked for least lately, which is drawn anew when asked again.
TEST_F(LiveServerTest, APictureIsServedAtEachWholeScaleAskedFor)
{
    auto decoded = [&](const std::string &query) {
        httplib::Result answer = client_.Get("/api/pictures/RadioAdf.png?" + query);
        EXPECT_TRUE(answer && answer->status == 200) << query;
        return answer && answer->status == 200 ? drawing::DecodePng(answer->body) : nullptr;
    };
    drawing::Surface sharp = decoded("scale=2");
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(sharp->width, 1200);
    EXPECT_EQ(sharp->height, 298);
    for (int scale : {3, 4, 5, 8, 1}) { // 8 drops 2
        drawing::Surface image = decoded("scale=" + std::to_string(scale));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 600 * scale);
        EXPECT_EQ(image->height, 149 * scale);
    }
    PostOk("/api/controls/adf", {{"value", 400}});
    Step();
    std::string version = std::to_string(Get("/api/state")["versions"]["RadioAdf"].get<uint64_t>());
    httplib::Result again = client_.Get("/api/pictures/RadioAdf.png?scale=2&v=" + version);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_header_value("X-Version"), version);
    drawing::Surface redrawn = drawing::DecodePng(again->body);
    ASSERT_NE(redrawn, nullptr);
    ASSERT_EQ(redrawn->width, 1200);
    EXPECT_FALSE(std::equal(sharp->pixels.begin(), sharp->pixels.end(), redrawn->pixels.begin()));
    for (const char *scale : {"9", "0", "1.5", "", "08", "-1", "x"})
        EXPECT_EQ(client_.Get(std::string("/api/pictures/RadioAdf.png?scale=") + scale)->status, 400) << scale;
    // A click's pictures are asked for at a scale the session draws at, too.
    httplib::Result refused = Post("/api/click", json{{"gauge", "RadioAdf"}, {"x", 172}, {"y", 20}, {"pictures", true},
                                                      {"scale", 9}}.dump());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
}

TEST_F(LiveServerTest, TheFeedSendsTheStateAndAgainAfterAChange)
{
    httplib::Client feed("127.0.0.1", panel_.Port());
    Authorize(feed);
    feed.set_read_timeout(5, 0);
    std::vector<json> messages;
    std::string buffer;
    std::thread changer;
    feed.Get("/api/events", [&](const char *data, std::size_t length) {
        buffer.append(data, length);
        for (std::size_t end; (end = buffer.find("\n\n")) != std::string::npos; buffer.erase(0, end + 2))
            if (buffer.starts_with("data: "))
                messages.push_back(json::parse(buffer.substr(6, end - 6)));
        if (messages.size() == 1 && !changer.joinable())
            changer = std::thread([this] {
                httplib::Client other("127.0.0.1", panel_.Port());
                Authorize(other);
                other.Post("/api/controls/marker", R"({"value": 3})", "application/json");
            });
        return messages.size() < 2;
    });
    changer.join();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["values"]["marker"], 2);
    EXPECT_EQ(messages[1]["values"]["marker"], 3);
}

TEST_F(LiveServerTest, ARecordedSessionReplaysAndPasses)
{
    PostOk("/api/clock", {{"step", 5}});
    PostOk("/api/click", {{"gauge", "RadioCom1Nav1"}, {"x", 100}, {"y", 85}}); // before Record: part of the state
    PostOk("/api/recording/start", json::object());
    EXPECT_EQ(Get("/api/state")["recording"], true);
    PostOk("/api/click", {{"gauge", "RadioAdf"}, {"x", 170}, {"y", 20}}); // the tens up
    PostOk("/api/controls/SW_DME_SWAP", {{"value", 1}});
    PostOk("/api/controls/dme2_distance", {{"value", -1}});
    PostOk("/api/selection", {{"code", 4}});
    PostOk("/api/failures", {{"code", "(L:SW_ADF_ON, number)"}, {"fail", true}});
    Step(3);
    PostOk("/api/click", {{"gauge", "FuelFlow"}, {"x", 130}, {"y", 343}});
    Step(30);
    httplib::Result stop = Post("/api/recording/stop", "");
    ASSERT_TRUE(stop);
    ASSERT_EQ(stop->status, 200);
    const std::string &text = stop->body;
    EXPECT_NE(text.find("click RadioAdf 170 20    # left button, mouse row"), std::string::npos);
    EXPECT_NE(text.find("lvar SW_DME_SWAP 1"), std::string::npos);
    EXPECT_NE(text.find("fail \"(L:SW_ADF_ON, number)\""), std::string::npos);
    EXPECT_NE(text.find("tick 30"), std::string::npos);
    EXPECT_NE(text.find("expect RadioDME string 1 text"), std::string::npos);
    EXPECT_NE(text.find("expect events 0x10071:0"), std::string::npos);

    Bench replay(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(replay, failures);
    runner.Run(ParseScenario(text, "recorded.scn"));
    EXPECT_EQ(failures.str(), "");
    EXPECT_EQ(runner.Result().failed, 0);
    EXPECT_GT(runner.Result().passed, 40);

    EXPECT_EQ(Post("/api/recording/stop", "")->status, 400); // none runs any more
}

struct BadRequest {
    const char *name;
    const char *path;
    std::string body;
    int status;
    const char *reason;
};

void PrintTo(const BadRequest &test, std::ostream *out) { *out << test.name; }

const BadRequest BadRequests[] = {
    {"unknown_gauge", "/api/click", R"({"gauge": "RadioNone", "x": 1, "y": 1})", 404, "no gauge is placed as \"RadioNone\""},
    {"unknown_control", "/api/controls/SW_LANDING_ON", R"({"value": 1})", 404, "no control is called \"SW_LANDING_ON\""},
    {"unknown_code", "/api/failures", R"x({"code": "(L:SW_NONE, number)", "fail": true})x", 404,
     "the module has not used the calculator code \"(L:SW_NONE, number)\""},
    {"unknown_api", "/api/nothing", "{}", 404, "no such page or API"},
    {"read_only_route", "/api/layout", "{}", 404, "no such page or API"},
    {"route_and_more", "/api/click/again", "{}", 404, "no such page or API"},
    {"control_without_id", "/api/controls/", R"({"value": 1})", 404, "no such page or API"},
    {"control_id_with_slash", "/api/controls/SW_ADF_ON/x", R"({"value": 1})", 404, "no such page or API"},
    {"malformed_json", "/api/controls/SW_ADF_ON", R"({"value": )", 400, "the body is not well-formed JSON"},
    {"nan_text", "/api/controls/SW_ADF_ON", R"({"value": NaN})", 400, "the body is not well-formed JSON"},
    {"nan_string", "/api/controls/SW_ADF_ON", R"({"value": "NaN"})", 400, "\"value\" must be a number"},
    {"huge_number", "/api/controls/dme1_distance", R"({"value": 1e999})", 400, "a number in the body is out of range"},
    {"not_an_object", "/api/selection", "[4]", 400, "the body must be a JSON object"},
    {"missing_field", "/api/selection", "{}", 400, "the body needs \"code\""},
    {"switch_out_of_range", "/api/controls/SW_TRANS_POS", R"({"value": 5})", 400, "SW_TRANS_POS is 0 to 4"},
    {"switch_between_positions", "/api/controls/SW_TRANS_POS", R"({"value": 2.5})", 400,
     "SW_TRANS_POS is 0 to 4 in steps of 1"},
    {"squawk_not_octal", "/api/controls/squawk", R"({"value": 1289})", 400, "squawk has octal digits 0 to 7"},
    {"com_off_channel", "/api/controls/com1_standby", R"({"value": 118.01})", 400,
     "com1_standby is 118 to 136.975 MHz in steps of 0.025"},
    {"nav_out_of_band", "/api/controls/nav1_active", R"({"value": 118})", 400, "nav1_active is 108 to 117.95 MHz"},
    {"negative_speed", "/api/controls/dme1_speed", R"({"value": -5})", 400, "dme1_speed is 0 to 3000 knots"},
    {"click_outside", "/api/click", R"({"gauge": "RadioAdf", "x": 600, "y": 10})", 400,
     "(600, 10) is outside RadioAdf, which is 600 x 149 pixels"},
    {"click_fraction", "/api/click", R"({"gauge": "RadioAdf", "x": 1.5, "y": 10})", 400, "\"x\" must be a whole number"},
    {"click_button", "/api/click", R"({"gauge": "RadioAdf", "x": 1, "y": 10, "button": "middle"})", 400,
     "\"button\" is \"left\" or \"right\""},
    {"selection_range", "/api/selection", R"({"code": -1})", 400, "\"code\" is 0 to 65535"},
    {"failure_flag", "/api/failures", R"x({"code": "(L:SW_ADF_ON, number)", "fail": 1})x", 400,
     "\"fail\" must be true or false"},
    {"clock_speed", "/api/clock", R"({"speed": 8})", 400, "\"speed\" is 1, 4 or 16"},
    {"clock_nothing", "/api/clock", "{}", 400, "the body needs \"running\", \"speed\" or \"step\""},
    {"knob_unknown", "/api/knobs", R"({"gauge": "RadioTrans", "knob": "ident", "action": "up"})", 404,
     "the bench has no knob \"ident\" on RadioTrans"},
    {"knob_action", "/api/knobs", R"({"gauge": "RadioTrans", "knob": "mode", "action": "push"})", 400,
     "\"action\" is \"up\", \"down\", \"flip\", \"hold\" or \"release\""},
    {"knob_flip_selector", "/api/knobs", R"({"gauge": "RadioTrans", "knob": "mode", "action": "flip"})", 400,
     "the transponder mode knob turns, it does not flip"},
    {"knob_hold_switch", "/api/knobs", R"({"gauge": "RadioDME", "knob": "power", "action": "hold"})", 400,
     "the DME power switch has no spring position"},
    {"knob_of_areas", "/api/knobs", R"({"gauge": "RadioAdf", "knob": "tens", "action": "up"})", 400,
     "the ADF frequency knob, outer: tens of kHz is turned by clicks of the module's areas 4 and 5"},
    {"knob_unplaced", "/api/knobs", R"({"gauge": "RadioNone", "knob": "mode", "action": "up"})", 404,
     "no gauge is placed as \"RadioNone\""},
    {"flight_restart_stopping", "/api/flight", R"({"running": false, "restart": true})", 400,
     "a restart is a start: \"running\" must be true"},
    {"oversized_body", "/api/controls/SW_ADF_ON", std::string(10000, ' ') + R"({"value": 1})", 400,
     "the body is over 4096 bytes"},
};

class LiveBadRequestTest : public LiveServerTest, public testing::WithParamInterface<BadRequest> {};

TEST_P(LiveBadRequestTest, GetsItsStatusAndReason)
{
    const BadRequest &bad = GetParam();
    httplib::Result result = Post(bad.path, bad.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, bad.status);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(json::parse(result->body).value("error", ""), bad.reason);
    // Nothing reached the bench: the state is the start's.
    EXPECT_EQ(Get("/api/state")["values"]["SW_TRANS_POS"], 3);
    EXPECT_EQ(Get("/api/state")["failing"].size(), 0u);
}

TEST_F(LiveServerTest, AGaugesPathTakesOnlyAGaugesName)
{
    struct Case {
        const char *path;
        int status;
    } cases[] = {
        {"/api/gauges/RadioAdf", 200},
        {"/api/gauges/", 404},                 // no name
        {"/api/gauges/Radio%20Adf", 404},      // a blank is no name's letter
        {"/api/gauges/RadioAdf/x", 404},       // a path below a gauge
        {"/api/pictures/RadioAdf.png", 200},
        {"/api/pictures/.png", 404},           // no name before .png
        {"/api/pictures/RadioAdf", 404},       // no .png
        {"/api/pictures/RadioAdf.png.png", 404}, // the name RadioAdf.png, which no gauge has
        {"/api/log/", 404},
    };
    std::string long_name = "/api/gauges/" + std::string(101, 'A');
    for (const Case &test : cases) {
        httplib::Result result = client_.Get(test.path);
        ASSERT_TRUE(result) << test.path;
        EXPECT_EQ(result->status, test.status) << test.path << ": " << result->body;
    }
    httplib::Result result = client_.Get(long_name.c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(json::parse(result->body).value("error", ""), "no such page or API"); // over 100 letters
}

TEST_F(LiveServerTest, APageOfAnotherSiteIsNotAnswered)
{
    // Its name made to point here (DNS rebinding): its page holds no token, which stays with the panel's origin.
    httplib::Client rebinding("127.0.0.1", panel_.Port());
    httplib::Result rebound = rebinding.Get("/api/state", {{"Host", "attacker.example:" + std::to_string(panel_.Port())}});
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 401);
    // A form or a no-cors fetch cannot send application/json.
    httplib::Result form = client_.Post("/api/controls/SW_DME_ON", R"({"value": 0})", "text/plain");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    EXPECT_EQ(Get("/api/state")["values"]["SW_DME_ON"], 1);
    EXPECT_EQ(client_.Get("/api/state", {{"Host", "localhost:" + std::to_string(panel_.Port())}})->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Live, LiveBadRequestTest, testing::ValuesIn(BadRequests),
                         [](const testing::TestParamInfo<BadRequest> &info) { return info.param.name; });

std::string HostLine(int port)
{
    return "Host: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: Bearer " + TestTokens.control + "\r\n";
}
std::string FeedRequest(int port) { return "GET /api/events HTTP/1.1\r\n" + HostLine(port) + "\r\n"; }

// A socket that connects and then never says or reads more.
class StuckClient {
public:
    StuckClient(int port, const std::string &first_bytes)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 1024;
        setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (connected_)
            connected_ = ::send(socket_, first_bytes.data(), first_bytes.size(), 0) ==
                         static_cast<ssize_t>(first_bytes.size());
    }
    ~StuckClient() { ::close(socket_); }
    bool Connected() const { return connected_; }

private:
    int socket_ = -1;
    bool connected_ = false;
};

TEST_F(LiveServerTest, TicksGoOnWhileClientsAreStuck)
{
    PostOk("/api/clock", {{"running", true}});
    // One stops halfway through its body; others open the feed and pictures and never read.
    StuckClient half_body(panel_.Port(), "POST /api/click HTTP/1.1\r\n" + HostLine(panel_.Port()) +
                                             "Content-Type: application/json\r\nContent-Length: 500\r\n\r\n{\"gau");
    std::vector<std::unique_ptr<StuckClient>> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(std::make_unique<StuckClient>(panel_.Port(), FeedRequest(panel_.Port())));
        readers.push_back(std::make_unique<StuckClient>(
            panel_.Port(), "GET /api/pictures/RadioCom1Nav1_1.png HTTP/1.1\r\n" + HostLine(panel_.Port()) + "\r\n"));
    }
    ASSERT_TRUE(half_body.Connected());
    double start = Tick();
    for (int i = 0; i < 200 && Tick() < start + 9; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(Tick(), start + 9);
    // And the server still answers others.
    EXPECT_EQ(Get("/api/state")["versions"].size(), 8u);
}

// A recording replayed on a fresh bench: every check passes.
// Replayed beside the built-in flight's navaid table and track, which a
// recording of the flight names.
void ExpectReplayPasses(const std::string &text)
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("avstack-replay-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    for (const char *file : {"navaids.dat", "xavs_ils36.csv"})
        std::filesystem::copy_file(std::filesystem::path(AVSTACK_SOURCE_DIR) / "bench/scenario/flights" / file,
                                   folder / file);
    Bench replay(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(replay, failures);
    runner.Run(ParseScenario(text, (folder / "recorded.scn").string()));
    EXPECT_EQ(failures.str(), "");
    EXPECT_EQ(runner.Result().failed, 0);
    EXPECT_GT(runner.Result().passed, 40);
    std::filesystem::remove_all(folder);
}

TEST_F(LiveServerTest, TheFlightPlaysWithTheClockAndARecordingOfItReplays)
{
    PostOk("/api/recording/start", json::object());
    PostOk("/api/flight", {{"running", true}});
    json state = Get("/api/state");
    EXPECT_EQ(state["flight"]["running"], true);
    EXPECT_NEAR(state["values"]["dme1_distance"].get<double>(), 14.87, 0.01); // its setup and first tick: AVS
    Step(200);
    state = Get("/api/state");
    EXPECT_LT(state["values"]["dme1_distance"].get<double>(), 14.6); // the track moves with the ticks
    EXPECT_EQ(state["values"]["SW_TRANS_POS"], 2);                   // OFF, SBY after 90 ticks, ON after 180
    // Stopped halfway through its track: the readings stay where they stand.
    PostOk("/api/flight", {{"running", false}});
    double distance = Get("/api/state")["values"]["dme1_distance"].get<double>();
    Step(20);
    EXPECT_EQ(Get("/api/state")["values"]["dme1_distance"].get<double>(), distance);
    PostOk("/api/click", {{"gauge", "RadioAdf"}, {"x", 170}, {"y", 20}});
    Step(3);
    httplib::Result stop = Post("/api/recording/stop", "");
    ASSERT_EQ(stop->status, 200);
    EXPECT_NE(stop->body.find("reload    # the built-in flight starts on a fresh load of the module"),
              std::string::npos);
    EXPECT_NE(stop->body.find("track \"xavs_ils36.csv\"    # from bench/scenario/flights/"), std::string::npos);
    EXPECT_NE(stop->body.find("clear track    # the flight's track ends with it"), std::string::npos);
    ExpectReplayPasses(stop->body);
    EXPECT_EQ(Post("/api/flight", R"({"running": false})")->status, 400); // none plays now
}

TEST_F(LiveServerTest, TheCockpitsOwnKnobsWriteTheirVariablesAndReplay)
{
    PostOk("/api/recording/start", json::object());
    auto turn = [&](const char *gauge, const char *knob, const char *action) {
        return PostOk("/api/knobs", {{"gauge", gauge}, {"knob", knob}, {"action", action}})["value"];
    };
    EXPECT_EQ(turn("RadioTrans", "mode", "down"), 2);
    EXPECT_EQ(turn("RadioTrans", "mode", "up"), 3);
    EXPECT_EQ(turn("RadioTrans", "mode", "hold"), 4);
    Step(3);
    auto knob_picture = [&] {
        return panel_.Host().Call([](Session &session) {
            for (const EvaluatedElement &element : session.GetBench().GetPanel().Get("RadioTrans").evaluation)
                if (element.kind == ElementIcon && element.icon_count == 5)
                    return element.value;
            return -1.0;
        });
    };
    EXPECT_EQ(knob_picture(), 4);
    EXPECT_EQ(turn("RadioTrans", "mode", "release"), 3);
    Step();
    EXPECT_EQ(knob_picture(), 3);
    EXPECT_EQ(turn("RadioTrans", "thousands", "up"), 2200);
    EXPECT_EQ(turn("RadioDME", "power", "flip"), 0);
    EXPECT_DOUBLE_EQ(turn("RadioCom1Nav1_1", "com_channel", "up").get<double>(), 118.525);
    EXPECT_EQ(turn("RadioCom2Nav2", "nav_power", "down"), 0);
    Step(2);
    EXPECT_EQ(Text("RadioDME", 0), "");
    httplib::Result stop = Post("/api/recording/stop", "");
    ASSERT_EQ(stop->status, 200);
    EXPECT_NE(stop->body.find("lvar SW_TRANS_POS 4    # the bench's transponder mode knob"), std::string::npos);
    EXPECT_NE(stop->body.find("token 0x26 0x2200"), std::string::npos);
    ExpectReplayPasses(stop->body);
}

TEST_F(LiveServerTest, TheFlightShowsItsProgressKeepsTheTunedRadiosWhenAskedAndRestarts)
{
    PostOk("/api/controls/com1_standby", {{"value", 121.5}});
    PostOk("/api/controls/adf", {{"value", 400}});
    PostOk("/api/recording/start", json::object());
    PostOk("/api/flight", {{"running", true}, {"keep_radios", true}});
    json state = Get("/api/state");
    EXPECT_EQ(state["flight"]["played"], 1);
    EXPECT_EQ(state["flight"]["ticks"], 7566); // seven minutes
    EXPECT_DOUBLE_EQ(state["values"]["com1_standby"].get<double>(), 121.5);
    EXPECT_EQ(Text("RadioCom1Nav1", 1), "121.50"); // shown at once
    EXPECT_EQ(Text("RadioAdf", 0), "0400.0");
    Step(10);
    state = Get("/api/state");
    EXPECT_EQ(state["flight"]["played"], 11);
    // NAV1, which the start left as it was, is the flight's to tune: its DME reads AVS.
    EXPECT_DOUBLE_EQ(state["values"]["nav1_active"].get<double>(), 113.4);
    EXPECT_GT(state["values"]["dme1_distance"].get<double>(), 0);
    // One tuned while it plays is kept from then on.
    PostOk("/api/controls/nav1_active", {{"value", 108.95}});
    Step(40);
    state = Get("/api/state");
    EXPECT_DOUBLE_EQ(state["values"]["nav1_active"].get<double>(), 108.95);
    EXPECT_EQ(state["values"]["dme1_distance"], -1); // no station there
    // Started again with the flight's own settings.
    PostOk("/api/flight", {{"running", true}, {"restart", true}});
    state = Get("/api/state");
    EXPECT_EQ(state["flight"]["played"], 1);
    EXPECT_DOUBLE_EQ(state["values"]["com1_standby"].get<double>(), 119.7);
    Step(5);
    // A ramped reading set right after the stop, before a tick, stays set (in the replay too).
    PostOk("/api/flight", {{"running", false}});
    PostOk("/api/controls/dme1_distance", {{"value", 5}});
    Step(2);
    EXPECT_EQ(Text("RadioDME", 0), "  5.0 NM");
    httplib::Result stop = Post("/api/recording/stop", "");
    ASSERT_EQ(stop->status, 200);
    EXPECT_NE(stop->body.find("token 0x269 0x2150    # kept from before the flight"), std::string::npos);
    ExpectReplayPasses(stop->body);
}

// Played at x 16 to its end, 16 ticks at a time as the clock plays it: the
// flight's squawk code and its transfer buttons change none of the radios
// the user tuned before it, while its other lines run (the transponder to
// ALT, the radios the user did not tune).
TEST_F(LiveServerTest, AFlightKeepingTheRadiosSetsNoneOfThemToItsEnd)
{
    PostOk("/api/controls/squawk", {{"value", 7700}});
    PostOk("/api/controls/com1_standby", {{"value", 121.5}});
    json tuned = Get("/api/state")["values"];
    PostOk("/api/recording/start", json::object());
    PostOk("/api/flight", {{"running", true}, {"keep_radios", true}});
    constexpr int FlightTicks = 7566;
    for (int step = 0; step < FlightTicks / 16 + 1; ++step) {
        Step(16);
        json values = Get("/api/state")["values"];
        for (const char *radio : {"squawk", "com1_standby"})
            ASSERT_EQ(values[radio], tuned[radio]) << radio << " after " << (step + 1) * 16 << " ticks";
    }
    json state = Get("/api/state");
    EXPECT_NE(state["values"]["nav1_active"], tuned["nav1_active"]); // the flight's ILS
    EXPECT_EQ(state["flight"]["running"], false); // to its end
    EXPECT_EQ(state["values"]["SW_TRANS_POS"], 3);
    EXPECT_EQ(Text("RadioCom1Nav1", 1), "121.50");
    httplib::Result stop = Post("/api/recording/stop", "");
    ASSERT_EQ(stop->status, 200);
    EXPECT_NE(stop->body.find("token 0x26 0x7700    # kept over the flight's own"), std::string::npos);
    ExpectReplayPasses(stop->body);
}

TEST_F(LiveServerTest, AResetGoesBackToTheStartAndARecordingAcrossItReplays)
{
    json start = Get("/api/state");
    PostOk("/api/recording/start", json::object());
    PostOk("/api/controls/com1_standby", {{"value", 121.5}});
    PostOk("/api/click", {{"gauge", "RadioAdf"}, {"x", 170}, {"y", 20}});
    PostOk("/api/failures", {{"code", "(L:SW_ADF_ON, number)"}, {"fail", true}});
    PostOk("/api/selection", {{"code", 4}});
    Step(3);
    Step(40); // past two seconds of the clock
    PostOk("/api/flight", {{"running", true}});
    Step(3);
    PostOk("/api/reset", json::object());
    json state = Get("/api/state");
    EXPECT_EQ(state["flight"]["running"], false);
    EXPECT_EQ(state["failing"].size(), 0u);
    EXPECT_EQ(state["selection"], 0);
    EXPECT_EQ(state["values"], start["values"]);
    EXPECT_EQ(state["seconds"], start["seconds"]); // the clock shown starts again
    EXPECT_EQ(Text("RadioAdf", 0), "1345.5");
    Step(2);
    httplib::Result stop = Post("/api/recording/stop", "");
    ASSERT_EQ(stop->status, 200);
    ExpectReplayPasses(stop->body);
}

TEST_F(LiveServerTest, TheFlightEndsByItselfAndTheClockGoesOn)
{
    PostOk("/api/flight", {{"running", true}});
    PostOk("/api/recording/start", json::object());
    for (int i = 0; i < 8 && Get("/api/state")["flight"]["running"] == true; ++i)
        Step(1000);
    EXPECT_EQ(Get("/api/state")["flight"]["running"], false);
    double tick = Tick();
    Step(2);
    EXPECT_EQ(Tick(), tick + 2);
    httplib::Result stop = Post("/api/recording/stop", "");
    ASSERT_EQ(stop->status, 200);
    ExpectReplayPasses(stop->body);
}

TEST(LivePanel, APanelConfigWindowPlacesTheGaugesWhereItSays)
{
    SessionSettings settings = Settings("place RadioAdf\ntick\n");
    settings.panel = ReadPanelConfig(std::string(AVSTACK_SOURCE_DIR) + "/tests/panels/sizes_and_foreign_gauges.cfg");
    LivePanel panel(settings, Server());
    httplib::Client client("127.0.0.1", panel.Port());
    Authorize(client);
    json layout = json::parse(client.Get("/api/layout")->body);
    EXPECT_EQ(layout["panel"], true);
    EXPECT_EQ(layout["width"], 640);
    EXPECT_EQ(layout["height"], 420);
    ASSERT_EQ(layout["gauges"].size(), 6u);
    struct Expected {
        const char *name;
        double x, y, width;
        bool foreign;
    };
    const Expected expected[] = {
        {"RadioAdf", 10, 10, 300, false},       {"RadioDME", 10, 100, 300, false},
        {"FuelFlow", 330, 10, 205, false},      {"Clocks!Digital Clock", 330, 240, 140, true},
        {"attitude!Horizon", 10, 240, 100, true}, {"Very_Long_Gauge_File_Name!AndAnEvenLongerGaugeName", 120, 240, 180, true},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const json &gauge = layout["gauges"][i];
        EXPECT_EQ(gauge["name"], expected[i].name);
        EXPECT_EQ(gauge["x"], expected[i].x) << expected[i].name;
        EXPECT_EQ(gauge["y"], expected[i].y) << expected[i].name;
        EXPECT_EQ(gauge["width"], expected[i].width) << expected[i].name;
        EXPECT_EQ(gauge.value("foreign", false), expected[i].foreign) << expected[i].name;
    }
    EXPECT_EQ(layout["gauges"][1]["height"], 120);
    // The window's gauges that the start did not place are placed, and drawn.
    EXPECT_EQ(json::parse(client.Get("/api/state")->body)["versions"].size(), 3u);
    EXPECT_EQ(client.Get("/api/pictures/FuelFlow.png")->status, 200);
}

// The pixel of an image (premultiplied ARGB) at (x, y).
uint32_t PixelAt(const drawing::Image *image, int x, int y) { return image->Row(y)[x]; }

// An aircraft's window over its bitmap, and its virtual cockpit's texture:
// the layout in the picture's own units, and the background served as the
// picture the layout names, as render --panel draws it.
TEST(LivePanel, AWindowsBackgroundAndAVirtualCockpitsTextureAreServed)
{
    const std::string config = std::string(AVSTACK_SOURCE_DIR) + "/tests/panels/aircraft_window.cfg";
    struct Case {
        std::optional<PanelSection> section;
        double width, height;
        const char *gauge;
        double x, y, gauge_width;
        int pixel_x, pixel_y; // a pixel of the background alone
        uint32_t pixel;
    };
    const Case cases[] = {
        {std::nullopt, 640, 400, "RadioAdf", 20, 210, 300, 400, 20, 0x00000000},   // the bitmap's opening
        {std::nullopt, 640, 400, "RadioAdf", 20, 210, 300, 330, 120, 0xFF48505C},  // its face, 72, 80, 92
        {PanelSection{PanelSectionKind::Vcockpit, 1}, 512, 256, "RadioCom1Nav1", 5, 75, 240, 300, 200,
         0xFF181C22}, // background_color 24, 28, 34, size_mm halved onto pixel_size
    };
    for (const Case &test : cases) {
        SessionSettings settings = Settings();
        settings.panel = ReadPanelConfig(config, test.section);
        settings.panel_bitmap = ReadWindowBitmap(*settings.panel, config, settings.panel->warnings);
        EXPECT_EQ(settings.panel->warnings, std::vector<std::string>{});
        LivePanel panel(settings, Server());
        httplib::Client client("127.0.0.1", panel.Port());
        Authorize(client);
        json layout = json::parse(client.Get("/api/layout")->body);
        EXPECT_EQ(layout["width"], test.width);
        EXPECT_EQ(layout["height"], test.height);
        auto gauge = std::find_if(layout["gauges"].begin(), layout["gauges"].end(),
                                  [&](const json &slot) { return slot["name"] == test.gauge; });
        ASSERT_NE(gauge, layout["gauges"].end()) << test.gauge;
        EXPECT_EQ((*gauge)["x"], test.x);
        EXPECT_EQ((*gauge)["y"], test.y);
        EXPECT_EQ((*gauge)["width"], test.gauge_width);

        ASSERT_EQ(layout["background"]["picture"], "panel.background");
        httplib::Result result = client.Get("/api/pictures/panel.background.png");
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
        drawing::Surface background = drawing::DecodePng(result->body);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->width, test.width);
        EXPECT_EQ(background->height, test.height);
        EXPECT_EQ(PixelAt(background.get(), test.pixel_x, test.pixel_y), test.pixel)
            << std::hex << PixelAt(background.get(), test.pixel_x, test.pixel_y);
    }

    // A placement of that name keeps it; the background takes another. Without a background of its own
    // the window has none to serve.
    SessionSettings settings = Settings("place RadioAdf as panel.background\ntick\n");
    settings.panel = ReadPanelConfig(config, PanelSection{PanelSectionKind::Vcockpit, 1});
    LivePanel panel(settings, Server());
    httplib::Client client("127.0.0.1", panel.Port());
    Authorize(client);
    EXPECT_EQ(json::parse(client.Get("/api/layout")->body)["background"]["picture"], "panel.background_");
    drawing::Surface adf = drawing::DecodePng(client.Get("/api/pictures/panel.background.png")->body);
    ASSERT_NE(adf, nullptr);
    EXPECT_EQ(adf->width, 600);
    EXPECT_EQ(client.Get("/api/pictures/panel.background_.png")->status, 200);

    settings.panel = ReadPanelConfig(std::string(AVSTACK_SOURCE_DIR) + "/tests/panels/sizes_and_foreign_gauges.cfg");
    LivePanel plain(settings, Server());
    httplib::Client plain_client("127.0.0.1", plain.Port());
    Authorize(plain_client);
    EXPECT_FALSE(json::parse(plain_client.Get("/api/layout")->body).contains("background"));
    EXPECT_EQ(plain_client.Get("/api/pictures/panel.background_.png")->status, 404);
}

TEST(LivePanel, AScenarioFileStartsTheSessionWithoutItsChecks)
{
    LivePanel panel(Settings("place RadioAdf\ntoken 0x10 0x345\nexpect token 0x10 0x999\nrender RadioAdf x.png\n"),
                    Server());
    httplib::Client client("127.0.0.1", panel.Port());
    Authorize(client);
    json state = json::parse(client.Get("/api/state")->body);
    EXPECT_EQ(state["versions"].size(), 1u);
    // Not ticked by its file: evaluated once so that it can be drawn.
    EXPECT_EQ(client.Get("/api/pictures/RadioAdf.png")->status, 200);
}

TEST(LivePanel, ASecondPanelCannotTakeAPortInUse)
{
    LivePanel first(Settings(), Server());
    ServerSettings same = Server();
    same.port = first.Port();
    EXPECT_THROW(LivePanel(Settings(), same), std::runtime_error);
}

TEST(LivePanel, AStartWithoutPlacementsIsRefused)
{
    EXPECT_THROW(LivePanel(Settings("token 0x10 0x345\n"), Server()), BenchError);
}

} // namespace
} // namespace bench::live
