/*
 * Answers the game lists' discovery questions by borrowing the application model's shortcut
 * manager and its Steam and Epic monitors through WithDiscovery, whose shared lock keeps Stop from
 * deleting them while a lambda runs. When a service is absent, scans return an empty map and the
 * listener setters return false without registering anything. Monitor listeners, which also
 * receive a folder or manifest string, are adapted by GameOnly. The local game lookups bypass the
 * model and forward to LocalGameHelper.
 */
#include "app/model/program_discovery.h"

#include "app/model/vostrel_model.h"
#include "discovery/platforms/epic_monitor.h"
#include "discovery/platforms/steam_monitor.h"
#include "discovery/shortcuts/shortcut_manager.h"

namespace {

// The monitors tell the folder or manifest beside the game; the lists want the game.
template <typename Listener>
Listener GameOnly(Tarnvex::GameDiscovery::GameCallback onRemoved, Tarnvex::GameDiscovery::GameCallback onAdded) {
    // A null callback leaves its member default-constructed, instead of wrapping an empty function
    // that would throw std::bad_function_call when invoked.
    Listener listener;
    if (onAdded) listener.onAdded = [onAdded](const std::wstring&, const GameInfo& game) { onAdded(game); };
    if (onRemoved) listener.onRemoved = [onRemoved](const std::wstring&, const GameInfo& game) { onRemoved(game); };
    return listener;
}

}  // namespace

bool ProgramDiscovery::HasShortcutManager() {
    return model_.WithDiscovery(
        [](ShortcutManager* shortcuts, SteamMonitor*, EPICMonitor*) { return shortcuts != nullptr; });
}

Tarnvex::GameDiscovery::GameMap ProgramDiscovery::ScanShortcuts() {
    return model_.WithDiscovery([](ShortcutManager* shortcuts, SteamMonitor*, EPICMonitor*) {
        // The map is returned by value, so the caller keeps it after the lock is released and Stop
        // is free to destroy the manager.
        return shortcuts != nullptr ? shortcuts->reader().Seen() : GameMap();
    });
}

Tarnvex::GameDiscovery::GameMap ProgramDiscovery::GetSteamGames() {
    return model_.WithDiscovery([](ShortcutManager*, SteamMonitor* steam, EPICMonitor*) {
        return steam != nullptr ? steam->GetAllGames() : GameMap();
    });
}

bool ProgramDiscovery::SetShortcutListener(const std::wstring& name,
                                           GameCallback onAdded,
                                           GameCallback onRemoved,
                                           std::function<void(const GameMap& shortcuts)> onReload) {
    // Capturing by reference works because WithDiscovery calls the lambda before returning. The
    // callbacks are moved into the manager only when the manager exists.
    return model_.WithDiscovery([&](ShortcutManager* shortcuts, SteamMonitor*, EPICMonitor*) {
        if (shortcuts == nullptr) return false;
        shortcuts->SetChangeListener(name, std::move(onAdded), std::move(onRemoved), std::move(onReload));
        return true;
    });
}

// Takes onRemoved before onAdded, the reverse of SetShortcutListener's order.
bool ProgramDiscovery::SetSteamListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) {
    return model_.WithDiscovery([&](ShortcutManager*, SteamMonitor* steam, EPICMonitor*) {
        if (steam == nullptr) return false;
        steam->SetChangeListener(name, GameOnly<SteamMonitor::ChangeListener>(onRemoved, onAdded));
        return true;
    });
}

bool ProgramDiscovery::SetEpicListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) {
    return model_.WithDiscovery([&](ShortcutManager*, SteamMonitor*, EPICMonitor* epic) {
        if (epic == nullptr) return false;
        epic->SetChangeListener(name, GameOnly<EPICMonitor::ChangeListener>(onRemoved, onAdded));
        return true;
    });
}

GameInfo ProgramDiscovery::FindLocalGame(const korvane::GameListPcVo& game) {
    return LocalGameHelper::FindLocalGame(game);
}

GameInfo ProgramDiscovery::FindLocalGameCached(const korvane::GameListPcVo& game,
                                               const GameMap& shortcuts,
                                               const GameMap& steamGames) {
    return LocalGameHelper::FindLocalGameCached(game, shortcuts, steamGames);
}

void ProgramDiscovery::ResetLocalGameCache() {
    LocalGameHelper::ResetLocalGameCache();
}
