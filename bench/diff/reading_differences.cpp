#include "bench/diff/reading_differences.h"

#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "bench/panel/table_limits.h"
#include "bench/scenario/check_report.h"
#include "bench/scenario/language.h"

namespace bench::diff {

namespace {

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameText(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Highlight lists end at a zero code; each is read at most MaximumHighlightTriples long.
std::string HighlightsReading(const HighlightTriple *list)
{
    if (list == nullptr)
        return "none";
    std::string text;
    for (int i = 0; i < MaximumHighlightTriples && list[i].code != 0; ++i)
        text += (text.empty() ? "" : " ") + std::to_string(list[i].code) + ":" + std::to_string(list[i].first) +
                "-" + std::to_string(list[i].last);
    return text.empty() ? "none" : text;
}

// One field of two modules' readings: numbers alike when both are nan, the
// module's texts and lists by what they hold (each module has its own).
template <class Field>
bool SameField(const Field &a, const Field &b)
{
    return a == b;
}
bool SameField(double a, double b) { return SameNumber(a, b); }
bool SameField(const char *a, const char *b) { return SameText(a, b); }
bool SameField(const HighlightTriple *a, const HighlightTriple *b)
{
    return HighlightsReading(a) == HighlightsReading(b);
}

bool SameReading(const EvaluatedElement &a, const EvaluatedElement &b)
{
    auto first = ShownFields(a), second = ShownFields(b);
    return [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        return (SameField(std::get<Index>(first), std::get<Index>(second)) && ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(first)>>());
}

bool IsString(const EvaluatedElement &element) { return element.kind == ElementString; }
bool IsIcon(const EvaluatedElement &element) { return element.kind == ElementIcon; }
bool IsDrum(const EvaluatedElement &element) { return element.kind == ElementMovingImage; }
bool HasCallback(const EvaluatedElement &element) { return element.kind != ElementStaticImage; }
bool NotString(const EvaluatedElement &element) { return element.kind != ElementString; }
bool Always(const EvaluatedElement &) { return true; }

std::string Colour(uint32_t colour) { return HexNumber(colour); }

using Element = EvaluatedElement;
std::string Text(const Element &e) { return QuotedWord(e.text); }
std::string Value(const Element &e) { return e.has_value ? FormatNumber(e.value) : "none"; }
std::string Hidden(const Element &e) { return e.hidden ? "yes" : "no"; }
std::string Flags(const Element &e) { return HexNumber(e.image_flags); }
std::string Position(const Element &e) { return "(" + std::to_string(e.x) + ", " + std::to_string(e.y) + ")"; }
std::string Depth(const Element &e) { return std::to_string(e.depth); }
std::string Bitmap(const Element &e) { return std::to_string(e.bitmap); }
std::string Pictures(const Element &e) { return std::to_string(e.icon_count); }
std::string Range(const Element &e) { return FormatNumber(e.vertical_min) + " to " + FormatNumber(e.vertical_max); }
std::string Box(const Element &e) { return std::to_string(e.box_width) + " x " + std::to_string(e.box_height); }
std::string Colours(const Element &e)
{
    return Colour(e.text_color) + " on " + Colour(e.background_color) + ", highlight " + Colour(e.highlight_color);
}
std::string Font(const Element &e)
{
    return QuotedWord(e.font_face != nullptr ? e.font_face : "") + " " + std::to_string(e.font_size);
}
std::string Characters(const Element &e) { return std::to_string(e.char_count); }
std::string Highlights(const Element &e) { return HighlightsReading(e.highlights); }

struct Property {
    const char *name;
    bool (*applies)(const Element &);
    std::string (*reading)(const Element &);
};

// One row a property, in the order a reader looks for them.
const Property Properties[] = {
    // name         applies to   reading
    {"text",        IsString,    Text},
    {"value",       HasCallback, Value},
    {"hidden",      Always,      Hidden},
    {"flags",       Always,      Flags},
    {"position",    Always,      Position},
    {"depth",       Always,      Depth},
    {"bitmap",      NotString,   Bitmap},
    {"pictures",    IsIcon,      Pictures},
    {"range",       IsDrum,      Range},
    {"box",         IsString,    Box},
    {"colours",     IsString,    Colours},
    {"font",        IsString,    Font},
    {"characters",  IsString,    Characters},
    {"highlights",  IsString,    Highlights},
};

} // namespace

std::vector<ReadingDifference> CompareEvaluations(const Evaluation &old_side, const Evaluation &new_side)
{
    std::vector<ReadingDifference> differences;
    if (old_side.size() != new_side.size())
        differences.push_back({"elements", std::to_string(old_side.size()), std::to_string(new_side.size())});
    std::size_t common = std::min(old_side.size(), new_side.size());
    for (std::size_t i = 0; i < common; ++i) {
        const EvaluatedElement &a = old_side[i], &b = new_side[i];
        if (SameReading(a, b))
            continue;
        std::string name = ElementName(old_side, i);
        if (a.kind != b.kind) {
            differences.push_back({name + " kind", KindWord(a.kind), KindWord(b.kind)});
            continue;
        }
        for (const Property &property : Properties) {
            if (!property.applies(a))
                continue;
            std::string old_reading = property.reading(a), new_reading = property.reading(b);
            if (old_reading != new_reading)
                differences.push_back({name + " " + property.name, std::move(old_reading), std::move(new_reading)});
        }
    }
    return differences;
}

} // namespace bench::diff
