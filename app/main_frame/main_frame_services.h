#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accel/games/game_start_type_cache.h"
#include "accel/probe/icmp_probe_manager.h"
#include "accel/region_entry.h"
#include "account/user_info_model.h"
#include "adverts/advert_model.h"
#include "app/pages/home_page_models.h"
#include "app/pages/main_frame_search.h"
#include "foundation/net/cached_downloader.h"
#include "services/update_manager.h"

namespace Tarnvex {
class LibraryTimers;
}

// What the main window uses of the models besides the acceleration model, so that it
// runs against fakes in tests. The program's set forwards to the process-wide models.
// UI thread, except where noted.
class MainFrameServices {
public:
    virtual ~MainFrameServices() = default;

    // The program's set.
    static std::unique_ptr<MainFrameServices> CreateDefault();

    // Calls `counted` later, on the UI thread, with the number of shortcuts the application
    // model's shortcut manager has recorded; never while it has no manager.
    virtual void CountRecordedShortcuts(std::function<void(size_t count)> counted) = 0;

    // The user store.
    virtual UserInfo GetCurrentUser() = 0;
    virtual void AddLoginListener(const std::wstring& name, Tarnvex::UserInfoModel::LoginListener listener) = 0;
    virtual void AddAccountListener(const std::wstring& name, Tarnvex::UserInfoModel::AccountListener listener) = 0;
    virtual void AddUserInfoListener(const std::wstring& name, Tarnvex::UserInfoModel::UserInfoListener listener) = 0;
    virtual void AddLoginRequiredListener(const std::wstring& name,
                                          Tarnvex::UserInfoModel::LoginRequiredListener listener) = 0;
    // The name's entries of all four listener maps.
    virtual void RemoveUserListeners(const std::wstring& name) = 0;

    // The update manager, whose listeners are called on its own threads.
    virtual void AddUpdateListener(const std::wstring& name, UpdateManager::Listener listener) = 0;
    virtual void RemoveUpdateListener(const std::wstring& name) = 0;

    // The gateway probe; its callback runs on the probe's worker. An empty callback
    // keeps the probe running for nobody.
    virtual void SetGatewayProbeCallback(tarnvex::IcmpProbeManager::Callback callback) = 0;
    virtual void StopGatewayProbe() = 0;
    virtual tarnvex::ProbeResult GetLastProbeResult() = 0;
    // 0 not determined, 1 wired, 2 wireless; asks the system, so never on the UI thread.
    virtual int GetConnectionType() = 0;

    // Game launch: the stored start type and region of a game by its server id, the
    // installed launchers, and the shell's open of a target already checked.
    virtual bool GetStartType(int32_t gameId, GameStartType& startType) = 0;
    virtual void SetGameRegion(int32_t gameId, const RegionEntry& region) = 0;
    virtual bool IsPlatformInstalled(int32_t platform) = 0;
    // Opens a game's path or launcher URL unelevated, through the desktop shell.
    virtual bool ShellOpen(const std::wstring& target) = 0;
    virtual void ReportGameStart(const korvane::GameListPcVo& game, bool ok) = 0;

    // Pool timers, UI-thread timers and pool tasks.
    virtual Tarnvex::LibraryTimers& Timers() = 0;

    // The once-a-day record of the games whose report was offered.
    virtual bool WasReportOfferedToday(int32_t gameId) = 0;
    virtual void MarkReportOfferedToday(int32_t gameId) = 0;

    // The user store's logout: the user and the account records are reset and saved.
    virtual void ClearUserInfo() = 0;
    // The system's browser.
    virtual void OpenUrl(const std::wstring& url) = 0;

    // Telemetry events of the main window.
    virtual void ReportLogoutClick() = 0;
    virtual void ReportLoginPageView() = 0;
    // PageView of the detail page, without a game name.
    virtual void ReportDetailPageView() = 0;
    virtual void SetReportNetworkWifi(bool wifi) = 0;
    // The member state of the signed-in account.
    virtual int32_t GetMemberState() = 0;

    // Picture downloads; callbacks arrive on the UI thread.
    virtual uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) = 0;
    virtual void CancelDownload(uint64_t id) = 0;

    // The message slot's first use loads its shown ids and schedules its first fetch.
    virtual void StartMessageSlot() = 0;
    // The advert model; its first use schedules its one fetch.
    virtual Tarnvex::AdvertModel& Adverts() = 0;

    // The close button quits instead of hiding the window to the tray.
    virtual bool QuitWhenClose() = 0;

    // The game list models behind the home page.
    virtual HomePageModels& HomeModels() { return HomePageModels::Program(); }
    // The search model behind the search box.
    virtual MainFrameSearch& Search() { return MainFrameSearch::Program(); }
};
