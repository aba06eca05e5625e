#include "bench/panel/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>

#include "bench/base/letter_case.h"
#include "bench/host/file_problem.h"

namespace bench {

namespace {

// What a line says is wrong; the caller adds file and line.
struct LineError {
    std::string message;
};

std::string_view Trim(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// `prefix` then one to `digits` digits, ignoring case: "Window00", "gauge7", "file_1024".
std::optional<int> NumberedName(std::string_view name, std::string_view prefix, std::size_t most_digits = 3)
{
    if (name.size() <= prefix.size() || name.size() > prefix.size() + most_digits ||
        LowerCase(name.substr(0, prefix.size())) != prefix)
        return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

// Where a comment starts in a line: at `;` or `//`, whichever comes first.
std::size_t CommentStart(std::string_view line)
{
    return std::min(line.find(';'), line.find("//"));
}

std::vector<std::string_view> SplitFields(std::string_view value)
{
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t comma = value.find(',');
        fields.push_back(Trim(value.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        value.remove_prefix(comma + 1);
    }
}

std::optional<int> WholeNumber(std::string_view field, int lowest, int highest)
{
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    int number = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || number < lowest ||
        number > highest)
        return std::nullopt;
    return number;
}

const std::string Side = std::to_string(PanelLargestSide);

PanelSizeMm ReadSizeMm(std::string_view value, int line)
{
    std::vector<std::string_view> fields = SplitFields(value);
    std::optional<int> width, height;
    bool fits = fields.size() <= 2;
    if (fits) {
        width = WholeNumber(fields[0], 1, PanelLargestSide);
        if (fields.size() == 2)
            height = WholeNumber(fields[1], 1, PanelLargestSide);
    }
    if (!fits || !width || (fields.size() == 2 && !height))
        throw LineError{"size_mm needs WIDTH[,HEIGHT], whole numbers from 1 to " + Side + ", not \"" +
                        std::string(value) + "\""};
    return {*width, height, line};
}

PanelPixelSize ReadPixelSize(std::string_view value)
{
    std::vector<std::string_view> fields = SplitFields(value);
    std::optional<int> width, height;
    if (fields.size() == 2) {
        width = WholeNumber(fields[0], 1, PanelLargestSide);
        height = WholeNumber(fields[1], 1, PanelLargestSide);
    }
    if (!width || !height)
        throw LineError{"pixel_size needs WIDTH,HEIGHT, two whole numbers from 1 to " + Side + ", not \"" +
                        std::string(value) + "\""};
    return {*width, *height};
}

Rgb ReadColour(std::string_view key, std::string_view value)
{
    std::vector<std::string_view> fields = SplitFields(value);
    std::optional<int> parts[3];
    if (fields.size() == 3)
        for (std::size_t i = 0; i < 3; ++i)
            parts[i] = WholeNumber(fields[i], 0, 255);
    if (!parts[0] || !parts[1] || !parts[2])
        throw LineError{std::string(key) + " needs R,G,B, three whole numbers from 0 to 255, not \"" +
                        std::string(value) + "\""};
    return {static_cast<uint8_t>(*parts[0]), static_cast<uint8_t>(*parts[1]), static_cast<uint8_t>(*parts[2])};
}

PanelGauge ReadGauge(std::string_view key, int number, std::string_view value)
{
    const std::string form = std::string(key) + " needs FILE!GAUGE, X, Y[, W[, H]]";
    std::vector<std::string_view> fields = SplitFields(value);
    if (fields.size() < 3 || fields.size() > 5)
        throw LineError{form + ": " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                        " given"};
    std::size_t bang = fields[0].find('!');
    if (bang == std::string_view::npos)
        throw LineError{form + ": \"" + std::string(fields[0]) + "\" has no '!' between file and gauge"};
    PanelGauge gauge{number, 0, std::string(Trim(fields[0].substr(0, bang))),
                     std::string(Trim(fields[0].substr(bang + 1))), 0, 0, std::nullopt, std::nullopt};
    if (gauge.file.empty() || gauge.gauge.empty() || gauge.gauge.find('!') != std::string::npos)
        throw LineError{form + ": \"" + std::string(fields[0]) + "\" needs one file name, '!' and one gauge name"};
    const char *names[] = {"X", "Y", "W", "H"};
    std::optional<int> numbers[4];
    for (std::size_t i = 1; i < fields.size(); ++i) {
        bool position = i <= 2;
        numbers[i - 1] = position ? WholeNumber(fields[i], -PanelLargestSide, PanelLargestSide)
                                  : WholeNumber(fields[i], 1, PanelLargestSide);
        if (!numbers[i - 1])
            throw LineError{std::string(key) + ": " + names[i - 1] + " needs a whole number from " +
                            (position ? "-" + Side : std::string("1")) + " to " + Side + ", not \"" +
                            std::string(fields[i]) + "\""};
    }
    gauge.x = *numbers[0];
    gauge.y = *numbers[1];
    gauge.width = numbers[2];
    gauge.height = numbers[3];
    return gauge;
}

// The section being read, where each of its keys stood, and its bitmaps by key.
struct OpenWindow {
    PanelWindow window;
    std::map<std::string, int> key_lines;
    std::optional<PanelBitmapName> file;                       // file=
    std::optional<std::pair<int, PanelBitmapName>> sized_file; // the file_NNNN of the highest NNNN
};

// The key's form for telling a key given twice: gaugeNN by its number.
std::string KeyIdentity(std::string_view key)
{
    if (std::optional<int> number = NumberedName(key, "gauge"))
        return "gauge" + std::to_string(*number);
    if (std::optional<int> number = NumberedName(key, "file_", 5))
        return "file_" + std::to_string(*number);
    return LowerCase(key);
}

void ReadWindowLine(OpenWindow &open, std::string_view line, int number)
{
    PanelWindow &window = open.window;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        throw LineError{"expected KEY=VALUE in " + SectionName(window.Section()) + ", not \"" + std::string(line) +
                        "\""};
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    std::string lower = LowerCase(key);
    if (NumberedName(key, "htmlgauge")) {
        ++window.html_gauges;
        return;
    }
    std::optional<int> gauge_number = NumberedName(key, "gauge");
    std::optional<int> file_size = NumberedName(key, "file_", 5);
    bool texture = window.kind == PanelSectionKind::Vcockpit;
    bool used = gauge_number || file_size || lower == "size_mm" || lower == "background_color" ||
                lower == "file" || (texture && lower == "pixel_size");
    if (!used)
        return;
    if (gauge_number)
        ++window.gauge_lines;
    auto [earlier, first] = open.key_lines.emplace(KeyIdentity(key), number);
    if (!first)
        throw LineError{std::string(key) + " is given twice in " + SectionName(window.Section()) +
                        " (first on line " + std::to_string(earlier->second) + ")"};
    if (gauge_number) {
        window.gauges.push_back(ReadGauge(key, *gauge_number, value));
        window.gauges.back().line = number;
    } else if (lower == "size_mm") {
        window.size_mm = ReadSizeMm(value, number);
    } else if (lower == "pixel_size") {
        window.pixel_size = ReadPixelSize(value);
    } else if (lower == "background_color") {
        window.background_colour = ReadColour(key, value);
    } else if (value.empty()) {
        return; // file= naming nothing: no bitmap, as the host finds none
    } else if (file_size) {
        if (!open.sized_file || open.sized_file->first < *file_size)
            open.sized_file = {{*file_size, PanelBitmapName{std::string(value), number}}};
    } else {
        open.file = PanelBitmapName{std::string(value), number};
    }
}

void Close(PanelFile &file, std::optional<OpenWindow> &open)
{
    if (!open)
        return;
    PanelWindow &window = open->window;
    std::stable_sort(window.gauges.begin(), window.gauges.end(),
                     [](const PanelGauge &a, const PanelGauge &b) { return a.number < b.number; });
    if (open->file)
        window.bitmap = open->file;
    else if (open->sized_file)
        window.bitmap = open->sized_file->second;
    file.windows.push_back(std::move(window));
    open.reset();
}

// "its sections are Window00, Vcockpit01": windows first, each kind by number.
std::string SectionList(const PanelFile &file)
{
    if (file.windows.empty())
        return "it has no [WindowNN] or [VcockpitNN] section";
    std::vector<PanelSection> sections;
    for (const PanelWindow &window : file.windows)
        sections.push_back(window.Section());
    std::sort(sections.begin(), sections.end(), [](const PanelSection &a, const PanelSection &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::string list;
    for (const PanelSection &section : sections)
        list += (list.empty() ? "" : ", ") + SectionName(section);
    return "its sections are " + list;
}

// A section of HTML gauges alone, which this bench cannot draw.
bool HtmlOnly(const PanelWindow &window) { return window.gauge_lines == 0 && window.html_gauges > 0; }

// What holds HTML gauges: "its virtual-cockpit sections", "its windows" or both.
std::string HtmlHolders(const PanelFile &file)
{
    bool windows = false, cockpits = false;
    for (const PanelWindow &window : file.windows)
        if (window.html_gauges > 0)
            (window.kind == PanelSectionKind::Window ? windows : cockpits) = true;
    if (windows && cockpits)
        return "its windows and virtual-cockpit sections";
    return windows ? "its windows" : "its virtual-cockpit sections";
}

} // namespace

std::string SectionName(PanelSection section)
{
    char name[24];
    std::snprintf(name, sizeof name, "%s%02d", section.kind == PanelSectionKind::Window ? "Window" : "Vcockpit",
                  section.number);
    return name;
}

std::string WindowName(int number) { return SectionName({PanelSectionKind::Window, number}); }

PanelFile ParsePanelFile(std::string_view text, std::string_view file_name)
{
    PanelFile file{std::string(file_name), {}, {}};
    std::optional<OpenWindow> open;
    std::map<std::pair<PanelSectionKind, int>, int> section_lines; // section -> line of its header
    if (text.starts_with("\xEF\xBB\xBF")) // a byte-order mark, as Windows editors write it
        text.remove_prefix(3);
    auto at = [&](int line) { return file.file_name + ":" + std::to_string(line) + ": "; };
    int number = 0;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        line = Trim(line.substr(0, CommentStart(line)));
        if (line.empty())
            continue;
        if (line.front() != '[') {
            try {
                if (open)
                    ReadWindowLine(*open, line, number + 1);
            } catch (const LineError &error) {
                open->window.problems.push_back(at(number + 1) + error.message);
            }
            continue;
        }
        // A header: what follows belongs to it, or to no section we read.
        Close(file, open);
        std::size_t close = line.find(']');
        std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() : close - 1));
        std::optional<PanelSection> section;
        if (std::optional<int> window = NumberedName(name, "window"))
            section = PanelSection{PanelSectionKind::Window, *window};
        else if (std::optional<int> cockpit = NumberedName(name, "vcockpit"))
            section = PanelSection{PanelSectionKind::Vcockpit, *cockpit};
        std::string unclosed = "a section header needs its closing ']': \"" + std::string(line) + "\"";
        if (!section) {
            if (close == std::string_view::npos)
                file.warnings.push_back(at(number + 1) + unclosed);
            continue;
        }
        auto [earlier, first] = section_lines.emplace(std::pair(section->kind, section->number), number + 1);
        if (!first) {
            // The section as given first is the one read; this one is left unread.
            for (PanelWindow &window : file.windows)
                if (window.Section() == *section)
                    window.problems.push_back(at(number + 1) + "[" + SectionName(*section) +
                                              "] is given twice (first on line " +
                                              std::to_string(earlier->second) + ")");
            continue;
        }
        PanelWindow window{file.file_name, section->kind, section->number, number + 1, {}, {}, {}, {}, {}, 0, 0,
                           {}, {}};
        if (close == std::string_view::npos)
            window.problems.push_back(at(number + 1) + unclosed);
        open = OpenWindow{std::move(window), {}, {}, {}};
    }
    Close(file, open);
    return file;
}

PanelWindow ChooseWindow(const PanelFile &file, std::optional<PanelSection> section)
{
    auto lowest = [&](auto fits) {
        const PanelWindow *chosen = nullptr;
        for (const PanelWindow &window : file.windows)
            if (fits(window) && (chosen == nullptr || window.number < chosen->number))
                chosen = &window;
        return chosen;
    };
    const PanelWindow *chosen = nullptr;
    if (section) {
        chosen = lowest([&](const PanelWindow &window) { return window.Section() == *section; });
        if (chosen == nullptr)
            throw PanelConfigError(file.file_name + ": no [" + SectionName(*section) + "]; " + SectionList(file));
        if (HtmlOnly(*chosen))
            throw PanelConfigError(file.file_name + ": [" + SectionName(*section) +
                                   "] holds only HTML gauges, which this bench does not run");
    }
    for (PanelSectionKind kind : {PanelSectionKind::Window, PanelSectionKind::Vcockpit})
        if (chosen == nullptr)
            chosen = lowest(
                [&](const PanelWindow &window) { return window.kind == kind && window.gauge_lines > 0; });
    if (chosen == nullptr) {
        // Nothing to draw: the first thing wrong, if anything is, says why best.
        for (const PanelWindow &window : file.windows)
            if (!HtmlOnly(window) && !window.problems.empty())
                throw PanelConfigError(window.problems.front());
        bool html = std::any_of(file.windows.begin(), file.windows.end(),
                                [](const PanelWindow &window) { return window.html_gauges > 0; });
        if (html)
            throw PanelConfigError(file.file_name + ": this panel.cfg has no window with gauge lines; " +
                                   HtmlHolders(file) + " hold HTML gauges, which this bench does not run");
        throw PanelConfigError(file.file_name + ": no window or virtual cockpit holds a gauge line; " +
                               SectionList(file));
    }
    if (!chosen->problems.empty())
        throw PanelConfigError(chosen->problems.front());
    PanelWindow window = *chosen;
    window.warnings = file.warnings;
    std::vector<std::string> passed_over;
    for (const PanelWindow &other : file.windows) {
        if (&other == chosen)
            continue;
        if (!HtmlOnly(other)) {
            if (!other.problems.empty())
                window.warnings.push_back(other.problems.front() + " (in [" + SectionName(other.Section()) +
                                          "], which is not drawn)");
        } else if (std::pair(other.kind, other.number) < std::pair(chosen->kind, chosen->number)) {
            // One the choice would have taken before this one, but for its HTML gauges.
            passed_over.push_back("[" + SectionName(other.Section()) + "]");
        }
    }
    if (!section && !passed_over.empty()) {
        std::string list;
        for (std::size_t i = 0; i < passed_over.size(); ++i)
            list += (i == 0 ? "" : i + 1 == passed_over.size() ? " and " : ", ") + passed_over[i];
        window.warnings.push_back(file.file_name + ": passed over " + list +
                                  (passed_over.size() == 1 ? ", which holds" : ", which hold") +
                                  " only HTML gauges, which this bench does not run");
    }
    return window;
}

PanelWindow ParsePanelConfig(std::string_view text, std::string_view file_name, std::optional<PanelSection> section)
{
    return ChooseWindow(ParsePanelFile(text, file_name), section);
}

PanelWindow ReadPanelConfig(const std::filesystem::path &path, std::optional<PanelSection> section)
{
    std::optional<std::string> text = ReadFileStart(path, PanelConfigLargestFile);
    if (!text)
        throw PanelConfigError(CannotReadFile("the panel.cfg", path));
    if (text->size() > PanelConfigLargestFile)
        throw PanelConfigError(FileTooLarge(path, PanelConfigLargestFile, "a panel.cfg is a few kilobytes"));
    return ParsePanelConfig(*text, path.string(), section);
}

} // namespace bench
