#include "library/local_game_model.h"

#include "discovery/path_text.h"
#include "foundation/log/log.h"
#include "library/recent_game_model.h"

namespace Tarnvex {
namespace {

// One installed game seen twice: the same shortcut path, ignoring case. Records
// without a path (launcher games) are told apart by launch type and game id.
bool sameEntry(const GameInfo& a, const GameInfo& b) {
    if (a.linkPath.empty() || b.linkPath.empty())
        return a.linkPath.empty() && b.linkPath.empty() && a.type == b.type &&
               LowerCased(a.gameId) == LowerCased(b.gameId);
    return LowerCased(a.linkPath) == LowerCased(b.linkPath);
}

}  // namespace

LocalGameModel& LocalGameModel::GetInstance() {
    // Lives until the process ends: posted tasks and listeners hold it.
    static LocalGameModel* const instance =
        new LocalGameModel(LibraryServices::Registered(), RecentGameModel::GetInstance());
    return *instance;
}

LocalGameModel::LocalGameModel(const LibraryServices& services, RecentGameModel& recent)
    : GameListModelBase(L"LocalGameModel", services), recent_(recent) {
    if (GameAcceleration* acceleration = services_.acceleration) {
        Reload(acceleration->GetSupportedGames());
        acceleration->AddSupportedGameListListener(
            name_, WhileAlive([this](std::vector<korvane::GameListPcVo>& games) { ReloadAndAnnounce(games); }));
    }
    InstallChangeListeners();
}

LocalGameModel::~LocalGameModel() {
    StopCallbacks();
}

int32_t LocalGameModel::GetItemCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return games_.empty() ? 1 : static_cast<int32_t>(games_.size());
}

int32_t LocalGameModel::GetGameCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(games_.size());
}

GameInfo LocalGameModel::GetItemInfoAt(int32_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= games_.size()) {
        ULOG(L"LocalGameModel::GetItemInfoAt: index %d out of range", index);
        return {};
    }
    return games_[index];
}

GameInfo LocalGameModel::FindByGameId(int64_t gameId) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = idIndex_.find(gameId);
    return found == idIndex_.end() ? GameInfo() : games_[found->second];
}

std::unique_ptr<GameGridCell> LocalGameModel::CreateItemControl(int32_t index, IGameGrid* grid) {
    std::unique_ptr<GameGridCell> cell = GameListModelBase::CreateItemControl(index, grid);
    if (IGameItem* item = cell != nullptr ? cell->AsGameItem() : nullptr) {
        item->HidePinButton();
        item->SetDetailCallback([](const GameInfo&) { ShowAccelDetail(); });
    }
    return cell;
}

void LocalGameModel::OnToolbarCommand(const GameInfo& game, ToolbarCommand command) {
    CHECK_ON_MAIN_THREAD();
    if (command != kToolbarRemove) {
        GameListModelBase::OnToolbarCommand(game, command);
        return;
    }
    ConfirmRemoval(game, L"本地游戏", [this, game] {
        if (EraseEntries([&](const GameInfo& held) { return sameEntry(held, game); })) {
            AfterChange();
            SaveToDisk();
        }
    });
}

bool LocalGameModel::RemoveItem(const GameInfo& game) {
    if (!EraseEntries([&](const GameInfo& held) { return sameEntry(held, game); })) return false;
    AfterChange();
    return true;
}

void LocalGameModel::RecordRecentGame(const GameInfo& game) {
    recent_.RecordRecentGame(game);
}

void LocalGameModel::Reload(const std::vector<korvane::GameListPcVo>& games) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        serverGames_ = games;
    }
    GameDiscovery::GameMap shortcuts, steamGames;
    GameDiscovery* discovery = services_.discovery;
    if (discovery != nullptr) {
        shortcuts = discovery->ScanShortcuts();
        steamGames = discovery->GetSteamGames();
    }
    std::vector<GameInfo> kept;
    for (const korvane::GameListPcVo& record : games) {
        if (discovery == nullptr) break;
        GameInfo found = discovery->FindLocalGameCached(record, shortcuts, steamGames);
        if (found.internalId > 0) kept.push_back(std::move(found));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    games_ = std::move(kept);
    RebuildIndex();
}

void LocalGameModel::AddGame(const GameInfo& game) {
    CHECK_ON_MAIN_THREAD();
    if (services_.discovery != nullptr) services_.discovery->ResetLocalGameCache();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto held =
            std::find_if(games_.begin(), games_.end(), [&](const GameInfo& entry) { return sameEntry(entry, game); });
        if (held != games_.end())
            *held = game;
        else
            games_.push_back(game);
        RebuildIndex();
    }
    AfterChange();
}

void LocalGameModel::RemoveGame(const GameInfo& game) {
    CHECK_ON_MAIN_THREAD();
    if (services_.discovery != nullptr) services_.discovery->ResetLocalGameCache();
    const std::wstring gameId = LowerCased(game.gameId);
    if (EraseEntries([&](const GameInfo& held) {
            return held.type == game.type && sameEntry(held, game) && LowerCased(held.gameId) == gameId;
        }))
        AfterChange();
}

template <typename Predicate>
bool LocalGameModel::EraseEntries(Predicate picks) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::erase_if(games_, picks) == 0) return false;
    RebuildIndex();
    return true;
}

void LocalGameModel::AfterChange() {
    NotifyListenersAsync(GetGameCount());
    RebuildGrid();
}

void LocalGameModel::RebuildIndex() {
    idIndex_.clear();
    for (size_t i = 0; i < games_.size(); ++i)
        if (games_[i].internalId > 0) idIndex_[games_[i].internalId] = i;
}

void LocalGameModel::ReloadAndAnnounce(const std::vector<korvane::GameListPcVo>& games) {
    Reload(games);
    NotifyListenersAsync(GetGameCount());
    RebuildGrid();
}

void LocalGameModel::InstallChangeListeners() {
    GameDiscovery* discovery = services_.discovery;
    if (discovery == nullptr || !discovery->HasShortcutManager() || listenersInstalled_) return;
    const auto added = WhileAlive([this](const GameInfo& game) { AddGame(game); });
    const auto removed = WhileAlive([this](const GameInfo& game) { RemoveGame(game); });
    discovery->SetShortcutListener(name_, added, removed, WhileAlive([this](const GameDiscovery::GameMap&) {
                                       // The shortcuts were read anew: a game missed before,
                                       // when none had been read yet, may be there now.
                                       services_.discovery->ResetLocalGameCache();
                                       GameAcceleration* acceleration = services_.acceleration;
                                       ReloadAndAnnounce(acceleration != nullptr
                                                             ? acceleration->GetSupportedGames()
                                                             : std::vector<korvane::GameListPcVo>());
                                   }));
    discovery->SetSteamListener(name_, removed, added);
    discovery->SetEpicListener(name_, removed, added);
    listenersInstalled_ = true;
}

}  // namespace Tarnvex
