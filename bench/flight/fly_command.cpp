#include "bench/flight/fly_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "bench/flight/jsbsim_files.h"
#include "bench/flight/jsbsim_program.h"
#include "bench/flight/route.h"
#include "bench/flight/track_conversion.h"
#include "bench/host/file_problem.h"

#if !defined(_WIN32)
#include <stdlib.h>
#endif

namespace bench::flight {

namespace {

constexpr const char *LogFile = "jsbsim.log";

// A fresh folder in the temporary directory, removed with everything in it.
class RunFolder {
public:
    RunFolder()
    {
#if defined(_WIN32)
        std::random_device random;
        for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
            std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("avstack-fly-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error))
                path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("cannot make a folder for JSBSim's files in " +
                                     std::filesystem::temp_directory_path().string());
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "avstack-fly-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for JSBSim's files in " +
                                     std::filesystem::temp_directory_path().string());
        path_ = pattern;
#endif
    }
    ~RunFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::optional<std::string> Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// The last few lines JSBSim wrote, where it says what went wrong.
std::string LogTail(const std::filesystem::path &log)
{
    std::optional<std::string> text = ReadFileStart(log, std::size_t{16} << 20);
    if (!text)
        return "it wrote no log";
    std::vector<std::string> lines;
    std::istringstream stream(*text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(line);
    }
    if (lines.empty())
        return "its log is empty";
    std::string tail;
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
        tail += (tail.empty() ? "" : " / ") + lines[i];
    return "its log ends: " + tail;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

void Fly(const FlyOptions &options, std::ostream &out)
{
    Route route = ReadRoute(options.route);
    std::optional<std::filesystem::path> program =
        FindJsbsim(Environment(ProgramVariable), Environment("PATH").value_or(""), options.unpacked_jsbsim);
    if (!program)
        throw JsbsimMissing(std::string("fly needs JSBSim, which is not on the PATH nor in build/jsbsim (nor named "
                                        "by ") +
                            ProgramVariable + "); scripts/jsbsim.sh unpacks it there from Debian's flightgear "
                                              "package, its program alone");
    std::filesystem::path absolute_program = std::filesystem::absolute(*program);

    RunFolder folder;
    WriteRunFolder(route, folder.Path());
    double limit_seconds = FlightTimeLimitSeconds(route);
    // JSBSim flies hundreds of times faster than real time; a minute more for a busy machine.
    auto deadline = std::chrono::milliseconds(60000 + static_cast<long long>(limit_seconds * 20));
    std::filesystem::path log = folder.Path() / LogFile;
    auto started = std::chrono::steady_clock::now();
    JsbsimEnding ending = RunJsbsim(absolute_program,
                                    {"--root=.", "--script=" + std::string(ScriptFile),
                                     "--logdirectivefile=" + std::string(OutputDirectivesFile), "--nohighlight"},
                                    folder.Path(), log, deadline);
    double run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string flying = program->string() + " flying " + route.file;
    if (!ending.finished)
        throw std::runtime_error(flying + " did not finish within " + Seconds(deadline.count() / 1000.0) +
                                 " s and was ended; " + LogTail(log));
    if (ending.crashed)
        throw std::runtime_error(flying + " crashed: " + ending.how + "; " + LogTail(log));
    if (ending.exit_code != 0)
        throw std::runtime_error(flying + " failed with exit status " + std::to_string(ending.exit_code) + "; " +
                                 LogTail(log));

    std::filesystem::path flight_file = folder.Path() / FlightFile;
    std::ifstream flight_csv(flight_file, std::ios::binary);
    if (!flight_csv)
        throw std::runtime_error(flying + " wrote no " + std::string(FlightFile) + "; " + LogTail(log));
    // Into a file beside the output, renamed over it once whole.
    std::filesystem::path partial = options.output;
    partial += ".partial";
    std::ofstream track(partial, std::ios::binary);
    if (!track)
        throw std::runtime_error(CannotWriteFile("the track", options.output));
    ConvertedFlight converted;
    try {
        converted = ConvertFlight(flight_csv, "JSBSim's " + std::string(FlightFile), track);
        track.close();
        if (!track)
            throw std::runtime_error(CannotWriteFile("the track", options.output));
        // The script ends the run at the last waypoint; a flight that ran to
        // its limit lost its way.
        if (converted.seconds + 1 >= limit_seconds) {
            std::size_t leg = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(converted.last_leg, 1)), 1,
                                                      route.waypoints.size());
            const Waypoint &missed = route.waypoints[leg - 1];
            throw std::runtime_error(route.file + ":" + std::to_string(missed.line) + ": the aircraft did not pass " +
                                     missed.name + " within the flight's limit of " + Seconds(limit_seconds) + " s");
        }
        std::error_code error;
        std::filesystem::rename(partial, options.output, error);
        if (error)
            throw std::runtime_error(CannotWriteFile("the track", options.output));
    } catch (...) {
        track.close();
        std::error_code error;
        std::filesystem::remove(partial, error);
        throw;
    }
    out << "wrote " << options.output.string() << ": " << converted.rows << " rows, " << Seconds(converted.seconds)
        << " s of flight over " << route.waypoints.size() << " waypoints (JSBSim took " << Seconds(run_seconds)
        << " s)\n";
}

} // namespace bench::flight
