#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/named_listeners.h"
#include "library/game_grid.h"
#include "library/library_services.h"

namespace Tarnvex {

// What every game list shares: the grid adapter with its item factory, the toolbar
// commands, the one road from a click to an acceleration (the checks, the region
// choice, the start), the acceleration listeners that keep the tiles in step and
// the named count listeners.
//
// UI thread, except AddListener, RemoveListener, NotifyListenersAsync and
// AsyncActivateItem, which any thread may call. Callbacks and posted tasks enter the
// model's lifetime gate, so that none runs after the model is gone.
class GameListModelBase : public IGameGridAdapter {
public:
    using CountListener = std::function<void(int32_t count)>;

    // Registers the acceleration listeners under the name.
    GameListModelBase(std::wstring name, const LibraryServices& services);
    ~GameListModelBase() override;
    GameListModelBase(const GameListModelBase&) = delete;
    GameListModelBase& operator=(const GameListModelBase&) = delete;

    ItemSize GetItemSize() override { return {230, 374}; }
    std::unique_ptr<GameGridCell> CreateItemControl(int32_t index, IGameGrid* grid) override;

    virtual void OnItemActivate(const GameInfo& game, bool forceRegionSelect);
    virtual void OnToolbarCommand(const GameInfo& game, ToolbarCommand command);
    virtual bool UseCompactItems() { return false; }
    virtual bool ActivateGameById(int32_t /*gameId*/) { return false; }
    virtual GameInfo GetItemInfoAt(int32_t index) = 0;
    virtual bool RemoveItem(const GameInfo& game) = 0;
    virtual void PinItem(const GameInfo& game) = 0;
    virtual void SaveToDisk() = 0;
    virtual void RecordRecentGame(const GameInfo& game) = 0;
    virtual void OnBeforeStartAcceleration(const GameInfo& /*game*/) {}
    virtual void OnRecentGameRecorded(const GameInfo& /*game*/) {}
    virtual void OnAccelerationStarted(const GameInfo& /*game*/) {}
    virtual void OnAccelerationFailed(const GameInfo& /*game*/,
                                      tarnvex::AccelError /*reason*/,
                                      const std::wstring& /*message*/) {}
    virtual void OnAccelerationStopped(const GameInfo& /*game*/,
                                       tarnvex::AccelError /*reason*/,
                                       const std::wstring& /*message*/,
                                       uint64_t /*elapsedSeconds*/,
                                       const AvgNetStats& /*stats*/) {}
    virtual void OnNetDelayUpdated(const GameInfo& /*game*/, const NetSample& /*sample*/) {}

    // Runs OnItemActivate on the UI thread later.
    void AsyncActivateItem(const GameInfo& game, bool forceRegionSelect);
    // The login, real-name, minor, paid-game and running-game checks; at most one of
    // the steps runs, none while a question stays unanswered. Either may be empty.
    void CheckCanStartAcceleration(const GameInfo& game, std::function<void()> proceed, std::function<void()> abort);
    // The first item of the bound grid that shows the game (by server id), or null.
    IGameItem* FindItemControl(const GameInfo& game);
    void RefreshItemAccelStateAsync(const GameInfo& game);

    // A name holds one listener; an empty one is kept and skipped.
    void AddListener(const std::wstring& name, CountListener listener);
    void RemoveListener(const std::wstring& name);
    // Calls every listener with the value on the UI thread later.
    void NotifyListenersAsync(int32_t value);

    // Stops feeding the grid when it is this model's: its window is going, and a later
    // change of the list must not rebuild it.
    void UnbindGrid(const IGameGrid* grid);

protected:
    // Wraps a callable so that it runs only while this model lives.
    template <typename F>
    auto WhileAlive(F function) const {
        return [gate = gate_, function = std::move(function)](auto&&... args) mutable {
            if (auto guard = gate.TryEnter()) function(std::forward<decltype(args)>(args)...);
        };
    }
    template <typename F>
    void PostToUi(F function) const {
        utility::postToMainThread(WhileAlive(std::move(function)));
    }
    // Most derived destructors call it first, so that no callback meets a half-destroyed model.
    void StopCallbacks() { gate_.Close(); }

    // The grid's adapter without ownership: the model outlives its grid.
    std::shared_ptr<IGameGridAdapter> AsAdapter() {
        return {this, [](IGameGridAdapter*) {}};
    }
    void RebuildGrid();
    // After a rebuild: the new tile of the game being started or accelerated shows that again.
    void RefreshAcceleratingItemLater();
    // Feeds the grid in the scrolling many-row mode of every grid but the home page's.
    void AttachGrid(IGameGrid& grid);
    // Sends the main window's "ShowAccelDetailEvent".
    static void ShowAccelDetail();
    // The record of the game from the supported list, or the game with only its id.
    GameInfo GameInfoFromSupportedList(int32_t gameId);
    // Asks before a removal, then runs it.
    void ConfirmRemoval(const GameInfo& game, const std::wstring& listText, std::function<void()> remove);

    const std::wstring name_;
    const LibraryServices services_;
    // The grid this model feeds; set by the model's bind operation.
    IGameGrid* grid_ = nullptr;
    // The derived models' lists.
    std::mutex mutex_;

private:
    void SelectRegionAndStart(const GameInfo& game, bool force);
    void ApplyRegion(const GameInfo& game, const RegionEntry& region);
    void StartWithRegion(const GameInfo& game, const RegionEntry& region);
    void HandleStartFailure(const GameInfo& game, tarnvex::AccelError reason, const std::wstring& message);
    void OpenNodeSelection(const GameInfo& game, const RegionEntry& initial);

    utility::NamedListeners<CountListener> listeners_;
    CallbackLifetimeGate gate_;
};

}  // namespace Tarnvex
