/*
 * Fixes how UserInfo::FromJson reads a record and how UserInfo::ToJson writes one. Reading is
 * lenient field by field: a missing, wrongly typed or out-of-range value leaves that field at its
 * default. It throws nlohmann::json type_error for a value that is not an object, and for a
 * thirdAccountList that is not an array or has a string element. Fields are assigned in order, so
 * a throw part way leaves the later fields untouched. Writing emits every member in key order and
 * reads back to an equal record.
 */
#include "account/user_info.h"

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// The predicate is checked on the record read from text.
struct FieldCase {
    const char* text;  // the record's JSON
    std::function<bool(const UserInfo&)> holds;
};

// Worked rows: isadult is true for "1", "TRUE" and the integer 2, but false for "yes", 1.0 and
// null. age truncates 18.9 to 18, keeps -3, and gives 0 for "18" and for 2147483648, which is
// beyond int32. timestamp gives 0 for -1 and for strings, and truncates fractions. A numeric uid
// or thirdAccountType reads as empty, and a null list element gives a default ThirdAccountInfo.
TEST(UserInfoReadTest, LenientFieldRules) {
    const FieldCase cases[] = {
        {"null", [](const UserInfo& u) { return u == UserInfo(); }},
        {"{}", [](const UserInfo& u) { return u == UserInfo(); }},
        {R"({"uid":12345})", [](const UserInfo& u) { return u.uid.empty(); }},
        {R"({"uid":"u1","nickname":"\u5c0f\u9c7c"})",
         [](const UserInfo& u) { return u.uid == L"u1" && u.nickname == L"\u5c0f\u9c7c"; }},
        {R"({"isadult":"1"})", [](const UserInfo& u) { return u.isadult; }},
        {R"({"isadult":"TRUE"})", [](const UserInfo& u) { return u.isadult; }},
        {R"({"isadult":"yes"})", [](const UserInfo& u) { return !u.isadult; }},
        {R"({"isadult":1.0})", [](const UserInfo& u) { return !u.isadult; }},
        {R"({"isadult":null})", [](const UserInfo& u) { return !u.isadult; }},
        {R"({"isadult":2})", [](const UserInfo& u) { return u.isadult; }},
        {R"({"age":"18"})", [](const UserInfo& u) { return u.age == 0; }},
        {R"({"age":18.9})", [](const UserInfo& u) { return u.age == 18; }},
        {R"({"age":-3})", [](const UserInfo& u) { return u.age == -3; }},
        {R"({"age":2147483648})", [](const UserInfo& u) { return u.age == 0; }},
        {R"({"timestamp":-1})", [](const UserInfo& u) { return u.timestamp == 0; }},
        {R"({"timestamp":1797000000000.75})", [](const UserInfo& u) { return u.timestamp == 1797000000000ULL; }},
        {R"({"timestamp":"1797000000000"})", [](const UserInfo& u) { return u.timestamp == 0; }},
        {R"({"timestamp":null})", [](const UserInfo& u) { return u.timestamp == 0; }},
        {R"({"thirdAccountList":[]})", [](const UserInfo& u) { return u.thirdAccountList.empty(); }},
        {R"({"thirdAccountList":[null]})",
         [](const UserInfo& u) {
             return u.thirdAccountList.size() == 1 && u.thirdAccountList[0] == ThirdAccountInfo();
         }},
        {R"({"thirdAccountList":[{"thirdAccountType":3,"thirdAccountOpenId":"o1"}]})",
         [](const UserInfo& u) {
             return u.thirdAccountList.size() == 1 && u.thirdAccountList[0].thirdAccountType.empty() &&
                    u.thirdAccountList[0].thirdAccountOpenId == L"o1";
         }},
        {R"({"extra":{"deep":[1,2]},"sign":"s"})", [](const UserInfo& u) { return u.sign == L"s"; }},
    };
    for (const FieldCase& c : cases) {
        UserInfo user;
        // The stale uid shows that reading "null" or "{}" resets every field, not only those
        // present.
        user.uid = L"left over";
        UserInfo::FromJson(json::parse(c.text), user);
        EXPECT_TRUE(c.holds(user)) << c.text;
    }
}

// A non-object record or element gives id 306; a thirdAccountList that is null, an object or a
// string gives id 302.
TEST(UserInfoReadTest, UnreadableValuesRaiseTheLibrarysTypeErrors) {
    const struct {
        const char* text;
        int id;
        const char* message;
    } cases[] = {
        {"[]", 306, "cannot use value() with array"},
        {R"("user")", 306, "cannot use value() with string"},
        {R"({"thirdAccountList":["x"]})", 306, "cannot use value() with string"},
        {R"({"thirdAccountList":null})", 302, "type must be array, but is null"},
        {R"({"thirdAccountList":{}})", 302, "type must be array, but is object"},
        {R"({"thirdAccountList":"none"})", 302, "type must be array, but is string"},
    };
    for (const auto& c : cases) {
        UserInfo user;
        std::optional<json::type_error> caught;
        try {
            UserInfo::FromJson(json::parse(c.text), user);
        } catch (const json::type_error& e) {
            caught.emplace(e);
        }
        ASSERT_TRUE(caught) << c.text;
        EXPECT_EQ(caught->id, c.id) << c.text;
        EXPECT_NE(std::string(caught->what()).find(c.message), std::string::npos) << caught->what();
    }
}

// Every member is set away from its default, including the extremes: the largest uint64 timestamp,
// INT32_MIN age written as -2147483647 - 1, and INT32_MAX gametimes. A second, default third
// account is included as well.
UserInfo FullUser() {
    UserInfo u;
    u.uid = L"10086001";
    u.token = L"tok";
    u.username = L"lanjing";
    u.isbindphone = true;
    u.phone = L"138****0001";
    u.isadult = true;
    u.cardID = L"11010519491231002X";
    u.realname = L"\u5f20\u4e09";
    u.nickname = L"\u5c0f\u84dd\u9cb8";
    u.portraiturl = L"https://img.test/a.png";
    u.isreg = true;
    u.timestamp = 18446744073709551615ULL;
    u.sign = L"sgn";
    u.firstlogin = true;
    u.age = -2147483647 - 1;
    u.isbindwxqq = 3;
    u.pi = L"pi";
    u.gametimes = 2147483647;
    u.createTime = L"2025-03-14 09:26:53";
    u.kvYunVerify = true;
    u.thirdAccountList = {{L"3", L"whale", L"p", L"at", L"rt", L"open", L"union"}, {}};
    u.unsetPassword = true;
    u.mustBindPhone = true;
    return u;
}

// For a value that is not an object, the throw comes before any field is assigned, so the full
// record survives unchanged.
TEST(UserInfoReadTest, AValueThatIsNoRecordAssignsNoField) {
    for (const char* text : {"[]", R"("user")", "7"}) {
        UserInfo user = FullUser();
        EXPECT_THROW(UserInfo::FromJson(json::parse(text), user), json::type_error) << text;
        EXPECT_EQ(user, FullUser()) << text;
    }
}

// uid and kvYunVerify come before the bad list and are assigned; token is absent, so it takes its
// default. The list and the fields after it keep the FullUser values.
TEST(UserInfoReadTest, ABadListStopsTheReaderPartWay) {
    UserInfo user = FullUser();
    EXPECT_THROW(UserInfo::FromJson(json::parse(R"({"uid":"u9","kvYunVerify":true,"thirdAccountList":"none",)"
                                                R"("unsetPassword":false,"mustBindPhone":false})"),
                                    user),
                 json::type_error);
    EXPECT_EQ(user.uid, L"u9");
    EXPECT_TRUE(user.token.empty());  // absent before the list: its default
    EXPECT_TRUE(user.kvYunVerify);
    EXPECT_EQ(user.thirdAccountList, FullUser().thirdAccountList);
    EXPECT_TRUE(user.unsetPassword);  // after the list: never reached
    EXPECT_TRUE(user.mustBindPhone);
}

TEST(UserInfoWriteTest, EveryMemberIsWrittenAndReadBackUnchanged) {
    const UserInfo original = FullUser();
    const json written = UserInfo::ToJson(original);
    // 23 members. timestamp is written as unsigned so the largest uint64 survives, and each third
    // account writes 7 members.
    EXPECT_EQ(written.size(), 23u);
    EXPECT_TRUE(written["timestamp"].is_number_unsigned());
    EXPECT_TRUE(written["isadult"].is_boolean());
    EXPECT_EQ(written["thirdAccountList"][1].size(), 7u);
    UserInfo readBack;
    UserInfo::FromJson(json::parse(written.dump()), readBack);
    EXPECT_EQ(readBack, original);
}

TEST(UserInfoWriteTest, ADefaultRecordWritesEmptyMembersInKeyOrder) {
    EXPECT_EQ(UserInfo::ToJson(UserInfo()).dump(),
              R"({"age":0,"cardID":"","createTime":"","firstlogin":false,"gametimes":0,"isadult":false,)"
              R"("isbindphone":false,"isbindwxqq":0,"isreg":false,"kvYunVerify":false,"mustBindPhone":false,)"
              R"("nickname":"","phone":"","pi":"","portraiturl":"","realname":"","sign":"",)"
              R"("thirdAccountList":[],"timestamp":0,"token":"","uid":"","unsetPassword":false,"username":""})");
}

}  // namespace
