#include "api/records/game_record.h"

#include "api/records/field_writer.h"
#include "api/records/reading_rules.h"

namespace korvane {
namespace {

using json = nlohmann::json;

constexpr int32_t kFreeStatuses[] = {1, 2, 3};
constexpr int32_t kDigitalDistributions[] = {1, 2, 3};
// Distribution platforms 1-9 and the accelerated tools 100-104.
constexpr int32_t kDistributionTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101, 102, 103, 104};
constexpr int32_t kTools[] = {100, 101, 102, 103, 104};
constexpr int32_t kOneOrTwo[] = {1, 2};

constexpr int32_t kDigitalDistributionPlatform = 2;

}  // namespace

// Each record lists its fields once, in reading order, for the reader and the writer.
template <typename Fields, RecordOrConst<PcStartupVo> Self>
static void RecordFields(Fields& f, Self& s) {
    f.Enum("startupType", s.startupType, kOneOrTwo);
    f.Text("shortcut", s.shortcut);
    f.Text("exePath", s.exePath);
    f.Enum("distributeType", s.distributeType, kDistributionTypes);
    f.Text("distributeGameId", s.distributeGameId);
    f.Enum("supportedStart", s.supportedStart, kOneOrTwo);
    f.Enum("supportedAcc", s.supportedAcc, kOneOrTwo);
}

template <typename Fields, RecordOrConst<AccelerationServerVo> Self>
static void RecordFields(Fields& f, Self& r) {
    f.Text("regionId", r.regionId);
    f.Text("regionName", r.regionName);
    f.Text("regionCode", r.regionCode);
}

template <typename Fields, RecordOrConst<PcRegistryVo> Self>
static void RecordFields(Fields& f, Self& r) {
    f.Text("registryRoot", r.registryRoot);
    f.Text("registryPath", r.registryPath);
    f.Text("registryName", r.registryName);
    f.Text("registryType", r.registryType);
}

template <typename Fields, RecordOrConst<GameListPcVo> Self>
static void RecordFields(Fields& f, Self& g) {
    f.Int32("id", g.id);
    f.Text("gameName", g.gameName);
    f.Text("englishName", g.englishName);
    f.Text("icon", g.icon);
    f.Text("icon2", g.icon2);
    f.Int32("platform", g.platform);
    f.Text("packageId", g.packageId);
    f.Text("pcBackgroundImg", g.pcBackgroundImg);
    f.Enum("freeStatus", g.freeStatus, kFreeStatuses);
    f.Enum("digitalDistribution", g.digitalDistribution, kDigitalDistributions);
    f.Enum("distributionType", g.distributionType, kDistributionTypes);
    f.Enum("regionRequired", g.regionRequired, kOneOrTwo);
    f.Text("downloadUrl", g.downloadUrl);
    f.List("startup", g.startup);
    f.Int32("status", g.status);
    f.List("accelerationServerVos", g.accelerationServerVos);
    f.Nested("pcRegistry", g.pcRegistry);
    f.Enum("releaseArea", g.releaseArea, kOneOrTwo);
    f.Enum("tool", g.tool, kTools);
    f.EnumList("syncAcceleration", g.syncAcceleration, kDistributionTypes);
}

static void RecordFields(const FieldReader& f, SearchGameVo& g) {
    f.Int32("id", g.id);
    f.Text("gameName", g.gameName);
    f.Text("englishName", g.englishName);
    f.Text("icon", g.icon);
    f.Text("icon2", g.icon2);
    f.Text("packageId", g.packageId);
    f.Enum("freeStatus", g.freeStatus, kFreeStatuses);
}

void PcStartupVo::FromJson(const json& value, PcStartupVo& out) {
    ReadRecordFields(value, out);
}

json PcStartupVo::ToJson(const PcStartupVo& startup) {
    return WriteRecordFields(startup);
}

void AccelerationServerVo::FromJson(const json& value, AccelerationServerVo& out) {
    ReadRecordFields(value, out);
}

json AccelerationServerVo::ToJson(const AccelerationServerVo& region) {
    return WriteRecordFields(region);
}

void PcRegistryVo::FromJson(const json& value, PcRegistryVo& out) {
    ReadRecordFields(value, out);
}

json PcRegistryVo::ToJson(const PcRegistryVo& registry) {
    return WriteRecordFields(registry);
}

void GameListPcVo::FromJson(const json& value, GameListPcVo& out) {
    ReadRecordFields(value, out);
}

json GameListPcVo::ToJson(const GameListPcVo& game) {
    return WriteRecordFields(game);
}

void SearchGameVo::FromJson(const json& value, SearchGameVo& out) {
    ReadRecordFields(value, out);
}

LaunchPlatformType GameListPcVo::GetLaunchPlatformType() const {
    if (digitalDistribution != kDigitalDistributionPlatform) return kLaunchShortcut;
    switch (distributionType) {
        case 1:
            return kLaunchSteam;
        case 2:
            return kLaunchWegame;
        case 3:
            return kLaunchEpic;
        case 4:
            return kLaunchBattlenet;
        case 5:
            return kLaunchEa;
        default:
            return kLaunchNone;
    }
}
}  // namespace korvane
