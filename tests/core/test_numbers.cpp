/*
 * Parameterised test of ParseStrictInt32: the table pairs a text with the number it must give, or
 * with no value where the whole text must be refused.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {
struct IntCase
{
    std::string text;
    std::optional<std::int32_t> value;
};

class StrictInt32 : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(StrictInt32, ParsesOnlyWholeDecimalIntegersInRange)
{
    EXPECT_EQ(ParseStrictInt32(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The lowest value is written as -2147483647 - 1 because 2147483648 by itself does not fit 32
// bits. The last case passes its length of 2 explicitly; without it the string would end at the
// NUL and become a plain "1", which parses.
INSTANTIATE_TEST_SUITE_P(Numbers, StrictInt32,
                         ::testing::Values(IntCase{"0", 0}, IntCase{"7", 7}, IntCase{"-1", -1}, IntCase{"007", 7},
                                           IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", -2147483647 - 1},
                                           IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
                                           IntCase{"", std::nullopt}, IntCase{"-", std::nullopt},
                                           IntCase{"+1", std::nullopt}, IntCase{" 1", std::nullopt},
                                           IntCase{"1 ", std::nullopt}, IntCase{"1\r", std::nullopt},
                                           IntCase{"0x10", std::nullopt}, IntCase{"abc", std::nullopt},
                                           IntCase{"12abc", std::nullopt},
                                           IntCase{std::string("1\0", 2), std::nullopt}));
} // namespace
