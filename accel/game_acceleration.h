#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "accel/accel_error.h"
#include "accel/net_stats.h"
#include "accel/region_entry.h"
#include "api/records/game_record.h"
#include "discovery/game_info.h"

// Where the one acceleration stands for a game.
enum class AccelState : int32_t {
    Idle = 1,
    Starting = 2,
    Accelerating = 3,
};

using StartedListener = std::function<void(const GameInfo& game)>;
using StartFailedListener =
    std::function<void(const GameInfo& game, tarnvex::AccelError reason, const std::wstring& message)>;
using StoppedListener = std::function<void(const GameInfo& game,
                                           tarnvex::AccelError reason,
                                           const std::wstring& message,
                                           uint64_t elapsedSeconds,
                                           const AvgNetStats& stats)>;
using NetStatListener = std::function<void(const GameInfo& game, const NetSample& sample)>;
// Receives the new list: one copy for all listeners, which the model itself never reads.
using SupportedGameListListener = std::function<void(std::vector<korvane::GameListPcVo>& list)>;

// What the program uses of the acceleration model: the game models, the tiles, the main
// window and the dialogs hold this, the model implements it and tests put fakes in its
// place. Threads as the model says.
class GameAcceleration {
public:
    virtual ~GameAcceleration() = default;

    // Starting or accelerating, from the start until its stop has finished.
    virtual bool IsBusy() const = 0;
    // The state for that game (matched by internalId) while busy with it, else idle.
    virtual AccelState GetAccelState(const GameInfo& game) const = 0;
    // Whole seconds since the start; 0 when idle.
    virtual int64_t GetElapsedSeconds() const = 0;
    // A default record and region when idle.
    virtual GameInfo GetCurrentGame() const = 0;
    virtual RegionEntry GetCurrentRegion() const = 0;

    // A name holds one listener of each kind; an empty name does nothing and an empty
    // function removes the name's listener. They run on the UI thread, in name order.
    virtual void AddStartedListener(const std::wstring& name, StartedListener listener) = 0;
    virtual void AddStartFailedListener(const std::wstring& name, StartFailedListener listener) = 0;
    virtual void AddStoppedListener(const std::wstring& name, StoppedListener listener) = 0;
    virtual void AddNetStatListener(const std::wstring& name, NetStatListener listener) = 0;
    virtual void AddSupportedGameListListener(const std::wstring& name, SupportedGameListListener listener) = 0;

    // The supported game list; any thread.
    virtual std::vector<korvane::GameListPcVo> GetSupportedGames() const = 0;
    // The record of the game's server id; a default record when the list lacks it.
    virtual korvane::GameListPcVo FindSupportedGame(const GameInfo& game) const = 0;
    virtual void MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) = 0;

    // UI thread. Accelerates the game in the region: true when the task configuration
    // was sent to a live engine instance. The callbacks (may be empty) become the
    // listeners under the game's id text until the acceleration has stopped.
    virtual bool StartAcceleration(const std::wstring& key,
                                   const GameInfo& game,
                                   const RegionEntry& region,
                                   const StartedListener& onStarted,
                                   const StartFailedListener& onStartFailed,
                                   const NetStatListener& onNetStat,
                                   const StoppedListener& onStopped) = 0;
    // UI thread. Claims the stop-in-progress flag and stops the current game; false, the
    // completion dropped, while idle or when another stop holds the flag. The completion
    // runs on the UI thread once the model is idle again.
    virtual bool StopCurrentAcceleration(tarnvex::AccelError reason,
                                         const std::wstring& message,
                                         std::function<void()> completion) = 0;
};
