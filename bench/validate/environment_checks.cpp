#include <clocale>
#include <cstring>
#include <optional>

#include "bench/validate/families.h"
#include "bench/validate/process_usage.h"
#include "bench/validate/validate_bench.h"

namespace bench::validate {

namespace {

struct FloatingPointState {
    uint32_t mxcsr = 0;
    uint16_t x87_control = 0;
    friend bool operator==(const FloatingPointState &, const FloatingPointState &) = default;
};

FloatingPointState CurrentFloatingPointState()
{
    FloatingPointState state;
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
    asm volatile("fnstcw %0" : "=m"(state.x87_control));
#endif
    return state;
}

std::string Describe(const FloatingPointState &state)
{
    return "MXCSR " + HexNumber(state.mxcsr) + ", x87 control word " + HexNumber(state.x87_control);
}

struct LocaleState {
    std::string name;
    std::string decimal_point;
    friend bool operator==(const LocaleState &, const LocaleState &) = default;
};

LocaleState CurrentLocale()
{
    const char *name = std::setlocale(LC_ALL, nullptr);
    return {name != nullptr ? name : "", std::localeconv()->decimal_point};
}

// A locale that writes numbers with a decimal comma, where the system has one.
std::optional<std::string> CommaDecimalLocale()
{
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "German_Germany.1252", "fr_FR", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
            return name;
    }
    std::setlocale(LC_NUMERIC, "C");
    return std::nullopt;
}

// Runs `run`, a step of the gauge's, and fails where it left `read`'s state changed.
template <class Read, class Describe>
void Watch(Report &report, const std::string &gauge, const char *step, Read read, Describe describe,
           const std::function<void()> &run)
{
    auto before = read();
    run();
    auto after = read();
    if (!(before == after))
        report.Fail(gauge, std::string("it left ") + describe(after) + " after " + step + ", where it was " +
                               describe(before));
}

} // namespace

void CheckFloatingPointState(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        Watch(report, gauge, "its placement", CurrentFloatingPointState, Describe, [&] { panel.Place(gauge, gauge); });
        Watch(report, gauge, "a tick", CurrentFloatingPointState, Describe, [&] { panel.Tick(1); });
        Watch(report, gauge, "clicks", CurrentFloatingPointState, Describe,
              [&] { bench.ClickEveryArea(gauge, gauge); });
        Watch(report, gauge, "its removal", CurrentFloatingPointState, Describe, [&] { panel.Remove(gauge); });
    }
#if defined(_WIN32) && !defined(_WIN64)
    // The same readings at every x87 precision a host may run at.
    for (const std::string &gauge : bench.Gauges()) {
        std::optional<Evaluation> usual;
        for (FloatPrecision precision :
             {FloatPrecision::Unchanged, FloatPrecision::Single, FloatPrecision::Double, FloatPrecision::Extended}) {
            bench.Restart();
            bench.Get().Caller().SetPrecision(precision);
            bench.Enter(gauge);
            panel.Place(gauge, gauge);
            panel.Tick(10);
            if (!usual)
                usual = bench.Readings(gauge);
            else if (std::string difference = FirstDifference(*usual, bench.Readings(gauge)); !difference.empty())
                report.Fail(gauge, "at another x87 precision it shows something else: " + difference);
            panel.Remove(gauge);
        }
        bench.Get().Caller().SetPrecision(FloatPrecision::Unchanged);
    }
#else
    report.Note("x87 precision is set only on 32-bit Windows; the readings at each precision are compared there");
#endif
    TakeProblems(bench.Get(), "", report);
}

void CheckLocale(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    auto describe = [](const LocaleState &state) {
        return "the locale " + state.name + " (decimal point \"" + state.decimal_point + "\")";
    };
    std::map<std::string, Evaluation> in_c;
    for (const std::string &gauge : bench.Gauges()) {
        bench.ResetVariables();
        bench.Enter(gauge);
        Watch(report, gauge, "its placement", CurrentLocale, describe, [&] { panel.Place(gauge, gauge); });
        Watch(report, gauge, "ticks", CurrentLocale, describe, [&] { panel.Tick(10); });
        in_c[gauge] = bench.Readings(gauge);
        Watch(report, gauge, "its removal", CurrentLocale, describe, [&] { panel.Remove(gauge); });
        std::setlocale(LC_ALL, "C");
    }
    std::optional<std::string> comma = CommaDecimalLocale();
    if (!comma) {
        report.Note("this system has no locale with a decimal comma: the texts are not compared under one");
    } else {
        bench.Restart();
        for (const std::string &gauge : bench.Gauges()) {
            bench.ResetVariables();
            bench.Enter(gauge);
            panel.Place(gauge, gauge);
            panel.Tick(10);
            if (std::string difference = FirstDifference(in_c[gauge], bench.Readings(gauge)); !difference.empty())
                report.Fail(gauge, "under the locale " + *comma + " it shows something else: " + difference);
            panel.Remove(gauge);
        }
        std::setlocale(LC_ALL, "C");
    }
    bench.Enter("");
    TakeProblems(bench.Get(), "", report);
}

void CheckThreads(const CheckContext &context, Report &report)
{
    long before = MeasureProcessUsage().threads;
    ValidateBench bench(context);
    bench.PlaceAll();
    bench.Get().GetPanel().Tick(5);
    bench.Get().GetPanel().RemoveAll();
    const ModuleLinkage &linkage = bench.Get().Linkage();
    bench.Enter("");
    if (linkage.module_deinit != nullptr)
        bench.Get().Caller()(linkage.module_deinit);
    long after = MeasureProcessUsage().threads;
    if (after > before)
        report.Fail("", std::to_string(after - before) + (after - before == 1 ? " thread" : " threads") +
                            " of the module's still run after its deinit");
    // Its init again, so that the bench's unload meets the module as it expects.
    if (linkage.module_init != nullptr)
        bench.Get().Caller()(linkage.module_init);
}

} // namespace bench::validate
