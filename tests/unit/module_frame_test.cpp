// The module's exported records and the seven routines that every gauge
// header carries, read from the built module and called through a service
// table that records what reaches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/host/module_calls.h"
#include "bench/host/module_loader.h"
#include "bench/host/service_table.h"
#include "fake_services.h"

namespace {

using bench::ElementListOperation;

// Records each element-list call with the root it was handed, and answers
// each with a result of its own, so that a routine passing back anything
// else shows.
class ElementListRecorder : public bench::testing::FakeServices {
public:
    struct Call {
        ElementListOperation operation;
        ElementHeader *root;
        uint32_t value;
    };

    uint32_t ElementList(ElementListOperation operation, ElementHeader *root, uint32_t value) override
    {
        element_lists.push_back({operation, root, value});
        return 0xA5000000u + static_cast<uint32_t>(element_lists.size());
    }

    std::vector<Call> element_lists;
};

class ModuleFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = bench::LoadedModule::Load(AVSTACK_MODULE_PATH, &table_, [this](ModuleRoutine routine) {
            bench::ModuleCallScope scope(services_, bench::FloatPrecision::Unchanged);
            routine();
        });
    }

    const ModuleLinkage &Linkage() const { return module_->Linkage(); }

    ElementListRecorder services_;
    HostPanelServices table_ = bench::MakeServiceTable();
    std::unique_ptr<bench::LoadedModule> module_;
};

TEST_F(ModuleFrame, LinkageListsTheEightGaugesInOrder)
{
    EXPECT_EQ(Linkage().module_id, 0x13u);
    EXPECT_EQ(Linkage().reserved1, 0u);
    EXPECT_EQ(Linkage().reserved2, 0u);
    EXPECT_EQ(Linkage().link_version, 0x900u);
    const char *order[] = {"RadioTrans",    "RadioDME", "RadioAudio",    "RadioCom1Nav1_1",
                           "RadioCom2Nav2", "RadioAdf", "RadioCom1Nav1", "FuelFlow"};
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(Linkage().gauges[i], nullptr) << "gauge " << i;
        EXPECT_STREQ(Linkage().gauges[i]->name, order[i]) << "gauge " << i;
        EXPECT_EQ(Linkage().gauges[i]->version, 0x320u) << order[i];
        EXPECT_EQ(Linkage().gauges[i]->reserved, 0u) << order[i];
    }
    EXPECT_EQ(Linkage().gauges[8], nullptr);

    const ModuleImportTable &imports = module_->ImportTable();
    EXPECT_EQ(imports.entries[0].id, 0xFu);
    EXPECT_EQ(imports.entries[0].ref, &table_);
    EXPECT_EQ(imports.entries[1].id, 0u);
    EXPECT_EQ(imports.entries[1].ref, nullptr);
}

TEST_F(ModuleFrame, ModuleRoutinesCallNothing)
{
    services_.calls.clear();
    {
        bench::ModuleCallScope scope(services_, bench::FloatPrecision::Unchanged);
        Linkage().module_init();
        Linkage().module_deinit();
    }
    EXPECT_TRUE(services_.element_lists.empty());
    EXPECT_TRUE(services_.calls.empty());
}

// Each routine calls its one service with the transponder's root, whichever
// header it was taken from, and passes the service's result back.
TEST_F(ModuleFrame, EveryHeaderCarriesTheSameRoutinesActingOnTheTransponderRoot)
{
    struct Routine {
        const char *name;
        ElementListOperation operation;
        bool takes_value;
    };
    const Routine routines[] = {
        {"query", ElementListOperation::Query, false},
        {"install", ElementListOperation::Install, true},
        {"initialize", ElementListOperation::Initialize, false},
        {"update", ElementListOperation::Update, false},
        {"generate", ElementListOperation::Generate, true},
        {"draw", ElementListOperation::Plot, false},
        {"kill", ElementListOperation::Kill, false},
    };
    ElementHeader *transponder_root = Linkage().gauges[0]->elements[0];
    const uint32_t host_value = 0x1234ABCD;
    for (int gauge = 0; gauge < 8; ++gauge) {
        const GaugeHeader &header = *Linkage().gauges[gauge];
        SCOPED_TRACE(header.name);
        EXPECT_EQ(header.query, Linkage().gauges[0]->query);
        EXPECT_EQ(header.install, Linkage().gauges[0]->install);
        EXPECT_EQ(header.initialize, Linkage().gauges[0]->initialize);
        EXPECT_EQ(header.update, Linkage().gauges[0]->update);
        EXPECT_EQ(header.generate, Linkage().gauges[0]->generate);
        EXPECT_EQ(header.draw, Linkage().gauges[0]->draw);
        EXPECT_EQ(header.kill, Linkage().gauges[0]->kill);

        for (const Routine &routine : routines) {
            SCOPED_TRACE(routine.name);
            services_.element_lists.clear();
            services_.calls.clear();
            uint32_t result = 0;
            {
                bench::ModuleCallScope scope(services_, bench::FloatPrecision::Unchanged);
                switch (routine.operation) {
                case ElementListOperation::Query: result = header.query(); break;
                case ElementListOperation::Install: result = header.install(host_value); break;
                case ElementListOperation::Initialize: result = header.initialize(); break;
                case ElementListOperation::Update: result = header.update(); break;
                case ElementListOperation::Generate: result = header.generate(host_value); break;
                case ElementListOperation::Plot: result = header.draw(); break;
                case ElementListOperation::Kill: result = header.kill(); break;
                }
            }
            ASSERT_EQ(services_.element_lists.size(), 1u);
            EXPECT_TRUE(services_.calls.empty()) << services_.calls.front();
            const ElementListRecorder::Call &call = services_.element_lists[0];
            EXPECT_EQ(call.operation, routine.operation);
            EXPECT_EQ(call.root, transponder_root);
            EXPECT_EQ(call.value, routine.takes_value ? host_value : 0u);
            EXPECT_EQ(result, 0xA5000001u);
        }
    }
}

} // namespace
