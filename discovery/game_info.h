#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "api/records/game_record.h"

// The program's own game record: how the game is found and started on this
// computer (a shortcut's facts or a launcher's installation facts), the
// server's record, whether it was found locally and the list it came from.
struct GameInfo {
    // Where a record came from, for the models that merge lists.
    enum Source : int32_t { kRecentGames = 0, kLocalGames = 1, kServerRecommendations = 2 };

    GameInfo() = default;
    // Makes the local part from a catalogue game: both link texts carry the
    // game's name, the game id is the package id (or the numeric id).
    GameInfo(const korvane::GameListPcVo& vo);  // NOLINT: converting by design
    // Reads the local part from its JSON form; throws the JSON library's errors.
    explicit GameInfo(const nlohmann::json& value);

    std::wstring linkPath;
    std::wstring linkName;
    std::wstring targetPath;
    std::wstring arguments;
    std::wstring description;
    std::wstring iconLocation;
    int32_t iconIndex = 0;
    std::wstring workingDirectory;
    int32_t showCmd = 0;
    uint16_t hotKey = 0;
    std::wstring targetDisplayName;
    std::wstring gameId;
    LaunchPlatformType type = kLaunchNone;
    uint64_t lastUpdated = 0;
    int32_t stateFlags = 0;
    uint64_t installSize = 0;
    std::wstring libraryRoot;
    int32_t internalId = 0;  // the server's game id
    korvane::GameListPcVo detail;
    bool foundLocally = false;
    int32_t source = kRecentGames;
};

// The local part's JSON form, as the state files keep it. The reader leaves
// `detail`, `foundLocally` and `source` as they were.
nlohmann::json GameInfoToJson(const GameInfo& game);
void GameInfoFromJson(const nlohmann::json& value, GameInfo& game);

// A launch platform from its name ("steam") or its number; 0 for anything else.
LaunchPlatformType ParseLaunchPlatformType(const nlohmann::json& value) noexcept;
