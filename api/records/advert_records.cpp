#include "api/records/advert_records.h"

#include "api/records/reading_rules.h"

namespace korvane {
namespace {

using json = nlohmann::json;

constexpr int32_t kAdvertTypes[] = {1, 2, 3, 4};
// Single platform bits; a combination of them is not a listed value.
constexpr int32_t kPlatforms[] = {1, 2, 4, 8, 16};
constexpr int32_t kJumpTypes[] = {1, 2, 3};
constexpr int32_t kAdvertStatuses[] = {1, 2};
constexpr int32_t kPopNums[] = {1, 2, 3, 4, 5, 6};
constexpr int32_t kMsgStatuses[] = {1, 2, 3};
constexpr int32_t kReadStatuses[] = {1, 2, 3};

// The bookkeeping fields every advert and message starts with.
template <typename Record>
void BookkeepingFields(const FieldReader& f, Record& v) {
    f.Text("createTime", v.createTime);
    f.Text("updateTime", v.updateTime);
    f.Int32("createUser", v.createUser);
    f.Int32("updateUser", v.updateUser);
    f.Int32("id", v.id);
}

}  // namespace

static void RecordFields(const FieldReader& f, Advert& v) {
    BookkeepingFields(f, v);
    f.Enum("type", v.type, kAdvertTypes);
    f.Text("title", v.title);
    f.Enum("platform", v.platform, kPlatforms);
    f.Int32("channelId", v.channelId);
    f.Text("cover", v.cover);
    f.Enum("jumpType", v.jumpType, kJumpTypes);
    f.Text("jumpUrl", v.jumpUrl);
    f.Int32("gameId", v.gameId);
    f.Enum("status", v.status, kAdvertStatuses);
    f.Text("takeUpTime", v.takeUpTime);
    f.Text("takeDownTime", v.takeDownTime);
    f.Int32("weight", v.weight);
    f.Enum("popNum", v.popNum, kPopNums);
}

void Advert::FromJson(const json& value, Advert& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, Msg& v) {
    BookkeepingFields(f, v);
    f.Text("msgTitle", v.msgTitle);
    f.Int32List("channelIds", v.channelIds);
    f.TextList("channelNameList", v.channelNameList);
    f.Enum("platform", v.platform, kPlatforms);
    f.Enum("status", v.status, kMsgStatuses);
    f.Text("msgContent", v.msgContent);
    f.Text("takeUpTime", v.takeUpTime);
    f.Text("takeDownTime", v.takeDownTime);
    f.Enum("readStatus", v.readStatus, kReadStatuses);
}

void Msg::FromJson(const json& value, Msg& out) {
    ReadRecordFields(value, out);
}

}  // namespace korvane
