#include "bench/flight/route.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <span>
#include <sstream>
#include <stdexcept>

#include "bench/host/file_problem.h"

namespace bench::flight {

namespace {

// One key a line may give: its range, and whether the line must give it.
struct Key {
    std::string_view name;
    double least, most;
    bool required;
};

constexpr Key StartKeys[] = {
    //  name            least    most     required
    {"lat",           -90,     90,      true},
    {"lon",           -180,    180,     true},
    {"alt_ft",        -1000,   40000,   true},
    {"heading_deg",   0,       360,     true},
    {"speed_kt",      50,      180,     true},
    {"fuel_gal",      0,       1000,    false},
    {"elevation_ft",  -1000,   15000,   false},
};
constexpr Key GlideKeys[] = {
    {"lat",           -90,     90,      true},
    {"lon",           -180,    180,     true},
    {"alt_ft",        -1000,   40000,   true},
    {"course_deg",    0,       360,     true},
    {"angle_deg",     0.5,     10,      true},
};
constexpr Key WaypointKeys[] = {
    {"lat",           -90,     90,      true},
    {"lon",           -180,    180,     true},
    {"alt_ft",        -1000,   40000,   true},
    {"speed_kt",      50,      180,     false},
};

constexpr std::size_t MostNameLength = 32;

class LineError {
public:
    LineError(const std::string &file, std::size_t line) : where_(file + ":" + std::to_string(line) + ": ") {}
    [[noreturn]] void operator()(const std::string &reason) const { throw std::runtime_error(where_ + reason); }

private:
    std::string where_;
};

std::string KeyList(std::span<const Key> keys)
{
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + std::string(keys[i].name);
    return text;
}

// "lat 47.2 lon 8.0 ...": each key once, each value a number in its range.
std::map<std::string, double> ReadKeys(const std::vector<std::string> &words, std::size_t from,
                                       std::span<const Key> keys, std::string_view verb, const LineError &fail)
{
    std::map<std::string, double> values;
    for (std::size_t i = from; i < words.size(); i += 2) {
        const std::string &name = words[i];
        const Key *key = nullptr;
        for (const Key &candidate : keys)
            if (candidate.name == name)
                key = &candidate;
        if (key == nullptr)
            fail("unknown word '" + name + "'; " + std::string(verb) + " takes " + KeyList(keys));
        if (values.contains(name))
            fail(name + " is given twice");
        if (i + 1 == words.size())
            fail(name + " needs a number");
        const std::string &word = words[i + 1];
        double value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
            fail(name + " needs a number, not '" + word + "'");
        if (value < key->least || value > key->most) {
            std::ostringstream range;
            range << name << " must be " << key->least << " to " << key->most << ", not " << word;
            fail(range.str());
        }
        values[name] = value;
    }
    for (const Key &key : keys)
        if (key.required && !values.contains(std::string(key.name)))
            fail(std::string(verb) + " needs " + std::string(key.name) + " (it takes " + KeyList(keys) + ")");
    return values;
}

double ValueOr(const std::map<std::string, double> &values, const std::string &name, double otherwise)
{
    auto found = values.find(name);
    return found == values.end() ? otherwise : found->second;
}

bool PlainName(std::string_view name)
{
    if (name.empty() || name.size() > MostNameLength)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    return true;
}

std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream stream{std::string(line.substr(0, line.find('#')))};
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

} // namespace

Route ParseRoute(std::string_view text, const std::string &file)
{
    Route route{.file = file, .start = {}, .glide = std::nullopt, .waypoints = {}};
    bool started = false;
    std::size_t number = 0;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        LineError fail(file, number);
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        const std::string &verb = words[0];
        if (verb != "start" && !started)
            fail("a route begins with its start line (start lat ... lon ... alt_ft ... heading_deg ... "
                 "speed_kt ...)");
        if (verb == "start") {
            if (started)
                fail("a route has one start line");
            std::map<std::string, double> values = ReadKeys(words, 1, StartKeys, verb, fail);
            route.start = {.latitude_deg = values["lat"],
                           .longitude_deg = values["lon"],
                           .altitude_ft = values["alt_ft"],
                           .heading_deg = values["heading_deg"],
                           .speed_kt = values["speed_kt"],
                           .fuel_gal = ValueOr(values, "fuel_gal", 40),
                           .elevation_ft = ValueOr(values, "elevation_ft", 0)};
            started = true;
        } else if (verb == "glide") {
            if (route.glide)
                fail("a route has at most one glide line");
            std::map<std::string, double> values = ReadKeys(words, 1, GlideKeys, verb, fail);
            route.glide = GlidePath{.latitude_deg = values["lat"],
                                    .longitude_deg = values["lon"],
                                    .altitude_ft = values["alt_ft"],
                                    .course_deg = values["course_deg"],
                                    .angle_deg = values["angle_deg"]};
        } else if (verb == "waypoint") {
            if (words.size() < 2 || !PlainName(words[1]))
                fail("waypoint needs a NAME first (letters, digits, '_' and '-', at most " +
                     std::to_string(MostNameLength) + "), then lat, lon, alt_ft and speed_kt");
            if (route.waypoints.size() == MostWaypoints)
                fail("a route has at most " + std::to_string(MostWaypoints) + " waypoints");
            std::map<std::string, double> values = ReadKeys(words, 2, WaypointKeys, verb, fail);
            double previous_speed = route.waypoints.empty() ? route.start.speed_kt : route.waypoints.back().speed_kt;
            route.waypoints.push_back({.name = words[1],
                                       .latitude_deg = values["lat"],
                                       .longitude_deg = values["lon"],
                                       .altitude_ft = values["alt_ft"],
                                       .speed_kt = ValueOr(values, "speed_kt", previous_speed),
                                       .line = number});
        } else {
            fail("unknown line '" + verb + "'; a route has start, glide and waypoint lines");
        }
    }
    if (!started)
        throw std::runtime_error(file + ": no start line; a route begins with start lat ... lon ... alt_ft ... "
                                        "heading_deg ... speed_kt ...");
    if (route.waypoints.empty())
        throw std::runtime_error(file + ": no waypoint line; a route flies to at least one waypoint");
    return route;
}

Route ReadRoute(const std::filesystem::path &path)
{
    std::optional<std::string> text = ReadFileStart(path, MostRouteBytes);
    if (!text)
        throw std::runtime_error(CannotReadFile("the route file", path));
    if (text->size() > MostRouteBytes)
        throw std::runtime_error(FileTooLarge(path, MostRouteBytes, "a route is a few lines"));
    return ParseRoute(*text, path.string());
}

} // namespace bench::flight
