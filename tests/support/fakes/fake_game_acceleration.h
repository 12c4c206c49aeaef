#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accel/game_acceleration.h"
#include "accel/games/supported_game_list_manager.h"

namespace tarnvex::test {

// The acceleration under the test's hand: the state it reports for its current game,
// listeners kept by name, starts recorded and refused while busy, and the model's
// contract for a stop: refused while idle or while another stop holds the flag; the
// flag is claimed until CompleteStop() runs the completion as the model would, idle
// again. `note` hears every listener change ("add started KvMainFrame", "remove
// stopped KvMainFrame_Idle"). UI thread only.
class FakeGameAcceleration : public GameAcceleration {
public:
    struct StartRequest {
        std::wstring key;
        GameInfo game;
        RegionEntry region;
        StartFailedListener onStartFailed;
    };
    struct Stop {
        tarnvex::AccelError reason;
        std::wstring message;
    };

    // Busy with the game in that state; idle for AccelState::Idle.
    void Set(const GameInfo& game, AccelState accelState) {
        busy = accelState != AccelState::Idle;
        currentGame = game;
        state = accelState;
    }

    bool IsBusy() const override { return busy; }
    AccelState GetAccelState(const GameInfo& game) const override {
        ++stateQueries;
        return busy && game.internalId == currentGame.internalId ? state : AccelState::Idle;
    }
    int64_t GetElapsedSeconds() const override { return elapsed; }
    GameInfo GetCurrentGame() const override { return currentGame; }
    RegionEntry GetCurrentRegion() const override { return currentRegion; }

    void AddStartedListener(const std::wstring& name, StartedListener listener) override {
        keep(L"started", name, started, std::move(listener));
    }
    void AddStartFailedListener(const std::wstring& name, StartFailedListener listener) override {
        keep(L"start failed", name, failed, std::move(listener));
    }
    void AddStoppedListener(const std::wstring& name, StoppedListener listener) override {
        keep(L"stopped", name, stopped, std::move(listener));
    }
    void AddNetStatListener(const std::wstring& name, NetStatListener listener) override {
        keep(L"net stat", name, netStats, std::move(listener));
    }
    void AddSupportedGameListListener(const std::wstring& name, SupportedGameListListener listener) override {
        keep(L"supported list", name, supportedListeners, std::move(listener));
    }

    std::vector<korvane::GameListPcVo> GetSupportedGames() const override { return supported.GetGames(); }
    korvane::GameListPcVo FindSupportedGame(const GameInfo& game) const override { return supported.FindGame(game); }
    void MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) override { supported.MergeGames(games); }
    // Hands a new supported list to the listeners, as the model does.
    void PublishSupportedList(std::vector<korvane::GameListPcVo> games) {
        supported.SetGames(games);
        for (auto& [name, listener] : supportedListeners)
            listener(games);
    }

    bool StartAcceleration(const std::wstring& key,
                           const GameInfo& game,
                           const RegionEntry& region,
                           const StartedListener&,
                           const StartFailedListener& onStartFailed,
                           const NetStatListener&,
                           const StoppedListener&) override {
        starts.push_back({key, game, region, onStartFailed});
        return !busy;
    }
    bool StopCurrentAcceleration(tarnvex::AccelError reason,
                                 const std::wstring& message,
                                 std::function<void()> onStopped) override {
        if (!busy || stopClaimed) return false;
        stopClaimed = true;
        stops.push_back(Stop{reason, message});
        completion = std::move(onStopped);
        return true;
    }
    void CompleteStop() {
        busy = false;
        stopClaimed = false;
        auto done = std::move(completion);
        completion = nullptr;
        if (done) done();
    }

    // The listeners of one kind, called as the model calls them.
    template <typename Map, typename... Args>
    static void Call(const Map& listeners, Args&&... args) {
        for (const auto& [name, listener] : listeners)
            listener(args...);
    }

    bool busy = false;
    AccelState state = AccelState::Idle;
    GameInfo currentGame;
    RegionEntry currentRegion;
    int64_t elapsed = 0;
    mutable int stateQueries = 0;
    SupportedGameListManager supported;
    std::vector<StartRequest> starts;
    bool stopClaimed = false;
    std::vector<Stop> stops;
    std::function<void()> completion;
    std::map<std::wstring, StartedListener> started;
    std::map<std::wstring, StartFailedListener> failed;
    std::map<std::wstring, StoppedListener> stopped;
    std::map<std::wstring, NetStatListener> netStats;
    std::map<std::wstring, SupportedGameListListener> supportedListeners;
    std::function<void(const std::wstring& change)> note;

private:
    // As the model: an empty listener removes the name's entry.
    template <typename Map, typename Listener>
    void keep(const wchar_t* kind, const std::wstring& name, Map& listeners, Listener listener) {
        if (note) note(std::wstring(listener ? L"add " : L"remove ") + kind + L" " + name);
        if (listener)
            listeners[name] = std::move(listener);
        else
            listeners.erase(name);
    }
};

}  // namespace tarnvex::test
