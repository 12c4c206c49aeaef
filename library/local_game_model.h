#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "library/game_list_model_base.h"

namespace Tarnvex {

class RecentGameModel;

// The catalogue games installed on this computer: a game is listed when a startup
// entry of its record matches a shortcut or an installed Steam game. Rebuilt from the
// supported list on every new list and every full shortcut read; single changes of
// discovery (shortcuts, Steam and Epic) add or remove the records they pass. Nothing is
// kept on disk. No grid binds it: the my-games and recommended models read it.
// UI thread, except FindByGameId, GetGameCount and GetItemInfoAt (any thread).
class LocalGameModel : public GameListModelBase {
public:
    // The program's model; it lives until the process ends.
    static LocalGameModel& GetInstance();

    LocalGameModel(const LibraryServices& services, RecentGameModel& recent);
    ~LocalGameModel() override;

    // At least one cell, also for an empty list.
    int32_t GetItemCount() override;
    std::unique_ptr<GameGridCell> CreateItemControl(int32_t index, IGameGrid* grid) override;
    void OnToolbarCommand(const GameInfo& game, ToolbarCommand command) override;
    GameInfo GetItemInfoAt(int32_t index) override;
    bool RemoveItem(const GameInfo& game) override;
    void PinItem(const GameInfo& /*game*/) override {}
    void SaveToDisk() override {}
    void RecordRecentGame(const GameInfo& game) override;

    // Rebuilds the list from the catalogue and what discovery sees now; tells nobody.
    void Reload(const std::vector<korvane::GameListPcVo>& games);
    // A single change that discovery reports; an added record is kept as it came and
    // replaces the entry of the same installation.
    void AddGame(const GameInfo& game);
    void RemoveGame(const GameInfo& game);
    // The indexed entry of the server id, or an empty record.
    GameInfo FindByGameId(int64_t gameId);
    int32_t GetGameCount();
    void InstallChangeListeners();

private:
    void RebuildIndex();
    // Notifies and rebuilds after a change of the list.
    void AfterChange();
    // Removes the entries the predicate picks; true when one was removed.
    template <typename Predicate>
    bool EraseEntries(Predicate picks);
    void ReloadAndAnnounce(const std::vector<korvane::GameListPcVo>& games);

    RecentGameModel& recent_;
    std::vector<GameInfo> games_;
    std::vector<korvane::GameListPcVo> serverGames_;
    std::unordered_map<int64_t, size_t> idIndex_;
    bool listenersInstalled_ = false;
};

}  // namespace Tarnvex
