#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "accel/accel_error.h"
#include "accel/engine/remote_sdk_gateway_holder.h"
#include "accel/game_acceleration.h"
#include "accel/games/supported_game_list_manager.h"
#include "accel/net_stats.h"
#include "accel/region_entry.h"
#include "api/records/game_record.h"
#include "discovery/game_info.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/named_listeners.h"

// The one acceleration that can exist at a time: its state, game, region, task and net
// statistics; the engine link's instance holder; the supported game list and the
// signature list with their files ("gamelist.data", "sign.data"); and five named
// listener maps, called in ascending name order with no lock held.
//
// Threads: start, the end of a stop, the listeners of starts, stops and statistics and
// every change of the current acceleration run on the UI thread. IsBusy,
// GetAccelState, GetCurrentRegion, the listener maps, the supported list and stops may
// be used from any thread. Engine events arrive on the pipe's reader thread, which
// reports them and posts everything else to the UI thread.
class GameAccelerationModel final : public GameAcceleration {
public:
    struct Options {
        // Empty: the process-wide engine link.
        std::shared_ptr<IRemoteSdkGateway> gateway;
        // Monotonic nanoseconds; empty: the steady clock.
        std::function<int64_t()> steadyNowNs;
    };

    // The private workers that write "sign.data" and "gamelist.data", each saving in
    // the order of the changes, so that the newest text is the one left.
    static constexpr wchar_t kSignSaveWorker[] = L"GameAccelerationModel_SaveSign";
    static constexpr wchar_t kGameListSaveWorker[] = L"GameAccelerationModel_SaveGameList";

    // The program's model, made on first use. It lives until the process ends by
    // design: engine callbacks, pool tasks and UI tasks capture it.
    static GameAccelerationModel& GetInstance();

    // Reads "sign.data" and "gamelist.data"; starts nothing and tells nobody.
    explicit GameAccelerationModel(Options options = {});
    // Waits for its callbacks in flight; an acceleration still running is not stopped.
    ~GameAccelerationModel() override;
    GameAccelerationModel(const GameAccelerationModel&) = delete;
    GameAccelerationModel& operator=(const GameAccelerationModel&) = delete;

    bool IsBusy() const override;
    AccelState GetAccelState(const GameInfo& game) const override;
    int64_t GetElapsedSeconds() const override;
    RegionEntry GetCurrentRegion() const override;
    void SetCurrentRegion(const RegionEntry& region);
    // UI thread.
    GameInfo GetCurrentGame() const override;

    void AddStartedListener(const std::wstring& name, StartedListener listener) override;
    void AddStartFailedListener(const std::wstring& name, StartFailedListener listener) override;
    void AddStoppedListener(const std::wstring& name, StoppedListener listener) override;
    void AddNetStatListener(const std::wstring& name, NetStatListener listener) override;
    void AddSupportedGameListListener(const std::wstring& name, SupportedGameListListener listener) override;
    void RemoveStartedListener(const std::wstring& name);
    void RemoveStartFailedListener(const std::wstring& name);
    void RemoveStoppedListener(const std::wstring& name);
    void RemoveNetStatListener(const std::wstring& name);

    // Call the listeners of one kind on the calling thread.
    void NotifyStarted(const GameInfo& game);
    void NotifyStartFailed(const GameInfo& game, tarnvex::AccelError reason, const std::wstring& message);
    void NotifyStopped(const GameInfo& game,
                       tarnvex::AccelError reason,
                       const std::wstring& message,
                       uint64_t elapsedSeconds,
                       const AvgNetStats& stats);
    void NotifyNetStat(const GameInfo& game, const NetSample& sample);

    // The current acceleration's samples (any thread).
    AvgNetStats GetAvgNetStats() const;
    void ResetNetStats();
    void AddNetSample(const NetSample& sample);

    // Refused while busy; a missing business host, a game without server id or an engine
    // link that cannot be had is told to onStartFailed alone.
    bool StartAcceleration(const std::wstring& key,
                           const GameInfo& game,
                           const RegionEntry& region,
                           const StartedListener& onStarted,
                           const StartFailedListener& onStartFailed,
                           const NetStatListener& onNetStat,
                           const StoppedListener& onStopped) override;
    // Any thread. Releases the engine on the pool, then, on the UI thread, tells the
    // start-failed (startFailure) or the stopped listeners once, resets the model,
    // removes the listeners under the game's id text and runs the completion. While
    // idle the completion runs at once on the calling thread.
    void StopAcceleration(const GameInfo& game,
                          tarnvex::AccelError reason,
                          const std::wstring& message,
                          bool startFailure,
                          std::function<void()> completion);
    bool StopCurrentAcceleration(tarnvex::AccelError reason,
                                 const std::wstring& message,
                                 std::function<void()> completion) override;

    // UI thread. Keeps the executable-signature list, hands it to a live engine link and
    // saves it.
    void SetSignData(const std::string& text);
    // Replaces the supported list, saves it and tells its listeners on this thread.
    void SetSupportedGameList(const std::vector<korvane::GameListPcVo>& games);
    korvane::GameListPcVo FindSupportedGame(const GameInfo& game) const override;
    void MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) override;
    std::vector<korvane::GameListPcVo> GetSupportedGames() const override;
    std::unordered_map<int32_t, korvane::GameListPcVo> GetPlatformMap() const;

    // The task configuration for the game in the region.
    std::string _buildTaskConfig(const RegionEntry& region, const GameInfo& game) const;

private:
    int64_t nowNs() const;
    void _setStarting(const std::wstring& key, const GameInfo& game, const RegionEntry& region);
    void _resetState();
    void removeListeners(const std::wstring& name);
    void finishStop(const GameInfo& game,
                    tarnvex::AccelError reason,
                    const std::wstring& message,
                    bool startFailure,
                    const std::function<void()>& completion);
    // Reports read the current region when they are built.
    void reportResult(const GameInfo& game,
                      const std::string& taskId,
                      const char* result,
                      const std::string& code,
                      const std::string& message);
    void reportStop(const GameInfo& game,
                    const std::string& taskId,
                    const char* stopType,
                    const std::wstring& reason,
                    const AvgNetStats& stats,
                    const char* emptyLossText);
    void saveSignData(const std::string& text);
    void saveSupportedGameList(std::vector<korvane::GameListPcVo> games);

    const std::function<int64_t()> steadyNowNs_;

    // Written on the UI thread; flags read anywhere.
    std::atomic<AccelState> state_{AccelState::Idle};
    std::atomic<bool> busy_{false};
    std::atomic<bool> hasGameKey_{false};
    std::wstring currentGameKey_;
    GameInfo currentGame_;
    std::atomic<int32_t> currentGameId_{0};
    std::atomic<int64_t> startTime_{0};
    std::string taskId_;
    std::string signData_;
    std::atomic<bool> stopping_{false};
    // From the first stop of the current acceleration until its reset: the engine's own
    // stop event, which a requested stop may draw, then neither reports nor stops again.
    std::atomic<bool> stopBegun_{false};

    // Engine callbacks read the region on the pipe thread.
    mutable std::mutex regionMutex_;
    RegionEntry currentRegion_;

    utility::NamedListeners<StartedListener> startedListeners_;
    utility::NamedListeners<StartFailedListener> startFailedListeners_;
    utility::NamedListeners<StoppedListener> stoppedListeners_;
    utility::NamedListeners<NetStatListener> netStatListeners_;
    utility::NamedListeners<SupportedGameListListener> supportedGameListListeners_;

    SupportedGameListManager supportedGames_;
    RemoteSdkGatewayHolder gatewayHolder_;
    // One engine release at a time: two stops may reach the pool together.
    std::mutex engineMutex_;

    mutable std::mutex statsMutex_;
    NetStatsAccumulator netStats_;

    // Closed by the destructor before any member goes.
    CallbackLifetimeGate gate_;
};
