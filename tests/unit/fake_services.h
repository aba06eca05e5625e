// A PanelServices that records what reached it, for tests that call module
// code (or stand-ins for it) without a loaded module.
#pragma once

#include <string>
#include <vector>

#include "bench/host/module_calls.h"

namespace bench::testing {

class FakeServices : public PanelServices {
public:
    uint32_t ElementList(ElementListOperation operation, ElementHeader *root, uint32_t value) override
    {
        calls.push_back("element list " + std::to_string(static_cast<int>(operation)) + " " +
                        std::to_string(value) + (root != nullptr ? " root" : " null"));
        return 7;
    }
    uint32_t TriggerKeyEvent(uint32_t event, uint32_t value) override
    {
        calls.push_back("event " + std::to_string(event) + " " + std::to_string(value));
        return 0;
    }
    uint32_t LookupVariable(HostVariable *variable) override
    {
        calls.push_back("lookup " + std::to_string(variable->token));
        return 0;
    }
    uint32_t RegisterNamedVariable(const char *name) override
    {
        calls.push_back(std::string("register ") + name);
        return 0;
    }
    int32_t ExecuteCalculatorCode(const char *code, double *, int32_t *, const char **) override
    {
        calls.push_back(std::string("calc ") + code);
        return 0;
    }
    void UnexpectedServiceCall(int slot) override { calls.push_back("unexpected " + std::to_string(slot)); }

    std::vector<std::string> calls;
};

} // namespace bench::testing
