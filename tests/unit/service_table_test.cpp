// The service table: every slot filled, each unnamed slot a stub of its own
// that reports its number, named slots forwarded to the current bench.
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "bench/host/service_table.h"
#include "fake_services.h"

namespace bench {
namespace {

using testing::FakeServices;

TEST(ServiceTable, FillsEverySlotWithADistinctFunction)
{
    HostPanelServices table = MakeServiceTable();
    void *slots[PanelServiceSlotCount];
    static_assert(sizeof slots == sizeof table);
    std::memcpy(slots, &table, sizeof table);
    std::set<void *> distinct(std::begin(slots), std::end(slots));
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(distinct.size(), std::size_t{PanelServiceSlotCount});
}

TEST(ServiceTable, UnnamedSlotReportsItsOwnNumber)
{
    HostPanelServices table = MakeServiceTable();
    UnusedService slots[PanelServiceSlotCount];
    std::memcpy(slots, &table, sizeof table);
    for (int slot : {0, 5, 23, 30, 32, 35, 37, 39, 41, 51, 53, 68}) {
        FakeServices services;
        {
            ModuleCallScope scope(services, FloatPrecision::Unchanged);
            slots[slot]();
        }
        EXPECT_EQ(services.calls, std::vector<std::string>{"unexpected " + std::to_string(slot)}) << "slot " << slot;
    }
}

TEST(ServiceTable, NamedSlotsReachTheInnermostScope)
{
    HostPanelServices table = MakeServiceTable();
    FakeServices outer, inner;
    ElementHeader root{};
    HostVariable tick{.token = 1};
    {
        ModuleCallScope outer_scope(outer, FloatPrecision::Unchanged);
        EXPECT_EQ(table.element_list_install(&root, 3), 7u);
        {
            ModuleCallScope inner_scope(inner, FloatPrecision::Unchanged);
            table.lookup_variable(&tick);
            table.register_named_variable("SW_ADF_ON");
        }
        table.trigger_key_event(0x10344, 1);
        table.execute_calculator_code("(L:X, number)", nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(ModuleCallScope::Current(), nullptr);
    EXPECT_EQ(outer.calls, (std::vector<std::string>{"element list 1 3 root", "event 66372 1", "calc (L:X, number)"}));
    EXPECT_EQ(inner.calls, (std::vector<std::string>{"lookup 1", "register SW_ADF_ON"}));
}

} // namespace
} // namespace bench
