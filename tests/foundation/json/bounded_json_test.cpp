/*
 * Checks parseBoundedJson and its non-throwing form against nlohmann::json. Documents nested down
 * to kMaxJsonDepth must parse, and one level more is refused with the depth error. Other faults
 * keep the library's kind and byte position but not the input text, and accepted documents must
 * equal the library's own parse. outcome turns each parse into either the exception text or
 * "parsed", so every case compares one string.
 */
#include "foundation/json/bounded_json.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/nested_json.h"

namespace {

using nlohmann::json;
using tarnvex::test::NestedJson;
using utility::kMaxJsonDepth;
using utility::parseBoundedJson;

// Expected text for any document past the bound, however far past it goes; NestedJson(20000) gets
// the same message.
constexpr char kTooDeep[] = "[json.exception.parse_error.116] parse error: nested deeper than 512 levels";

template <typename Parse>
std::string outcome(Parse parse, const std::string& text) {
    // Only json::parse_error is caught; any other exception escapes and fails the test.
    try {
        parse(text);
    } catch (const json::parse_error& e) {
        return e.what();
    }
    return "parsed";
}

std::string bounded(const std::string& text) {
    return outcome([](const std::string& t) { return parseBoundedJson(t); }, text);
}

TEST(BoundedJsonTest, DocumentsNestDownToTheLimit) {
    const std::string object = "{\"k\":";
    // kMaxJsonDepth - 1 arrays around one object make exactly kMaxJsonDepth levels. Wrapping the
    // object in one more array, as in the sixth case, is one level too many.
    const std::string levels(kMaxJsonDepth - 1, '[');
    const std::string closes(kMaxJsonDepth - 1, ']');
    struct Case {
        std::string text;
        const char* result;
    };
    const Case cases[] = {
        {NestedJson(kMaxJsonDepth), "parsed"},
        {NestedJson(kMaxJsonDepth, object, "}"), "parsed"},
        {levels + "{\"k\":0}" + closes, "parsed"},
        {NestedJson(kMaxJsonDepth + 1), kTooDeep},
        {NestedJson(kMaxJsonDepth + 1, object, "}"), kTooDeep},
        {levels + "[{\"k\":0}]" + closes, kTooDeep},
        {NestedJson(20000), kTooDeep},
        // Brackets inside a text are not levels.
        {"[\"" + std::string(20000, '[') + "\"]", "parsed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bounded(c.text), c.result) << c.text.substr(0, 40) << "... (" << c.text.size() << " bytes)";
    }
}

// The message is logged and sent with feedback: it names the fault and its byte, never the
// text read there, which in a malformed credentials answer is part of the secret.
TEST(BoundedJsonTest, OtherFaultsKeepTheKindAndPositionButNotTheInput) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const std::string errorAt = "[json.exception.parse_error.101] parse error at byte ";
    const Case cases[] = {
        {"", "1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"[1,", "4: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"{\"a\" 1}", "6: syntax error while parsing object separator - unexpected number literal; expected ':'"},
        {"{\"secret\":\"S3CR3T\\q\"}",
         "19: syntax error while parsing value - invalid string: forbidden character after backslash"},
        {"{\"secret\":S3CR3T}", "11: syntax error while parsing value - invalid literal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bounded(c.text), errorAt + c.expected) << c.text;
        // Each message is checked twice: once for the exact text, and once to confirm that the
        // value S3CR3T appears nowhere in it.
        EXPECT_EQ(bounded(c.text).find("S3CR3T"), std::string::npos) << c.text;
    }
}

TEST(BoundedJsonTest, ReadsWhatTheLibraryReads) {
    const std::string text = R"({"b":[1,2.5,"\u00e9",null,true],"a":{}})";
    EXPECT_EQ(parseBoundedJson(text), json::parse(text));
    EXPECT_EQ(parseBoundedJson(NestedJson(3)), json::parse("[[[0]]]"));
}

// Answers of the size a host may send: wide and shallow documents of many small containers
// read whole, and one too deep part at their end is still found.
TEST(BoundedJsonTest, WideDocumentsOfManyContainersReadWhole) {
    constexpr size_t kElements = 200000;
    struct Case {
        const char* element;
        const char* deepTail;
    };
    const Case cases[] = {{"{}", ""}, {"[]", ""}, {"{\"k\":[{}]}", ""}, {"{}", ","}};
    for (const Case& c : cases) {
        std::string text = "[";
        for (size_t i = 0; i < kElements; ++i)
            text += (i == 0 ? "" : ",") + std::string(c.element);
        // In the last case, a comma and a document of kMaxJsonDepth levels become one more
        // element. Inside the outer array that element reaches kMaxJsonDepth + 1 levels, so the
        // whole text is refused.
        if (*c.deepTail != '\0') text += c.deepTail + NestedJson(kMaxJsonDepth);
        text += "]";
        SCOPED_TRACE(std::string(c.element) + (*c.deepTail != '\0' ? " and a deep tail" : ""));
        // The deep-tail case checks only the refusal; the others check the element count and
        // equality with json::parse.
        if (*c.deepTail != '\0') {
            EXPECT_EQ(bounded(text), kTooDeep);
            continue;
        }
        const json parsed = parseBoundedJson(text);
        ASSERT_TRUE(parsed.is_array());
        EXPECT_EQ(parsed.size(), kElements);
        EXPECT_EQ(parsed, json::parse(text));
    }
}

// The form for callers that test is_discarded() instead of catching.
TEST(BoundedJsonTest, TheNonThrowingFormDiscardsWhatTheThrowingFormRefuses) {
    for (const std::string& text :
         {std::string("[1,"), std::string(""), NestedJson(kMaxJsonDepth + 1), NestedJson(20000)}) {
        // Empty and truncated input are included alongside too-deep input, so every refusal of the
        // throwing form must come back as a discarded value.
        EXPECT_TRUE(utility::parseBoundedJsonOrDiscarded(text).is_discarded()) << text.substr(0, 40);
    }
    EXPECT_EQ(utility::parseBoundedJsonOrDiscarded(NestedJson(kMaxJsonDepth)),
              parseBoundedJson(NestedJson(kMaxJsonDepth)));
}

}  // namespace
