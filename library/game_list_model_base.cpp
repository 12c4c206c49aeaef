#include "library/game_list_model_base.h"

#include "foundation/task/event_bus.h"
#include "library/prompt_handler.h"

namespace Tarnvex {

GameListModelBase::GameListModelBase(std::wstring name, const LibraryServices& services)
    : name_(std::move(name)), services_(services) {
    GameAcceleration* acceleration = services_.acceleration;
    if (acceleration == nullptr) return;
    acceleration->AddStartedListener(name_, WhileAlive([this](const GameInfo& game) {
                                         RefreshItemAccelStateAsync(game);
                                         OnAccelerationStarted(game);
                                     }));
    acceleration->AddStartFailedListener(
        name_, WhileAlive([this](const GameInfo& game, tarnvex::AccelError reason, const std::wstring& message) {
            RefreshItemAccelStateAsync(game);
            OnAccelerationFailed(game, reason, message);
        }));
    acceleration->AddStoppedListener(
        name_, WhileAlive([this](const GameInfo& game, tarnvex::AccelError reason, const std::wstring& message,
                                 uint64_t elapsedSeconds, const AvgNetStats& stats) {
            RefreshItemAccelStateAsync(game);
            OnAccelerationStopped(game, reason, message, elapsedSeconds, stats);
        }));
    acceleration->AddNetStatListener(name_, WhileAlive([this](const GameInfo& game, const NetSample& sample) {
                                         if (IGameItem* item = FindItemControl(game)) item->SetNetDelay(sample.delayMs);
                                         OnNetDelayUpdated(game, sample);
                                     }));
}

GameListModelBase::~GameListModelBase() {
    StopCallbacks();
}

std::unique_ptr<GameGridCell> GameListModelBase::CreateItemControl(int32_t index, IGameGrid* /*grid*/) {
    CHECK_ON_MAIN_THREAD();
    GameInfo game = GetItemInfoAt(index);
    if (services_.items == nullptr) return nullptr;
    std::unique_ptr<IGameItem> item = services_.items->CreateItem();
    item->SetCompact(UseCompactItems());
    if (game.detail.id == 0 && services_.acceleration != nullptr)
        game.detail = services_.acceleration->FindSupportedGame(game);
    item->SetInfo(game);
    item->UpdateControlNames();
    item->SetClickCallback(WhileAlive([this](const GameInfo& clicked) { AsyncActivateItem(clicked, false); }));
    item->SetToolbarCallback(
        WhileAlive([this](const GameInfo& clicked, ToolbarCommand command) { OnToolbarCommand(clicked, command); }));
    return item;
}

void GameListModelBase::OnToolbarCommand(const GameInfo& game, ToolbarCommand command) {
    CHECK_ON_MAIN_THREAD();
    switch (command) {
        case kToolbarAccelerate:
            AsyncActivateItem(game, true);
            break;
        case kToolbarPin:
            PinItem(game);
            break;
        case kToolbarRemove:
            if (RemoveItem(game)) SaveToDisk();
            break;
        default:
            if (grid_ != nullptr) grid_->SendMenuNotify(command);
            break;
    }
}

IGameItem* GameListModelBase::FindItemControl(const GameInfo& game) {
    CHECK_ON_MAIN_THREAD();
    if (grid_ == nullptr || !grid_->HasTileLayout()) return nullptr;
    const int32_t count = grid_->GetCellCount();
    for (int32_t i = 0; i < count; ++i) {
        GameGridCell* cell = grid_->GetCellAt(i);
        IGameItem* item = cell != nullptr ? cell->AsGameItem() : nullptr;
        if (item != nullptr && item->GetInfo().internalId == game.internalId) return item;
    }
    return nullptr;
}

void GameListModelBase::RefreshItemAccelStateAsync(const GameInfo& game) {
    PostToUi([this, game] {
        if (IGameItem* item = FindItemControl(game)) item->RefreshAccelState();
    });
}

void GameListModelBase::AddListener(const std::wstring& name, CountListener listener) {
    listeners_.Set(name, std::move(listener));
}

void GameListModelBase::RemoveListener(const std::wstring& name) {
    listeners_.Remove(name);
}

void GameListModelBase::NotifyListenersAsync(int32_t value) {
    PostToUi([this, value] { listeners_.Notify(value); });
}

void GameListModelBase::RefreshAcceleratingItemLater() {
    PostToUi([this] {
        GameAcceleration* acceleration = services_.acceleration;
        if (acceleration != nullptr && acceleration->IsBusy())
            RefreshItemAccelStateAsync(acceleration->GetCurrentGame());
    });
}

void GameListModelBase::UnbindGrid(const IGameGrid* grid) {
    CHECK_ON_MAIN_THREAD();
    if (grid != nullptr && grid == grid_) grid_ = nullptr;
}

void GameListModelBase::RebuildGrid() {
    if (grid_ != nullptr) grid_->Rebuild();
}

void GameListModelBase::AttachGrid(IGameGrid& grid) {
    grid_ = &grid;
    if (grid.IsSingleRow()) {
        grid.SetSingleRow(false);
        if (grid.HasTileLayout()) {
            grid.SetColumns(0);
            grid.EnableScrollBar(true, false);
            grid.UpdateLayout();
            grid.NeedUpdate();
        }
    }
    grid.SetAdapter(AsAdapter());
    grid.Rebuild();
}

void GameListModelBase::ShowAccelDetail() {
    EventBus::GetInstance().CallNamedServer(L"MainFrameEventServer", L"ShowAccelDetailEvent");
}

GameInfo GameListModelBase::GameInfoFromSupportedList(int32_t gameId) {
    GameInfo game;
    game.internalId = gameId;
    if (services_.acceleration == nullptr) return game;
    const korvane::GameListPcVo record = services_.acceleration->FindSupportedGame(game);
    return record.id > 0 ? GameInfo(record) : game;
}

void GameListModelBase::ConfirmRemoval(const GameInfo& game,
                                       const std::wstring& listText,
                                       std::function<void()> remove) {
    const std::wstring text = L"确定从" + listText + L"列表中删除游戏 \"" + game.detail.gameName + L"\" 吗？";
    Prompt(L"确认删除", text, kPromptOkCancel, WhileAlive([remove = std::move(remove)](PromptResult result) {
               if (result == kPromptConfirm) remove();
           }));
}

}  // namespace Tarnvex
