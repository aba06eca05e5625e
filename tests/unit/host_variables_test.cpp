// The host variables: a value set on a token is the value read back and the
// value filled into a module's record, for tokens kept in place and tokens
// past them alike; every token never set reads 0. The same reading through
// a gauge is tests/fixture_module/host_variables.scn.
#include <cstring>

#include <gtest/gtest.h>

#include "bench/state/host_variables.h"

namespace bench {
namespace {

TEST(HostVariables, AValueSetIsTheValueReadAndFilled)
{
    struct Case {
        const char *name;
        uint32_t token;
        double number;  // set when the token is not coded
        uint32_t coded; // set when it is
    };
    const Case cases[] = {
        {"number kept in place", 0x1F, 12.5, 0},
        {"tick counter", TickCounterToken, 1e9, 0},
        {"coded kept in place", 0x26, 0, 0x1234},
        {"highest coded", 0x368, 0, 0x3697},
        {"last kept in place", 0x3FF, -0.25, 0},
        {"first past them", 0x400, 7.0, 0},
        {"number past them", 0x401, -3.5, 0},
        {"highest token", 0xFFFFFFFF, 1e-300, 0},
    };
    for (const Case &row : cases) {
        HostVariables variables;
        HostVariable record{.token = row.token};
        std::memset(record.value.bytes, 0xAB, sizeof record.value.bytes);
        if (IsCodedToken(row.token)) {
            variables.SetCoded(row.token, row.coded);
            EXPECT_EQ(variables.Coded(row.token), row.coded) << row.name;
            variables.Fill(record);
            EXPECT_EQ(record.value.coded, row.coded) << row.name;
            // The high half is never read; it keeps what it held.
            EXPECT_EQ(record.value.bytes[4], 0xAB) << row.name;
        } else {
            variables.SetNumber(row.token, row.number);
            EXPECT_EQ(variables.Number(row.token), row.number) << row.name;
            variables.Fill(record);
            EXPECT_EQ(record.value.number, row.number) << row.name;
        }
        // Its neighbours, and its other form, are untouched.
        EXPECT_EQ(variables.Number(row.token + 1), 0.0) << row.name;
        EXPECT_EQ(variables.Number(row.token - 1), 0.0) << row.name;
        EXPECT_EQ(variables.Coded(row.token + 1), 0u) << row.name;
        if (IsCodedToken(row.token))
            EXPECT_EQ(variables.Number(row.token), 0.0) << row.name;
        else
            EXPECT_EQ(variables.Coded(row.token), 0u) << row.name;
    }
}

TEST(HostVariables, CodedValuesPastTheTokensKeptInPlaceAreKeptToo)
{
    // No coded token of the module lies there, but the store takes any token.
    HostVariables variables;
    variables.SetCoded(0x500, 0x7777);
    variables.SetCoded(0x10000, 0x1);
    EXPECT_EQ(variables.Coded(0x500), 0x7777u);
    EXPECT_EQ(variables.Coded(0x10000), 0x1u);
    EXPECT_EQ(variables.Coded(0x501), 0u);
    EXPECT_EQ(variables.Number(0x500), 0.0);
    variables.SetCoded(0x500, 0x2);
    EXPECT_EQ(variables.Coded(0x500), 0x2u);
}

TEST(HostVariables, TokensNeverSetReadZero)
{
    HostVariables variables;
    variables.SetNumber(0x401, 5.0); // something stored beside them
    variables.SetCoded(0x26, 0x1200);
    for (uint32_t token : {0x10u, 0x1Fu, 0x366u, 0x3FFu, 0x400u, 0x402u, 0xFFFFu}) {
        EXPECT_EQ(variables.Number(token), 0.0) << std::hex << token;
        EXPECT_EQ(variables.Coded(token), 0u) << std::hex << token;
        HostVariable record{.token = token, .value = {.number = 99.0}};
        variables.Fill(record);
        if (IsCodedToken(token))
            EXPECT_EQ(record.value.coded, 0u) << std::hex << token;
        else
            EXPECT_EQ(record.value.number, 0.0) << std::hex << token;
    }
}

TEST(HostVariables, ARecordWithoutATokenIsLeftAsItIs)
{
    HostVariables variables;
    variables.SetNumber(0, 4.0);
    HostVariable record{.token = 0, .value = {.number = 99.0}};
    variables.Fill(record);
    EXPECT_EQ(record.value.number, 99.0);
}

} // namespace
} // namespace bench
