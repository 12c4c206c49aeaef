/*
 * The program's side of VostrelModel::Neighbours, with each hook forwarding to the code that does
 * the work. The factories return new shortcut, Steam and Epic monitors that the caller owns. The
 * other hooks call process-wide singletons or free functions: environment setup, main-thread
 * timers, user-centre login, the business lookups of PC games, signatures and trending searches,
 * the acceleration model's data, update checks and the latency prober. One instance is created on
 * the first call to ProgramNeighbours and is never freed.
 */
#include "accel/game_acceleration_model.h"
#include "accel/probe/icmp_probe_manager.h"
#include "account/user_center_client.h"
#include "account/user_info_model.h"
#include "app/model/vostrel_model.h"
#include "discovery/platforms/epic_monitor.h"
#include "discovery/platforms/steam_monitor.h"
#include "discovery/shortcuts/shortcut_manager.h"
#include "foundation/net/ca_bundle_resource.h"
#include "library/recommend_game_model.h"
#include "services/telemetry/report_helper.h"
#include "services/update_manager.h"

namespace {

class ProgramNeighboursImpl final : public VostrelModel::Neighbours {
public:
    // Each call builds a new object and hands its ownership to the caller; nothing here keeps a
    // copy.
    std::unique_ptr<ShortcutManager> MakeShortcutManager() override { return std::make_unique<ShortcutManager>(); }
    std::unique_ptr<SteamMonitor> MakeSteamMonitor() override { return std::make_unique<SteamMonitor>(); }
    std::unique_ptr<EPICMonitor> MakeEpicMonitor() override { return std::make_unique<EPICMonitor>(); }

    void PublishEnvironment(korvane::ApiEnv env) override {
        // The CA bundle is set on the REST task manager, then the API environment, then reporting
        // is initialized; each step works on the process-wide instance.
        utility::RESTTaskManager::Instance().SetCAFromResource(TARNVEX_CA_BUNDLE_RESOURCE_ID);
        // The user centre's change handler goes along with the environment, so the switch reaches
        // the user-centre client.
        korvane::SetApiEnv(env, &korvane::UserCenterClient::OnEnvChanged);
        korvane::ReportHelper::GetInstance().Initialize();
    }
    // The key passed by reference names the timer, and StopRepeating cancels the main-thread tasks
    // under that same key.
    void StartRepeating(utility::MainThreadTimerKey& key,
                        uint32_t intervalMs,
                        std::function<void()> callback) override {
        utility::StartMainThreadTimer(key, intervalMs, std::move(callback));
    }
    void StopRepeating(utility::MainThreadTimerKey& key) override { utility::CancelMainThreadTasks(key); }

    // The sid is looked up for the user-centre base URL of the environment in force at the time of
    // the call, so the answer follows the last environment set.
    bool HasUserCentreSid() override {
        return korvane::UserCenterClient::HasSid(
            korvane::ApiEndpoints::GetServiceBaseUrl(korvane::GetApiEnv(), "usercenter"));
    }
    void InitUserCentre(std::function<void(const utility::RESTTaskResult& result)> completion) override {
        korvane::UserCenterClient::InitSdk(std::move(completion));
    }
    void AutoLogin() override { Tarnvex::UserInfoModel::GetInstance().AutoLogin(); }
    void AddLoginListener(const std::wstring& name, std::function<void(bool loggedIn)> listener) override {
        Tarnvex::UserInfoModel::GetInstance().AddListener(name, std::move(listener));
    }

    void GetAllPcGames(korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        korvane::BizHelper::GetAllPcGames(std::move(callback));
    }
    void GetAllPcGameSignatures(korvane::BizCallback<std::string> callback) override {
        korvane::BizHelper::GetAllPcGameSignatures(std::move(callback));
    }
    void GetTrendingSearch(korvane::BizCallback<korvane::ResponseViewTrendingSearchVo> callback) override {
        korvane::BizHelper::GetTrendingSearch(std::move(callback));
    }
    // Only touches the singleton to have it created; the returned reference is not used.
    void EnsureRecommendedGames() override { Tarnvex::RecommendGameModel::GetInstance(); }

    void SetSupportedGameList(const std::vector<korvane::GameListPcVo>& games) override {
        GameAccelerationModel::GetInstance().SetSupportedGameList(games);
    }
    void SetSignData(const std::string& text) override { GameAccelerationModel::GetInstance().SetSignData(text); }

    void StartUpdateChecks() override { UpdateManager::GetInstance().StartPeriodicCheck(); }
    void StopUpdateChecks() override { UpdateManager::GetInstance().StopPeriodicCheck(); }
    void StartLatencyProber() override { tarnvex::IcmpProbeManager::GetInstance().Initialize(); }
};

}  // namespace

// A function-local static is initialized once, even with concurrent first calls, so every caller
// gets the same object.
VostrelModel::Neighbours& VostrelModel::ProgramNeighbours() {
    // Lives forever: the model that uses it lives until the process ends.
    static ProgramNeighboursImpl* const neighbours = new ProgramNeighboursImpl();
    return *neighbours;
}
