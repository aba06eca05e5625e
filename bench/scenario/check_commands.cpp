// The checks: what the gauges' elements show, the mouse's cursor and
// tooltips, host and L-variables, and the key-event and service-call logs.
#include <cmath>

#include "bench/scenario/commands.h"

namespace bench {

namespace {

bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::string YesNo(bool value) { return value ? "yes" : "no"; }

std::string ClassWord(ElementClass element_class)
{
    switch (element_class) {
    case ElementClass::Image: return "image";
    case ElementClass::Icon: return "icon";
    case ElementClass::Drum: return "drum";
    case ElementClass::String: return "string";
    case ElementClass::Any: return "element";
    }
    return "element";
}

bool InClass(const EvaluatedElement &element, ElementClass element_class)
{
    switch (element_class) {
    case ElementClass::Image: return element.kind == ElementStaticImage;
    case ElementClass::Icon: return element.kind == ElementIcon;
    case ElementClass::Drum: return element.kind == ElementMovingImage;
    case ElementClass::String: return element.kind == ElementString;
    case ElementClass::Any: return true;
    }
    return false;
}

std::string EventList(const std::vector<std::pair<uint32_t, uint32_t>> &events)
{
    if (events.empty())
        return "none";
    std::string text;
    for (auto [event, value] : events)
        text += (text.empty() ? "" : " ") + HexNumber(event) + ":" + std::to_string(value);
    return text;
}

std::string ResultList(const std::vector<uint32_t> &results)
{
    if (results.empty())
        return "none";
    std::string text;
    for (uint32_t result : results)
        text += (text.empty() ? "" : " ") + std::to_string(result);
    return text;
}

std::string CallList(const std::vector<std::string> &calls)
{
    if (calls.empty())
        return "none";
    std::string text;
    for (const std::string &call : calls)
        text += (text.empty() ? "" : " ") + QuotedWord(call);
    return text;
}

std::string TokenText(uint32_t token, double number, uint32_t coded)
{
    return IsCodedToken(token) ? HexNumber(coded) : FormatNumber(number);
}

std::string Wanted(const ExpectElementCommand &expect)
{
    switch (expect.property) {
    case ElementProperty::Value:
        return (expect.element_class == ElementClass::Icon ? "picture " : "value ") + FormatNumber(expect.value);
    case ElementProperty::Hidden: return "hidden " + YesNo(expect.hidden);
    case ElementProperty::Text: return "text " + QuotedWord(expect.text);
    case ElementProperty::Flags: return "flags " + HexNumber(expect.flags);
    }
    return {};
}

} // namespace

void CheckCommands::operator()(const ExpectElementCommand &expect)
{
    const Placement &placement = bench_.GetPanel().Get(expect.name);
    std::string wanted = expect.name + " " + ClassWord(expect.element_class) + " " + std::to_string(expect.ordinal) +
                         " " + Wanted(expect);
    if (!placement.evaluated)
        return report_.Check(false, wanted, "nothing evaluated yet");
    const EvaluatedElement *found = nullptr;
    std::size_t count = 0;
    for (const EvaluatedElement &element : placement.evaluation)
        if (InClass(element, expect.element_class) && count++ == expect.ordinal)
            found = &element;
    if (found == nullptr)
        return report_.Check(false, wanted,
                             "no such element (" + std::to_string(count) + " " + ClassWord(expect.element_class) +
                                 " element(s) evaluated)");
    switch (expect.property) {
    case ElementProperty::Value:
        if (!found->has_value)
            return report_.Check(false, wanted, "no value (no callback)");
        return report_.Check(SameNumber(found->value, expect.value), wanted, FormatNumber(found->value));
    case ElementProperty::Hidden: return report_.Check(found->hidden == expect.hidden, wanted, YesNo(found->hidden));
    case ElementProperty::Text: return report_.Check(found->text == expect.text, wanted, QuotedWord(found->text));
    case ElementProperty::Flags:
        return report_.Check(found->image_flags == expect.flags, wanted, HexNumber(found->image_flags));
    }
}

void CheckCommands::operator()(const ExpectPointerCommand &expect)
{
    Hover hover = bench_.HoverAt(expect.name, expect.x, expect.y);
    std::optional<uint32_t> actual = expect.tooltip ? hover.tooltip : hover.cursor;
    // Tooltip ids read best in hexadecimal, cursor kinds in decimal.
    auto text = [&](std::optional<uint32_t> value) {
        if (!value)
            return std::string("none");
        return expect.tooltip ? HexNumber(*value) : std::to_string(*value);
    };
    report_.Check(actual == expect.expected,
                  expect.name + (expect.tooltip ? " tooltip " : " cursor ") + std::to_string(expect.x) + " " +
                      std::to_string(expect.y) + " " + text(expect.expected),
                  text(actual));
}

void CheckCommands::operator()(const ExpectTokenCommand &expect)
{
    HostVariables &variables = bench_.Variables();
    bool coded = IsCodedToken(expect.token);
    bool same = coded ? variables.Coded(expect.token) == expect.coded
                      : SameNumber(variables.Number(expect.token), expect.number);
    report_.Check(same, "token " + HexNumber(expect.token) + " " + TokenText(expect.token, expect.number, expect.coded),
                  TokenText(expect.token, variables.Number(expect.token), variables.Coded(expect.token)));
}

void CheckCommands::operator()(const ExpectLocalCommand &expect)
{
    std::optional<double> actual = bench_.Locals().Find(expect.name);
    auto text = [](std::optional<double> value) { return value ? FormatNumber(*value) : std::string("missing"); };
    bool same = actual.has_value() == expect.value.has_value() && (!actual || SameNumber(*actual, *expect.value));
    report_.Check(same, "lvar " + expect.name + " " + text(expect.value), text(actual));
}

void CheckCommands::operator()(const ExpectEventsCommand &expect)
{
    if (!bench_.Events().Complete()) // the log no longer holds all it must compare
        return report_.Check(false, "events " + EventList(expect.events), bench_.Events().Shortfall("events"));
    std::vector<std::pair<uint32_t, uint32_t>> actual;
    for (const KeyEvent &event : bench_.Events().Events())
        actual.emplace_back(event.event, event.value);
    report_.Check(actual == expect.events, "events " + EventList(expect.events), EventList(actual));
}

void CheckCommands::operator()(const ExpectCallsCommand &expect)
{
    if (!bench_.Calls().Complete())
        return report_.Check(false, "calls " + CallList(expect.calls), bench_.Calls().Shortfall("calls"));
    const std::vector<std::string> &actual = bench_.Calls().Entries();
    report_.Check(actual == expect.calls, "calls " + CallList(expect.calls), CallList(actual));
}

void CheckCommands::operator()(const ExpectHandlersCommand &expect)
{
    const std::vector<uint32_t> &actual = bench_.HandlerResults().Results();
    report_.Check(actual == expect.results, "handlers " + ResultList(expect.results), ResultList(actual));
}

} // namespace bench
