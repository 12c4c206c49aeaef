#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "api/records/game_record.h"
#include "discovery/game_info.h"

// What the local game lookup reads of the application model's discovery sources.
// The application model registers its implementation when it starts.
class LocalGameSources {
public:
    virtual ~LocalGameSources() = default;
    // The shortcuts as the shortcut manager's reader has them (`ShortcutReader::Seen`, file
    // name to record); empty while there is no manager.
    virtual std::map<std::wstring, GameInfo> ScanShortcuts() = 0;
    // The Steam monitor's games by folder; empty while there is no monitor.
    virtual std::map<std::wstring, GameInfo> GetSteamGames() = 0;
};

// The readers of what Steam and the Epic launcher leave on the machine, and the
// lookup of one catalogue game's local installation. The readers hold no state
// and run on any thread; none of them throws for bad input.
class LocalGameHelper {
public:
    // A REG_SZ or REG_EXPAND_SZ (expanded) value of the 32-bit view; true when not empty.
    static bool ReadRegistryString(HKEY root,
                                   const std::wstring& subKey,
                                   const std::wstring& valueName,
                                   std::wstring& value);
    // Every value that "libraryfolders.vdf" of a Steam installation lists under "path" or under
    // a key of digits (relative ones and the newer layout's sizes too), without trailing
    // separators; empty when the file is missing or unreadable.
    static std::set<std::wstring> ScanLibrariesFromSteam(const std::wstring& steamFolder);
    // True when the manifest names an app id; every output is reset first.
    static bool ParseSteamAppManifest(const std::wstring& path,
                                      std::wstring& appId,
                                      std::wstring& installDir,
                                      std::wstring& name,
                                      uint64_t& lastUpdated,
                                      int32_t& stateFlags,
                                      uint64_t& sizeOnDisk);
    // True when the manifest names an install folder; out is reset first.
    static bool ParseEpicManifest(const std::wstring& path, GameInfo& out);
    // Two quoted tokens of one line of a Steam text file.
    static bool ParseKeyValueLine(const std::string& line, std::string& key, std::string& value);
    static bool ReadQuotedToken(const std::string& line, size_t& pos, std::string& token);

    // The first startup entry of the record that a shortcut (by link name) or a
    // Steam game (by app id) matches, as that local record marked found; a default
    // record when none matches.
    static GameInfo MatchStartupEntries(const korvane::GameListPcVo& game,
                                        const std::map<std::wstring, GameInfo>& shortcuts,
                                        const std::map<std::wstring, GameInfo>& steamGames);
    // The shortcut that starts the game: by the first shortcut entry's name, else by
    // its program's file name against the shortcuts' targets. The shortcut's path (its
    // target when it has none); false when nothing matches.
    static bool FindShortcutPath(const std::map<std::wstring, GameInfo>& shortcuts,
                                 const korvane::GameListPcVo& game,
                                 std::wstring& path);
    // The same over a fresh scan of the shortcut folders.
    static bool FindShortcutPathForGame(const korvane::GameListPcVo& game, std::wstring& path);
    // The part after the last backslash or slash (all of it when there is none).
    static std::wstring FileNameOf(const std::wstring& path);
    // Where the game is installed, from the registered sources; see FindLocalGameCached.
    static GameInfo FindLocalGame(const korvane::GameListPcVo& game);
    // Answers from the caches, else by matching, else from the registry value the
    // record names; every answer is cached by game id until ResetLocalGameCache.
    static GameInfo FindLocalGameCached(const korvane::GameListPcVo& game,
                                        const std::map<std::wstring, GameInfo>& shortcuts,
                                        const std::map<std::wstring, GameInfo>& steamGames);
    // Forgets every answer: the game lists call it when discovery reports a change.
    static void ResetLocalGameCache();

    // Null unregisters. The sources must outlive their registration.
    static void SetSources(LocalGameSources* sources);
};
