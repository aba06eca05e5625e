#include "bench/live/session/scenario_text.h"

#include <variant>

#include "bench/scenario/runner.h"

namespace bench::live {

namespace {

std::string RampKey(const RampCommand &ramp)
{
    switch (ramp.target) {
    case RampTarget::Token: return "token " + HexNumber(ramp.token);
    case RampTarget::Local: return "lvar " + ramp.name;
    case RampTarget::Simulation: return "avar " + QuotedWord(ramp.name);
    }
    return {};
}

double RampedValue(Bench &bench, const RampCommand &ramp)
{
    switch (ramp.target) {
    case RampTarget::Token: return bench.Variables().Number(ramp.token);
    case RampTarget::Local: return bench.Locals().Find(ramp.name).value_or(0.0);
    case RampTarget::Simulation: return bench.Simulation().Find(ramp.name).value_or(0.0);
    }
    return 0.0;
}

} // namespace

ScenarioMirror::ScenarioMirror(std::string_view text, const Scenario &scenario) : walk_(scenario.lines)
{
    // Split as the parser does: one line per '\n'.
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        source_.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

ScenarioMirror::Step ScenarioMirror::Advance()
{
    Step step{{}, false};
    step.ticked = walk_.Advance([&](const ScenarioLine &line) {
        if (line.group != VerbGroup::State && line.group != VerbGroup::Action)
            return;
        if (const RampCommand *ramp = std::get_if<RampCommand>(&line.command))
            ramps_.insert_or_assign(RampKey(*ramp), RampLeft{*ramp, ramp->ticks});
        std::size_t index = static_cast<std::size_t>(line.line - 1);
        if (!line.text.empty())
            step.lines.push_back(line.text);
        else
            step.lines.push_back(index < source_.size() ? source_[index] : std::string());
    });
    if (step.ticked)
        for (auto ramp = ramps_.begin(); ramp != ramps_.end();)
            ramp = --ramp->second.ticks_left <= 0 ? ramps_.erase(ramp) : std::next(ramp);
    return step;
}

std::vector<std::string> ScenarioMirror::EndRamps(Bench &bench)
{
    std::vector<std::string> lines;
    for (const auto &[key, left] : ramps_) {
        std::string value = FormatNumber(RampedValue(bench, left.ramp));
        lines.push_back("ramp " + key + " from " + value + " to " + value +
                        " over 1 ticks    # the ramp ends here, at the value it had");
    }
    ramps_.clear();
    return lines;
}

} // namespace bench::live
