#include "bench/host/service_table.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bench/host/module_calls.h"

namespace bench {

namespace {

// A service call outside any call scope means the module called the host on
// its own (another thread, a timer): the bench cannot answer that.
PanelServices &Current()
{
    PanelServices *services = ModuleCallScope::Current();
    if (services == nullptr) {
        std::fputs("avstack-bench: the module called a host service outside any call into it\n", stderr);
        std::abort();
    }
    return *services;
}

template <int Slot>
void AVSTACK_CALL UnexpectedSlot()
{
    Current().UnexpectedServiceCall(Slot);
}

template <std::size_t... Slots>
constexpr std::array<UnusedService, sizeof...(Slots)> MakeStubs(std::index_sequence<Slots...>)
{
    return {&UnexpectedSlot<static_cast<int>(Slots)>...};
}

constexpr auto Stubs = MakeStubs(std::make_index_sequence<PanelServiceSlotCount>());

template <std::size_t Count>
void FillStubs(UnusedService (&slots)[Count], int first_slot)
{
    for (std::size_t i = 0; i < Count; ++i)
        slots[i] = Stubs[first_slot + i];
}

template <ElementListOperation Operation>
uint32_t AVSTACK_CALL ElementList(ElementHeader *root)
{
    return Current().ElementList(Operation, root, 0);
}

template <ElementListOperation Operation>
uint32_t AVSTACK_CALL ElementListWithValue(ElementHeader *root, uint32_t value)
{
    return Current().ElementList(Operation, root, value);
}

uint32_t AVSTACK_CALL TriggerKeyEvent(uint32_t event, uint32_t value) { return Current().TriggerKeyEvent(event, value); }
uint32_t AVSTACK_CALL LookupVariable(HostVariable *variable) { return Current().LookupVariable(variable); }
uint32_t AVSTACK_CALL RegisterNamedVariable(const char *name) { return Current().RegisterNamedVariable(name); }

int32_t AVSTACK_CALL ExecuteCalculatorCode(const char *code, double *number, int32_t *integer, const char **text)
{
    return Current().ExecuteCalculatorCode(code, number, integer, text);
}

} // namespace

HostPanelServices MakeServiceTable()
{
    HostPanelServices table{};
    FillStubs(table.unused_0_23, 0);
    table.unused_30 = Stubs[30];
    FillStubs(table.unused_32_35, 32);
    FillStubs(table.unused_37_39, 37);
    FillStubs(table.unused_41_51, 41);
    FillStubs(table.unused_53_68, 53);
    table.element_list_query = ElementList<ElementListOperation::Query>;
    table.element_list_install = ElementListWithValue<ElementListOperation::Install>;
    table.element_list_initialize = ElementList<ElementListOperation::Initialize>;
    table.element_list_update = ElementList<ElementListOperation::Update>;
    table.element_list_generate = ElementListWithValue<ElementListOperation::Generate>;
    table.element_list_plot = ElementList<ElementListOperation::Plot>;
    table.element_list_kill = ElementList<ElementListOperation::Kill>;
    table.trigger_key_event = TriggerKeyEvent;
    table.lookup_variable = LookupVariable;
    table.register_named_variable = RegisterNamedVariable;
    table.execute_calculator_code = ExecuteCalculatorCode;
    return table;
}

} // namespace bench
