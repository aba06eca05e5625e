#include "bench/diff/diff_reports.h"

#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>

#include "bench/diff/markup.h"
#include "bench/host/file_problem.h"
#include "bench/scenario/check_report.h"

namespace bench::diff {

namespace {

std::string Plural(std::size_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string CountLine(const DiffResult &result)
{
    if (result.Count() == 0)
        return "no differences";
    return Plural(result.Count(), "difference", "differences") + " in " +
           Plural(result.files.size(), "file", "files");
}

// The differences of one file and subject, in the order first seen.
std::vector<const Difference *> DifferencesOf(const DiffResult &result, const std::string &file,
                                              const std::string &subject)
{
    std::vector<const Difference *> found;
    for (const Difference &difference : result.differences)
        if (difference.file == file && difference.subject == subject)
            found.push_back(&difference);
    return found;
}

void WriteFile(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    out.close();
    if (!out)
        throw std::runtime_error(CannotWriteFile("the report file", file));
}

// A placement's name in a file name: letters, digits, '_' and '-' only.
std::string FileWord(const std::string &name)
{
    std::string word;
    for (char c : name.substr(0, 60))
        word += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return word;
}

constexpr const char *ReportStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 24px; color: #1d1f21; background: #fafafa; }
h1 { font-size: 22px; margin: 0 0 8px; }
h2 { font-size: 17px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; }
h2 span, .note { color: #666; font-weight: normal; }
code { background: #eee; padding: 1px 4px; border-radius: 3px; }
.count { font-size: 16px; font-weight: 600; }
.count.none { color: #1a7f37; }
.count.some { color: #b3261e; }
.pictures { margin: 12px 0 20px; }
.pictures > figcaption { font-weight: 600; margin-bottom: 6px; }
.side-by-side { display: flex; gap: 12px; align-items: flex-start; }
.side-by-side figure { margin: 0; flex: 0 1 auto; min-width: 0; }
.side-by-side img { display: block; background: #3a3d41; max-width: 100%; height: auto; }
.side-by-side figcaption { color: #444; text-align: center; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; vertical-align: top; padding: 4px 8px; border-bottom: 1px solid #ddd; }
th { background: #eee; }
td.reading { font-family: ui-monospace, monospace; white-space: pre-wrap; word-break: break-word; }
)";

} // namespace

std::string DifferenceLine(const Difference &difference)
{
    return difference.subject + ", tick " + FormatNumber(difference.tick) + " of " + difference.file + ": " +
           difference.what + ": old " + difference.old_reading + ", new " + difference.new_reading + " (at " +
           Plural(difference.ticks, "tick", "ticks") + ")";
}

std::string PictureNote(const DiffResult &result)
{
    if (!result.pictures_compared)
        return "pictures not compared: this bench is built without drawing";
    return "pictures compared once a simulated second (every " + std::to_string(PictureEveryTicks) +
           " ticks), at the end of each file and where a placement's readings first part";
}

void WriteSummary(const DiffResult &result, const ComparedModules &modules, std::ostream &out, std::size_t lines)
{
    out << "old " << modules.old_name << ", new " << modules.new_name << "\n";
    for (std::size_t i = 0; i < result.differences.size() && i < lines; ++i)
        out << DifferenceLine(result.differences[i]) << "\n";
    if (result.Count() > lines)
        out << "... and " << result.Count() - lines << " more (--html DIR or --junit FILE lists them)\n";
    std::string files;
    for (const FileOutcome &file : result.files)
        files += (files.empty() ? "" : "; ") + file.file + ": " + FormatNumber(file.ticks) + " ticks";
    out << files << "\n" << PictureNote(result) << "\n" << CountLine(result) << "\n";
}

void WriteJunit(const DiffResult &result, const ComparedModules &modules, const std::filesystem::path &file)
{
    std::ostringstream suites;
    std::size_t tests = 0, failures = 0;
    for (const FileOutcome &outcome : result.files) {
        std::ostringstream cases;
        std::size_t suite_failures = 0;
        for (const std::string &subject : outcome.subjects) {
            std::vector<const Difference *> found = DifferencesOf(result, outcome.file, subject);
            cases << "    <testcase classname=\"" << EscapeAttribute("diff." + outcome.file) << "\" name=\""
                  << EscapeAttribute(subject) << "\"";
            if (found.empty()) {
                cases << "/>\n";
                continue;
            }
            ++suite_failures;
            std::string lines;
            for (const Difference *difference : found)
                lines += DifferenceLine(*difference) + "\n";
            cases << ">\n      <failure type=\"difference\" message=\"" << EscapeAttribute(DifferenceLine(*found[0]))
                  << "\">" << EscapeText(lines) << "</failure>\n    </testcase>\n";
        }
        if (result.unlisted > 0 && &outcome == &result.files.back()) {
            ++suite_failures;
            cases << "    <testcase classname=\"diff\" name=\"unlisted\">\n      <failure type=\"difference\" message=\""
                  << result.unlisted << " more differences, counted and not listed\"/>\n    </testcase>\n";
        }
        std::size_t suite_tests = outcome.subjects.size() + (result.unlisted > 0 && &outcome == &result.files.back());
        tests += suite_tests;
        failures += suite_failures;
        suites << "  <testsuite name=\"" << EscapeAttribute(outcome.file) << "\" tests=\"" << suite_tests
               << "\" failures=\"" << suite_failures << "\" errors=\"0\">\n    <properties>\n"
               << "      <property name=\"old\" value=\"" << EscapeAttribute(modules.old_name) << "\"/>\n"
               << "      <property name=\"new\" value=\"" << EscapeAttribute(modules.new_name) << "\"/>\n"
               << "      <property name=\"ticks\" value=\"" << FormatNumber(outcome.ticks) << "\"/>\n"
               << "    </properties>\n"
               << cases.str() << "  </testsuite>\n";
    }
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"avstack-bench diff\" tests=\"" << tests
        << "\" failures=\"" << failures << "\" errors=\"0\">\n"
        << suites.str() << "</testsuites>\n";
    WriteFile(file, xml.str());
}

void WriteHtmlReport(const DiffResult &result, const ComparedModules &modules, const std::filesystem::path &directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory / "pictures", error);
    if (error)
        throw std::runtime_error("cannot make the report's directory " + (directory / "pictures").string() + ": " +
                                 error.message());
    std::ostringstream html;
    html << "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>avstack-bench diff</title>\n<style>" << ReportStyle << "</style>\n</head>\n<body>\n"
         << "<h1>avstack-bench diff</h1>\n"
         << "<p>old <code>" << EscapeText(modules.old_name) << "</code>, new <code>" << EscapeText(modules.new_name)
         << "</code></p>\n"
         << "<p class=\"count " << (result.Count() == 0 ? "none" : "some") << "\">" << EscapeText(CountLine(result))
         << "</p>\n<p class=\"note\">" << EscapeText(PictureNote(result)) << "</p>\n";

    std::size_t picture_number = 0;
    for (const FileOutcome &outcome : result.files) {
        html << "<h2>" << EscapeText(outcome.file) << " <span>" << FormatNumber(outcome.ticks) << " ticks</span></h2>\n";
        for (const PictureDifference &picture : result.pictures) {
            if (picture.file != outcome.file)
                continue;
            std::string stem = std::to_string(++picture_number) + "-" + FileWord(picture.placement);
            const std::pair<const char *, const std::string *> shown[] = {
                {"old", &picture.old_png}, {"new", &picture.new_png}, {"difference", &picture.difference_png}};
            html << "<figure class=\"pictures\">\n<figcaption>" << EscapeText(picture.placement) << " at tick "
                 << FormatNumber(picture.tick) << ": " << picture.differing_pixels << " pixels differ</figcaption>\n"
                 << "<div class=\"side-by-side\">\n";
            for (auto [word, png] : shown) {
                std::string name = stem + "-" + word + ".png";
                WriteFile(directory / "pictures" / name, *png);
                html << "<figure><img src=\"pictures/" << name << "\" alt=\"" << EscapeAttribute(picture.placement)
                     << ", " << word << "\"><figcaption>"
                     << (std::string_view(word) == "difference" ? "difference (red: pixels that differ)" : word)
                     << "</figcaption></figure>\n";
            }
            html << "</div>\n</figure>\n";
        }
        std::ostringstream rows;
        for (const Difference &difference : result.differences) {
            if (difference.file != outcome.file)
                continue;
            rows << "<tr><td>" << EscapeText(difference.subject) << "</td><td>" << FormatNumber(difference.tick)
                 << "</td><td>" << EscapeText(difference.what) << "</td><td class=\"reading\">"
                 << EscapeText(difference.old_reading) << "</td><td class=\"reading\">"
                 << EscapeText(difference.new_reading) << "</td><td>" << difference.ticks << "</td></tr>\n";
        }
        if (rows.str().empty())
            html << "<p>no differences</p>\n";
        else
            html << "<table>\n<thead><tr><th>gauge or log</th><th>first tick</th><th>what</th><th>old</th>"
                 << "<th>new</th><th>ticks</th></tr></thead>\n<tbody>\n"
                 << rows.str() << "</tbody>\n</table>\n";
    }
    if (result.unlisted > 0)
        html << "<p class=\"note\">" << result.unlisted << " more differences, counted and not listed</p>\n";
    html << "</body>\n</html>\n";
    WriteFile(directory / "index.html", html.str());
}

} // namespace bench::diff
