/*
 * Tests two lenient readers. ReadLenientBool turns any JSON value into a bool, giving true only
 * for a few string spellings, the boolean true and nonzero integers. ReadResponseCode reads an
 * object's "code" member into an int32, with a fallback for a missing key. It lets the library's
 * type_error out for a non-object or a code of the wrong kind.
 */
#include "api/records/reading_rules.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using json = nlohmann::json;

// Only "1", "true", "True" and "TRUE" count as true strings, so "tRUE" and "yes" are false; the
// float 1.0 is false though the integer 1 is true, and any nonzero integer of either sign or width
// is true.
TEST(LenientBoolTest, ReadsTheAcceptedSpellingsAndNonZeroIntegers) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"\"1\"", true},
                 {"\"true\"", true},
                 {"\"True\"", true},
                 {"\"TRUE\"", true},
                 {"\"yes\"", false},
                 {"\"tRUE\"", false},
                 {"\"0\"", false},
                 {"\"\"", false},
                 {"true", true},
                 {"false", false},
                 {"1", true},
                 {"2", true},
                 {"-1", true},
                 {"0", false},
                 {"1.0", false},
                 {"null", false},
                 {"{}", false},
                 {"[1]", false},
                 {"18446744073709551615", true}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadLenientBool(json::parse(c.text)), c.value) << c.text;
}

// 4294967496 is 2^32 + 200, which leaves 200; floats truncate toward zero, so -2.5 gives -2;
// booleans give 1 and 0; a missing key returns the fallback -1.
TEST(ResponseCodeTest, ReadsNumbersAndBooleansOfAnObject) {
    const struct {
        const char* text;
        int32_t code;
    } cases[] = {{R"({"code":200})", 200},
                 {R"({"code":-5})", -5},
                 {R"({"code":4294967496})", 200},  // the low 32 bits
                 {R"({"code":401.9})", 401},
                 {R"({"code":-2.5})", -2},
                 {R"({"code":1e20})", -1},  // a whole part that does not
                                            // fit gives the fallback
                 {R"({"code":true})", 1},
                 {R"({"code":false})", 0},
                 {R"({"msg":"no code"})", -1},
                 {R"({})", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadResponseCode(json::parse(c.text), -1), c.code) << c.text;
}

// The first four values are not objects and raise id 306 from value(); the last three are objects
// whose code is a string, null or object, and they raise id 302 from the numeric conversion.
TEST(ResponseCodeTest, OtherValuesRaiseTheLibrarysTypeErrors) {
    const struct {
        const char* text;
        int id;
        const char* message;
    } cases[] = {{R"([{"code":200}])", 306, "cannot use value() with array"},
                 {R"("text")", 306, "cannot use value() with string"},
                 {"null", 306, "cannot use value() with null"},
                 {"12", 306, "cannot use value() with number"},
                 {R"({"code":"200"})", 302, "type must be number, but is string"},
                 {R"({"code":null})", 302, "type must be number, but is null"},
                 {R"({"code":{}})", 302, "type must be number, but is object"}};
    for (const auto& c : cases) {
        // Keeping the caught error in an optional lets a call that throws nothing fail the
        // assertion below instead of passing.
        std::optional<json::type_error> caught;
        try {
            ReadResponseCode(json::parse(c.text), -1);
        } catch (const json::type_error& e) {
            caught.emplace(e);
        }
        ASSERT_TRUE(caught) << c.text;
        EXPECT_EQ(caught->id, c.id) << c.text;
        // The message is matched as a substring because the library puts its own exception prefix
        // in front of it.
        EXPECT_NE(std::string(caught->what()).find(c.message), std::string::npos) << caught->what();
    }
}

}  // namespace
}  // namespace korvane
