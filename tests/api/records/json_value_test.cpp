/*
 * Tests the JSON value helpers that records are read and written with. The integer readers either
 * report success and write the value, or report failure and write 0. They accept JSON integers and
 * floats, truncating floats toward zero, and refuse non-numbers and anything outside the target
 * range. JsonIntegerBits gives the raw 64-bit pattern of either integer kind, and the text helpers
 * convert wide strings to and from UTF-8 JSON strings.
 */
#include "api/records/json_value.h"

#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using json = nlohmann::json;

// One input read by both the 32-bit and the 64-bit reader, with each reader's expected success and
// output.
struct NumberCase {
    const char* text;  // the JSON text of the value
    bool ok32;
    int32_t value32;
    bool ok64;
    int64_t value64;
};

class JsonNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumberTest, ReadsOrRefusesWithZero) {
    const NumberCase& c = GetParam();
    const json value = json::parse(c.text);
    // Starting the outputs at 77 shows that a refusal overwrites them with 0 instead of leaving
    // them untouched.
    int32_t out32 = 77;
    int64_t out64 = 77;
    EXPECT_EQ(TryGetJsonInt(value, &out32), c.ok32);
    EXPECT_EQ(out32, c.value32);
    EXPECT_EQ(TryGetJsonInt64(value, &out64), c.ok64);
    EXPECT_EQ(out64, c.value64);
}

// Floats truncate toward zero (3.99 gives 3, -2.7 gives -2), but the range is tested on the float
// itself, against [-2^31, 2^31): 2147483647.5 gives 2147483647, yet -2147483648.5 is refused
// though its whole part would fit. The 64-bit reader likewise refuses 9223372036854775808.0 (2^63)
// and 1e300 but accepts 1e18, and both refuse the unsigned 18446744073709551615.
INSTANTIATE_TEST_SUITE_P(Kinds,
                         JsonNumberTest,
                         testing::Values(NumberCase{"true", false, 0, false, 0},
                                         NumberCase{"\"12\"", false, 0, false, 0},
                                         NumberCase{"null", false, 0, false, 0},
                                         NumberCase{"[1]", false, 0, false, 0},
                                         NumberCase{"{\"a\":1}", false, 0, false, 0},
                                         NumberCase{"2147483647", true, 2147483647, true, 2147483647},
                                         NumberCase{"2147483648", false, 0, true, 2147483648LL},
                                         NumberCase{"-2147483648", true, INT32_MIN, true, INT32_MIN},
                                         NumberCase{"-2147483649", false, 0, true, -2147483649LL},
                                         NumberCase{"3.99", true, 3, true, 3},
                                         NumberCase{"-3.99", true, -3, true, -3},
                                         NumberCase{"-2.7", true, -2, true, -2},
                                         NumberCase{"2147483648.0", false, 0, true, 2147483648LL},
                                         NumberCase{"2147483647.5", true, 2147483647, true, 2147483647},
                                         NumberCase{"-2147483648.5", false, 0, true, -2147483648LL},
                                         NumberCase{"18446744073709551615", false, 0, false, 0},
                                         NumberCase{"9223372036854775807", false, 0, true, INT64_MAX},
                                         NumberCase{"9223372036854775808", false, 0, false, 0},
                                         NumberCase{"-9223372036854775808", false, 0, true, INT64_MIN},
                                         NumberCase{"9223372036854775808.0", false, 0, false, 0},
                                         NumberCase{"1e300", false, 0, false, 0},
                                         NumberCase{"1e18", false, 0, true, 1000000000000000000LL}));

// NaN and both infinities are refused by both readers, which still zero the output.
TEST(JsonNumberTest, NonFiniteFloatsAreRefused) {
    for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        int32_t out32 = 5;
        int64_t out64 = 5;
        EXPECT_FALSE(TryGetJsonInt(json(d), &out32));
        EXPECT_FALSE(TryGetJsonInt64(json(d), &out64));
        EXPECT_EQ(out32, 0);
        EXPECT_EQ(out64, 0);
    }
}

TEST(JsonNumberTest, UInt16AcceptsOnlyItsRange) {
    const struct {
        const char* text;
        bool ok;
        uint16_t value;
    } cases[] = {{"65535", true, 65535},   {"65536", false, 0}, {"-1", false, 0},    {"1.9", true, 1},
                 {"65535.9", true, 65535}, {"-0.5", false, 0},  {"\"7\"", false, 0}, {"null", false, 0}};
    for (const auto& c : cases) {
        uint16_t out = 9;
        EXPECT_EQ(TryGetJsonUInt16(json::parse(c.text), &out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(JsonNumberTest, UInt64AcceptsWholeNonNegativeNumbersBelowTwoToThe64) {
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {{"18446744073709551615", true, UINT64_MAX},
                 {"9223372036854775807", true, 9223372036854775807ULL},
                 {"0", true, 0},
                 {"-1", false, 0},
                 {"1797000000000.75", true, 1797000000000ULL},
                 {"-0.5", false, 0},
                 {"18446744073709551616.0", false, 0},
                 {"\"1797000000000\"", false, 0},
                 {"true", false, 0},
                 {"null", false, 0},
                 {"[1]", false, 0}};
    for (const auto& c : cases) {
        uint64_t out = 9;
        EXPECT_EQ(ReadJsonUInt64(json::parse(c.text), &out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    uint64_t out = 9;
    // Infinity is refused and the output zeroed here too.
    EXPECT_FALSE(ReadJsonUInt64(json(std::numeric_limits<double>::infinity()), &out));
    EXPECT_EQ(out, 0u);
}

// Both integer kinds give their two's-complement bit pattern, so -1 and UINT64_MAX give the same
// bits; any non-integer, even 5.0, gives nullopt.
TEST(JsonNumberTest, IntegerBitsOfBothSignKindsOnly) {
    const struct {
        const char* text;
        std::optional<uint64_t> bits;
    } cases[] = {{"5", 5},
                 {"-1", UINT64_MAX},
                 {"-9223372036854775808", 0x8000'0000'0000'0000ULL},
                 {"18446744073709551615", UINT64_MAX},
                 {"5.0", std::nullopt},
                 {"\"5\"", std::nullopt},
                 {"true", std::nullopt},
                 {"null", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(JsonIntegerBits(json::parse(c.text)), c.bits) << c.text;
}

// JsonFromWide stores the text as a UTF-8 JSON string, and WideFromJson turns it back into the
// original; a number or null reads as empty text instead of failing.
TEST(JsonTextTest, ConvertsBetweenUtf16AndUtf8) {
    const std::wstring text = L"\u6e38\u620f \"x\"";
    const json value = JsonFromWide(text);
    ASSERT_TRUE(value.is_string());
    EXPECT_EQ(value.get<std::string>(), "\xE6\xB8\xB8\xE6\x88\x8F \"x\"");
    EXPECT_EQ(WideFromJson(value), text);
    EXPECT_EQ(WideFromJson(json(12)), L"");
    EXPECT_EQ(WideFromJson(json()), L"");
}

// The unsigned writers make unsigned JSON numbers, so UINT64_MAX dumps with all its digits, while
// JsonFromInt32(-1) stays an integer.
TEST(JsonTextTest, UnsignedWritersKeepTheUnsignedKind) {
    EXPECT_TRUE(JsonFromUInt16(65535).is_number_unsigned());
    EXPECT_EQ(JsonFromUInt64(UINT64_MAX).dump(), "18446744073709551615");
    EXPECT_TRUE(JsonFromInt32(-1).is_number_integer());
}

}  // namespace
}  // namespace korvane
