#include "api/records/business_records.h"

#include "api/records/field_writer.h"
#include "api/records/reading_rules.h"

namespace korvane {
namespace {

using json = nlohmann::json;

constexpr int32_t kMemberStates[] = {1, 2, 3};
constexpr int32_t kPlanTypes[] = {10, 15, 20, 25, 30, 35};
constexpr int32_t kOneOrTwo[] = {1, 2};

}  // namespace

static void RecordFields(const FieldReader& f, AccountInfoVo& v) {
    f.Text("nickname", v.nickname);
    f.Text("avatar", v.avatar);
    f.Enum("memberState", v.memberState, kMemberStates);
    f.Enum("planType", v.planType, kPlanTypes);
    f.Text("startTime", v.startTime);
    f.Text("endTime", v.endTime);
    f.Int32("duration", v.duration);
}

void AccountInfoVo::FromJson(const json& value, AccountInfoVo& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, UpdateInfoVo& v) {
    f.Text("latestVersion", v.latestVersion);
    f.Enum("hasNewVersion", v.hasNewVersion, kOneOrTwo);
    f.Enum("forceUpdate", v.forceUpdate, kOneOrTwo);
    f.Text("content", v.content);
    f.Text("packageUrl", v.packageUrl);
    f.Text("packageMd5", v.packageMd5);
}

void UpdateInfoVo::FromJson(const json& value, UpdateInfoVo& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, AliStsVo& v) {
    f.Text("accessKeyId", v.accessKeyId);
    f.Text("accessKeySecret", v.accessKeySecret);
    f.Text("securityToken", v.securityToken);
    f.Text("expiration", v.expiration);
    f.Text("cdnHost", v.cdnHost);
    f.Text("objectNamePrefix", v.objectNamePrefix);
}

void AliStsVo::FromJson(const json& value, AliStsVo& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, MapStringObject& v) {
    f.Int64("userFeedbackId", v.userFeedbackId);
}

void MapStringObject::FromJson(const json& value, MapStringObject& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, PageVoGameListPcVo& v) {
    f.List("records", v.records);
    f.Int64("current", v.current);
    f.Int64("size", v.size);
    f.Int64("total", v.total);
    f.Int64("totalPage", v.totalPage);
}

void PageVoGameListPcVo::FromJson(const json& value, PageVoGameListPcVo& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, RecommendGameCountPcVo& v) {
    f.Int64("total", v.total);
}

void RecommendGameCountPcVo::FromJson(const json& value, RecommendGameCountPcVo& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, GamePcRecommendCategoryPairVo& v) {
    f.Int32("categoryId", v.categoryId);
    f.Text("categoryName", v.categoryName);
}

void GamePcRecommendCategoryPairVo::FromJson(const json& value, GamePcRecommendCategoryPairVo& out) {
    ReadRecordFields(value, out);
}

static void RecordFields(const FieldReader& f, TrendingSearchVo& v) {
    f.List("builtInSearchGames", v.builtInSearchGames);
    f.List("allSearchGames", v.allSearchGames);
}

void TrendingSearchVo::FromJson(const json& value, TrendingSearchVo& out) {
    ReadRecordFields(value, out);
}

void to_json(json& j, const PageDto& page) {
    FieldWriter f(j);
    f.TextList("sort", page.sort);
    f.Int32("current", page.current);
    f.Int32("size", page.size);
}

}  // namespace korvane
