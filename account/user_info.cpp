#include "account/user_info.h"

#include "api/records/field_writer.h"
#include "api/records/reading_rules.h"

using korvane::RecordOrConst;

// One list of the fields, in the record's order, for both directions.
template <typename Fields, RecordOrConst<ThirdAccountInfo> Self>
static void RecordFields(Fields& f, Self& v) {
    f.Text("thirdAccountType", v.thirdAccountType);
    f.Text("thirdAccountNickName", v.thirdAccountNickName);
    f.Text("thirdAccountPortrait", v.thirdAccountPortrait);
    f.Text("thirdAccountAccessToken", v.thirdAccountAccessToken);
    f.Text("thirdPlatformRefreshToken", v.thirdPlatformRefreshToken);
    f.Text("thirdAccountOpenId", v.thirdAccountOpenId);
    f.Text("thirdAccountUnionId", v.thirdAccountUnionId);
}

template <typename Fields, RecordOrConst<UserInfo> Self>
static void RecordFields(Fields& f, Self& v) {
    f.Text("uid", v.uid);
    f.Text("token", v.token);
    f.Text("username", v.username);
    f.Bool("isbindphone", v.isbindphone);
    f.Text("phone", v.phone);
    f.Bool("isadult", v.isadult);
    f.Text("cardID", v.cardID);
    f.Text("realname", v.realname);
    f.Text("nickname", v.nickname);
    f.Text("portraiturl", v.portraiturl);
    f.Bool("isreg", v.isreg);
    f.UInt64("timestamp", v.timestamp);
    f.Text("sign", v.sign);
    f.Bool("firstlogin", v.firstlogin);
    f.Int32("age", v.age);
    f.Int32("isbindwxqq", v.isbindwxqq);
    f.Text("pi", v.pi);
    f.Int32("gametimes", v.gametimes);
    f.Text("createTime", v.createTime);
    f.Bool("kvYunVerify", v.kvYunVerify);
    f.StrictList("thirdAccountList", v.thirdAccountList);
    f.Bool("unsetPassword", v.unsetPassword);
    f.Bool("mustBindPhone", v.mustBindPhone);
}

nlohmann::json ThirdAccountInfo::ToJson(const ThirdAccountInfo& entry) {
    return korvane::WriteRecordFields(entry);
}

void ThirdAccountInfo::FromJson(const nlohmann::json& value, ThirdAccountInfo& out) {
    korvane::ReadRecordFields(value, out);
}

nlohmann::json UserInfo::ToJson(const UserInfo& user) {
    return korvane::WriteRecordFields(user);
}

void UserInfo::FromJson(const nlohmann::json& value, UserInfo& out) {
    korvane::ReadRecordFields(value, out);
}
