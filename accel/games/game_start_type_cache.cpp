#include "accel/games/game_start_type_cache.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"

namespace {

using json = nlohmann::json;

constexpr wchar_t kFileName[] = L"game_start_types.data";

// An integer in int32 range that is 0..9 or 100..104.
std::optional<int32_t> ValidStartPlatform(const json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned() ? value.get<uint64_t>() > 0x7fffffffULL
                                   : (value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX))
        return std::nullopt;
    const int32_t platform = static_cast<int32_t>(value.get<int64_t>());
    if ((platform >= 0 && platform <= 9) || (platform >= 100 && platform <= 104)) return platform;
    return std::nullopt;
}

// A bare platform number, or an object of "platform" (0 when absent) and "link".
bool ReadStartType(const json& value, GameStartType& startType) {
    if (value.is_number_integer()) {
        const std::optional<int32_t> platform = ValidStartPlatform(value);
        if (!platform) return false;
        startType.platform = *platform;
        return true;
    }
    if (!value.is_object()) return false;
    if (const auto member = value.find("platform"); member != value.end()) {
        const std::optional<int32_t> platform = ValidStartPlatform(*member);
        if (!platform) return false;
        startType.platform = *platform;
    }
    if (const auto link = value.find("link"); link != value.end() && link->is_string())
        startType.link = utility::utf8ToWide(link->get<std::string>());
    return true;
}

json WriteStartType(const GameStartType& startType) {
    return {{"link", utility::wideToUtf8(startType.link)}, {"platform", startType.platform}};
}

}  // namespace

GameStartTypeCache& GameStartTypeCache::Instance() {
    static GameStartTypeCache* const cache = new GameStartTypeCache();
    return *cache;
}

GameStartTypeCache::GameStartTypeCache() : cache_(kFileName, &ReadStartType, &WriteStartType) {}

bool GameStartTypeCache::Get(int32_t gameId, GameStartType& startType) {
    CHECK_ON_MAIN_THREAD();
    return cache_.Get(gameId, startType);
}

void GameStartTypeCache::Set(int32_t gameId, const GameStartType& startType) {
    CHECK_ON_MAIN_THREAD();
    cache_.Set(gameId, startType);
}
