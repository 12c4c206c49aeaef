/*
 * Builds the engine's task configuration as a JSON object whose "games" array holds the game in
 * its region, followed by each of its sync-acceleration platforms in the global region, each added
 * through AppendGameEntry.
 */
#include "accel/engine/task_config_builder.h"

#include <cstdlib>

#include "foundation/log/log.h"

namespace game_acceleration_detail {

std::string BuildTaskConfigJson(int32_t gameId,
                                const RegionEntry& region,
                                const std::wstring& globalRegionId,
                                const std::vector<int32_t>& syncAcceleration,
                                const std::unordered_map<int32_t, korvane::GameListPcVo>& platforms) {
    nlohmann::json games = nlohmann::json::array();
    // The game's own entry is always first; a region id that _wtoi cannot read becomes 0.
    AppendGameEntry(games, gameId, false, _wtoi(region.regionId.c_str()));
    const int32_t platformRegion = _wtoi(globalRegionId.c_str());
    for (int32_t type : syncAcceleration) {
        // Type 0 is skipped without a log line.
        if (type == 0) continue;
        const auto platform = platforms.find(type);
        if (platform == platforms.end()) {
            ULOG(L"GameAccelerationModel::buildTaskConfigJson: Platform/Tool not found in map, distType=%d", type);
            continue;
        }
        if (platform->second.id <= 0) {
            ULOG(L"GameAccelerationModel::buildTaskConfigJson: Invalid platform/tool id, distType=%d", type);
            continue;
        }
        AppendGameEntry(games, platform->second.id, true, platformRegion);
    }
    // dump() with no indent gives one compact line; nlohmann's default object keeps keys sorted,
    // so an entry prints as {"gameId":12,"isPlatForm":false,"nodeId":0,"regionId":5}.
    return nlohmann::json{{"games", std::move(games)}}.dump();
}

void AppendGameEntry(nlohmann::json& games, int32_t gameId, bool isPlatForm, int32_t regionId) {
    games.push_back({{"gameId", gameId}, {"isPlatForm", isPlatForm}, {"regionId", regionId}, {"nodeId", 0}});
}

}  // namespace game_acceleration_detail
