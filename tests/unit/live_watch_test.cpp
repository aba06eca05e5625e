// serve --watch: a live panel that follows its module file, its panel.cfg
// and its start file. A rebuilt module comes back in the state the panel had
// (COM1 standby 121.5 reads 121.5 after), a file that is no module or a
// module that fails check is refused and the old module runs on, and a
// changed panel.cfg or start file is taken or its bad line told.

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/drawing/picture_renderer.h"
#include "bench/live/live_panel.h"
#include "bench/live/watch/reloader.h"

namespace bench::live {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

void WriteAll(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// The lines the reloader tells, as serve prints them.
class Told {
public:
    void Add(const std::string &line)
    {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        }
        added_.notify_all();
    }
    // The first line after the `seen` first ones that matches, once told (20 s at most).
    std::string Await(const std::string &pattern)
    {
        std::regex wanted(pattern);
        std::unique_lock lock(mutex_);
        std::string found;
        bool told = added_.wait_for(lock, 20s, [&] {
            for (; seen_ < lines_.size(); ++seen_)
                if (std::regex_search(lines_[seen_], wanted)) {
                    found = lines_[seen_++];
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(told) << "no line matching " << pattern << "; told: " << Joined();
        return found;
    }
    std::size_t Count()
    {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }

private:
    std::string Joined() const
    {
        std::string text;
        for (const std::string &line : lines_)
            text += "\n  " + line;
        return text;
    }
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<std::string> lines_;
    std::size_t seen_ = 0;
};

struct Files {
    std::optional<std::string> panel;    // the panel.cfg's text
    std::optional<std::string> scenario; // the start file's text
    std::optional<std::string> module;   // the module file's name, else the built module's
    std::chrono::milliseconds trial_timeout{10000};
};

// A live panel as serve --watch makes it, in a directory of its own that
// holds the module file it follows (a copy of the built module).
class WatchedPanel {
public:
    explicit WatchedPanel(const Files &files = {})
        : directory_(std::filesystem::temp_directory_path() /
                     ("avstack-watch-test-" + std::to_string(std::random_device()())))
    {
        std::filesystem::create_directories(directory_);
        module_ = directory_ / files.module.value_or(std::filesystem::path(AVSTACK_MODULE_PATH).filename().string());
        std::filesystem::copy_file(AVSTACK_MODULE_PATH, module_);
        WatchSettings watch{.module = module_, .bench_program = AVSTACK_BENCH_PATH};
        watch.times = {.period = 20ms, .settle = 60ms};
        watch.check_timeout = files.trial_timeout;
        SessionSettings settings;
        settings.pictures.resource_script = drawing::DefaultResourceScript();
        settings.paused = true; // the tests move time themselves
        settings.start = {"place RadioCom1Nav1\nplace RadioDME\nplace RadioAdf\ntick 2\n", "start.scn"};
        if (files.scenario) {
            watch.scenario = directory_ / "start.scn";
            WriteAll(*watch.scenario, *files.scenario);
            settings.start = {*files.scenario, watch.scenario->string()};
        }
        if (files.panel) {
            watch.panel = directory_ / "panel.cfg";
            WriteAll(*watch.panel, *files.panel);
            settings.panel = ReadPanelConfig(*watch.panel);
        }
        TemporaryCopy loaded(module_);
        settings.module = loaded.Path();
        settings.module_name = ModuleFileName(module_);
        ServerSettings server;
        server.port = 0;
        server.page_directory = DefaultPageDirectory();
        panel_.emplace(settings, server);
        reloader_.emplace(panel_->Host(), watch, std::move(loaded), [this](const std::string &line) { told_.Add(line); });
    }
    ~WatchedPanel()
    {
        reloader_->Stop();
        panel_.reset();
        reloader_.reset();
        std::filesystem::remove_all(directory_);
    }

    template <class Work>
    auto Call(Work work)
    {
        return panel_->Host().Call(work);
    }
    // What the page reads.
    json Get(const std::string &path)
    {
        httplib::Client client("127.0.0.1", panel_->Port());
        client.set_bearer_token_auth(panel_->Server().GetTokens().control);
        httplib::Result result = client.Get(path);
        EXPECT_TRUE(result && result->status == 200) << path;
        return result ? json::parse(result->body) : json();
    }
    json State() { return Get("/api/state"); }
    HostThread &Host() { return panel_->Host(); }
    const std::filesystem::path &Module() const { return module_; }
    const std::filesystem::path &Directory() const { return directory_; }
    Told &Lines() { return told_; }

private:
    std::filesystem::path directory_, module_;
    Told told_;
    std::optional<Reloader> reloader_;
    std::optional<LivePanel> panel_;
};

// What must come back after a reload: what the page shows of the state,
// and every element each gauge shows.
json Snapshot(WatchedPanel &panel)
{
    json state = panel.State();
    json kept;
    for (const char *key : {"values", "tick", "clock", "flight", "failing", "selection", "codes", "recording"})
        kept[key] = state[key];
    kept["shown"] = panel.Call([](Session &session) {
        json shown = json::object();
        for (const Placement &placement : session.GetBench().GetPanel().Placements())
            shown[placement.name] = session.Shown(placement.name)["elements"];
        return shown;
    });
    return kept;
}

// The module instance the session runs.
const void *Instance(WatchedPanel &panel)
{
    return panel.Call([](Session &session) -> const void * { return &session.GetBench().Linkage(); });
}

std::vector<std::string> LaidOut(WatchedPanel &panel)
{
    std::vector<std::string> names;
    json layout = panel.Get("/api/layout");
    for (const json &gauge : layout["gauges"])
        names.push_back(gauge["name"]);
    return names;
}

void Replace(const std::filesystem::path &file, const std::filesystem::path &with)
{
    std::filesystem::copy_file(with, file, std::filesystem::copy_options::overwrite_existing);
}

// The stamps are taken as the watch starts: a file written at once after
// is a change (it was missed when its thread took them later).
TEST(FileWatch, AFileWrittenRightAfterTheStartIsAChange)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("avstack-file-watch-" + std::to_string(std::random_device()()) + ".cfg");
    WriteAll(file, "[Window00]\n");
    std::mutex mutex;
    std::condition_variable told;
    bool changed = false;
    {
        FileWatch watch({file}, {.period = 20ms, .settle = 60ms}, [&](std::size_t) {
            std::lock_guard lock(mutex);
            changed = true;
            told.notify_all();
        });
        WriteAll(file, "[Window00]\nsize_mm=100,100\n");
        std::unique_lock lock(mutex);
        EXPECT_TRUE(told.wait_for(lock, 10s, [&] { return changed; }));
    }
    std::filesystem::remove(file);
}

TEST(LiveWatch, ARebuiltModuleComesBackInTheStateThePanelHadAndABadOneIsRefused)
{
    WatchedPanel panel;
    panel.Call([](Session &session) {
        session.RunTicks(3);
        session.StartFlight();
        session.RunTicks(40);
        session.Click("RadioCom1Nav1", 100, 85, Button::Left); // the COM transfer
        session.SetControl("com1_standby", 121.5);
        session.SetControl("SW_DME_ON", 0);
        session.SetFailure("(L:SW_ADF_ON, number)", true);
        session.Select(3);
        session.StartRecording();
        session.RunTicks(5);
        session.Clock().speed = 4;
    });
    json before = Snapshot(panel);
    ASSERT_EQ(before["values"]["com1_standby"], 121.5);
    ASSERT_EQ(before["flight"]["running"], true);
    const void *first = Instance(panel);

    // A build removes the file, then writes it: nothing is taken while it is missing.
    std::size_t told = panel.Lines().Count();
    std::filesystem::remove(panel.Module());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(panel.Lines().Count(), told);
    Replace(panel.Module(), AVSTACK_MODULE_PATH);
    std::string reloaded = panel.Lines().Await(R"(^reloaded .*avstack\.\w+ \(\d+ ms\)$)");
    EXPECT_EQ(Snapshot(panel), before);
    const void *second = Instance(panel);
    EXPECT_NE(second, first);
    json note = panel.State()["reload"];
    EXPECT_EQ(note["text"], reloaded);
    EXPECT_EQ(note["accepted"], true);

    struct Refusal {
        const char *name;
        std::string bytes;
        const char *reason;
    };
    const Refusal refusals[] = {
        {"a file that is no module", "not a module\n", "cannot load .*"},
        {"a module that fails check", "", // the fixture's bytes
         "it fails check: Linkage: link version is 0x800, expected 0x900; Linkage: gauge 0 is null, expected eight "
         "headers; .*"},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        if (refusal.bytes.empty())
            Replace(panel.Module(), AVSTACK_BROKEN_MODULE_PATH);
        else
            WriteAll(panel.Module(), refusal.bytes);
        std::string line = panel.Lines().Await(std::string("^refused .*avstack\\.\\w+: ") + refusal.reason +
                                               "; the old module runs on$");
        json refused = panel.State()["reload"];
        EXPECT_EQ(refused["text"], line); // what the page shows
        EXPECT_EQ(refused["accepted"], false);
        EXPECT_EQ(Snapshot(panel), before);
        EXPECT_EQ(Instance(panel), second);
    }
    // The old module runs on, and the next good build is taken.
    double tick = panel.Call([](Session &session) {
        session.RunTicks(1);
        return session.GetBench().Variables().Number(TickCounterToken);
    });
    EXPECT_EQ(tick, before["tick"].get<double>() + 1);
    Replace(panel.Module(), AVSTACK_MODULE_PATH);
    panel.Lines().Await("^reloaded ");
    EXPECT_NE(Instance(panel), second);
    EXPECT_EQ(panel.State()["values"]["com1_standby"], 121.5);
}

// Builds that pass check (a tick of each gauge) and hang or crash from the
// DME's tenth tick on: the trial replays the session on them as the reload
// would, the server answers all along, and the old module runs on.
TEST(LiveWatch, ABuildThatHangsOrCrashesOnceServedIsRefusedAndTheServerLivesOn)
{
    WatchedPanel panel({.trial_timeout = 3s});
    panel.Call([](Session &session) {
        session.RunTicks(3);
        session.SetControl("com1_standby", 121.5);
    });
    json before = Snapshot(panel);
    const void *instance = Instance(panel);
    struct Fault {
        const char *name;
        const char *module;
        const char *reason;
    };
    const Fault faults[] = {
        {"hangs", AVSTACK_HANGING_MODULE_PATH, "the session's replay on it did not end within 3000 ms"},
        {"crashes", AVSTACK_CRASHING_MODULE_PATH, "it crashed while the session was replayed on it: .*"},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        Replace(panel.Module(), fault.module);
        std::string line = panel.Lines().Await(std::string("^refused .*avstack\\.\\w+: ") + fault.reason +
                                               "; the old module runs on$");
        json refused = panel.State()["reload"];
        EXPECT_EQ(refused["text"], line);
        EXPECT_EQ(refused["accepted"], false);
        EXPECT_EQ(Snapshot(panel), before);
        EXPECT_EQ(Instance(panel), instance);
    }
    Replace(panel.Module(), AVSTACK_MODULE_PATH);
    panel.Lines().Await("^reloaded ");
    EXPECT_NE(Instance(panel), instance);
    EXPECT_EQ(Snapshot(panel), before);
}

// Past the trial, a session that does not come back in time is abandoned:
// the current one runs on, and what comes back late is dropped.
TEST(LiveWatch, AReplacementThatDoesNotComeBackInTimeIsAbandoned)
{
    WatchedPanel panel;
    const void *instance = Instance(panel);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto held_up = [released](Session &current) {
        Session::Replay replay = Session::Replayer(current.Settings(), current);
        return Session::Replay([released, replay] {
            released.wait();
            return replay();
        });
    };
    try {
        panel.Host().Replace(held_up, 100ms);
        ADD_FAILURE() << "the replacement was waited for past its time";
    } catch (const Busy &error) {
        EXPECT_STREQ(error.what(), "the new session did not come back within 100 ms and is abandoned");
    }
    // The host thread runs on with the current session meanwhile.
    double tick = panel.Call([](Session &session) {
        session.RunTicks(1);
        return session.GetBench().Variables().Number(TickCounterToken);
    });
    EXPECT_EQ(Instance(panel), instance);
    release.set_value(); // what comes back now is dropped
    // One in time is taken, with the state the panel had.
    panel.Host().Replace([](Session &current) { return Session::Replayer(current.Settings(), current); }, 10s);
    EXPECT_NE(Instance(panel), instance);
    EXPECT_EQ(panel.Call([](Session &session) { return session.GetBench().Variables().Number(TickCounterToken); }),
              tick);
}

// Many calls made in a loop, in slices the host thread answers within its time limit.
void Flood(WatchedPanel &panel, int count, const std::function<void(Session &, int)> &call)
{
    constexpr int Slice = 5000;
    for (int first = 0; first < count; first += Slice)
        panel.Call([&](Session &session) {
            for (int i = first; i < std::min(count, first + Slice); ++i)
                call(session, i);
        });
}

std::size_t Journaled(WatchedPanel &panel)
{
    return panel.Call([](Session &session) { return session.Journal().Entries().size(); });
}

// 200,000 settings of one thing, as a held key or a script would send them:
// the journal and the recording keep the last, the reload brings back the
// state they left and the recording runs on.
TEST(LiveWatch, AFloodOfSettingsLeavesTheReloadAndTheRecordingWorking)
{
    WatchedPanel panel;
    panel.Call([](Session &session) { session.StartRecording(); });
    std::size_t journaled = Journaled(panel);
    constexpr int Settings = 200000;
    Flood(panel, Settings, [](Session &session, int i) {
        session.SetControl("com1_standby", i % 2 == 0 ? 118.0 : 121.5);
        session.SetFailure("(L:SW_ADF_ON, number)", i % 3 == 0);
        if (i % 100 == 99) // each draws the panel anew
            session.Select(i % 7);
    });
    EXPECT_LE(Journaled(panel), journaled + 6) << "each thing's last setting; a run of them is one entry";
    panel.Call([](Session &session) { session.RunTicks(2); });
    json before = Snapshot(panel);
    ASSERT_EQ(before["values"]["com1_standby"], 121.5);
    ASSERT_EQ(before["recording"], true);

    Replace(panel.Module(), AVSTACK_MODULE_PATH);
    panel.Lines().Await("^reloaded ");
    EXPECT_EQ(Snapshot(panel), before);
    std::string recorded = panel.Call([](Session &session) { return session.StopRecording(); });
    EXPECT_NE(recorded.find("select " + std::to_string((Settings - 1) % 7) + "\n"), std::string::npos);
    EXPECT_LT(recorded.size(), 100000u) << "the recording holds the last settings, not every one";
}

// A session past the journal's bound cannot be reloaded; a reset starts the
// journal afresh, and the reload brings back the state after it.
TEST(LiveWatch, AResetStartsAFreshJournalAfterOneThatRanOut)
{
    WatchedPanel panel({.trial_timeout = 30s});
    // A switch flipped over and over: each flip is kept.
    Flood(panel, static_cast<int>(SessionJournal::MaximumEntries) + 10, [](Session &session, int) {
        session.TurnKnob("RadioDME", "power", KnobAction::Flip);
    });
    ASSERT_TRUE(panel.Call([](Session &session) { return session.Journal().Overflowed(); }));
    Replace(panel.Module(), AVSTACK_MODULE_PATH);
    panel.Lines().Await("^refused .*: the session ran past 200000 actions and cannot be brought back; start serve "
                        "again; the old module runs on$");

    panel.Call([](Session &session) {
        session.Reset();
        session.SetControl("com1_standby", 121.5);
        session.StartRecording();
        session.RunTicks(2);
    });
    EXPECT_FALSE(panel.Call([](Session &session) { return session.Journal().Overflowed(); }));
    EXPECT_LE(Journaled(panel), 4u);
    json before = Snapshot(panel);
    Replace(panel.Module(), AVSTACK_MODULE_PATH);
    panel.Lines().Await("^reloaded ");
    EXPECT_EQ(Snapshot(panel), before);
    EXPECT_EQ(panel.State()["values"]["com1_standby"], 121.5);
    EXPECT_NO_THROW(panel.Call([](Session &session) { return session.StopRecording(); }));
}

TEST(LiveWatch, AChangedPanelCfgOrStartFileIsTakenAndABadLineIsTold)
{
    const std::string window = "[Window00]\nsize_mm=700,400\ngauge00=avstack!RadioAdf, 0, 0, 300\n";
    WatchedPanel panel({.panel = window, .scenario = "place RadioAdf\ntoken 0x10 0x345\ntick\n"});
    ASSERT_EQ(LaidOut(panel), std::vector<std::string>{"RadioAdf"});

    WriteAll(panel.Directory() / "panel.cfg", window + "gauge01=avstack!RadioXpdr, 0, 200\n");
    panel.Lines().Await(R"(panel\.cfg:4: avstack has no gauge RadioXpdr; .*; the old layout stays$)");
    EXPECT_EQ(LaidOut(panel), std::vector<std::string>{"RadioAdf"});
    EXPECT_EQ(panel.State()["reload"]["accepted"], false);

    WriteAll(panel.Directory() / "panel.cfg", window + "gauge01=avstack!RadioDME, 0, 200\n");
    panel.Lines().Await(R"(^laid out .*panel\.cfg again$)");
    EXPECT_EQ(LaidOut(panel), (std::vector<std::string>{"RadioAdf", "RadioDME"}));

    // A background that is not there is laid out without it, and told.
    WriteAll(panel.Directory() / "panel.cfg", window + "file=gone.bmp\ngauge01=avstack!RadioDME, 0, 200\n");
    panel.Lines().Await(R"(^laid out .*panel\.cfg again; warning: .*panel\.cfg:4: no background bitmap "gone\.bmp" )"
                        R"(in .*; the window is drawn on the bench's panel without it$)");
    EXPECT_EQ(LaidOut(panel), (std::vector<std::string>{"RadioAdf", "RadioDME"}));

    // A call of the page's, made again on the session the start file starts.
    panel.Call([](Session &session) { return session.SetControl("SW_DME_ON", 0); });
    WriteAll(panel.Directory() / "start.scn", "place RadioAdf\nbogus\n");
    panel.Lines().Await(R"(start\.scn:2: unknown command 'bogus'; the session runs on as it was$)");
    EXPECT_EQ(panel.State()["values"]["adf"], 345.0);

    WriteAll(panel.Directory() / "start.scn", "place RadioAdf\ntoken 0x10 0x234\ntick\n");
    panel.Lines().Await(R"(^restarted from .*start\.scn \(\d+ ms\)$)");
    json state = panel.State();
    EXPECT_EQ(state["values"]["adf"], 234.0);
    EXPECT_EQ(state["values"]["SW_DME_ON"], 0);
    EXPECT_EQ(LaidOut(panel), (std::vector<std::string>{"RadioAdf", "RadioDME"}));
}

// Each layout's warnings are told after what was taken, a line each, and
// are in the page's status line: here the module's file is named before,
// which no gauge line names.
TEST(LiveWatch, EachLayoutsWarningsAreToldAfterWhatWasTaken)
{
    const std::string window = "[Window00]\nsize_mm=700,400\ngauge00=avstack!RadioAdf, 0, 0, 300\n";
    WatchedPanel panel({.panel = window, .module = "before" + std::filesystem::path(AVSTACK_MODULE_PATH).extension().string()});
    const std::string unnamed = "panel.cfg: no gauge line names before; 2 lines name avstack";

    WriteAll(panel.Directory() / "panel.cfg", window + "gauge01=avstack!RadioDME, 0, 200, 300\n");
    panel.Lines().Await(R"(^laid out .*panel\.cfg again$)");
    EXPECT_NE(panel.Lines().Await("^warning: ").find(unnamed), std::string::npos);
    json note = panel.State()["reload"];
    EXPECT_EQ(note["accepted"], true);
    EXPECT_EQ(note["warned"], true);
    EXPECT_NE(note["text"].get<std::string>().find("again; warning: "), std::string::npos) << note["text"];
    EXPECT_NE(note["text"].get<std::string>().find(unnamed), std::string::npos) << note["text"];

    Replace(panel.Module(), AVSTACK_MODULE_PATH);
    panel.Lines().Await(R"(^reloaded .*before\.\w+ \(\d+ ms\)$)");
    EXPECT_NE(panel.Lines().Await("^warning: ").find(unnamed), std::string::npos);
    EXPECT_EQ(panel.State()["reload"]["warned"], true);

    // Refused, the old layout stays and nothing is warned of anew.
    WriteAll(panel.Directory() / "panel.cfg", window + "gauge01=bogus\n");
    panel.Lines().Await("the old layout stays$");
    EXPECT_EQ(panel.State()["reload"]["warned"], false);
}

} // namespace
} // namespace bench::live
