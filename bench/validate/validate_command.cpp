#include "bench/validate/validate_command.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/diff/child_process.h"
#include "bench/host/child_processes.h"
#include "bench/diff/markup.h"
#include "bench/base/nearest_word.h"
#include "bench/validate/check.h"
#include "bench/validate/tick_watch.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace bench::validate {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *ChannelVariable = "AVSTACK_VALIDATE_CHANNEL";
constexpr const char *ChannelWord = "check";

// One check as reported.
struct Result {
    const CheckRecord *check;
    Outcome outcome;
    double seconds = 0;
};

std::string OneLine(std::string text)
{
    for (char &c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

// The child's channel: lines to the parent.
class Channel {
public:
    static std::optional<Channel> FromEnvironment()
    {
        const char *value = std::getenv(ChannelVariable);
        if (value == nullptr)
            return std::nullopt;
        std::string text = value;
        std::string prefix = std::string(ChannelWord) + " ";
        char *end = nullptr;
        long long handle = text.starts_with(prefix) ? std::strtoll(text.c_str() + prefix.size(), &end, 10) : -1;
        if (handle < 0 || end == nullptr || *end != '\0')
            throw std::runtime_error(std::string(ChannelVariable) + " is not \"check HANDLE\": \"" + text + "\"");
        return Channel(static_cast<std::intptr_t>(handle));
    }

    void Tell(const std::string &word, const std::string &text) const
    {
        WriteWhole(handle_, word + " " + OneLine(text) + "\n");
    }

private:
    explicit Channel(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

#if defined(_WIN32)
LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS *exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

CheckContext ContextOf(const ValidateOptions &options)
{
    CheckContext context;
    context.module = options.module;
    context.resources = options.resources;
    context.seed = options.seed;
    context.level = options.level;
    return context;
}

Outcome RunHere(const CheckRecord &check, const CheckContext &context,
               std::function<void(const Finding &)> found = nullptr)
{
    Report report(std::move(found));
    try {
        check.run(context, report);
    } catch (const std::exception &error) {
        report.Fail("", std::string("the check could not go on: ") + error.what());
    }
    return report.Take();
}

std::vector<std::string> ChildArguments(const ValidateOptions &options, const CheckRecord &check)
{
    return {"validate-check", "--module", options.module.string(), "--resources", options.resources.string(),
            "--only", std::string(check.name), "--seed", std::to_string(options.seed), "--level",
            std::to_string(options.level)};
}

// Reads the child's lines on a thread of its own, so that the deadline can
// be kept while a check runs.
class ChildLines {
public:
    explicit ChildLines(diff::ChildProcess &child)
        : reader_([this, &child] {
              char chunk[4096];
              for (std::size_t count; (count = child.Read(chunk, sizeof chunk)) > 0;)
                  text_.append(chunk, count);
          })
    {
    }
    ~ChildLines()
    {
        if (reader_.joinable())
            reader_.join();
    }
    // Everything it wrote, once it has closed its end (ended).
    std::string Take()
    {
        if (reader_.joinable())
            reader_.join();
        return text_;
    }

private:
    std::string text_;
    std::thread reader_;
};

Outcome RunInChild(const ValidateOptions &options, const CheckRecord &check)
{
    diff::ChildProcess child(options.bench_program, ChildArguments(options, check), ChannelVariable, ChannelWord);
    ChildLines lines(child);
    std::optional<ChildEnding> ended = child.Ended(options.deadline);
    if (!ended)
        child.End();
    std::istringstream told(lines.Take());
    Report report;
    std::string gauge; // the one it was calling last
    bool done = false;
    for (std::string line; std::getline(told, line);) {
        std::size_t space = line.find(' ');
        std::string word = line.substr(0, space), text = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "at") {
            gauge = text;
        } else if (word == "finding") {
            std::size_t tab = text.find('|');
            report.Fail(text.substr(0, tab), tab == std::string::npos ? "" : text.substr(tab + 1));
        } else if (word == "note") {
            report.Note(text);
        } else if (word == "skip") {
            report.Skip(text);
        } else if (word == "done") {
            done = true;
        }
    }
    if (!ended)
        report.Fail(gauge, "it hung: the check did not end within " + std::to_string(options.deadline.count() / 1000) +
                               " s");
    else if (ended->crashed)
        report.Fail(gauge, "it crashed: " + ended->how);
    else if (!done || ended->exit_code != 0)
        report.Fail(gauge, "the check's process ended with exit status " + std::to_string(ended->exit_code) +
                               " before it finished");
    return report.Take();
}

std::string Replay(const ValidateOptions &options, const CheckRecord &check)
{
    return "avstack-bench validate --module " + options.module.string() + " --only " + std::string(check.name) +
           " --seed " + std::to_string(options.seed) + " --level " + std::to_string(options.level);
}

const char *VerdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed: return "PASS";
    case Verdict::Failed: return "FAIL";
    case Verdict::Skipped: return "SKIP";
    }
    return "?";
}

std::string FindingText(const Finding &finding)
{
    return finding.gauge.empty() ? finding.text : finding.gauge + ": " + finding.text;
}

void WriteJunit(const ValidateOptions &options, const std::vector<Result> &results, double seconds)
{
    std::size_t failures = 0, skipped = 0;
    for (const Result &result : results) {
        failures += result.outcome.verdict == Verdict::Failed;
        skipped += result.outcome.verdict == Verdict::Skipped;
    }
    std::ofstream file(*options.junit, std::ios::binary);
    using diff::EscapeAttribute, diff::EscapeText;
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"validate "
         << EscapeAttribute(options.module.filename().string()) << "\" tests=\"" << results.size()
         << "\" failures=\"" << failures << "\" skipped=\"" << skipped << "\" time=\"" << time << "\">\n";
    for (const Result &result : results) {
        std::snprintf(time, sizeof time, "%.3f", result.seconds);
        file << "    <testcase classname=\"validate\" name=\"" << EscapeAttribute(result.check->name) << "\" time=\""
             << time << "\">";
        if (result.outcome.verdict == Verdict::Failed) {
            std::string lines;
            for (const Finding &finding : result.outcome.findings)
                lines += FindingText(finding) + "\n";
            lines += "rule: " + std::string(result.check->rule) + "\nreplay: " + Replay(options, *result.check) + "\n";
            file << "\n      <failure message=\"" << EscapeAttribute(FindingText(result.outcome.findings.front()))
                 << "\">" << EscapeText(lines) << "</failure>\n    ";
        } else if (result.outcome.verdict == Verdict::Skipped) {
            file << "\n      <skipped message=\"" << EscapeAttribute(result.outcome.skip_reason) << "\"/>\n    ";
        }
        file << "</testcase>\n";
    }
    file << "  </testsuite>\n</testsuites>\n";
    if (!file)
        throw std::runtime_error("cannot write " + options.junit->string());
}

void WriteHtml(const ValidateOptions &options, const std::vector<Result> &results)
{
    std::filesystem::create_directories(*options.html);
    std::filesystem::path path = *options.html / "index.html";
    std::ofstream file(path, std::ios::binary);
    using diff::EscapeText;
    file << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>validate "
         << EscapeText(options.module.filename().string())
         << "</title>\n<style>\nbody { font: 14px sans-serif; margin: 2em; }\ntable { border-collapse: collapse; }\n"
            "td, th { border: 1px solid #ccc; padding: 4px 8px; text-align: left; vertical-align: top; }\n"
            ".PASS { color: #070; } .FAIL { color: #b00; font-weight: bold; } .SKIP { color: #777; }\n"
            "</style>\n</head>\n<body>\n<h1>validate "
         << EscapeText(options.module.string()) << "</h1>\n<p>seed " << options.seed << ", level " << options.level
         << "</p>\n<table>\n<tr><th>check</th><th>verdict</th><th>rule</th><th>what was found</th></tr>\n";
    for (const Result &result : results) {
        const char *word = VerdictWord(result.outcome.verdict);
        file << "<tr><td>" << EscapeText(result.check->name) << "</td><td class=\"" << word << "\">" << word
             << "</td><td>" << EscapeText(result.check->rule) << "</td><td>";
        for (const Finding &finding : result.outcome.findings)
            file << EscapeText(FindingText(finding)) << "<br>\n";
        if (result.outcome.verdict == Verdict::Failed)
            file << "<code>" << EscapeText(Replay(options, *result.check)) << "</code>";
        if (result.outcome.verdict == Verdict::Skipped)
            file << EscapeText(result.outcome.skip_reason);
        for (const std::string &note : result.outcome.notes)
            file << "<br>\nnote: " << EscapeText(note);
        file << "</td></tr>\n";
    }
    file << "</table>\n</body>\n</html>\n";
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

bool Selected(const ValidateOptions &options, const CheckRecord &check)
{
    auto named = [&](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), check.name) != names.end();
    };
    return options.only.empty() || named(options.only);
}

} // namespace

void CheckOptions(const ValidateOptions &options)
{
    std::vector<std::string_view> names;
    for (const CheckRecord &check : Checks())
        names.push_back(check.name);
    auto known = [&](const std::string &name) {
        if (FindCheck(name) != nullptr)
            return;
        std::string text = "no check is called " + name;
        if (std::optional<std::string_view> nearest = NearestWord(name, names))
            text += "; did you mean " + std::string(*nearest) + "?";
        throw std::invalid_argument(text);
    };
    for (const std::string &name : options.only)
        known(name);
    for (const std::string &name : options.exclude)
        known(name);
    if (!options.exclude.empty() && options.why.empty())
        throw std::invalid_argument("--exclude needs --why TEXT: a check left out says why in the report");
    if (options.exclude.empty() && !options.why.empty())
        throw std::invalid_argument("--why gives the reason of an --exclude");
    if (options.level < 1 || options.level > 3)
        throw std::invalid_argument("--level needs 1, 2 or 3");
}

int RunValidate(const ValidateOptions &options, std::ostream &out, std::ostream &errors)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(options.module, error)) {
        errors << "avstack-bench validate: cannot read the module " << options.module.string() << "\n";
        return 2;
    }
    out << "validate " << options.module.string() << ", seed " << options.seed << ", level " << options.level
        << (options.in_process ? ", in this process" : "") << "\n";
    Clock::time_point started = Clock::now();
    std::vector<Result> results;
    for (const CheckRecord &check : Checks()) {
        if (!Selected(options, check))
            continue;
        Result result{&check, {}, 0};
        Clock::time_point check_started = Clock::now();
        if (std::find(options.exclude.begin(), options.exclude.end(), check.name) != options.exclude.end()) {
            result.outcome.verdict = Verdict::Skipped;
            result.outcome.skip_reason = "excluded: " + options.why;
        } else if (check.level > options.level) {
            result.outcome.verdict = Verdict::Skipped;
            result.outcome.skip_reason = "a level " + std::to_string(check.level) + " check, above --level " +
                                         std::to_string(options.level);
        } else if (options.in_process) {
            result.outcome = RunHere(check, ContextOf(options));
        } else {
            try {
                result.outcome = RunInChild(options, check);
            } catch (const std::exception &start_error) {
                errors << "avstack-bench validate: " << start_error.what() << "\n";
                return 2;
            }
        }
        result.seconds = std::chrono::duration<double>(Clock::now() - check_started).count();
        const Outcome &outcome = result.outcome;
        out << VerdictWord(outcome.verdict) << " " << check.name;
        if (outcome.verdict == Verdict::Skipped)
            out << ": " << outcome.skip_reason;
        out << "\n";
        for (const Finding &finding : outcome.findings)
            out << "  " << FindingText(finding) << "\n";
        if (outcome.verdict == Verdict::Failed)
            out << "  rule: " << check.rule << "\n  replay: " << Replay(options, check) << "\n";
        for (const std::string &note : outcome.notes)
            out << "  note: " << note << "\n";
        out.flush();
        results.push_back(std::move(result));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::size_t passed = 0, failed = 0, skipped = 0;
    for (const Result &result : results) {
        passed += result.outcome.verdict == Verdict::Passed;
        failed += result.outcome.verdict == Verdict::Failed;
        skipped += result.outcome.verdict == Verdict::Skipped;
    }
    char took[32];
    std::snprintf(took, sizeof took, "%.1f", seconds);
    out << results.size() << (results.size() == 1 ? " check: " : " checks: ") << passed << " passed, " << failed << " failed, " << skipped
        << " skipped in " << took << " s\n";
    if (options.junit) {
        WriteJunit(options, results, seconds);
        out << "wrote " << options.junit->string() << "\n";
    }
    if (options.html) {
        WriteHtml(options, results);
        out << "wrote " << (*options.html / "index.html").string() << "\n";
    }
    return failed == 0 ? 0 : 1;
}

int RunValidateChild(const ValidateOptions &options)
{
    std::optional<Channel> channel = Channel::FromEnvironment();
    if (!channel || options.only.size() != 1)
        throw std::runtime_error("validate-check is validate's own child: run avstack-bench validate");
    const CheckRecord *check = FindCheck(options.only.front());
    if (check == nullptr)
        throw std::runtime_error("no check is called " + options.only.front());
#if defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndWithTheExceptionCode);
#elif !defined(__SANITIZE_ADDRESS__)
    // The allocation counter must come first in the library list: the check
    // starts again with it there.
    if (check->run == FindCheck("tick-calls")->run && dlsym(RTLD_DEFAULT, TickWatchBeginName) == nullptr &&
        std::getenv("AVSTACK_TICK_WATCH_TRIED") == nullptr) {
        std::filesystem::path watch = options.bench_program.parent_path() / TickWatchFile;
        std::error_code error;
        if (std::filesystem::is_regular_file(watch, error)) {
            setenv("LD_PRELOAD", watch.c_str(), 1);
            setenv("AVSTACK_TICK_WATCH_TRIED", "1", 1);
            std::vector<std::string> arguments = ChildArguments(options, *check);
            arguments.insert(arguments.begin(), options.bench_program.string());
            std::vector<char *> words;
            for (std::string &argument : arguments)
                words.push_back(argument.data());
            words.push_back(nullptr);
            execv(options.bench_program.c_str(), words.data());
        }
    }
#endif
    CheckContext context = ContextOf(options);
    context.entering = [&](std::string_view gauge) { channel->Tell("at", std::string(gauge)); };
    Outcome outcome = RunHere(*check, context, [&](const Finding &finding) {
        channel->Tell("finding", finding.gauge + "|" + finding.text);
    });
    for (const std::string &note : outcome.notes)
        channel->Tell("note", note);
    if (outcome.verdict == Verdict::Skipped)
        channel->Tell("skip", outcome.skip_reason);
    channel->Tell("done", "");
    return 0;
}

} // namespace bench::validate
