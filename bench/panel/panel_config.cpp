#include "bench/panel/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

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

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// `prefix` then one to three digits, ignoring case: "Window00", "gauge7".
std::optional<int> NumberedName(std::string_view name, std::string_view prefix)
{
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 3 ||
        Lower(name.substr(0, prefix.size())) != prefix)
        return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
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

std::optional<double> Fraction(std::string_view field)
{
    double number = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || !(number > 0 && number <= 1))
        return std::nullopt;
    return number;
}

const std::string Side = std::to_string(PanelLargestSide);

PanelSizeMm ReadSizeMm(std::string_view value)
{
    std::vector<std::string_view> fields = SplitFields(value);
    std::optional<int> width, height;
    if (fields.size() == 2) {
        width = WholeNumber(fields[0], 1, PanelLargestSide);
        height = WholeNumber(fields[1], 1, PanelLargestSide);
    }
    if (!width || !height)
        throw LineError{"size_mm needs WIDTH,HEIGHT, two whole numbers from 1 to " + Side + ", not \"" +
                        std::string(value) + "\""};
    return {*width, *height};
}

int ReadPosition(std::string_view value)
{
    std::optional<int> position = WholeNumber(value, 0, 8);
    if (!position)
        throw LineError{"position needs a whole number from 0 to 8, not \"" + std::string(value) + "\""};
    return *position;
}

PanelWindowSize ReadWindowSize(std::string_view value)
{
    std::vector<std::string_view> fields = SplitFields(value);
    std::optional<double> width, height;
    if (fields.size() == 2) {
        width = Fraction(fields[0]);
        height = Fraction(fields[1]);
    }
    if (!width || !height)
        throw LineError{"window_size needs WIDTH,HEIGHT, two fractions of the screen above 0 and at most 1, not \"" +
                        std::string(value) + "\""};
    return {*width, *height};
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

// The window being read and where each of its keys stood.
struct OpenWindow {
    PanelWindow window;
    std::map<std::string, int> key_lines;
};

void ReadWindowLine(OpenWindow &open, std::string_view line, int number)
{
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        throw LineError{"expected KEY=VALUE in " + WindowName(open.window.number) + ", not \"" + std::string(line) +
                        "\""};
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    if (std::size_t comment = value.find("//"); comment != std::string_view::npos)
        value = Trim(value.substr(0, comment));
    std::string lower = Lower(key);
    std::optional<int> gauge_number = NumberedName(key, "gauge");
    bool used = gauge_number || lower == "size_mm" || lower == "position" || lower == "window_size";
    if (!used)
        return;
    auto [earlier, first] = open.key_lines.emplace(gauge_number ? "gauge" + std::to_string(*gauge_number) : lower,
                                                   number);
    if (!first)
        throw LineError{std::string(key) + " is given twice in " + WindowName(open.window.number) +
                        " (first on line " + std::to_string(earlier->second) + ")"};
    PanelWindow &window = open.window;
    if (gauge_number) {
        window.gauges.push_back(ReadGauge(key, *gauge_number, value));
        window.gauges.back().line = number;
    } else if (lower == "size_mm") {
        window.size_mm = ReadSizeMm(value);
    } else if (lower == "position") {
        window.position = ReadPosition(value);
    } else {
        window.window_size = ReadWindowSize(value);
    }
}

void Close(PanelFile &file, std::optional<OpenWindow> &open)
{
    if (!open)
        return;
    std::stable_sort(open->window.gauges.begin(), open->window.gauges.end(),
                     [](const PanelGauge &a, const PanelGauge &b) { return a.number < b.number; });
    file.windows.push_back(std::move(open->window));
    open.reset();
}

std::string WindowList(const PanelFile &file)
{
    std::vector<int> numbers;
    for (const PanelWindow &window : file.windows)
        numbers.push_back(window.number);
    std::sort(numbers.begin(), numbers.end());
    std::string list;
    for (int number : numbers)
        list += (list.empty() ? "" : ", ") + WindowName(number);
    return list;
}

} // namespace

std::string WindowName(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "Window%02d", number);
    return name;
}

PanelFile ParsePanelFile(std::string_view text, std::string_view file_name)
{
    PanelFile file{std::string(file_name), {}};
    std::optional<OpenWindow> open;
    std::map<int, int> window_lines; // number -> line of its header
    if (text.starts_with("\xEF\xBB\xBF")) // a byte-order mark, as Windows editors write it
        text.remove_prefix(3);
    int number = 0;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        try {
            if (line.empty() || line.starts_with("//") || line.starts_with(";"))
                continue;
            if (line.front() == '[') {
                std::size_t close = line.find(']');
                if (close == std::string_view::npos)
                    throw LineError{"a section header needs its closing ']': \"" + std::string(line) + "\""};
                Close(file, open);
                std::optional<int> window = NumberedName(Trim(line.substr(1, close - 1)), "window");
                if (!window)
                    continue;
                auto [earlier, first] = window_lines.emplace(*window, number + 1);
                if (!first)
                    throw LineError{"[" + WindowName(*window) + "] is given twice (first on line " +
                                    std::to_string(earlier->second) + ")"};
                open = OpenWindow{PanelWindow{file.file_name, *window, number + 1, {}, {}, {}, {}}, {}};
                continue;
            }
            if (open)
                ReadWindowLine(*open, line, number + 1);
        } catch (const LineError &error) {
            throw PanelConfigError(file.file_name + ":" + std::to_string(number + 1) + ": " + error.message);
        }
    }
    Close(file, open);
    return file;
}

const PanelWindow &ChooseWindow(const PanelFile &file, std::optional<int> number)
{
    const PanelWindow *chosen = nullptr;
    for (const PanelWindow &window : file.windows) {
        bool fits = number ? window.number == *number : !window.gauges.empty();
        if (fits && (chosen == nullptr || window.number < chosen->number))
            chosen = &window;
    }
    if (chosen != nullptr)
        return *chosen;
    std::string windows = file.windows.empty() ? "it has no [WindowNN] section" : "its windows are " + WindowList(file);
    if (number)
        throw PanelConfigError(file.file_name + ": no [" + WindowName(*number) + "]; " + windows);
    throw PanelConfigError(file.file_name + ": no window holds a gauge line; " + windows);
}

PanelWindow ParsePanelConfig(std::string_view text, std::string_view file_name, std::optional<int> window)
{
    return ChooseWindow(ParsePanelFile(text, file_name), window);
}

PanelWindow ReadPanelConfig(const std::filesystem::path &path, std::optional<int> window)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PanelConfigError("cannot read " + path.string());
    std::string text(PanelConfigLargestFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > PanelConfigLargestFile)
        throw PanelConfigError(path.string() + ": larger than " + std::to_string(PanelConfigLargestFile >> 20) +
                               " MiB; a panel.cfg is a few kilobytes");
    return ParsePanelConfig(text, path.string(), window);
}

} // namespace bench
