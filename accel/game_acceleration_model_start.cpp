/*
 * Starts an acceleration and reports its engine events. StartAcceleration checks its
 * preconditions, registers the caller's callbacks as listeners under the game's id text and marks
 * the model Starting. It then creates an engine instance whose four callbacks filter by task id
 * and enter the lifetime gate, and finally sends the task configuration. Engine events reach the
 * UI thread through postToMainThread. reportResult and reportStop build their event from the
 * model's region at the moment they run.
 */
#include <string>
#include <utility>

#include "accel/acceleration_reporter.h"
#include "accel/game_acceleration_model.h"
#include "account/user_info_model.h"
#include "api/app_services.h"
#include "api/biz_helper.h"
#include "foundation/files/app_paths.h"
#include "foundation/strings/guid_string.h"
#include "foundation/strings/strings.h"
#include "foundation/system/kv_utility_helper.h"
#include "foundation/task/main_thread.h"

namespace {

using tarnvex::AccelError;
using utility::wideToUtf8;

constexpr char kSourceEntrance[] = "PC";
constexpr char kEngineType[] = "TARNVEX_ENGINE";

// What every acceleration event of this start carries.
tarnvex::ReportedGame reportedGame(const GameInfo& game, const RegionEntry& region, const std::string& taskId) {
    tarnvex::ReportedGame reported =
        tarnvex::ReportedGameOf(game, region, Tarnvex::UserInfoModel::GetInstance().GetMemberState());
    reported.sourceEntrance = kSourceEntrance;
    reported.engineType = kEngineType;
    // accelId carries this start's task id, so every event of one start shares it.
    reported.accelId = taskId;
    return reported;
}

}  // namespace

bool GameAccelerationModel::StartAcceleration(const std::wstring& key,
                                              const GameInfo& game,
                                              const RegionEntry& region,
                                              const StartedListener& onStarted,
                                              const StartFailedListener& onStartFailed,
                                              const NetStatListener& onNetStat,
                                              const StoppedListener& onStopped) {
    CHECK_ON_MAIN_THREAD();
    // A busy model refuses before anything is registered or reported, so the running
    // acceleration's listeners stay as they are.
    if (IsBusy()) return false;
    const std::string bizHost = korvane::BizHelper::GetBizHost();
    if (bizHost.empty()) {
        if (onStartFailed) onStartFailed(game, AccelError::BizHostMissing, tarnvex::kBizHostMissingText);
        return false;
    }
    if (game.internalId <= 0) {
        if (onStartFailed) onStartFailed(game, AccelError::GameNotSupported, tarnvex::kGameNotSupportedText);
        return false;
    }

    // Example: internalId 42 registers all four callbacks under "42"; empty callbacks are passed
    // on unchanged.
    const std::wstring name = std::to_wstring(game.internalId);
    AddStartedListener(name, onStarted);
    AddStartFailedListener(name, onStartFailed);
    AddStoppedListener(name, onStopped);
    AddNetStatListener(name, onNetStat);

    // A new GUID for each start lets every callback ignore events that belong to an earlier task.
    const std::string taskId = wideToUtf8(utility::createGuidString());
    // Each engine callback holds its own copies; the region comes from the model when a
    // report is built, so a region switch shows in the reports that follow.
    auto onStartSuccess = [this, gate = gate_, game, taskId](const std::string& startedTaskId) {
        // Runs on the thread the engine calls on: the SUCCESS report is sent from there, and the
        // state change and listeners go to the UI thread.
        if (startedTaskId != taskId) return;
        auto guard = gate.TryEnter();
        if (!guard) return;
        reportResult(game, taskId, "SUCCESS", "0", std::string());
        // The gate is entered again on the UI thread, because it may have closed between posting
        // and running.
        utility::postToMainThread([this, gate, game] {
            if (auto entered = gate.TryEnter()) {
                state_ = AccelState::Accelerating;
                NotifyStarted(game);
            }
        });
    };
    auto onStartFail = [this, gate = gate_, game, taskId](const std::string& failedTaskId, int code,
                                                          const std::string& msg) {
        // A failure reports ERROR with the engine's code, shows the failure dialog, then stops
        // with startFailure true so the start-failed listeners are told rather than the stopped
        // ones.
        if (failedTaskId != taskId) return;
        auto guard = gate.TryEnter();
        if (!guard) return;
        const std::string codeText = std::to_string(code);
        reportResult(game, taskId, "ERROR", codeText, msg);
        if (auto* reporter = tarnvex::CurrentAccelerationReporter())
            reporter->AccelerationFailureDialogShow(codeText, taskId);
        utility::postToMainThread([this, gate, game, message = utility::utf8ToWide(msg)] {
            if (auto entered = gate.TryEnter()) StopAcceleration(game, AccelError::StartFailed, message, true, {});
        });
    };
    auto onNetStatEvent = [this, gate = gate_, game, taskId](const std::string& stat, int delay) {
        // On the UI thread each sample is added to the averages, reported with the region current
        // at that moment, then passed to the listeners.
        utility::postToMainThread([this, gate, game, taskId, sample = NetSample::FromEngine(stat, delay)] {
            auto entered = gate.TryEnter();
            if (!entered) return;
            AddNetSample(sample);
            if (auto* reporter = tarnvex::CurrentAccelerationReporter())
                reporter->AccelerationMetrics(reportedGame(game, GetCurrentRegion(), taskId), sample.delayMs,
                                              sample.delayMs, sample.stat);
            NotifyNetStat(game, sample);
        });
    };
    auto onStop = [this, gate = gate_, game, taskId](const std::string& stoppedTaskId, int, const std::string& msg) {
        if (stoppedTaskId != taskId) return;
        // The engine's code is ignored; the stop is judged on the UI thread, where stopBegun_ and
        // taskId_ are written.
        utility::postToMainThread([this, gate, game, taskId, message = utility::utf8ToWide(msg)] {
            auto entered = gate.TryEnter();
            // A stop already under way drew this event: it is no failure of the engine.
            if (!entered || stopBegun_ || taskId_ != taskId) return;
            // An unrequested engine stop is reported as FAIL, sending "0.0" as loss when no loss
            // was averaged, then handled as an ordinary stop.
            reportStop(game, taskId, "FAIL", message, GetAvgNetStats(), "0.0");
            StopAcceleration(game, AccelError::EngineStopped, message, false, {});
        });
    };

    // State and taskId_ are in place before the instance exists, so an early callback finds them
    // and IsBusy refuses a second start.
    _setStarting(key, game, region);
    taskId_ = taskId;
    gatewayHolder_.Init();
    // The signature list goes to the link before the instance is created, whenever the model holds
    // one.
    if (!signData_.empty()) gatewayHolder_.UpdateSign(signData_);
    const std::string cacheDir = wideToUtf8(AppPaths::GetDataSubDir(L"SDK"));
    const std::string deviceId = wideToUtf8(KvUtilityHelper::Instance().getPCID());
    const uint64_t handle = gatewayHolder_.CreateInstance(
        cacheDir, bizHost, korvane::CurrentChannelId(), deviceId, std::move(onStartSuccess), std::move(onStartFail),
        std::move(onNetStatEvent), std::move(onStop), [](const std::string&) {});
    if (handle == 0 || !gatewayHolder_.HasInstance()) {
        // No engine will ever answer: the caller learns it now, as of a refused request.
        _resetState();
        removeListeners(name);
        if (onStartFailed) onStartFailed(game, AccelError::StartFailed, tarnvex::kEngineStartFailedText);
        return false;
    }

    const UserInfo& user = Tarnvex::UserInfoModel::GetInstance().GetCurrentUser();
    // User id and sign are set once the instance exists and before Start.
    gatewayHolder_.SetUidAndToken(wideToUtf8(user.uid), wideToUtf8(user.sign));
    if (auto* reporter = tarnvex::CurrentAccelerationReporter())
        reporter->AccelerationStart(reportedGame(game, region, taskId));
    // HasInstance is checked again after Start; if the instance is gone, the state is reset and
    // false is returned, with the listeners left registered and onStartFailed not called.
    gatewayHolder_.Start(taskId, _buildTaskConfig(region, game));
    if (gatewayHolder_.HasInstance()) return true;
    _resetState();
    return false;
}

void GameAccelerationModel::reportResult(const GameInfo& game,
                                         const std::string& taskId,
                                         const char* result,
                                         const std::string& code,
                                         const std::string& message) {
    auto* reporter = tarnvex::CurrentAccelerationReporter();
    // Without a reporter nothing is built; code and message pass through unchanged, and the last
    // field is always "0".
    if (reporter == nullptr) return;
    reporter->AccelerationResult(reportedGame(game, GetCurrentRegion(), taskId), result, code, message, "0");
}

void GameAccelerationModel::reportStop(const GameInfo& game,
                                       const std::string& taskId,
                                       const char* stopType,
                                       const std::wstring& reason,
                                       const AvgNetStats& stats,
                                       const char* emptyLossText) {
    auto* reporter = tarnvex::CurrentAccelerationReporter();
    if (reporter == nullptr) return;
    std::string loss = emptyLossText;
    // Example: an average loss of 1.234 is sent as "1.23"; with no loss average, the caller's
    // emptyLossText is sent instead.
    if (stats.avgPacketLoss) {
        char text[64] = {};
        std::snprintf(text, sizeof(text), "%.2f", *stats.avgPacketLoss);
        loss = text;
    }
    // Latency is converted to int, and is 0 when no average exists; the reason is sent as UTF-8.
    reporter->AccelerationStop(reportedGame(game, GetCurrentRegion(), taskId), stopType, wideToUtf8(reason),
                               static_cast<int>(stats.avgLatencyMs.value_or(0)), loss);
}
