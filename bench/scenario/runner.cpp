#include "bench/scenario/runner.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace bench {

struct ScenarioRunner::Context {
    const Scenario &scenario;
    int line;
};

namespace {

template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::string YesNo(bool value) { return value ? "yes" : "no"; }

std::string QuotedText(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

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

std::string CallList(const std::vector<std::string> &calls)
{
    if (calls.empty())
        return "none";
    std::string text;
    for (const std::string &call : calls)
        text += (text.empty() ? "" : " ") + QuotedText(call);
    return text;
}

std::string TokenText(uint32_t token, double number, uint32_t coded)
{
    return IsCodedToken(token) ? HexNumber(coded) : FormatNumber(number);
}

} // namespace

std::string FormatNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void ScenarioRunner::Check(Context &context, bool passed, const std::string &expected, const std::string &got)
{
    if (passed) {
        ++tally_.passed;
        return;
    }
    ++tally_.failed;
    failures_ << context.scenario.file << ":" << context.line << ": expected " << expected << ", got " << got
              << "\n";
}

void ScenarioRunner::ReportProblems(Context &context)
{
    for (const Problem &problem : bench_.GetProblems().Take()) {
        ++tally_.failed;
        failures_ << context.scenario.file << ":" << context.line << ": expected " << problem.expected << ", got "
                  << problem.got << "\n";
    }
}

void ScenarioRunner::Run(const Scenario &scenario)
{
    // Problems found while the module loaded fail the first line.
    for (const ScenarioLine &line : scenario.lines) {
        Context context{scenario, line.line};
        try {
            Execute(context, line.command);
        } catch (const ScenarioError &) {
            throw;
        } catch (const std::exception &error) {
            throw ScenarioError(scenario.file + ":" + std::to_string(line.line) + ": " + error.what());
        }
        ReportProblems(context);
    }
}

void ScenarioRunner::Execute(Context &context, const Command &command)
{
    Panel &panel = bench_.GetPanel();
    std::visit(
        Overloaded{
            [&](const PlaceCommand &place) { panel.Place(place.gauge, place.name); },
            [&](const RemoveCommand &remove) { panel.Remove(remove.name); },
            [&](const TickCommand &tick) { panel.Tick(tick.count); },
            [&](const EvaluateCommand &) { panel.EvaluateAll(); },
            [&](const ServiceCommand &service) { panel.Service(service.name, service.code); },
            [&](const ReloadCommand &) { bench_.Reload(); },
            [&](const TokenCommand &token) {
                if (IsCodedToken(token.token))
                    bench_.Variables().SetCoded(token.token, token.coded);
                else
                    bench_.Variables().SetNumber(token.token, token.number);
            },
            [&](const LocalCommand &local) { bench_.Locals().Set(local.name, local.value); },
            [&](const SimulationCommand &simulation) { bench_.Simulation().Set(simulation.name, simulation.value); },
            [&](const FailCommand &fail) {
                if (fail.fail)
                    bench_.GetCalculator().InjectFailure(fail.code);
                else
                    bench_.GetCalculator().ClearFailure(fail.code);
            },
            [&](const BufferCommand &buffer) { panel.SetStringCapacity(buffer.bytes); },
            [&](const SelectCommand &select) { bench_.Select(select.code); },
            [&](const PrecisionCommand &precision) { bench_.Caller().SetPrecision(precision.precision); },
            [&](const ClearLogCommand &) {
                bench_.Calls().Clear();
                bench_.Events().Clear();
            },
            [&](const ClickCommand &click) { bench_.Click(click.name, click.x, click.y); },
            [&](const RenderCommand &render) {
                if (renderer_ == nullptr)
                    throw BenchError("drawing is not built into this bench");
                std::filesystem::path file =
                    std::filesystem::path(context.scenario.file).parent_path() / render.file;
                if (render.stack)
                    renderer_->RenderStack(bench_, file);
                else
                    renderer_->RenderPlacement(bench_, panel.Get(render.name), file);
            },
            [&](const ExpectElementCommand &expect) {
                const Placement &placement = panel.Get(expect.name);
                std::string what = expect.name + " " + ClassWord(expect.element_class) + " " +
                                   std::to_string(expect.ordinal) + " ";
                std::string wanted;
                switch (expect.property) {
                case ElementProperty::Value:
                    wanted = (expect.element_class == ElementClass::Icon ? "picture " : "value ") +
                             FormatNumber(expect.value);
                    break;
                case ElementProperty::Hidden: wanted = "hidden " + YesNo(expect.hidden); break;
                case ElementProperty::Text: wanted = "text " + QuotedText(expect.text); break;
                case ElementProperty::Flags: wanted = "flags " + HexNumber(expect.flags); break;
                }
                if (!placement.evaluated)
                    return Check(context, false, what + wanted, "nothing evaluated yet");
                const EvaluatedElement *found = nullptr;
                std::size_t count = 0;
                for (const EvaluatedElement &element : placement.evaluation)
                    if (InClass(element, expect.element_class) && count++ == expect.ordinal)
                        found = &element;
                if (found == nullptr)
                    return Check(context, false, what + wanted,
                                 "no such element (" + std::to_string(count) + " " +
                                     ClassWord(expect.element_class) + " element(s) evaluated)");
                switch (expect.property) {
                case ElementProperty::Value:
                    if (!found->has_value)
                        return Check(context, false, what + wanted, "no value (no callback)");
                    return Check(context, SameNumber(found->value, expect.value), what + wanted,
                                 FormatNumber(found->value));
                case ElementProperty::Hidden:
                    return Check(context, found->hidden == expect.hidden, what + wanted, YesNo(found->hidden));
                case ElementProperty::Text:
                    return Check(context, found->text == expect.text, what + wanted, QuotedText(found->text));
                case ElementProperty::Flags:
                    return Check(context, found->image_flags == expect.flags, what + wanted,
                                 HexNumber(found->image_flags));
                }
            },
            [&](const ExpectPointerCommand &expect) {
                Hover hover = bench_.HoverAt(expect.name, expect.x, expect.y);
                std::optional<uint32_t> actual = expect.tooltip ? hover.tooltip : hover.cursor;
                // Tooltip ids read best in hexadecimal, cursor kinds in decimal.
                auto text = [&](std::optional<uint32_t> value) {
                    if (!value)
                        return std::string("none");
                    return expect.tooltip ? HexNumber(*value) : std::to_string(*value);
                };
                Check(context, actual == expect.expected,
                      expect.name + (expect.tooltip ? " tooltip " : " cursor ") + std::to_string(expect.x) + " " +
                          std::to_string(expect.y) + " " + text(expect.expected),
                      text(actual));
            },
            [&](const ExpectTokenCommand &expect) {
                HostVariables &variables = bench_.Variables();
                bool coded = IsCodedToken(expect.token);
                bool same = coded ? variables.Coded(expect.token) == expect.coded
                                  : SameNumber(variables.Number(expect.token), expect.number);
                Check(context, same,
                      "token " + HexNumber(expect.token) + " " + TokenText(expect.token, expect.number, expect.coded),
                      TokenText(expect.token, variables.Number(expect.token), variables.Coded(expect.token)));
            },
            [&](const ExpectLocalCommand &expect) {
                std::optional<double> actual = bench_.Locals().Find(expect.name);
                auto text = [](std::optional<double> value) {
                    return value ? FormatNumber(*value) : std::string("missing");
                };
                bool same = actual.has_value() == expect.value.has_value() &&
                            (!actual || SameNumber(*actual, *expect.value));
                Check(context, same, "lvar " + expect.name + " " + text(expect.value), text(actual));
            },
            [&](const ExpectEventsCommand &expect) {
                if (!bench_.Events().Complete()) // the log no longer holds all it must compare
                    return Check(context, false, "events " + EventList(expect.events),
                                 bench_.Events().Shortfall("events"));
                std::vector<std::pair<uint32_t, uint32_t>> actual;
                for (const KeyEvent &event : bench_.Events().Events())
                    actual.emplace_back(event.event, event.value);
                Check(context, actual == expect.events, "events " + EventList(expect.events), EventList(actual));
            },
            [&](const ExpectCallsCommand &expect) {
                if (!bench_.Calls().Complete())
                    return Check(context, false, "calls " + CallList(expect.calls), bench_.Calls().Shortfall("calls"));
                const std::vector<std::string> &actual = bench_.Calls().Entries();
                Check(context, actual == expect.calls, "calls " + CallList(expect.calls), CallList(actual));
            },
        },
        command);
}

int RunScenarioFiles(const std::filesystem::path &module, const std::vector<std::filesystem::path> &files,
                     std::ostream &out, std::ostream &errors, Renderer *renderer)
{
    Tally total;
    try {
        for (const std::filesystem::path &file : files) {
            Scenario scenario = ReadScenarioFile(file);
            Bench bench(module);
            ScenarioRunner runner(bench, out, renderer);
            runner.Run(scenario);
            total.passed += runner.Result().passed;
            total.failed += runner.Result().failed;
        }
    } catch (const std::exception &error) {
        out.flush();
        errors << error.what() << "\n";
        return 2;
    }
    out << total.passed << " passed, " << total.failed << " failed\n";
    return total.failed == 0 ? 0 : 1;
}

} // namespace bench
