#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/records/game_record.h"
#include "discovery/game_info.h"

// Every game record the client learned from the business API, in one list, with
// lookups by server id and by distribution type (the platforms and tools) and the one
// region whose code is "global". Any thread: one lock serialises every call, and
// every answer is a copy.
class SupportedGameListManager {
public:
    // The compact JSON array of "gamelist.data". False, changing nothing, for a text
    // that is no array (logged when it is no JSON or a record cannot be read).
    bool LoadFromJsonString(const std::string& utf8Json);
    void SetGames(const std::vector<korvane::GameListPcVo>& games);
    // Replaces held records of the same id in place and appends the others; records
    // without a positive id are ignored. A global region already found stays.
    void MergeGames(const std::vector<korvane::GameListPcVo>& games);

    // The record of the game's server id; a default record (id 0) when none is held.
    korvane::GameListPcVo FindGame(const GameInfo& game) const;
    korvane::AccelerationServerVo GetGlobalRegion() const;
    std::unordered_map<int32_t, korvane::GameListPcVo> GetPlatformMap() const;
    std::vector<korvane::GameListPcVo> GetGames() const;

private:
    void RebuildIndexes();
    void IndexPlatformAndRegion(const korvane::GameListPcVo& game);

    mutable std::mutex mutex_;
    std::vector<korvane::GameListPcVo> games_;
    std::unordered_map<int64_t, size_t> indexById_;
    korvane::AccelerationServerVo globalRegion_;
    std::unordered_map<int32_t, korvane::GameListPcVo> platformByDistributionType_;
};
