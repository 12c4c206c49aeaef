#include "discovery/game_info.h"

#include <optional>
#include <string_view>

#include "api/records/json_value.h"
#include "api/records/reading_rules.h"

namespace {

using json = nlohmann::json;
using korvane::JsonFromInt32;
using korvane::JsonFromWide;

struct PlatformName {
    std::string_view name;
    LaunchPlatformType type;
};

constexpr PlatformName kPlatformNames[] = {
    {"shortcut", kLaunchShortcut}, {"steam", kLaunchSteam},         {"wegame", kLaunchWegame},
    {"epic", kLaunchEpic},         {"battlenet", kLaunchBattlenet}, {"ea", kLaunchEa},
    {"ubisoft", kLaunchUbisoft},   {"purple", kLaunchPurple},       {"rockstar", kLaunchRockstar},
};

constexpr uint64_t kHighestPlatform = kLaunchRockstar;

// Sizes and times are stored as unsigned 64-bit numbers; a negative integer
// keeps its two's-complement bits. A value that is not a number fails the
// whole read, as the library's own number conversion would.
uint64_t ReadUnsigned64(const json& value) {
    if (const std::optional<uint64_t> bits = korvane::JsonIntegerBits(value)) return *bits;
    if (const auto* d = value.get_ptr<const json::number_float_t*>()) {
        // Truncated toward zero; values no 64-bit integer can hold give 0 rather
        // than the undefined result of a plain conversion.
        constexpr double kTwoTo63 = 9223372036854775808.0;
        if (*d >= 0 && *d < 2 * kTwoTo63) return static_cast<uint64_t>(*d);
        if (*d < 0 && *d >= -kTwoTo63) return static_cast<uint64_t>(static_cast<int64_t>(*d));
        return 0;
    }
    throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

uint16_t ReadHotKey(const json& value) {
    uint16_t key = 0;
    korvane::TryGetJsonUInt16(value, &key);
    return key;
}

}  // namespace

GameInfo::GameInfo(const korvane::GameListPcVo& vo)
    : linkPath(vo.gameName),
      linkName(vo.gameName),
      gameId(vo.packageId.empty() ? std::to_wstring(vo.id) : vo.packageId),
      type(vo.GetLaunchPlatformType()),
      internalId(vo.id),
      detail(vo) {}

GameInfo::GameInfo(const json& value) {
    GameInfoFromJson(value, *this);
}

json GameInfoToJson(const GameInfo& game) {
    json j;
    j["linkPath"] = JsonFromWide(game.linkPath);
    j["linkName"] = JsonFromWide(game.linkName);
    j["targetPath"] = JsonFromWide(game.targetPath);
    j["arguments"] = JsonFromWide(game.arguments);
    j["description"] = JsonFromWide(game.description);
    j["iconLocation"] = JsonFromWide(game.iconLocation);
    j["iconIndex"] = JsonFromInt32(game.iconIndex);
    j["workingDirectory"] = JsonFromWide(game.workingDirectory);
    j["showCmd"] = JsonFromInt32(game.showCmd);
    j["hotKey"] = korvane::JsonFromUInt16(game.hotKey);
    j["targetDisplayName"] = JsonFromWide(game.targetDisplayName);
    j["gameId"] = JsonFromWide(game.gameId);
    j["type"] = JsonFromInt32(game.type);
    j["lastUpdated"] = korvane::JsonFromUInt64(game.lastUpdated);
    j["stateFlags"] = JsonFromInt32(game.stateFlags);
    j["installSize"] = korvane::JsonFromUInt64(game.installSize);
    j["libraryRoot"] = JsonFromWide(game.libraryRoot);
    j["internalId"] = JsonFromInt32(game.internalId);
    return j;
}

void GameInfoFromJson(const json& value, GameInfo& game) {
    const GameInfo defaults;
    korvane::RequireRecordValue(value);
    // Each field is assigned as soon as its key is read, so a failure keeps the
    // fields read before it.
    auto read = [&value](const char* key, auto& field, const auto& fallback, auto convert) {
        const auto it = value.find(key);  // a null value has no members
        field = it != value.end() ? convert(*it) : fallback;
    };
    auto text = [](const json& v) { return korvane::ReadTextValue(v); };
    auto int32 = [](const json& v) { return korvane::ReadInt32Value(v); };

    read("linkPath", game.linkPath, defaults.linkPath, text);
    read("linkName", game.linkName, defaults.linkName, text);
    read("targetPath", game.targetPath, defaults.targetPath, text);
    read("arguments", game.arguments, defaults.arguments, text);
    read("description", game.description, defaults.description, text);
    read("iconLocation", game.iconLocation, defaults.iconLocation, text);
    read("iconIndex", game.iconIndex, defaults.iconIndex, int32);
    read("workingDirectory", game.workingDirectory, defaults.workingDirectory, text);
    read("showCmd", game.showCmd, defaults.showCmd, int32);
    read("hotKey", game.hotKey, defaults.hotKey, ReadHotKey);
    read("targetDisplayName", game.targetDisplayName, defaults.targetDisplayName, text);
    read("gameId", game.gameId, defaults.gameId, text);
    read("type", game.type, defaults.type, ParseLaunchPlatformType);
    read("lastUpdated", game.lastUpdated, defaults.lastUpdated, ReadUnsigned64);
    read("stateFlags", game.stateFlags, defaults.stateFlags, int32);
    read("installSize", game.installSize, defaults.installSize, ReadUnsigned64);
    read("libraryRoot", game.libraryRoot, defaults.libraryRoot, text);
    read("internalId", game.internalId, defaults.internalId, int32);
}

LaunchPlatformType ParseLaunchPlatformType(const json& value) noexcept {
    if (const auto* name = value.get_ptr<const json::string_t*>()) {
        for (const PlatformName& entry : kPlatformNames)
            if (entry.name == *name) return entry.type;
        return kLaunchNone;
    }
    // A negative number's bits lie far above the highest platform.
    const std::optional<uint64_t> bits = korvane::JsonIntegerBits(value);
    return bits && *bits >= 1 && *bits <= kHighestPlatform ? static_cast<LaunchPlatformType>(*bits) : kLaunchNone;
}
