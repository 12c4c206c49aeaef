#pragma once

#include "discovery/platforms/local_game_helper.h"
#include "library/library_services.h"

class VostrelModel;

// Game discovery as the game lists and the local game lookup reach it: the application
// model's shortcut manager and Steam and Epic monitors, which exist only between its
// Start and Stop, and the lookup's own cache. Any thread.
class ProgramDiscovery final : public Tarnvex::GameDiscovery, public LocalGameSources {
public:
    explicit ProgramDiscovery(const VostrelModel& model) : model_(model) {}

    bool HasShortcutManager() override;
    GameMap ScanShortcuts() override;
    GameMap GetSteamGames() override;
    bool SetShortcutListener(const std::wstring& name,
                             GameCallback onAdded,
                             GameCallback onRemoved,
                             std::function<void(const GameMap& shortcuts)> onReload) override;
    bool SetSteamListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) override;
    bool SetEpicListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) override;
    GameInfo FindLocalGame(const korvane::GameListPcVo& game) override;
    GameInfo FindLocalGameCached(const korvane::GameListPcVo& game,
                                 const GameMap& shortcuts,
                                 const GameMap& steamGames) override;
    void ResetLocalGameCache() override;

private:
    const VostrelModel& model_;
};
