// The x87 precision a scenario asks for holds during calls into the module
// and is restored after them (32-bit Windows only; elsewhere it has no effect).
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "bench/host/module_calls.h"
#include "fake_services.h"

#if defined(_WIN32) && !defined(_WIN64)
#include <float.h>
#endif

namespace bench {
namespace {

#if defined(_WIN32) && !defined(_WIN64)
unsigned PrecisionNow() { return _controlfp(0, 0) & _MCW_PC; }

TEST(ModuleCallScope, SetsThePrecisionForTheCallAndRestoresIt)
{
    testing::FakeServices services;
    struct Case {
        FloatPrecision precision;
        std::optional<unsigned> inside; // none: the precision before the call (_PC_64 is 0)
    };
    const Case cases[] = {
        {FloatPrecision::Single, _PC_24},
        {FloatPrecision::Double, _PC_53},
        {FloatPrecision::Extended, _PC_64},
        {FloatPrecision::Unchanged, std::nullopt},
    };
    // From each precision the host may hold: the one before comes back, not a fixed one.
    for (unsigned before : {unsigned{_PC_53}, unsigned{_PC_24}, unsigned{_PC_64}}) {
        for (const Case &row : cases) {
            _controlfp(before, _MCW_PC);
            ModuleCaller call(services);
            call.SetPrecision(row.precision);
            unsigned inside = call([] { return PrecisionNow(); });
            std::string which = std::to_string(static_cast<int>(row.precision)) + " from " + std::to_string(before);
            EXPECT_EQ(inside, row.inside.value_or(before)) << which;
            EXPECT_EQ(PrecisionNow(), before) << which;
        }
    }
    _controlfp(_PC_53, _MCW_PC);
}
#else
TEST(ModuleCallScope, SetsThePrecisionForTheCallAndRestoresIt) { GTEST_SKIP() << "x87 precision: 32-bit Windows only"; }
#endif

} // namespace
} // namespace bench
