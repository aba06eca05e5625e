#include "tests/benchmarks/bare_host.h"

#include <stdexcept>
#include <string>

namespace bench_benchmarks {

namespace {

double ticks = 0; // token 1, for the one host there is

uint32_t AVSTACK_CALL ElementList(ElementHeader *) { return 1; }
uint32_t AVSTACK_CALL ElementListWithValue(ElementHeader *, uint32_t) { return 1; }
uint32_t AVSTACK_CALL TriggerKeyEvent(uint32_t, uint32_t) { return 1; }
uint32_t AVSTACK_CALL RegisterNamedVariable(const char *) { return 1; }

uint32_t AVSTACK_CALL LookupVariable(HostVariable *variable)
{
    variable->value.number = variable->token == TickCounterToken ? ticks : 0.0;
    return 1;
}

int32_t AVSTACK_CALL ExecuteCalculatorCode(const char *, double *number, int32_t *integer, const char **text)
{
    if (number != nullptr)
        *number = 1.0;
    if (integer != nullptr)
        *integer = 1;
    if (text != nullptr)
        *text = "1";
    return 1;
}

void CallGauge(const GaugeHeader &gauge, uint32_t code)
{
    if (gauge.callback != nullptr)
        gauge.callback(&gauge, code, 0);
}

} // namespace

BareHost::BareHost(const std::filesystem::path &module)
{
    services_.element_list_query = ElementList;
    services_.element_list_install = ElementListWithValue;
    services_.element_list_initialize = ElementList;
    services_.element_list_update = ElementList;
    services_.element_list_generate = ElementListWithValue;
    services_.element_list_plot = ElementList;
    services_.element_list_kill = ElementList;
    services_.trigger_key_event = TriggerKeyEvent;
    services_.lookup_variable = LookupVariable;
    services_.register_named_variable = RegisterNamedVariable;
    services_.execute_calculator_code = ExecuteCalculatorCode;
    ticks = 0;
    module_ = bench::LoadedModule::Load(module, &services_, [](ModuleRoutine routine) { routine(); });
}

BareHost::~BareHost()
{
    for (const GaugeHeader *gauge : placements_) {
        CallGauge(*gauge, 12);
        if (gauge->kill != nullptr)
            gauge->kill();
        CallGauge(*gauge, 13);
    }
}

void BareHost::Place(std::string_view name)
{
    for (const GaugeHeader *const *gauge = Linkage().gauges; *gauge != nullptr; ++gauge) {
        if (name != (*gauge)->name)
            continue;
        const GaugeHeader &header = **gauge;
        CallGauge(header, 0);
        if (header.query != nullptr)
            header.query();
        CallGauge(header, 1);
        CallGauge(header, 2);
        if (header.install != nullptr)
            header.install(0);
        CallGauge(header, 3);
        CallGauge(header, 4);
        if (header.initialize != nullptr)
            header.initialize();
        CallGauge(header, 5);
        placements_.push_back(&header);
        return;
    }
    throw std::runtime_error("no gauge named " + std::string(name) + " in the module");
}

void BareHost::Tick()
{
    ticks += 1.0;
    for (const GaugeHeader *gauge : placements_)
        CallGauge(*gauge, 6);
    for (const GaugeHeader *gauge : placements_)
        if (gauge->elements != nullptr && gauge->elements[0] != nullptr)
            Visit(gauge->elements[0]);
}

void BareHost::Visit(ElementHeader *element)
{
    switch (element->kind) {
    case ElementIcon: {
        auto &icon = *reinterpret_cast<IconElement *>(element);
        if (icon.callback != nullptr)
            icon.callback(element);
        break;
    }
    case ElementMovingImage: {
        auto &image = *reinterpret_cast<MovingImageElement *>(element);
        if (image.callback != nullptr)
            image.callback(element);
        break;
    }
    case ElementString: {
        auto &string = *reinterpret_cast<StringElement *>(element);
        if (string.callback != nullptr) {
            string.text = text_;
            string.text_capacity = sizeof text_;
            string.callback(element);
            string.text = nullptr;
            string.text_capacity = 0;
        }
        break;
    }
    default: break;
    }
    if (element->children != nullptr)
        for (ElementHeader *const *child = element->children; *child != nullptr; ++child)
            Visit(*child);
}

} // namespace bench_benchmarks
