#include "accel/games/game_region_cache.h"

#include <nlohmann/json.hpp>

#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"

namespace {

using json = nlohmann::json;

constexpr wchar_t kFileName[] = L"game_regions.data";

// "id" a non-empty string; "code" and "name" strings when present.
bool ReadRegion(const json& value, CachedRegion& region) {
    if (!value.is_object()) return false;
    const auto id = value.find("id");
    if (id == value.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return false;
    region.id = utility::utf8ToWide(id->get<std::string>());
    for (const auto& [key, field] :
         {std::pair<const char*, std::wstring*>{"code", &region.code}, {"name", &region.name}}) {
        const auto member = value.find(key);
        if (member == value.end()) continue;
        if (!member->is_string()) return false;
        *field = utility::utf8ToWide(member->get<std::string>());
    }
    return true;
}

json WriteRegion(const CachedRegion& region) {
    return {{"code", utility::wideToUtf8(region.code)},
            {"id", utility::wideToUtf8(region.id)},
            {"name", utility::wideToUtf8(region.name)}};
}

}  // namespace

GameRegionCache& GameRegionCache::Instance() {
    static GameRegionCache* const cache = new GameRegionCache();
    return *cache;
}

GameRegionCache::GameRegionCache() : cache_(kFileName, &ReadRegion, &WriteRegion) {}

bool GameRegionCache::Get(int32_t gameId, CachedRegion& region) {
    CHECK_ON_MAIN_THREAD();
    return cache_.Get(gameId, region);
}

void GameRegionCache::Set(int32_t gameId, const RegionEntry& region) {
    CHECK_ON_MAIN_THREAD();
    cache_.Set(gameId, CachedRegion{region.regionId, region.regionCode, region.regionName});
}
