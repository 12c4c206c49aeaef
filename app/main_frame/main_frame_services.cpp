/*
 * Implements MainFrameServices by forwarding each call to a program-wide singleton: the user
 * model, update manager, downloader, probe manager, caches, launcher, report helper, stores and
 * settings. The main frame reaches these through this interface only. CreateDefault hands out a
 * fresh ProgramServices, which holds no state of its own. Listener registrations are keyed by
 * name, and RemoveUserListeners undoes all four user-model registrations made under one name.
 */
#include "app/main_frame/main_frame_services.h"

#include <windows.h>

#include <cwchar>

#include "accel/games/game_region_cache.h"
#include "adverts/msg_slot_model.h"
#include "app/model/vostrel_model.h"
#include "discovery/platforms/game_platform_launcher.h"
#include "discovery/shortcuts/shortcut_manager.h"
#include "foundation/log/log.h"
#include "foundation/net/network_info.h"
#include "foundation/strings/strings.h"
#include "foundation/win/browser.h"
#include "foundation/win/desktop_shell.h"
#include "library/library_services.h"
#include "services/feedback/accel_report_store.h"
#include "services/settings/setting_model.h"
#include "services/telemetry/report_helper.h"

namespace {

class ProgramServices final : public MainFrameServices {
public:
    // Without a shortcut manager the callback is never run. Otherwise it is moved into the lambda,
    // so it lives until GetAll delivers, and it then receives the size of the list GetAll passes.
    void CountRecordedShortcuts(std::function<void(size_t count)> counted) override {
        ShortcutManager* shortcuts = VostrelModel::GetInstance().GetShortcutManager();
        if (shortcuts == nullptr) return;
        shortcuts->GetAll(
            [counted = std::move(counted)](const ShortcutManager::Shortcuts& all) { counted(all.size()); });
    }

    UserInfo GetCurrentUser() override { return users().GetCurrentUser(); }
    void AddLoginListener(const std::wstring& name, Tarnvex::UserInfoModel::LoginListener listener) override {
        users().AddListener(name, std::move(listener));
    }
    void AddAccountListener(const std::wstring& name, Tarnvex::UserInfoModel::AccountListener listener) override {
        users().AddAccountListener(name, std::move(listener));
    }
    void AddUserInfoListener(const std::wstring& name, Tarnvex::UserInfoModel::UserInfoListener listener) override {
        users().AddUserInfoListener(name, std::move(listener));
    }
    void AddLoginRequiredListener(const std::wstring& name,
                                  Tarnvex::UserInfoModel::LoginRequiredListener listener) override {
        users().AddLoginRequiredListener(name, std::move(listener));
    }
    // Clears the name from all four listener lists of the user model, matching the four Add
    // methods above.
    void RemoveUserListeners(const std::wstring& name) override {
        users().RemoveListener(name);
        users().RemoveAccountListener(name);
        users().RemoveUserInfoListener(name);
        users().RemoveLoginRequiredListener(name);
    }

    // The name is the key that RemoveUpdateListener later takes to unregister the same listener.
    void AddUpdateListener(const std::wstring& name, UpdateManager::Listener listener) override {
        UpdateManager::GetInstance().RegisterCallback(name, std::move(listener));
    }
    void RemoveUpdateListener(const std::wstring& name) override {
        UpdateManager::GetInstance().UnregisterCallback(name);
    }

    // The returned id is what CancelDownload takes to stop that download.
    uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) override {
        return CachedDownloader::Instance().StartDownload(url, std::move(callback));
    }
    void CancelDownload(uint64_t id) override { CachedDownloader::Instance().Cancel(id); }

    // Setting the callback also starts the global probe. StopGatewayProbe stops it, and
    // GetLastProbeResult reads the manager's latest result.
    void SetGatewayProbeCallback(tarnvex::IcmpProbeManager::Callback callback) override {
        tarnvex::IcmpProbeManager::GetInstance().StartGlobalProbe(std::move(callback));
    }
    void StopGatewayProbe() override { tarnvex::IcmpProbeManager::GetInstance().StopGlobalProbe(); }
    tarnvex::ProbeResult GetLastProbeResult() override {
        return tarnvex::IcmpProbeManager::GetInstance().GetLastResult();
    }
    // The connection type enum is returned as its integer value.
    int GetConnectionType() override { return static_cast<int>(NetworkInfo::GetConnectionType()); }

    bool GetStartType(int32_t gameId, GameStartType& startType) override {
        return GameStartTypeCache::Instance().Get(gameId, startType);
    }
    void SetGameRegion(int32_t gameId, const RegionEntry& region) override {
        GameRegionCache::Instance().Set(gameId, region);
    }
    bool IsPlatformInstalled(int32_t platform) override {
        return GamePlatformLauncher::GetInstance().IsInstalled(platform);
    }
    bool ShellOpen(const std::wstring& target) override { return utility::openLaunchTarget(target); }
    // The game name and package id are converted from wide strings to UTF-8 for the report. The
    // outcome is sent as SUCCESS or FAIL, with an empty last argument.
    void ReportGameStart(const korvane::GameListPcVo& game, bool ok) override {
        korvane::ReportHelper::GetInstance().ReportGameStart(game.id, utility::wideToUtf8(game.gameName),
                                                             utility::wideToUtf8(game.packageId),
                                                             ok ? "SUCCESS" : "FAIL", "");
    }

    // Dereferences the registered library services' timers pointer, so that pointer must be set
    // before this is called.
    Tarnvex::LibraryTimers& Timers() override { return *Tarnvex::LibraryServices::Registered().timers; }

    // Loads the store on each call, so the check sees what was last saved.
    bool WasReportOfferedToday(int32_t gameId) override {
        AccelReportStore& store = AccelReportStore::GetInstance();
        store.Load();
        return store.IsShownToday(gameId);
    }
    // Load, mark, save: the mark goes on top of the entries just loaded and is persisted at once.
    void MarkReportOfferedToday(int32_t gameId) override {
        AccelReportStore& store = AccelReportStore::GetInstance();
        store.Load();
        store.MarkShownToday(gameId);
        store.Save();
    }

    void ClearUserInfo() override { users().ClearUserInfo(); }
    void OpenUrl(const std::wstring& url) override { utility::openUrlInBrowser(url); }

    void ReportLogoutClick() override {
        korvane::ReportHelper::GetInstance().ReportSettingsClick("", "", "MainFrameMenu", "login_out");
    }
    void ReportLoginPageView() override {
        // The wide label is converted to UTF-8 before it is reported.
        korvane::ReportHelper::GetInstance().ReportLoginPageView(utility::wideToUtf8(L"点击登录按钮"));
    }
    void ReportDetailPageView() override { korvane::ReportHelper::GetInstance().ReportPageView(""); }
    // True reports the network as Wi-Fi to the report helper.
    void SetReportNetworkWifi(bool wifi) override { korvane::ReportHelper::GetInstance().SetNetworkType(wifi); }
    int32_t GetMemberState() override { return users().GetMemberState(); }

    // Only obtains the instance, which creates the model on the first call; the returned reference
    // is discarded.
    void StartMessageSlot() override { Tarnvex::MsgSlotModel::GetInstance(); }
    Tarnvex::AdvertModel& Adverts() override { return Tarnvex::AdvertModel::GetInstance(); }

    // Reads the setting on each call, so a change takes effect at the next close without
    // restarting.
    bool QuitWhenClose() override { return SettingModel::GetInstance().GetSettings().quitWhenClose; }

private:
    // Shorthand for the user model singleton used by all the user-related methods above.
    static Tarnvex::UserInfoModel& users() { return Tarnvex::UserInfoModel::GetInstance(); }
};

}  // namespace

// Each call makes a new ProgramServices owned by the caller; since it has no members, every
// instance forwards to the same singletons.
std::unique_ptr<MainFrameServices> MainFrameServices::CreateDefault() {
    return std::make_unique<ProgramServices>();
}
