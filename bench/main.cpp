// avstack-bench: loads the gauge module and drives it as a host would.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/base/error.h"
#include "bench/base/nearest_word.h"
#include "bench/bench.h"
#include "bench/navigation/navaid_reader.h"
#include "bench/navigation/track_reader.h"
#include "bench/diff/diff_command.h"
#include "bench/diff/diff_processes.h"
#include "bench/flight/fly_command.h"
#include "bench/flight/jsbsim_program.h"
#include "bench/host/file_problem.h"
#include "bench/host/gauge_sizes.h"
#include "bench/reports/gauge_reference.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"
#include "bench/panel/window_bitmap.h"
#include "bench/scenario/default_scenario.h"
#include "bench/reports/gauge_report.h"
#include "bench/scenario/runner.h"
#include "bench/scenario/run_workers.h"
#include "bench/reports/validator.h"
#include "bench/reports/run_check.h"
#include "bench/validate/validate_command.h"

#include <cstdlib>

#include "bench/drawing/parallel_tasks.h"
#include "bench/drawing/picture_comparer.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/drawing/png_files.h"
#include "bench/live/serve/serve_command.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr const char *UsageLine = "usage: avstack-bench COMMAND [--module PATH] [ARGUMENTS]\n";

// Each command's lines of the usage text, in its order; `COMMAND --help` prints its own.
struct CommandHelp {
    std::string_view command;
    const char *text;
};

constexpr CommandHelp CommandHelps[] = {
    {"list", R"(  list [--module PATH]            the gauges in Linkage: name, default size, root bitmap,
                                  callback, number of elements and mouse rows
)"},
    {"run", R"(  run [--module PATH] FILE...     runs scenario files, each on a fresh load of the module;
                                  exit 0 when every check passed, 1 when one failed
       [--jobs N] [--shard I/N] [--junit FILE] [--tap] [--navaids FILE] [--track FILE]
                                  --jobs runs the files in N worker processes (default:
                                  the machine's cores; a crash fails only its file),
                                  the report the same; --shard runs the I-th of N shares
                                  of the files; --junit writes JUnit XML, a test case
                                  for each case; --tap prints TAP instead of the report
)"},
    {"check", R"(  check [--module PATH]           checks the module's static data, then runs each gauge a
                                  tick (calculator code that does not parse, ...); lists
                                  every problem
)"},
    {"show", R"(  show [--module PATH] [--navaids FILE] [--track FILE] [FILE]
                                  runs the built-in scenario (or FILE) and prints what each
                                  gauge shows, element by element
)"},
    {"render", R"(  render [--module PATH] [--scale S] [--output DIR] [--navaids FILE] [--track FILE] [FILE]
                                  runs the built-in scenario (or FILE), then writes a PNG of
                                  each placement (DIR/NAME.png) and of the whole avionics
                                  stack (DIR/stack.png); DIR is pictures/ beside this program
)"},
    {"render", R"(  render --panel CFG [--window NN | --vcockpit NN] [--module PATH] [--scale S] [--output DIR] [FILE]
                                  runs the built-in scenario (or FILE), then draws one window
                                  of the panel.cfg CFG into DIR/panel.png: its background, the
                                  module's gauges where its gauge lines place them, other
                                  files' gauges as outlined boxes; the window is [WindowNN]
                                  (--vcockpit: the texture of [VcockpitNN], at its
                                  pixel_size), or else the lowest-numbered window with a gauge
                                  line, else the lowest-numbered virtual cockpit with one
)"},
    {"describe", R"(  describe [--module PATH] [--resources FILE] [--output FILE]
                                  writes the panel maker's reference of every gauge (what it
                                  reads, runs and sends, its areas and elements) as Markdown,
                                  to FILE or else to standard output (docs/gauges.md is it)
)"},
    {"serve", R"(  serve [--module PATH] [--bind ADDR] [--port N] [--paused] [--flight] [--watch]
        [--no-token] [--panel CFG [--window NN | --vcockpit NN]] [--navaids FILE] [--track FILE] [FILE]
                                  the live panel: runs the built-in scenario (or FILE's
                                  state, placements, clicks and ticks; its checks are not
                                  run), then serves the gauges running at 18 ticks a second
                                  to a browser at http://ADDR:N/ (127.0.0.1, port 8018 by
                                  default; --port 0 takes a free one); --paused starts with
                                  the clock stopped, --flight with the built-in flight
                                  playing; --panel lays the gauges out as the panel.cfg
                                  window does (as render --panel); --watch follows the
                                  module file, the panel.cfg and FILE: a rebuilt module is
                                  checked and loaded in place, the panel's state replayed
                                  onto it (one that fails is refused and the old one runs
                                  on), a changed panel.cfg or FILE is laid out again;
                                  every request shows the printed token (scripts read it
                                  from the token file serve names); --no-token lets this
                                  machine's loopback in without one, any account's program;
                                  Ctrl-C unloads the module and ends it
)"},
    {"diff", R"(  diff OLD NEW [--html DIR] [--junit FILE] [FILE...]
                                  runs the module files OLD and NEW side by side on the
                                  scenario FILEs (by default the built-in scenario and the
                                  built-in flight), tick by tick, and tells where they part:
                                  each gauge's texts and values, the service calls, key
                                  events, handler results and checks, and the pictures;
                                  --html writes a report to DIR/index.html, --junit the
                                  differences as JUnit XML; exit 0 when nothing differs, 1
                                  when something does, 2 when they could not be run
)"},
    {"fly", R"(  fly ROUTE --output TRACK.csv    JSBSim flies the ROUTE file (a start, waypoints with their
                                  altitudes and speeds, a glide path) with the bench's own
                                  aircraft and autopilot; its flight becomes a track of 18
                                  rows a second (docs/flying.md); JSBSim is found on the PATH
                                  or in build/jsbsim, where scripts/jsbsim.sh unpacks it
)"},
    {"validate", R"(  validate [--module PATH] [--junit FILE] [--html DIR] [--only RULE]... [--exclude RULE --why TEXT]
         [--seed N] [--level 1-3] [--in-process]
                                  holds the module to every rule of the interface, each
                                  check in a process of its own with a deadline (a crash
                                  or a hang fails only its check): its file, tables,
                                  loads, placements, clicks, host variables, strings, the
                                  environment and its ticks; names for each failure the
                                  rule, the gauge and a replay line; --only runs the named
                                  checks, --exclude leaves one out (--why says why), --seed
                                  draws the fuzzed values, --level 1 the quick checks, 3 the
                                  long ones (default 2); exit 0 when every check passed, 1
                                  when one failed, 2 when they could not be run
                                  (docs/validate.md lists the checks)
)"},
    {"--help", R"(  --help                          this text; COMMAND --help, that command's part of it
)"},
};

constexpr const char *PictureHelp = R"(
Pictures (render, serve, diff, and the scenario lines `render NAME FILE` / `render stack FILE`
of run and show):
  --scale S          picture pixels per gauge pixel, above 0 and at most 8 (default 1);
                     the stack is 1 pixel per panel unit at scale 1, gauges 600 units wide
  --font FAMILY      draw the displays' text in this family instead of the seven-segment
                     "DSEG7 Classic" (letters "DSEG14 Classic", Debian's fonts-dseg): a
                     font file of that family in the fonts folder beside this program,
                     then in the fonts-dseg and fonts-dejavu-core folders and the system's
                     font folders, or the path of a .ttf file; the environment variable
                     AVSTACK_LCD_FONT does the same
  --resources FILE   the resource script that numbers the bitmaps (default: resources/
                     avstack.rc beside this program, as the release has it, else the one
                     in the source tree this bench was built from)
  --output DIR       render's pictures, and those of the scenario lines (of run and show too),
                     go into DIR; without it a scenario line writes beside its scenario
                     (one of the bench's own source tree: into the bench's pictures folder)
)";

constexpr const char *NavigationHelp = R"(
A flight (run, show, render and serve, as a scenario's lines `navaids "FILE"` and
`track "FILE"` at its top would):
  --navaids FILE     the radio stations the NAV radios' DMEs and the marker lamps
                     receive: a nav.dat file (version 810 or later), gzip-compressed
                     or not; bench/scenario/flights/navaids.dat is the bench's own
  --track FILE       the aircraft flies this track from the scenario's start, 18 ticks
                     a second: CSV with the columns time_s, lat_deg, lon_deg, alt_ft and
                     perhaps heading_deg, ground_speed_kt, fuel_flow_gph, fuel_gal; the
                     DMEs, marker lamps, GPS and fuel values follow its positions
)";

constexpr const char *ClosingHelp = R"(
The module is avstack.so / avstack.dll beside this program unless --module names one.
Bad usage and unreadable scenario lines exit with 2.
)";

class UsageError : public bench::BenchError {
public:
    explicit UsageError(const std::string &message) : bench::BenchError(message) {}
};

std::filesystem::path ExecutablePath()
{
#if defined(_WIN32)
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
#else
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() / "avstack-bench" : path;
#endif
}

std::filesystem::path ExecutableDirectory() { return ExecutablePath().parent_path(); }

// What the release unpacks beside the bench (its bitmaps, page and fonts)
// comes before what the build knows of its source tree.
std::filesystem::path BesideOr(const std::filesystem::path &relative, const std::filesystem::path &built)
{
    std::error_code error;
    std::filesystem::path beside = ExecutableDirectory() / relative;
    return std::filesystem::exists(beside, error) ? beside : built;
}

std::filesystem::path DefaultResources(const std::filesystem::path &built)
{
    return BesideOr(std::filesystem::path("resources") / "avstack.rc", built);
}

std::filesystem::path DefaultModule()
{
#if defined(_WIN32)
    return ExecutableDirectory() / "avstack.dll";
#else
    return ExecutableDirectory() / "avstack.so";
#endif
}

// Where scenarios' `render` lines write: --output DIR, else beside each
// scenario, or pictures/ beside this program for one in its source tree.
bench::PictureFolders PictureFoldersOf(const std::optional<std::filesystem::path> &output)
{
    return {.output = output,
            .source_tree = AVSTACK_SOURCE_TREE,
            .build_tree = AVSTACK_BUILD_TREE,
            .bench_pictures = ExecutableDirectory() / "pictures"};
}

// What a command may be given, as flags: each option belongs to one.
enum OptionGroup : unsigned {
    ModuleOption = 1u << 0,    // --module
    ScaleOption = 1u << 1,     // --scale
    OutputOption = 1u << 2,    // --output
    FontOption = 1u << 3,      // --font
    ResourcesOption = 1u << 4, // --resources
    PanelOptions = 1u << 5,    // --panel, --window, --vcockpit
    ServeOptions = 1u << 6,    // --bind, --port, --paused, --flight, --watch, --no-token
    HtmlOption = 1u << 7,      // --html
    RunOptions = 1u << 8,      // --jobs, --shard, --tap
    JunitOption = 1u << 9,     // --junit
    NavigationOptions = 1u << 10, // --navaids, --track
    ValidateOptions = 1u << 11, // --only, --exclude, --why, --seed, --level, --in-process
    ReportOptions = HtmlOption | JunitOption,
    PictureOptions = ScaleOption | OutputOption | FontOption | ResourcesOption,
};

struct Arguments {
    std::string command;
    std::filesystem::path module;
    unsigned given = 0; // the OptionGroup flags of the options given
    std::vector<std::filesystem::path> files;
    // Pictures.
    std::optional<double> scale;
    std::optional<std::filesystem::path> output;
    std::optional<std::string> font;
    std::optional<std::filesystem::path> resources;
    // A panel.cfg window.
    std::optional<std::filesystem::path> panel;
    std::optional<bench::PanelSection> section; // --window or --vcockpit
    // The live panel.
    std::optional<std::string> bind;
    std::optional<int> port;
    bool paused = false;
    bool flight = false;
    bool watch = false;
    bool no_token = false;
    // diff's reports.
    std::optional<std::filesystem::path> html;
    std::optional<std::filesystem::path> junit;
    // run's workers, shares and TAP.
    std::optional<unsigned> jobs;
    unsigned shard = 1, shards = 1;
    bool tap = false;
    // Stations and a track each scenario starts with.
    std::optional<std::filesystem::path> navaids;
    std::optional<std::filesystem::path> track;
    // validate's choice of checks.
    std::vector<std::string> only, exclude;
    std::string why;
    uint64_t seed = 1;
    int level = 2;
    bool in_process = false;

    bool Given(unsigned groups) const { return (given & groups) != 0; }
};

double ScaleArgument(const std::string &word)
{
    try {
        std::size_t used = 0;
        double scale = std::stod(word, &used);
        if (used == word.size())
            return scale;
    } catch (const std::exception &) {
    }
    throw UsageError("--scale needs a number, not \"" + word + "\"");
}

int PortArgument(const std::string &word)
{
    int port = -1;
    try {
        std::size_t used = 0;
        port = std::stoi(word, &used);
        if (used != word.size())
            port = -1;
    } catch (const std::exception &) {
    }
    if (port < 0 || port > 65535)
        throw UsageError("--port needs a number 0 to 65535, not \"" + word + "\"");
    return port;
}

// A whole number from 1 to `most`, or nullopt.
std::optional<unsigned> WholeNumber(std::string_view word, unsigned most)
{
    unsigned number = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size() || number < 1 || number > most)
        return std::nullopt;
    return number;
}

constexpr unsigned MostJobs = 1024;

unsigned JobsArgument(const std::string &word)
{
    if (std::optional<unsigned> jobs = WholeNumber(word, MostJobs))
        return *jobs;
    throw UsageError("--jobs needs a number 1 to " + std::to_string(MostJobs) + ", not \"" + word + "\"");
}

// "2/4": the second of four shares.
std::pair<unsigned, unsigned> ShardArgument(const std::string &word)
{
    std::size_t slash = word.find('/');
    if (slash != std::string::npos) {
        std::optional<unsigned> shards = WholeNumber(std::string_view(word).substr(slash + 1), 100000);
        std::optional<unsigned> shard = shards ? WholeNumber(std::string_view(word).substr(0, slash), *shards)
                                               : std::nullopt;
        if (shard)
            return {*shard, *shards};
    }
    throw UsageError("--shard needs I/N, the I-th of N shares with I from 1 to N, not \"" + word + "\"");
}

// --window NN or --vcockpit NN.
bench::PanelSection SectionArgument(const std::optional<bench::PanelSection> &earlier, bench::PanelSectionKind kind,
                                    const std::string &word)
{
    bool window = kind == bench::PanelSectionKind::Window;
    if (earlier)
        throw UsageError("--window and --vcockpit pick one section of the panel.cfg: give one of them once");
    bool digits = !word.empty() && word.size() <= 3 &&
                  word.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw UsageError(std::string(window ? "--window needs the NN of [WindowNN]" : "--vcockpit needs the NN of "
                                                                                      "[VcockpitNN]") +
                         ", not \"" + word + "\"");
    return {kind, std::stoi(word)};
}

// Each option's reading of its value ("" for a switch) into the arguments.
void ReadModule(Arguments &arguments, const std::string &value) { arguments.module = value; }
void ReadScale(Arguments &arguments, const std::string &value) { arguments.scale = ScaleArgument(value); }
void ReadOutput(Arguments &arguments, const std::string &value) { arguments.output = value; }
void ReadFont(Arguments &arguments, const std::string &value) { arguments.font = value; }
void ReadResources(Arguments &arguments, const std::string &value) { arguments.resources = value; }
void ReadPanel(Arguments &arguments, const std::string &value) { arguments.panel = value; }
void ReadWindow(Arguments &arguments, const std::string &value)
{
    arguments.section = SectionArgument(arguments.section, bench::PanelSectionKind::Window, value);
}
void ReadVcockpit(Arguments &arguments, const std::string &value)
{
    arguments.section = SectionArgument(arguments.section, bench::PanelSectionKind::Vcockpit, value);
}
void ReadBind(Arguments &arguments, const std::string &value) { arguments.bind = value; }
void ReadPort(Arguments &arguments, const std::string &value) { arguments.port = PortArgument(value); }
void ReadPaused(Arguments &arguments, const std::string &) { arguments.paused = true; }
void ReadFlight(Arguments &arguments, const std::string &) { arguments.flight = true; }
void ReadWatch(Arguments &arguments, const std::string &) { arguments.watch = true; }
void ReadNoToken(Arguments &arguments, const std::string &) { arguments.no_token = true; }
void ReadHtml(Arguments &arguments, const std::string &value) { arguments.html = value; }
void ReadJunit(Arguments &arguments, const std::string &value) { arguments.junit = value; }
void ReadJobs(Arguments &arguments, const std::string &value) { arguments.jobs = JobsArgument(value); }
void ReadShard(Arguments &arguments, const std::string &value)
{
    std::tie(arguments.shard, arguments.shards) = ShardArgument(value);
}
void ReadTap(Arguments &arguments, const std::string &) { arguments.tap = true; }
void ReadNavaids(Arguments &arguments, const std::string &value) { arguments.navaids = value; }
void ReadTrack(Arguments &arguments, const std::string &value) { arguments.track = value; }

// --navaids and --track, read once for every scenario the command runs.
bench::navigation::NavigationFiles NavigationFilesOf(const Arguments &arguments)
{
    bench::navigation::NavigationFiles files;
    if (arguments.navaids)
        files.navaids = bench::navigation::ReadNavaidFile(*arguments.navaids);
    if (arguments.track)
        files.track = bench::navigation::ReadTrackFile(*arguments.track);
    return files;
}
void ReadOnly(Arguments &arguments, const std::string &value) { arguments.only.push_back(value); }
void ReadExclude(Arguments &arguments, const std::string &value) { arguments.exclude.push_back(value); }
void ReadWhy(Arguments &arguments, const std::string &value) { arguments.why = value; }
void ReadSeed(Arguments &arguments, const std::string &value)
{
    uint64_t seed = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
    if (error != std::errc() || end != value.data() + value.size())
        throw UsageError("--seed needs a whole number, not \"" + value + "\"");
    arguments.seed = seed;
}
void ReadLevel(Arguments &arguments, const std::string &value)
{
    std::optional<unsigned> level = WholeNumber(value, 3);
    if (!level)
        throw UsageError("--level needs 1, 2 or 3, not \"" + value + "\"");
    arguments.level = static_cast<int>(*level);
}
void ReadInProcess(Arguments &arguments, const std::string &) { arguments.in_process = true; }

struct Option {
    std::string_view name;
    const char *value; // what its value is, for "--scale needs a number S"; nullptr for a switch
    OptionGroup group;
    void (*read)(Arguments &, const std::string &);
};

constexpr Option Options[] = {
    //  name           value                          group            read
    {"--module",    "a PATH",                      ModuleOption,    ReadModule},
    {"--scale",     "a number S",                  ScaleOption,     ReadScale},
    {"--output",    "a DIR",                       OutputOption,    ReadOutput},
    {"--font",      "a FAMILY",                    FontOption,      ReadFont},
    {"--resources", "a FILE",                      ResourcesOption, ReadResources},
    {"--panel",     "a panel.cfg FILE",            PanelOptions,    ReadPanel},
    {"--window",    "a window number NN",          PanelOptions,    ReadWindow},
    {"--vcockpit",  "a virtual cockpit number NN", PanelOptions,    ReadVcockpit},
    {"--bind",      "an ADDR",                     ServeOptions,    ReadBind},
    {"--port",      "a number N",                  ServeOptions,    ReadPort},
    {"--paused",    nullptr,                       ServeOptions,    ReadPaused},
    {"--flight",    nullptr,                       ServeOptions,    ReadFlight},
    {"--watch",     nullptr,                       ServeOptions,    ReadWatch},
    {"--no-token",  nullptr,                       ServeOptions,    ReadNoToken},
    {"--html",      "a DIR",                       HtmlOption,      ReadHtml},
    {"--junit",     "a FILE",                      JunitOption,     ReadJunit},
    {"--jobs",      "a number N",                  RunOptions,      ReadJobs},
    {"--shard",     "a share I/N",                 RunOptions,      ReadShard},
    {"--tap",       nullptr,                       RunOptions,      ReadTap},
    {"--navaids",   "a navaid FILE",               NavigationOptions, ReadNavaids},
    {"--track",     "a track FILE",                NavigationOptions, ReadTrack},
    {"--only",      "a check's name RULE",         ValidateOptions, ReadOnly},
    {"--exclude",   "a check's name RULE",         ValidateOptions, ReadExclude},
    {"--why",       "a reason TEXT",               ValidateOptions, ReadWhy},
    {"--seed",      "a number N",                  ValidateOptions, ReadSeed},
    {"--level",     "a level 1 to 3",              ValidateOptions, ReadLevel},
    {"--in-process", nullptr,                      ValidateOptions, ReadInProcess},
};

// "-port" or "--sacle": a word meant as an option, not a file.
bool LooksLikeOption(std::string_view word)
{
    return word.size() > 1 && word[0] == '-' && (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])));
}

std::string UnknownOption(std::string_view word)
{
    // Compared without their dashes, so that "--" counts for nothing.
    std::vector<std::string_view> names{"help"};
    for (const Option &option : Options)
        names.push_back(option.name.substr(2));
    std::string text = "unknown option " + std::string(word);
    std::string_view bare = word.substr(word.find_first_not_of('-'));
    if (std::optional<std::string_view> nearest = bench::NearestWord(bare, names))
        text += "; did you mean --" + std::string(*nearest) + "?";
    return text;
}

// The words after the command: options and their values, and files.
Arguments ParseArguments(int count, char **words)
{
    Arguments arguments{.command = words[1], .module = DefaultModule()};
    for (int i = 2; i < count; ++i) {
        std::string word = words[i];
        const Option *option = std::find_if(std::begin(Options), std::end(Options),
                                            [&](const Option &row) { return row.name == word; });
        if (option == std::end(Options)) {
            if (LooksLikeOption(word))
                throw UsageError(UnknownOption(word));
            arguments.files.emplace_back(word);
            continue;
        }
        std::string value;
        if (option->value != nullptr) {
            // The next option is not this one's value: `--panel --output DIR` lacks the panel.cfg.
            if (++i == count || std::string_view(words[i]).starts_with("--"))
                throw UsageError(word + " needs " + option->value +
                                 (i == count ? std::string() : ", not the option " + std::string(words[i])));
            value = words[i];
        }
        option->read(arguments, value);
        arguments.given |= option->group;
    }
    return arguments;
}

bench::drawing::PictureSettings PictureSettingsOf(const Arguments &arguments)
{
    bench::drawing::PictureSettings settings;
    settings.resource_script = arguments.resources.value_or(DefaultResources(bench::drawing::DefaultResourceScript()));
    settings.scale = arguments.scale.value_or(1.0);
    if (!(settings.scale > 0 && settings.scale <= 8))
        throw UsageError("--scale must be above 0 and at most 8, not " + bench::FormatNumber(settings.scale));
    // A fonts folder beside the bench (the release's) comes before the build's own.
    settings.font_directories.insert(settings.font_directories.begin(), ExecutableDirectory() / "fonts");
    const char *environment_font = std::getenv("AVSTACK_LCD_FONT");
    if (arguments.font)
        settings.font = bench::drawing::LcdFontSetting::Single(*arguments.font);
    else if (environment_font != nullptr && *environment_font != '\0')
        settings.font = bench::drawing::LcdFontSetting::Single(environment_font);
    return settings;
}

// A placement's picture file: its name, when that is a plain file name.
std::filesystem::path PictureFile(const std::filesystem::path &directory, const std::string &placement)
{
    bool plain = !placement.empty() && placement[0] != '.' && placement.size() <= 100;
    for (char c : placement)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.');
    if (!plain)
        throw std::runtime_error("placement \"" + placement +
                                 "\" cannot name a picture file; name it with letters, digits, '_', '-' and '.'");
    return directory / (placement + ".png");
}

int RenderPanel(const Arguments &arguments)
{
    bench::drawing::KeepPictureMemory();
    std::filesystem::path file = arguments.output.value_or(ExecutableDirectory() / "pictures") / "panel.png";
    bench::PanelWindow window = bench::ReadPanelConfig(*arguments.panel, arguments.section);
    std::shared_ptr<const bench::Bitmap> bitmap = bench::ReadWindowBitmap(window, *arguments.panel, window.warnings);
    for (const std::string &warning : window.warnings)
        std::cerr << "warning: " << warning << "\n";
    bench::Scenario scenario = arguments.files.empty()
                                   ? bench::ParseScenario(bench::DefaultScenarioText(), bench::DefaultScenarioName)
                                   : bench::ReadScenarioFile(arguments.files[0]);
    bench::drawing::PictureSettings settings = PictureSettingsOf(arguments);
    bench::Bench bench(arguments.module);
    // Laid out before the scenario runs, so that a bad line stops it first.
    bench::PanelLayout layout =
        bench::LayOutWindow(window, bench::ModuleFileName(arguments.module),
                            bench::MeasureGauges(bench.Linkage(),
                                                 bench::ResourceScript::Load(settings.resource_script)),
                            bitmap);
    for (const std::string &warning : layout.warnings)
        std::cerr << "warning: " << warning << "\n";
    bench::drawing::PictureRenderer renderer(settings);
    bench::ScenarioRunner runner(bench, std::cout, &renderer, PictureFoldersOf(arguments.output));
    runner.SetNavigation(NavigationFilesOf(arguments));
    runner.Run(scenario);
    bench::PlaceWindowGauges(bench.GetPanel(), layout);
    renderer.RenderPanelWindow(bench, layout, file);
    std::cout << "wrote " << file.string() << "\n";
    return runner.Result().failed == 0 ? 0 : 1;
}

int Render(const Arguments &arguments)
{
    if (arguments.panel)
        return RenderPanel(arguments);
    if (arguments.section)
        throw UsageError("--window and --vcockpit need --panel");
    std::filesystem::path directory = arguments.output.value_or(ExecutableDirectory() / "pictures");
    bench::Scenario scenario = arguments.files.empty()
                                   ? bench::ParseScenario(bench::DefaultScenarioText(), bench::DefaultScenarioName)
                                   : bench::ReadScenarioFile(arguments.files[0]);
    bench::Bench bench(arguments.module);
    bench::drawing::KeepPictureMemory();
    bench::drawing::PictureSettings settings = PictureSettingsOf(arguments);
    settings.keep_pictures = false; // each file's picture drawn once: memory follows the largest
    bench::drawing::PictureRenderer renderer(settings);
    bench::ScenarioRunner runner(bench, std::cout, &renderer, PictureFoldersOf(arguments.output));
    runner.SetNavigation(NavigationFilesOf(arguments));
    runner.Run(scenario);
    const std::vector<bench::Placement> &placements = bench.GetPanel().Placements();
    std::vector<std::filesystem::path> files;
    for (const bench::Placement &placement : placements)
        files.push_back(PictureFile(directory, placement.name));
    files.push_back(directory / "stack.png");
    // Each file is encoded while the next picture is drawn, the largest first,
    // and several side by side.
    bench::drawing::PngFiles writer(bench::drawing::PngCompression::File, std::size_t{64} << 20,
                                    bench::drawing::ThreadsFor(files.size()));
    writer.Write(renderer.StackFrame(placements, bench.Selection()).image, files.back());
    renderer.PlacementFrames(placements, bench.Selection(), [&](std::size_t index, bench::drawing::LiveFrame frame) {
        writer.Write(std::move(frame.image), files[index]);
    });
    writer.Finish();
    for (const std::filesystem::path &file : files)
        std::cout << "wrote " << file.string() << "\n";
    return runner.Result().failed == 0 ? 0 : 1;
}

int Serve(const Arguments &arguments)
{
    bench::live::ServeOptions options;
    options.module = arguments.module;
    if (!arguments.files.empty())
        options.scenario = arguments.files[0];
    options.pictures = PictureSettingsOf(arguments);
    options.server.bind = arguments.bind.value_or("127.0.0.1");
    options.server.port = arguments.port.value_or(8018);
    options.server.page_directory = BesideOr("page", bench::live::DefaultPageDirectory());
    options.server.tokenless_loopback = arguments.no_token;
    options.paused = arguments.paused;
    options.panel = arguments.panel;
    options.section = arguments.section;
    if (arguments.section && !arguments.panel)
        throw UsageError("--window and --vcockpit need --panel");
    options.flight = arguments.flight;
    options.watch = arguments.watch;
    options.bench_program = ExecutablePath();
    options.navigation = NavigationFilesOf(arguments);
    try {
        return bench::live::Serve(options, std::cout);
    } catch (const bench::live::PortTakenError &error) {
        throw std::runtime_error(std::string(error.what()) + " (a serve still running?); --port N serves on "
                                 "another port, --port 0 on a free one (./run.sh: AVSTACK_LIVE_PORT=N)");
    }
}

// The renderer for scenario `render` lines, where drawing is built in.
struct ScenarioPictures {
    explicit ScenarioPictures(const Arguments &arguments) : renderer(PictureSettingsOf(arguments)) {}
    bench::Renderer *Get() { return &renderer; }
    bench::drawing::DeferredRenderer renderer;
};

int Describe(const Arguments &arguments)
{
    bench::Bench bench(arguments.module);
    bench::ResourceScript script =
        bench::ResourceScript::Load(arguments.resources.value_or(DefaultResources(bench::SourceResourceScript())));
    std::vector<bench::GaugeObservation> gauges = bench::ObserveGauges(bench, script);
    if (!arguments.output) {
        bench::WriteGaugeReference(gauges, script, std::cout);
        return 0;
    }
    std::ostringstream text;
    bench::WriteGaugeReference(gauges, script, text);
    std::ofstream out(*arguments.output, std::ios::binary);
    out << text.str();
    out.close();
    if (!out)
        throw std::runtime_error(bench::CannotWriteFile("the gauge reference", *arguments.output));
    std::cout << "wrote " << arguments.output->string() << "\n";
    return 0;
}

// diff's words for its child processes, which read them as this one did.
std::vector<std::string> DiffWords(const Arguments &arguments)
{
    std::vector<std::string> words{"diff"};
    for (const std::filesystem::path &file : arguments.files)
        words.push_back(file.string());
    auto add = [&](const char *option, const std::string &value) {
        words.push_back(option);
        words.push_back(value);
    };
    if (arguments.html)
        add("--html", arguments.html->string());
    if (arguments.junit)
        add("--junit", arguments.junit->string());
    if (arguments.scale) {
        std::ostringstream scale;
        scale << std::setprecision(17) << *arguments.scale;
        add("--scale", scale.str());
    }
    if (arguments.font)
        add("--font", *arguments.font);
    if (arguments.resources)
        add("--resources", arguments.resources->string());
    return words;
}

int Diff(const Arguments &arguments)
{
    bench::diff::DiffCommandOptions options{.old_module = arguments.files[0],
                                            .new_module = arguments.files[1],
                                            .files = {arguments.files.begin() + 2, arguments.files.end()},
                                            .html = arguments.html,
                                            .junit = arguments.junit};
    // The modules run in child processes of this bench, so that a crash or
    // a hang in one ends only its child and is told by the side it was.
    std::optional<bench::diff::ChildChannel> child = bench::diff::ChildChannel::FromEnvironment();
    if (!child)
        return bench::diff::RunDiffInChildProcesses({.bench_program = ExecutablePath(),
                                                     .arguments = DiffWords(arguments),
                                                     .old_name = options.old_module.string(),
                                                     .new_name = options.new_module.string()},
                                                    std::cerr);
    bench::drawing::DrawnPictureComparer pictures(PictureSettingsOf(arguments));
    options.pictures = &pictures;
    return bench::diff::RunDiffChild(options, *child, std::cout, std::cerr);
}

int Fly(const Arguments &arguments)
{
    if (!arguments.output)
        throw UsageError("fly needs --output TRACK.csv, the track it writes");
    std::filesystem::path build_tree = AVSTACK_BUILD_TREE;
    bench::flight::FlyOptions options{
        .route = arguments.files[0],
        .output = *arguments.output,
        // scripts/jsbsim.sh unpacks into build/, beside each preset's folder.
        .unpacked_jsbsim = {ExecutableDirectory().parent_path() / bench::flight::UnpackedProgram,
                            build_tree.parent_path() / bench::flight::UnpackedProgram}};
    try {
        bench::flight::Fly(options, std::cout);
    } catch (const bench::flight::JsbsimMissing &error) {
        std::cerr << "avstack-bench: " << error.what() << "\n";
        return 2;
    }
    return 0;
}

int List(const Arguments &arguments)
{
    bench::Bench bench(arguments.module);
    bench::PrintGaugeList(bench.Linkage(), std::cout);
    return 0;
}

int Check(const Arguments &arguments)
{
    bench::Bench bench(arguments.module);
    std::vector<std::string> problems = bench::ValidateModule(bench.Linkage());
    // Only tables that passed are safe to run.
    if (problems.empty())
        problems = bench::RunEachGauge(bench);
    for (const std::string &problem : problems)
        std::cout << problem << "\n";
    std::cout << problems.size() << (problems.size() == 1 ? " problem" : " problems") << "\n";
    return problems.empty() ? 0 : 1;
}

int Show(const Arguments &arguments)
{
    bench::Scenario scenario = arguments.files.empty()
                                   ? bench::ParseScenario(bench::DefaultScenarioText(), bench::DefaultScenarioName)
                                   : bench::ReadScenarioFile(arguments.files[0]);
    bench::Bench bench(arguments.module);
    ScenarioPictures pictures(arguments);
    bench::ScenarioRunner runner(bench, std::cout, pictures.Get(), PictureFoldersOf(arguments.output));
    runner.SetNavigation(NavigationFilesOf(arguments));
    runner.Run(scenario);
    double ticks = bench.Variables().Number(TickCounterToken);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", ticks / bench::TicksPerSecond);
    std::cout << "after " << bench::FormatNumber(ticks) << " ticks (" << seconds << " s)\n";
    bench::PrintPanel(bench.GetPanel(), std::cout);
    return runner.Result().failed == 0 ? 0 : 1;
}

// How run starts a worker: this bench as `run-worker`, with the options
// that shape a file's run.
std::vector<std::string> WorkerCommand(const Arguments &arguments)
{
    std::vector<std::string> command{ExecutablePath().string(), "run-worker", "--module", arguments.module.string()};
    auto add = [&](const char *option, const std::optional<std::string> &value) {
        if (value) {
            command.push_back(option);
            command.push_back(*value);
        }
    };
    add("--scale", arguments.scale ? std::optional(bench::FormatNumber(*arguments.scale)) : std::nullopt);
    add("--output", arguments.output ? std::optional(arguments.output->string()) : std::nullopt);
    add("--font", arguments.font);
    add("--resources", arguments.resources ? std::optional(arguments.resources->string()) : std::nullopt);
    add("--navaids", arguments.navaids ? std::optional(arguments.navaids->string()) : std::nullopt);
    add("--track", arguments.track ? std::optional(arguments.track->string()) : std::nullopt);
    return command;
}

bool ErrorsGoToTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

int Run(const Arguments &arguments)
{
    ScenarioPictures pictures(arguments);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    bench::RunOptions options{.jobs = arguments.jobs.value_or(cores),
                              .worker_command = WorkerCommand(arguments),
                              .shard = arguments.shard,
                              .shards = arguments.shards,
                              .junit = arguments.junit,
                              .tap = arguments.tap,
                              .progress = ErrorsGoToTerminal(),
                              .navigation = NavigationFilesOf(arguments)};
    return bench::RunScenarioFiles(arguments.module, arguments.files, std::cout, std::cerr, pictures.Get(),
                                   PictureFoldersOf(arguments.output), options);
}

bench::validate::ValidateOptions ValidateOptionsOf(const Arguments &arguments)
{
    bench::validate::ValidateOptions options{
        .module = arguments.module,
        .resources = arguments.resources.value_or(DefaultResources(bench::SourceResourceScript())),
        .bench_program = ExecutablePath(),
        .junit = arguments.junit,
        .html = arguments.html,
        .only = arguments.only,
        .exclude = arguments.exclude,
        .why = arguments.why,
        .seed = arguments.seed,
        .level = arguments.level,
        .in_process = arguments.in_process,
    };
    try {
        bench::validate::CheckOptions(options);
    } catch (const std::invalid_argument &error) {
        throw UsageError(error.what());
    }
    return options;
}

int Validate(const Arguments &arguments)
{
    return bench::validate::RunValidate(ValidateOptionsOf(arguments), std::cout, std::cerr);
}

// One check of validate's, in a child process of validate.
int ValidateCheck(const Arguments &arguments)
{
    return bench::validate::RunValidateChild(ValidateOptionsOf(arguments));
}

// One of run's workers: file names in on standard input, results out.
int RunWorker(const Arguments &arguments)
{
    ScenarioPictures pictures(arguments);
    bench::FileRunner runner(arguments.module, pictures.Get(), PictureFoldersOf(arguments.output),
                             NavigationFilesOf(arguments));
    return bench::ServeRunWorker(runner, stdin, stdout);
}

std::string FullUsage()
{
    std::string text = std::string(UsageLine) + "\ncommands:\n";
    for (const CommandHelp &help : CommandHelps)
        text += help.text;
    return text + PictureHelp + NavigationHelp + ClosingHelp;
}

std::string CommandUsage(std::string_view command); // below the command table
std::string UnknownCommand(const std::string &word);

// `--help` prints the whole usage text, `help COMMAND` that command's part.
int Help(const Arguments &arguments)
{
    if (arguments.files.size() > 1)
        throw UsageError(arguments.command + " takes at most one COMMAND");
    std::cout << (arguments.files.empty() ? FullUsage() : CommandUsage(arguments.files[0].string()));
    return 0;
}

// Options a command does not take, and the reason it gives (after its name).
struct Refusal {
    unsigned groups = 0;
    const char *reason = nullptr;
};
constexpr Refusal NoPanel{PanelOptions,
                          "shows no panel.cfg: --panel, --window and --vcockpit are for render and serve"};
constexpr Refusal DrawsNothing{PictureOptions,
                               "draws nothing: --scale, --output, --font and --resources do not apply"};

// How many files a command takes, and what it says otherwise (after its name).
struct FileCount {
    std::size_t least = 0, most = SIZE_MAX;
    const char *reason = nullptr;
};
constexpr FileCount NoFiles{0, 0, "takes no files"};
constexpr FileCount OneFile{0, 1, "takes at most one file"};

struct CommandRow {
    std::string_view name;
    bool alias;        // left out of the list of commands
    unsigned options;  // OptionGroup flags it takes
    std::array<Refusal, 3> refusals; // checked in this order, for the options it does not take
    FileCount files;
    int (*run)(const Arguments &);
};

constexpr unsigned AllOptions =
    ModuleOption | PictureOptions | PanelOptions | ServeOptions | ReportOptions | RunOptions | NavigationOptions |
    ValidateOptions;

// In the order of the usage text; the dispatch and "did you mean" read these rows.
constexpr CommandRow Commands[] = {
    {.name = "list", .alias = false, .options = ModuleOption,
     .refusals = {DrawsNothing, NoPanel}, .files = NoFiles, .run = List},
    {.name = "run", .alias = false,
     .options = ModuleOption | PictureOptions | RunOptions | JunitOption | NavigationOptions,
     .refusals = {NoPanel}, .files = {1, SIZE_MAX, "needs at least one scenario FILE"},
     .run = Run},
    {.name = "check", .alias = false, .options = ModuleOption,
     .refusals = {DrawsNothing, NoPanel}, .files = NoFiles, .run = Check},
    {.name = "show", .alias = false, .options = ModuleOption | PictureOptions | NavigationOptions,
     .refusals = {NoPanel}, .files = OneFile, .run = Show},
    {.name = "render", .alias = false, .options = ModuleOption | PictureOptions | PanelOptions | NavigationOptions,
     .refusals = {}, .files = OneFile, .run = Render},
    {.name = "describe", .alias = false, .options = ModuleOption | OutputOption | ResourcesOption,
     .refusals = {NoPanel, {ScaleOption | FontOption, "draws nothing: --scale and --font do not apply"}},
     .files = {0, 0, "takes no files; --output FILE names where it writes"}, .run = Describe},
    {.name = "serve", .alias = false,
     .options = ModuleOption | ScaleOption | FontOption | ResourcesOption | PanelOptions | ServeOptions |
                NavigationOptions,
     .refusals = {Refusal{OutputOption, "writes no files: --output does not apply"}}, .files = OneFile, .run = Serve},
    {.name = "diff", .alias = false, .options = ScaleOption | FontOption | ResourcesOption | ReportOptions,
     .refusals = {NoPanel, {ModuleOption, "takes its two modules as OLD and NEW, not --module"},
                  {OutputOption, "writes its report with --html DIR, not --output"}},
     .files = {2, SIZE_MAX, "needs the OLD and NEW module files"}, .run = Diff},
    {.name = "fly", .alias = false, .options = OutputOption,
     .refusals = {NoPanel}, .files = {1, 1, "takes one ROUTE file"}, .run = Fly},
    {.name = "validate", .alias = false, .options = ModuleOption | ResourcesOption | ReportOptions | ValidateOptions,
     .refusals = {NoPanel, {ScaleOption | OutputOption | FontOption,
                            "draws nothing: --scale, --output and --font do not apply"}},
     .files = NoFiles, .run = Validate},
    {.name = "--help", .alias = false, .options = AllOptions, .refusals = {}, .files = {},
     .run = Help},
    {.name = "help", .alias = true, .options = AllOptions, .refusals = {}, .files = {},
     .run = Help},
    {.name = "-h", .alias = true, .options = AllOptions, .refusals = {}, .files = {},
     .run = Help},
    // validate's child processes, one a check.
    {.name = "validate-check", .alias = true, .options = ModuleOption | ResourcesOption | ValidateOptions,
     .refusals = {NoPanel}, .files = NoFiles, .run = ValidateCheck},
    // run's worker processes; not for people to type.
    {.name = "run-worker", .alias = true, .options = ModuleOption | PictureOptions | NavigationOptions,
     .refusals = {NoPanel}, .files = NoFiles, .run = RunWorker},
};

// "--bind, --port and --watch": the options of these groups, as the option table orders them.
std::string OptionNames(unsigned groups)
{
    std::vector<std::string_view> names;
    for (const Option &option : Options)
        if ((option.group & groups) != 0)
            names.push_back(option.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
    return text;
}

// The one command that takes a group of options no other command takes.
std::string_view OwnerOf(unsigned group)
{
    for (const CommandRow &row : Commands)
        if (row.options != AllOptions && (row.options & group) == group)
            return row.name;
    return {};
}

// Refuses what the row does not take, in the order a reader is best told it.
void CheckArguments(const CommandRow &row, const Arguments &arguments)
{
    for (unsigned owned : {ServeOptions, ReportOptions, RunOptions, ValidateOptions})
        if ((row.options & owned) == 0 && arguments.Given(owned))
            throw UsageError(OptionNames(owned) + " belong to " + std::string(OwnerOf(owned)));
    for (const Refusal &refusal : row.refusals)
        if (refusal.reason != nullptr && arguments.Given(refusal.groups))
            throw UsageError(arguments.command + " " + refusal.reason);
    if (unsigned refused = arguments.given & ~row.options)
        throw UsageError(arguments.command + " does not take " + OptionNames(refused));
    std::size_t files = arguments.files.size();
    if (files < row.files.least)
        throw UsageError(arguments.command + " " + row.files.reason);
    if (files > row.files.most) {
        // Naming them shows a word taken for a file, such as an option's value given twice.
        std::string given;
        for (std::size_t i = 0; i < files; ++i)
            given += std::string(i == 0 ? "" : i + 1 == files ? " and " : ", ") + arguments.files[i].string();
        throw UsageError(arguments.command + " " + row.files.reason + "; given " + given);
    }
}

const CommandRow *FindCommand(std::string_view name)
{
    for (const CommandRow &row : Commands)
        if (row.name == name)
            return &row;
    return nullptr;
}

std::string CommandList()
{
    std::string listed;
    for (const CommandRow &row : Commands)
        if (!row.alias)
            listed += (listed.empty() ? "" : ", ") + std::string(row.name);
    return "the commands are " + listed + " (avstack-bench --help tells what each does)";
}

// A mistyped command: a line or two, not the whole usage text.
std::string UnknownCommand(const std::string &word)
{
    std::vector<std::string_view> names;
    for (const CommandRow &row : Commands)
        names.push_back(row.name);
    std::string text = "unknown command '" + word + "'";
    if (std::optional<std::string_view> nearest = bench::NearestWord(word, names))
        text += "; did you mean " + std::string(*nearest) + "?";
    return text + "\n" + CommandList();
}

// A command's lines of the usage text, with the picture options where it takes them.
std::string CommandUsage(std::string_view command)
{
    const CommandRow *row = FindCommand(command);
    if (row == nullptr)
        throw UsageError(UnknownCommand(std::string(command)));
    if (row->run == Help)
        return FullUsage();
    std::string text = "usage of avstack-bench " + std::string(row->name) + ":\n";
    for (const CommandHelp &help : CommandHelps)
        if (help.command == row->name)
            text += help.text;
    if ((row->options & (ScaleOption | FontOption | ResourcesOption)) != 0)
        text += PictureHelp;
    if ((row->options & NavigationOptions) != 0)
        text += NavigationHelp;
    return text + ClosingHelp;
}

bool AsksForHelp(int count, char **words)
{
    for (int i = 2; i < count; ++i)
        if (std::string_view(words[i]) == "--help" || std::string_view(words[i]) == "-h")
            return true;
    return false;
}

// Under a usage error's line: where to read what the command takes.
std::string WhereToLook(const CommandRow &row)
{
    if (row.run == Help)
        return "avstack-bench --help lists the commands and what each takes";
    return "avstack-bench " + std::string(row.name) + " --help tells what " + std::string(row.name) + " takes";
}

} // namespace

int main(int count, char **words)
{
    if (count < 2) {
        std::cerr << "avstack-bench: no command given\n" << CommandList() << "\n";
        return 2;
    }
    const CommandRow *row = FindCommand(words[1]);
    if (row == nullptr) {
        std::cerr << "avstack-bench: " << UnknownCommand(words[1]) << "\n";
        return 2;
    }
    try {
        if (AsksForHelp(count, words)) {
            std::cout << CommandUsage(row->name);
            return 0;
        }
        Arguments arguments = ParseArguments(count, words);
        CheckArguments(*row, arguments);
        return row->run(arguments);
    } catch (const UsageError &error) {
        std::cout.flush();
        std::cerr << "avstack-bench: " << error.what() << "\n" << WhereToLook(*row) << "\n";
        return 2;
    } catch (const std::exception &error) {
        std::cout.flush();
        std::cerr << "avstack-bench: " << error.what() << "\n";
        return 2;
    }
}
