/*
 * Checks how business records are read from JSON through their static FromJson, where each field
 * follows a rule and the cases show what each rule keeps and what it turns into a default.
 * Enumerated fields keep only listed integers, taking the low 32 bits of a wider integer. Plain
 * integer fields truncate floats and refuse values outside 32 bits. Text fields keep only JSON
 * strings, lists are read item by item with a default element for a bad item, and a wrong
 * container kind gives an empty list. A null record gives defaults, while a string, array or
 * boolean record throws the library's type_error.
 */
#include "api/records/business_records.h"

#include <gtest/gtest.h>

#include "api/records/advert_records.h"
#include "api/records/reading_rules.h"

namespace korvane {
namespace {

using json = nlohmann::json;

// Reads one record from JSON text into a default-constructed record, so any field the text leaves
// out keeps its default.
template <typename Record>
Record ReadRecord(const char* text) {
    Record record;
    Record::FromJson(json::parse(text), record);
    return record;
}

// One case of an enumerated field: the JSON value put under the key and the integer the record
// should hold after reading.
struct EnumCase {
    const char* member;  // JSON text of the member's value
    int32_t expected;
};

TEST(AccountInfoVoTest, MemberStateIsAListedInteger) {
    // A listed value is kept and anything else reads 0: 4 is outside the set, 1.0 is a float, "1"
    // is a string, and null and true are not numbers.
    const EnumCase cases[] = {{"1", 1},     {"3", 3},    {"4", 0},    {"1.0", 0},
                              {"\"1\"", 0}, {"null", 0}, {"true", 0}, {"4294967297", 1}};  // 2^32 + 1: its low 32 bits
    for (const EnumCase& c : cases) {
        // Builds an object holding only memberState, e.g. {"memberState":3}.
        const std::string text = std::string(R"({"memberState":)") + c.member + "}";
        EXPECT_EQ(ReadRecord<AccountInfoVo>(text.c_str()).memberState, c.expected) << c.member;
    }
}

TEST(AccountInfoVoTest, ReadsEveryFieldByItsRule) {
    const auto account = ReadRecord<AccountInfoVo>(
        R"({"nickname":"\u5c0f\u660e","avatar":"https://a/b.png","memberState":2,"planType":35,)"
        R"("startTime":20240101,"endTime":"2025-01-01 00:00:00","duration":86400.9})");
    EXPECT_EQ(account.nickname, L"\u5c0f\u660e");
    EXPECT_EQ(account.avatar, L"https://a/b.png");
    EXPECT_EQ(account.memberState, 2);
    EXPECT_EQ(account.planType, 35);
    // startTime was given the number 20240101, and a text field keeps only JSON strings, so it
    // reads empty.
    EXPECT_EQ(account.startTime, L"");
    EXPECT_EQ(account.endTime, L"2025-01-01 00:00:00");
    // duration is a plain integer, so the float 86400.9 is truncated to 86400.
    EXPECT_EQ(account.duration, 86400);

    // planType 12 is not in planType's set, unlike 35, so it reads 0.
    EXPECT_EQ(ReadRecord<AccountInfoVo>(R"({"planType":12})").planType, 0);
    // 2147483648 is 2^31, one above the largest int32, so a plain integer field refuses it and
    // reads 0, whereas memberState kept the low bits of 2^32 + 1.
    EXPECT_EQ(ReadRecord<AccountInfoVo>(R"({"duration":2147483648})").duration, 0);
}

// hasNewVersion is enumerated, so the boolean true is refused and reads 0, while forceUpdate's 1
// is kept.
TEST(UpdateInfoVoTest, BooleanIsNotAnAnswer) {
    const auto update = ReadRecord<UpdateInfoVo>(
        R"({"latestVersion":"1.2.26","hasNewVersion":true,"forceUpdate":1,"packageMd5":"ab"})");
    EXPECT_EQ(update.latestVersion, L"1.2.26");
    EXPECT_EQ(update.hasNewVersion, 0);
    EXPECT_EQ(update.forceUpdate, 1);
    EXPECT_EQ(update.packageMd5, L"ab");
}

// Only the listed answers are kept.
TEST(UpdateInfoVoTest, HasNewVersionIsReadByTheEnumerationRule) {
    // Each case pairs an object with the value hasNewVersion should hold; 4294967297 reads
    // kNewVersion because its low 32 bits are 1, and the empty object shows that a missing key
    // also reads 0.
    const struct {
        const char* json;
        int32_t read;
    } cases[] = {
        {R"({"hasNewVersion":1})", UpdateInfoVo::kNewVersion},
        {R"({"hasNewVersion":2})", UpdateInfoVo::kNoNewVersion},
        {R"({"hasNewVersion":3})", 0},
        {R"({"hasNewVersion":0})", 0},
        {R"({"hasNewVersion":2.0})", 0},
        {R"({"hasNewVersion":"1"})", 0},
        {R"({"hasNewVersion":4294967297})", UpdateInfoVo::kNewVersion},
        {R"({})", 0},
    };
    for (const auto& c : cases) {
        // Names the JSON of the current case in any failure message.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ReadRecord<UpdateInfoVo>(c.json).hasNewVersion, c.read);
    }
}

TEST(AliStsVoTest, MissingExpirationLeavesTheOthers) {
    // The record has no expiration key, yet the other five fields are still read, so a missing key
    // affects only its own field.
    const auto sts = ReadRecord<AliStsVo>(R"({"accessKeyId":"id","accessKeySecret":"secret","securityToken":"tok",)"
                                          R"("cdnHost":"cdn","objectNamePrefix":"logs/"})");
    EXPECT_EQ(sts.accessKeyId, L"id");
    EXPECT_EQ(sts.accessKeySecret, L"secret");
    EXPECT_EQ(sts.securityToken, L"tok");
    EXPECT_EQ(sts.expiration, L"");
    EXPECT_EQ(sts.cdnHost, L"cdn");
    EXPECT_EQ(sts.objectNamePrefix, L"logs/");
}

TEST(MapStringObjectTest, ReadsOnlyTheFeedbackId) {
    // Keys other than userFeedbackId are ignored.
    EXPECT_EQ(ReadRecord<MapStringObject>(R"({"userFeedbackId":123,"other":"x"})").userFeedbackId, 123);
    // The id given as a string is refused and reads 0.
    EXPECT_EQ(ReadRecord<MapStringObject>(R"({"userFeedbackId":"123"})").userFeedbackId, 0);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so it reads back unchanged
    // only if it reaches the 64-bit field as an integer.
    EXPECT_EQ(ReadRecord<MapStringObject>(R"({"userFeedbackId":9007199254740993})").userFeedbackId, 9007199254740993LL);
}

TEST(PageVoGameListPcVoTest, NumbersDoNotDependOnRecords) {
    // records is an object, not an array, so the list reads empty, yet the page numbers beside it
    // are still read: the float 1e3 gives 1000 and -1 is kept.
    const auto page =
        ReadRecord<PageVoGameListPcVo>(R"({"records":{"id":1},"current":2,"size":20,"total":1e3,"totalPage":-1})");
    EXPECT_TRUE(page.records.empty());
    EXPECT_EQ(page.current, 2);
    EXPECT_EQ(page.size, 20);
    EXPECT_EQ(page.total, 1000);
    EXPECT_EQ(page.totalPage, -1);

    // The string item "x" is not dropped: it gives a default element at its index, so item
    // positions match the JSON array.
    const auto withRecords = ReadRecord<PageVoGameListPcVo>(R"({"records":[{"id":4},"x"]})");
    ASSERT_EQ(withRecords.records.size(), 2u);
    EXPECT_EQ(withRecords.records[0].id, 4);
    EXPECT_EQ(withRecords.records[1].id, 0);
}

TEST(GamePcRecommendCategoryPairVoTest, ListKeepsOneElementPerItem) {
    std::vector<GamePcRecommendCategoryPairVo> pairs;
    // ReadRecordList reads a JSON array into a vector; the number 3 is not an object and yields a
    // default pair, keeping the count at two.
    ReadRecordList(json::parse(R"([{"categoryId":7,"categoryName":"Shooter"},3])"), pairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].categoryId, 7);
    EXPECT_EQ(pairs[0].categoryName, L"Shooter");
    EXPECT_EQ(pairs[1].categoryId, 0);
    EXPECT_EQ(pairs[1].categoryName, L"");
}

TEST(TrendingSearchVoTest, ListsAreIndependent) {
    // A null list reads empty without stopping the other list from being read, and each item keeps
    // only the keys it has.
    const auto trending = ReadRecord<TrendingSearchVo>(
        R"({"builtInSearchGames":null,"allSearchGames":[{"id":1,"freeStatus":3},{"gameName":"B"}]})");
    EXPECT_TRUE(trending.builtInSearchGames.empty());
    ASSERT_EQ(trending.allSearchGames.size(), 2u);
    EXPECT_EQ(trending.allSearchGames[0].freeStatus, 3);
    EXPECT_EQ(trending.allSearchGames[1].gameName, L"B");
}

TEST(RecordsTest, NullGivesDefaultsAndOtherKindsFail) {
    // A null record reads as defaults, the same as an empty object.
    EXPECT_EQ(ReadRecord<RecommendGameCountPcVo>("null").total, 0);
    EXPECT_EQ(ReadRecord<RecommendGameCountPcVo>(R"({"total":42})").total, 42);
    // An empty string, an array and a boolean are not records, and reading any of them throws
    // json::type_error instead of giving defaults.
    EXPECT_THROW(ReadRecord<AccountInfoVo>("\"\""), json::type_error);
    EXPECT_THROW(ReadRecord<Advert>("[]"), json::type_error);
    EXPECT_THROW(ReadRecord<Msg>("true"), json::type_error);
}

TEST(AdvertTest, EnumerationsOutsideTheirSetsReadZero) {
    // Each case names the Advert field by a member pointer, so one loop checks several enumerated
    // fields.
    const struct {
        const char* text;
        int32_t Advert::*field;
        int32_t expected;
    } cases[] = {
        {R"({"popNum":7})", &Advert::popNum, 0},     {R"({"popNum":6})", &Advert::popNum, 6},
        {R"({"jumpType":4})", &Advert::jumpType, 0}, {R"({"jumpType":3})", &Advert::jumpType, 3},
        {R"({"platform":3})", &Advert::platform, 0}, {R"({"platform":16})", &Advert::platform, 16},
        {R"({"type":4})", &Advert::type, 4},         {R"({"status":3})", &Advert::status, 0},
    };
    // popNum 7, jumpType 4, platform 3 and status 3 are outside their sets and read 0, while
    // popNum 6, jumpType 3, platform 16 and type 4 are kept.
    for (const auto& c : cases)
        EXPECT_EQ(ReadRecord<Advert>(c.text).*c.field, c.expected) << c.text;
}

TEST(AdvertTest, ReadsAGameAdvert) {
    // createTime is a number and reads empty, since text fields keep only strings, while
    // updateTime's string is kept; jumpType 1 is kJumpGame.
    const auto advert =
        ReadRecord<Advert>(R"({"createTime":1700000000,"updateTime":"2024-05-01","createUser":3,"id":41,"type":1,)"
                           R"("title":"Spring","platform":4,"channelId":2,"cover":"https://c/x.png","jumpType":1,)"
                           R"("jumpUrl":"","gameId":1002,"status":1,"weight":5,"popNum":2})");
    EXPECT_EQ(advert.createTime, L"");
    EXPECT_EQ(advert.updateTime, L"2024-05-01");
    EXPECT_EQ(advert.createUser, 3);
    EXPECT_EQ(advert.id, 41);
    EXPECT_EQ(advert.title, L"Spring");
    EXPECT_EQ(advert.cover, L"https://c/x.png");
    EXPECT_EQ(advert.jumpType, Advert::kJumpGame);
    EXPECT_EQ(advert.gameId, 1002);
    EXPECT_EQ(advert.weight, 5);
    EXPECT_EQ(advert.popNum, 2);
}

TEST(MsgTest, ScalarListsConvertItemByItem) {
    // channelIds is read item by item as plain integers: "x" and null read 0, and 4294967296
    // (2^32) reads 0 because it does not fit 32 bits; in channelNameList the number 3 becomes
    // empty text.
    const auto msg =
        ReadRecord<Msg>(R"({"id":8,"msgTitle":"Hi","channelIds":[5,"x",7,null,4294967296],)"
                        R"("channelNameList":["official",3],"readStatus":2.0,"status":3,"msgContent":"Body"})");
    EXPECT_EQ(msg.id, 8);
    EXPECT_EQ(msg.msgTitle, L"Hi");
    EXPECT_EQ(msg.channelIds, (std::vector<int32_t>{5, 0, 7, 0, 0}));
    EXPECT_EQ(msg.channelNameList, (std::vector<std::wstring>{L"official", L""}));
    // readStatus refuses the float 2.0 and reads 0, while status 3 is kept.
    EXPECT_EQ(msg.readStatus, 0);
    EXPECT_EQ(msg.status, 3);
    EXPECT_EQ(msg.msgContent, L"Body");

    // A list given an object or a string reads empty rather than throwing.
    EXPECT_TRUE(ReadRecord<Msg>(R"({"channelIds":{"a":1},"channelNameList":"x"})").channelIds.empty());
}

}  // namespace
}  // namespace korvane
