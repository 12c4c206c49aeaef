#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "accel/region_entry.h"
#include "api/records/game_record.h"

// The task configuration that "Start" hands to the engine: the game in the chosen
// region first, then every platform or tool of the game's syncAcceleration list in
// the global region.
namespace game_acceleration_detail {

// Compact UTF-8 JSON. Region ids are read as C's _wtoi reads them. A type missing from
// the platform map, or mapped to a record without a positive id, costs its entry and
// a log line.
std::string BuildTaskConfigJson(int32_t gameId,
                                const RegionEntry& region,
                                const std::wstring& globalRegionId,
                                const std::vector<int32_t>& syncAcceleration,
                                const std::unordered_map<int32_t, korvane::GameListPcVo>& platforms);

// Appends one element to the configuration's "games" array.
void AppendGameEntry(nlohmann::json& games, int32_t gameId, bool isPlatForm, int32_t regionId);

}  // namespace game_acceleration_detail
