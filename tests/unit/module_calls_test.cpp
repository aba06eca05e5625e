// The x87 precision a scenario asks for holds during calls into the module
// and is restored after them (32-bit Windows only; elsewhere it has no effect).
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
    _controlfp(_PC_53, _MCW_PC);
    struct Case {
        FloatPrecision precision;
        unsigned inside;
    };
    const Case cases[] = {
        {FloatPrecision::Single, _PC_24},
        {FloatPrecision::Double, _PC_53},
        {FloatPrecision::Extended, _PC_64},
        {FloatPrecision::Unchanged, _PC_53},
    };
    for (const Case &row : cases) {
        ModuleCaller call(services);
        call.SetPrecision(row.precision);
        unsigned inside = call([] { return PrecisionNow(); });
        EXPECT_EQ(inside, row.inside) << static_cast<int>(row.precision);
        EXPECT_EQ(PrecisionNow(), unsigned{_PC_53}) << static_cast<int>(row.precision);
    }
}
#else
TEST(ModuleCallScope, SetsThePrecisionForTheCallAndRestoresIt) { GTEST_SKIP() << "x87 precision: 32-bit Windows only"; }
#endif

} // namespace
} // namespace bench
