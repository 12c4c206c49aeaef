#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/envelopes.h"
#include "tests/support/nested_json.h"

namespace korvane {
namespace {

using json = nlohmann::json;
using testing::HasSubstr;
using testing::StartsWith;

struct ParseCase {
    const char* name;
    int32_t status;
    const char* transportError;
    const char* body;
    bool ok;
    const char* errorStart;  // prefix of the error text; "" for none
    std::optional<int32_t> code;
};

class ParseRestResultTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseRestResultTest, ClassifiesTheAnswer) {
    const ParseCase& c = GetParam();
    const ParsedRestResult result = ParseRestResult(c.status, c.transportError, c.body);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_THAT(result.error, StartsWith(c.errorStart));
    if (!*c.errorStart) {
        EXPECT_EQ(result.error, "");
    }
    EXPECT_EQ(result.code, c.code);
    if (!result.ok) {
        EXPECT_TRUE(result.json.is_null());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers,
    ParseRestResultTest,
    testing::Values(
        ParseCase{"EmptyBody", 200, "", "", false, "[json.exception.parse_error.101]", {}},
        ParseCase{"NoContentObject", 204, "", "{}", true, "", {}},
        ParseCase{"NotFound", 404, "", "{}", false, "http status 404", {}},
        ParseCase{"NegativeStatus", -1, "", "", false, "http status -1", {}},
        ParseCase{"ZeroStatus", 0, "", "{}", false, "http status 0", {}},
        ParseCase{"TransportTextWins", 404, "Couldn't connect to server", "", false, "Couldn't connect to server", {}},
        ParseCase{"ServerErrorBodyUnread", 500, "", "{\"code\":3609}", false, "http status 500", {}},
        ParseCase{"StatusAbove2xx", 300, "", "{}", false, "http status 300", {}},
        ParseCase{"TrailingText", 200, "", "{\"code\":0} x", false, "[json.exception.parse_error", {}},
        ParseCase{"Comment", 200, "", "{\"code\":0} // note", false, "[json.exception.parse_error", {}},
        ParseCase{"TrailingComma", 200, "", "{\"code\":0,}", false, "[json.exception.parse_error", {}},
        ParseCase{"IntegerCode", 200, "", "{\"code\":3609}", true, "", 3609},
        ParseCase{"FloatCode", 200, "", "{\"code\":3609.0}", true, "", {}},
        ParseCase{"StringCode", 200, "", "{\"code\":\"3609\"}", true, "", {}},
        ParseCase{"NullCode", 200, "", "{\"code\":null}", true, "", {}},
        ParseCase{"LowBitsOfWideCode", 200, "", "{\"code\":4294970905}", true, "", 3609},
        ParseCase{"NegativeCode", 200, "", "{\"code\":-5}", true, "", -5},
        ParseCase{"ArrayDocument", 200, "", "[1]", true, "", {}},
        ParseCase{"WhitespaceAround", 299, "", " \n{\"code\":1}\t ", true, "", 1}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// Copying or writing "data" recurses once per level: past the limit the answer fails.
TEST(ParseRestResultDepthTest, AnswersNestedTooDeeplyFail) {
    using tarnvex::test::NestedJson;
    const std::string tooDeep = "[json.exception.parse_error.116] parse error: nested deeper than 512 levels";
    const std::string deepData = R"({"code":3609,"data":)" + NestedJson(20000) + "}";
    const ParsedRestResult document = ParseRestResult(200, "", deepData);
    EXPECT_FALSE(document.ok);
    EXPECT_EQ(document.error, tooDeep);
    EXPECT_EQ(document.code, std::nullopt);
    EXPECT_EQ(ExtractEnvelopeDataText(document).error, tooDeep);

    const EnvelopeDataText text =
        ExtractEnvelopeDataText(ParseRestResult(200, "", R"({"code":0,"data":")" + NestedJson(20000) + R"("})"));
    EXPECT_FALSE(text.ok);
    EXPECT_EQ(text.error, tooDeep);
    EXPECT_EQ(text.text, "");

    const ParsedRestResult deepest = ParseRestResult(200, "", R"({"data":)" + NestedJson(511) + "}");
    EXPECT_TRUE(deepest.ok) << deepest.error;
    EXPECT_EQ(ExtractEnvelopeDataText(deepest).text, NestedJson(511));
}

template <typename Envelope>
Envelope ReadEnvelope(const char* text) {
    Envelope envelope;
    from_json(json::parse(text), envelope);
    return envelope;
}

template <typename Envelope>
std::string ReadError(const char* text) {
    try {
        ReadEnvelope<Envelope>(text);
    } catch (const json::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(EnvelopeTest, ReadsTheFourMembers) {
    const auto envelope = ReadEnvelope<ResponseViewAccountInfoVo>(
        R"({"code":200,"msg":"\u6210\u529f","data":{"nickname":"Ann"},"time":1.7e12,"x":1})");
    EXPECT_EQ(envelope.code, 200);
    EXPECT_EQ(envelope.msg, L"\u6210\u529f");
    EXPECT_EQ(envelope.data.nickname, L"Ann");
    EXPECT_EQ(envelope.time, 1700000000000LL);
}

TEST(EnvelopeTest, UnusableMembersFallBackToDefaults) {
    const auto envelope = ReadEnvelope<ResponseViewAccountInfoVo>(R"({"Code":5,"msg":12,"data":null,"time":"17"})");
    EXPECT_EQ(envelope.code, 0);
    EXPECT_EQ(envelope.msg, L"");
    EXPECT_EQ(envelope.data.nickname, L"");
    EXPECT_EQ(envelope.time, 0);

    EXPECT_EQ(ReadEnvelope<ResponseViewAccountInfoVo>(R"({"code":3609.0})").code, 3609);
    EXPECT_EQ(ReadEnvelope<ResponseViewAccountInfoVo>(R"({"code":"3609"})").code, 0);
    EXPECT_EQ(ReadEnvelope<ResponseViewAccountInfoVo>(R"({"code":4294970905})").code, 0);
}

TEST(EnvelopeTest, NullDocumentGivesTheDefaultEnvelope) {
    const auto envelope = ReadEnvelope<ResponseViewListAdvert>("null");
    EXPECT_EQ(envelope.code, 0);
    EXPECT_TRUE(envelope.data.empty());
}

TEST(EnvelopeTest, WrongKindsWhereARecordIsExpectedFail) {
    EXPECT_EQ(ReadError<ResponseViewListAdvert>("[]"), "[json.exception.type_error.306] cannot use value() with array");
    EXPECT_EQ(ReadError<ResponseViewMapStringObject>("7"),
              "[json.exception.type_error.306] cannot use value() with number");
    EXPECT_EQ(ReadError<ResponseViewAccountInfoVo>(R"({"code":0,"data":""})"),
              "[json.exception.type_error.306] cannot use value() with string");
    EXPECT_EQ(ReadError<ResponseViewTrendingSearchVo>(R"({"data":[]})"),
              "[json.exception.type_error.306] cannot use value() with array");
}

TEST(EnvelopeTest, ListPayloadsAreReadLeniently) {
    EXPECT_TRUE(ReadEnvelope<ResponseViewListAdvert>(R"({"data":{"id":1}})").data.empty());
    const auto adverts = ReadEnvelope<ResponseViewListAdvert>(R"({"data":[5,{},null,{"id":9}]})");
    ASSERT_EQ(adverts.data.size(), 4u);
    EXPECT_EQ(adverts.data[0].id, 0);
    EXPECT_EQ(adverts.data[3].id, 9);
}

// The record keeps only the listed answers; the envelope keeps "data" as the server sent it.
TEST(EnvelopeTest, TheVersionAnswerKeepsItsDataAsSent) {
    const auto version =
        ReadEnvelope<ResponseViewUpdateInfoVo>(R"({"code":7,"data":{"hasNewVersion":3,"latestVersion":"1.2"}})");
    EXPECT_EQ(version.code, 7);
    EXPECT_EQ(version.data.hasNewVersion, 0);
    EXPECT_EQ(version.data.latestVersion, L"1.2");
    EXPECT_EQ(version.sentData, json::parse(R"({"hasNewVersion":3,"latestVersion":"1.2"})"));
    EXPECT_TRUE(ReadEnvelope<ResponseViewUpdateInfoVo>(R"({"code":0})").sentData.is_null());
    EXPECT_TRUE(ReadEnvelope<ResponseViewUpdateInfoVo>("null").sentData.is_null());
    EXPECT_EQ(ReadError<ResponseViewUpdateInfoVo>(R"({"data":[]})"),
              "[json.exception.type_error.306] cannot use value() with array");
}

struct DataTextCase {
    const char* name;
    const char* document;
    const char* text;
};

class EnvelopeDataTextTest : public testing::TestWithParam<DataTextCase> {};

TEST_P(EnvelopeDataTextTest, GivesTheDataAsAnArray) {
    const DataTextCase& c = GetParam();
    const EnvelopeDataText result = ExtractEnvelopeDataText(ParseRestResult(200, "", c.document));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.error, "");
}

INSTANTIATE_TEST_SUITE_P(Shapes,
                         EnvelopeDataTextTest,
                         testing::Values(DataTextCase{"Array", R"({"data":[{"gameId":1, "exeName":"a.exe"}]})",
                                                      R"([{"exeName":"a.exe","gameId":1}])"},
                                         DataTextCase{"Object", R"({"data":{"b":1,"a":"\u00e9"}})",
                                                      "[{\"a\":\"\xC3\xA9\",\"b\":1}]"},
                                         DataTextCase{"StringOfArray", R"({"data":"[1, 2]"})", "[1,2]"},
                                         DataTextCase{"StringOfObject", R"({"data":"{\"x\": 1}"})", R"([{"x":1}])"},
                                         DataTextCase{"StringOfNumber", R"({"data":"12"})", "[]"},
                                         DataTextCase{"MalformedString", R"({"data":"[1,"})", "[]"},
                                         DataTextCase{"Null", R"({"data":null})", "[]"},
                                         DataTextCase{"Number", R"({"data":5})", "[]"},
                                         DataTextCase{"Missing", R"({"code":0})", "[]"},
                                         DataTextCase{"ArrayDocument", R"([{"a":1}])", R"([{"a":1}])"},
                                         DataTextCase{"StringDocument", R"("x")", "[]"}),
                         [](const testing::TestParamInfo<DataTextCase>& info) { return info.param.name; });

TEST(EnvelopeDataTextTest, CopiesTheCodeAlsoOnFailure) {
    ParsedRestResult failed;
    failed.error = "http status 502";
    failed.code = 3609;
    const EnvelopeDataText result = ExtractEnvelopeDataText(failed);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "http status 502");
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.code, 3609);

    EXPECT_EQ(ExtractEnvelopeDataText(ParseRestResult(200, "", R"({"code":3609,"data":[]})")).code, 3609);
}

TEST(EnvelopeDataTextTest, InvalidUtf8InDataFailsWithTheLibraryText) {
    ParsedRestResult parsed;
    parsed.ok = true;
    parsed.json = json::object({{"data", json::array({std::string("\xFF")})}});
    const EnvelopeDataText result = ExtractEnvelopeDataText(parsed);
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr("type_error.316"));
}

}  // namespace
}  // namespace korvane
