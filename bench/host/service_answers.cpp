#include "bench/host/service_answers.h"

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

const char *OperationWord(ElementListOperation operation)
{
    switch (operation) {
    case ElementListOperation::Query: return "query";
    case ElementListOperation::Install: return "install";
    case ElementListOperation::Initialize: return "initialize";
    case ElementListOperation::Update: return "update";
    case ElementListOperation::Generate: return "generate";
    case ElementListOperation::Plot: return "plot";
    case ElementListOperation::Kill: return "kill";
    }
    return "?";
}

bool TakesValue(ElementListOperation operation)
{
    return operation == ElementListOperation::Install || operation == ElementListOperation::Generate;
}

} // namespace

std::string BenchServices::GaugeOfRoot(const ElementHeader *root) const
{
    if (linkage_ == nullptr || root == nullptr)
        return "?";
    for (const GaugeHeader *gauge : linkage_->gauges) {
        if (gauge == nullptr)
            break;
        if (gauge->elements != nullptr && gauge->elements[0] == root)
            return gauge->name != nullptr ? gauge->name : "?";
    }
    return "?";
}

uint32_t BenchServices::ElementList(ElementListOperation operation, ElementHeader *root, uint32_t value)
{
    std::string gauge = GaugeOfRoot(root);
    if (TakesValue(operation))
        state_.calls.Add(CallKind::ElementList, OperationWord(operation), {gauge, " ", std::to_string(value)});
    else
        state_.calls.Add(CallKind::ElementList, OperationWord(operation), {gauge});
    return 1;
}

uint32_t BenchServices::TriggerKeyEvent(uint32_t event, uint32_t value)
{
    state_.calls.Add(CallKind::Event, "event", {HexNumber(event), " ", std::to_string(value)}, event, value);
    state_.key_events.Send(event, value, KeyEventSource::Module);
    return 1;
}

uint32_t BenchServices::LookupVariable(HostVariable *variable)
{
    state_.calls.Add(CallKind::Lookup, "lookup", {HexNumber(variable->token)}, variable->token);
    state_.variables.Fill(*variable);
    return 1;
}

uint32_t BenchServices::RegisterNamedVariable(const char *name)
{
    state_.calls.Add(CallKind::Register, "register", {name});
    return state_.locals.Register(name);
}

int32_t BenchServices::ExecuteCalculatorCode(const char *code, double *number, int32_t *integer,
                                             const char **text)
{
    std::string_view code_text = code; // measured once
    state_.calls.Add(CallKind::Calculator, "calc", {code_text});
    Calculator::Result result = state_.calculator.Execute(code_text, calculator_access_);
    if (result.unparsable && reported_unparsable_.emplace(code).second)
        state_.problems.Add({"calculator code that parses", result.error});
    if (!result.evaluated)
        return 0;
    if (number != nullptr)
        *number = result.number;
    if (integer != nullptr)
        *integer = std::isfinite(result.number) && std::fabs(result.number) < 2147483648.0
                       ? static_cast<int32_t>(result.number)
                       : 0;
    if (text != nullptr) {
        char formatted[32];
        std::snprintf(formatted, sizeof formatted, "%.17g", result.number);
        last_text_ = formatted;
        *text = last_text_.c_str();
    }
    return 1;
}

void BenchServices::UnexpectedServiceCall(int slot)
{
    state_.problems.Add({"calls of the module's named service slots only",
                         "unexpected call of service slot " + std::to_string(slot)});
}

} // namespace bench
