#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "bench/panel/hit_test.h"
#include "bench/state/aircraft.h"
#include "bench/validate/families.h"
#include "bench/validate/validate_bench.h"

namespace bench::validate {

namespace {

// The tokens a fuzzed value goes into: every token below this but the tick counter.
constexpr uint32_t FuzzedTokens = 0x400;
constexpr int RapidClicks = 1000;

void SetEveryToken(HostVariables &variables, double number, uint32_t coded)
{
    for (uint32_t token = TickCounterToken + 1; token < FuzzedTokens; ++token) {
        variables.SetNumber(token, number);
        variables.SetCoded(token, coded);
    }
}

struct FuzzedValue {
    const char *name;
    double number;
    uint32_t coded;
};

std::vector<FuzzedValue> FuzzedValues(uint64_t seed)
{
    std::vector<FuzzedValue> values = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0xFFFFFFFF},
        {"infinity", std::numeric_limits<double>::infinity(), 0xAAAAAAAA},
        {"minus infinity", -std::numeric_limits<double>::infinity(), 0x9999999A},
        {"a denormal", std::numeric_limits<double>::denorm_min(), 0xF0F0F0F0},
        {"the largest number", std::numeric_limits<double>::max(), 0xFFFF0000},
        {"minus the largest number", -std::numeric_limits<double>::max(), 0x0000FFFF},
        {"minus one", -1.0, 0xBCDEF123},
        {"minus zero", -0.0, 0},
        {"1e15", 1e15, 0x99999999},
    };
    // And a few drawn from the seed, so that --seed replays them.
    std::mt19937_64 random(seed);
    for (int i = 0; i < 3; ++i) {
        uint64_t bits = random();
        double number = 0;
        static_assert(sizeof number == sizeof bits);
        std::memcpy(&number, &bits, sizeof number);
        values.push_back({"a value drawn from the seed", number, static_cast<uint32_t>(random())});
    }
    return values;
}

} // namespace

void CheckHostVariables(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    for (const FuzzedValue &value : FuzzedValues(context.seed)) {
        for (const std::string &gauge : bench.Gauges()) {
            bench.ResetVariables();
            SetEveryToken(bench.Get().Variables(), value.number, value.coded);
            bench.Enter(gauge);
            panel.Place(gauge, gauge);
            panel.Tick(3);
            panel.Remove(gauge);
            for (const Problem &problem : bench.Get().GetProblems().Take())
                report.Fail(gauge, std::string("with every host variable ") + value.name + " (coded " +
                                       HexNumber(value.coded) + "): expected " + problem.expected + ", got " +
                                       problem.got);
        }
    }
}

void CheckStringCapacities(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    std::vector<uint32_t> capacities;
    for (uint32_t capacity = 0; capacity <= 64; capacity += context.level >= 2 ? 1 : 8)
        capacities.push_back(capacity);
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        for (uint32_t capacity : capacities) {
            panel.SetStringCapacity(capacity);
            panel.Tick(1);
            for (const Problem &problem : bench.Get().GetProblems().Take())
                report.Fail(gauge, "with " + std::to_string(capacity) + " bytes of capacity: expected " +
                                       problem.expected + ", got " + problem.got);
        }
        panel.SetStringCapacity(ElementEvaluator::DefaultStringCapacity);
        panel.Remove(gauge);
    }
}

void CheckClicks(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    int rapid = context.level >= 2 ? RapidClicks : RapidClicks / 10;
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        panel.Tick(1);
        for (const PlacedArea &area : PlaceMouseAreas(panel.Get(gauge).gauge->mouse_areas)) {
            if (area.row->kind != ChildArea)
                continue;
            int32_t left = area.x, top = area.y, right = area.x + area.width - 1, bottom = area.y + area.height - 1;
            const int32_t points[][2] = {{left, top},      {right, top},       {left, bottom},    {right, bottom},
                                         {left - 1, top},  {right + 1, top},   {left, top - 1},   {left, bottom + 1},
                                         {(left + right) / 2, (top + bottom) / 2}};
            for (const auto &point : points)
                for (int bit = 0; bit < 32; ++bit)
                    bench.Get().Click(gauge, point[0], point[1], uint32_t{1} << bit);
            panel.Tick(1);
            for (int i = 0; i < rapid; ++i)
                bench.Get().Click(gauge, (left + right) / 2, (top + bottom) / 2);
            panel.Tick(1);
            bench.ResetVariables();
        }
        panel.Remove(gauge);
        TakeProblems(bench.Get(), gauge, report);
    }
}

void CheckCalculatorCode(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    auto run = [&](const std::string &gauge) {
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        panel.Tick(5);
        bench.ClickEveryArea(gauge, gauge);
        bench.Enter(gauge);
        panel.Tick(1);
        panel.Remove(gauge);
        bench.Enter("");
    };
    for (const std::string &gauge : bench.Gauges()) {
        bench.Get().Calls().Clear();
        run(gauge);
        // The bench tells code that does not parse as a problem.
        TakeProblems(bench.Get(), gauge, report);
        std::set<std::string> codes;
        for (const ServiceCall &call : bench.Get().Calls().Calls())
            if (call.kind == CallKind::Calculator)
                codes.insert(std::string(call.Subject()));
        for (const std::string &code : codes)
            report.Note(gauge + " runs " + code);
        // Every one of them failing, as the host fails code it cannot evaluate.
        for (const std::string &code : codes)
            bench.Get().GetCalculator().InjectFailure(code);
        run(gauge);
        for (const std::string &code : codes)
            bench.Get().GetCalculator().ClearFailure(code);
        for (const Problem &problem : bench.Get().GetProblems().Take())
            report.Fail(gauge, "with its calculator code failing: expected " + problem.expected + ", got " +
                                   problem.got);
    }
}

void CheckNamedVariables(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    constexpr int Ticks = 30;
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        bench.Get().Calls().Clear();
        bench.Get().Events().Clear();
        panel.Place(gauge, gauge);
        panel.Tick(Ticks);
        panel.Remove(gauge);
        std::map<std::string, int> registered;
        for (const ServiceCall &call : bench.Get().Calls().Calls())
            if (call.kind == CallKind::Register)
                ++registered[std::string(call.Subject())];
        for (const auto &[name, times] : registered)
            if (times > 1)
                report.Fail(gauge, "registers the L-variable " + name + " " + std::to_string(times) +
                                       " times in a placement and " + std::to_string(Ticks) + " ticks");
        if (std::size_t sent = bench.Get().Events().Count(); sent > 0)
            report.Fail(gauge, "sends " + std::to_string(sent) + " key events in " + std::to_string(Ticks) +
                                   " ticks without a click");
        // What its handlers send when clicked: key events of the catalogue.
        panel.Place(gauge, gauge);
        bench.Get().Events().Clear();
        bench.ClickEveryArea(gauge, gauge);
        bench.Enter(gauge);
        panel.Remove(gauge);
        std::set<uint32_t> unknown;
        for (const KeyEvent &event : bench.Get().Events().Events())
            if (event.source == KeyEventSource::Module && FindKeyEvent(event.event) == nullptr)
                unknown.insert(event.event);
        for (uint32_t event : unknown)
            report.Note(gauge + " sends key event " + HexNumber(event) + ", which the bench's catalogue does not know");
        bench.ResetVariables();
        TakeProblems(bench.Get(), gauge, report);
    }
}

} // namespace bench::validate
