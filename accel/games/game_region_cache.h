#pragma once

#include <cstdint>
#include <string>

#include "accel/games/game_id_cache.h"
#include "accel/region_entry.h"

// A region the user confirmed for a game.
struct CachedRegion {
    std::wstring id;
    std::wstring code;
    std::wstring name;
};

// The region each game was last accelerated in, kept in "game_regions.data" so that
// activating the game again needs no question. UI thread only; it reads its file at
// its first use and rewrites it whole on every Set.
class GameRegionCache {
public:
    // The program's cache; it lives until the process ends.
    static GameRegionCache& Instance();

    GameRegionCache();

    bool Get(int32_t gameId, CachedRegion& region);
    void Set(int32_t gameId, const RegionEntry& region);

private:
    GameIdCache<CachedRegion> cache_;
};
