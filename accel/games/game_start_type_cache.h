#pragma once

#include <cstdint>
#include <string>

#include "accel/games/game_id_cache.h"

// How the user chose to start a game.
struct GameStartType {
    // 0: through link; else the launcher's number in the game's startup entries
    // (1 Steam, 2 WeGame, 3 Epic, 4 Battlenet, 5 EA, 6 UbiSoft, 7 Purple, 8 RockStar).
    int32_t platform = 0;
    std::wstring link;  // an .exe, .url or .lnk file; empty when a launcher starts the game
};

// The start type of each game, kept in "game_start_types.data". UI thread only; it
// reads its file at its first use and rewrites it whole on every Set.
class GameStartTypeCache {
public:
    // The program's cache; it lives until the process ends.
    static GameStartTypeCache& Instance();

    GameStartTypeCache();

    bool Get(int32_t gameId, GameStartType& startType);
    // Stored as given.
    void Set(int32_t gameId, const GameStartType& startType);

private:
    GameIdCache<GameStartType> cache_;
};
