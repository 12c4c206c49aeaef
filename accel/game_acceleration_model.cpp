/*
 * Implements the model's state, listeners, net statistics and saved lists. _setStarting and
 * _resetState bracket one acceleration, and IsBusy, GetAccelState and GetElapsedSeconds read the
 * atomics those two write. The region and the statistics each sit behind their own mutex because
 * engine callbacks reach them off the UI thread. The signature and supported-game lists are loaded
 * once in the constructor and saved after each change on a private pool worker per file.
 */
#include "accel/game_acceleration_model.h"

#include <chrono>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "accel/engine/task_config_builder.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"

namespace {

constexpr wchar_t kSignFile[] = L"sign.data";
constexpr wchar_t kGameListFile[] = L"gamelist.data";

// A listener needs a name; the name of none is ignored.
template <typename Listeners, typename Listener>
void setListener(Listeners& listeners, const std::wstring& name, Listener listener) {
    // Any function, even an empty one, is handed to Set; only the empty name is filtered out here.
    if (!name.empty()) listeners.Set(name, std::move(listener));
}

}  // namespace

GameAccelerationModel& GameAccelerationModel::GetInstance() {
    // The model is allocated with new and never deleted, so its destructor never runs; the
    // function-local static makes the first call's construction thread-safe.
    static GameAccelerationModel* const model = new GameAccelerationModel();
    return *model;
}

GameAccelerationModel::GameAccelerationModel(Options options)
    : steadyNowNs_(std::move(options.steadyNowNs)), gatewayHolder_(std::move(options.gateway)) {
    std::string text;
    if (EncryptedDataFile::Load(kSignFile, text, nullptr)) signData_ = std::move(text);
    // A file that fails to load leaves its member as constructed; nothing is saved and no listener
    // is told.
    if (EncryptedDataFile::Load(kGameListFile, text, nullptr)) supportedGames_.LoadFromJsonString(text);
}

GameAccelerationModel::~GameAccelerationModel() {
    // After Close, callbacks that enter the gate with TryEnter get nothing and return without
    // touching members.
    gate_.Close();
}

int64_t GameAccelerationModel::nowNs() const {
    // An injected clock replaces steady_clock entirely; its values only matter as differences from
    // startTime_.
    if (steadyNowNs_) return steadyNowNs_();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool GameAccelerationModel::IsBusy() const {
    // _setStarting raises busy_, and raises hasGameKey_ only for a non-empty key; _resetState
    // clears both.
    return busy_ || hasGameKey_;
}

AccelState GameAccelerationModel::GetAccelState(const GameInfo& game) const {
    if (IsBusy() && currentGameId_ == game.internalId) return state_;
    return AccelState::Idle;
}

int64_t GameAccelerationModel::GetElapsedSeconds() const {
    const int64_t start = startTime_;
    // startTime_ is read once so the check and the subtraction see the same value, and 0 means no
    // start. Example: a start at 5e9 ns and now at 12.7e9 ns give 7, because the division
    // truncates.
    if (!IsBusy() || start == 0) return 0;
    return (nowNs() - start) / 1000000000;
}

RegionEntry GameAccelerationModel::GetCurrentRegion() const {
    std::lock_guard<std::mutex> lock(regionMutex_);
    return currentRegion_;
}

void GameAccelerationModel::SetCurrentRegion(const RegionEntry& region) {
    std::lock_guard<std::mutex> lock(regionMutex_);
    currentRegion_ = region;
}

GameInfo GameAccelerationModel::GetCurrentGame() const {
    return currentGame_;
}

void GameAccelerationModel::_setStarting(const std::wstring& key, const GameInfo& game, const RegionEntry& region) {
    // state_ stays Starting until the engine's success callback, posted to the UI thread, sets
    // Accelerating.
    state_ = AccelState::Starting;
    busy_ = true;
    currentGameKey_ = key;
    hasGameKey_ = !key.empty();
    currentGame_ = game;
    currentGameId_ = game.internalId;
    startTime_ = nowNs();
    // Samples from an earlier acceleration must not enter this one's averages.
    ResetNetStats();
    SetCurrentRegion(region);
}

void GameAccelerationModel::_resetState() {
    // Returns every per-acceleration field to its initial value; clearing stopBegun_ lets the next
    // acceleration's own engine stop event be handled again.
    state_ = AccelState::Idle;
    busy_ = false;
    currentGameKey_.clear();
    hasGameKey_ = false;
    currentGame_ = GameInfo();
    currentGameId_ = 0;
    startTime_ = 0;
    taskId_.clear();
    ResetNetStats();
    SetCurrentRegion(RegionEntry());
    stopBegun_ = false;
}

void GameAccelerationModel::AddStartedListener(const std::wstring& name, StartedListener listener) {
    setListener(startedListeners_, name, std::move(listener));
}

void GameAccelerationModel::AddStartFailedListener(const std::wstring& name, StartFailedListener listener) {
    setListener(startFailedListeners_, name, std::move(listener));
}

void GameAccelerationModel::AddStoppedListener(const std::wstring& name, StoppedListener listener) {
    setListener(stoppedListeners_, name, std::move(listener));
}

void GameAccelerationModel::AddNetStatListener(const std::wstring& name, NetStatListener listener) {
    setListener(netStatListeners_, name, std::move(listener));
}

void GameAccelerationModel::AddSupportedGameListListener(const std::wstring& name, SupportedGameListListener listener) {
    setListener(supportedGameListListeners_, name, std::move(listener));
}

void GameAccelerationModel::RemoveStartedListener(const std::wstring& name) {
    startedListeners_.Remove(name);
}

void GameAccelerationModel::RemoveStartFailedListener(const std::wstring& name) {
    startFailedListeners_.Remove(name);
}

void GameAccelerationModel::RemoveStoppedListener(const std::wstring& name) {
    stoppedListeners_.Remove(name);
}

void GameAccelerationModel::RemoveNetStatListener(const std::wstring& name) {
    netStatListeners_.Remove(name);
}

void GameAccelerationModel::removeListeners(const std::wstring& name) {
    // Only the four per-acceleration kinds are removed; supported-list listeners are not touched
    // here.
    RemoveStartedListener(name);
    RemoveStartFailedListener(name);
    RemoveStoppedListener(name);
    RemoveNetStatListener(name);
}

void GameAccelerationModel::NotifyStarted(const GameInfo& game) {
    startedListeners_.Notify(game);
}

void GameAccelerationModel::NotifyStartFailed(const GameInfo& game,
                                              tarnvex::AccelError reason,
                                              const std::wstring& message) {
    startFailedListeners_.Notify(game, reason, message);
}

void GameAccelerationModel::NotifyStopped(const GameInfo& game,
                                          tarnvex::AccelError reason,
                                          const std::wstring& message,
                                          uint64_t elapsedSeconds,
                                          const AvgNetStats& stats) {
    stoppedListeners_.Notify(game, reason, message, elapsedSeconds, stats);
}

void GameAccelerationModel::NotifyNetStat(const GameInfo& game, const NetSample& sample) {
    netStatListeners_.Notify(game, sample);
}

AvgNetStats GameAccelerationModel::GetAvgNetStats() const {
    std::lock_guard<std::mutex> lock(statsMutex_);
    return netStats_.Average();
}

void GameAccelerationModel::ResetNetStats() {
    std::lock_guard<std::mutex> lock(statsMutex_);
    netStats_.Reset();
}

void GameAccelerationModel::AddNetSample(const NetSample& sample) {
    std::lock_guard<std::mutex> lock(statsMutex_);
    netStats_.Add(sample);
}

std::string GameAccelerationModel::_buildTaskConfig(const RegionEntry& region, const GameInfo& game) const {
    // Both values are local copies taken at build time, so the configuration reflects the list as
    // it stands at this moment.
    const korvane::AccelerationServerVo globalRegion = supportedGames_.GetGlobalRegion();
    const auto platforms = supportedGames_.GetPlatformMap();
    return game_acceleration_detail::BuildTaskConfigJson(game.internalId, region, globalRegion.regionId,
                                                         game.detail.syncAcceleration, platforms);
}

void GameAccelerationModel::SetSignData(const std::string& text) {
    CHECK_ON_MAIN_THREAD();
    signData_ = text;
    // Only a non-empty text reaches the engine link, but an empty one is still kept and saved.
    if (!signData_.empty()) gatewayHolder_.UpdateSign(signData_);
    saveSignData(text);
}

// Each file has its own serial worker: saves run in the order of the changes, so the
// newest text is the one left, and no two saves share the ".tmp" file.
void GameAccelerationModel::saveSignData(const std::string& text) {
    // The lambda captures the text by value, so the task has its own copy after the caller's
    // string is gone.
    ThreadPool::Shared().PostPrivate(kSignSaveWorker,
                                     [text] { EncryptedDataFile::Save(kSignFile, text, /*encrypt=*/false); });
}

void GameAccelerationModel::SetSupportedGameList(const std::vector<korvane::GameListPcVo>& games) {
    // Listeners get the manager's list as read back with GetGames, not the caller's vector.
    supportedGames_.SetGames(games);
    saveSupportedGameList(games);
    std::vector<korvane::GameListPcVo> list = supportedGames_.GetGames();
    // Listeners share one vector, so an edit by one is seen by those after it in name order, but
    // not by the manager.
    supportedGameListListeners_.Notify(list);
}

void GameAccelerationModel::saveSupportedGameList(std::vector<korvane::GameListPcVo> games) {
    // The games are moved into the task and serialised on the worker; an exception from ToJson,
    // dump or Save is logged rather than escaping the pool task.
    ThreadPool::Shared().PostPrivate(kGameListSaveWorker, [games = std::move(games)] {
        try {
            nlohmann::json array = nlohmann::json::array();
            for (const korvane::GameListPcVo& game : games)
                array.push_back(korvane::GameListPcVo::ToJson(game));
            EncryptedDataFile::Save(kGameListFile, array.dump(), /*encrypt=*/false);
        } catch (const std::exception& e) {
            ULOG(L"GameAccelerationModel::SetSupportedGameList async save failed: %ls",
                 utility::utf8ToWide(e.what()).c_str());
        }
    });
}

korvane::GameListPcVo GameAccelerationModel::FindSupportedGame(const GameInfo& game) const {
    return supportedGames_.FindGame(game);
}

void GameAccelerationModel::MergeSupportedGames(const std::vector<korvane::GameListPcVo>& games) {
    supportedGames_.MergeGames(games);
}

std::vector<korvane::GameListPcVo> GameAccelerationModel::GetSupportedGames() const {
    return supportedGames_.GetGames();
}

std::unordered_map<int32_t, korvane::GameListPcVo> GameAccelerationModel::GetPlatformMap() const {
    return supportedGames_.GetPlatformMap();
}
