#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accel/accel_error.h"
#include "accel/game_acceleration_model.h"
#include "accel/net_stats.h"
#include "account/user_info.h"
#include "api/records/business_records.h"
#include "app/main_frame/main_frame_services.h"
#include "app/main_frame/tray_icon.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/main_thread.h"
#include "library/prompt_handler.h"
#include "services/update_info.h"
#include "services/update_manager.h"
#include "toolkit/core/window_manager/window_impl_base.h"

class NetDelayWavformCtrl;
namespace Weft {
class CControlUI;
class CHorizontalLayoutUI;
class CLabelUI;
class CSimpleEdit;
}  // namespace Weft
namespace Tarnvex {
class MainFrameAdverts;
}
class SearchDropdown;

// The program's one main window, built from "kvmainframe.xml": fixed size, hidden to the
// tray by its close button, restored by the tray icon or by a second instance, ended
// only through ConfirmExit, which ends the message loop without destroying the window.
// Its teardown runs once, whichever of WM_DESTROY and the destructor comes first.
// UI thread only.
class KvMainFrame : public Weft::WindowImplBase {
public:
    static constexpr wchar_t kWindowClass[] = L"TarnvexMainFrame";
    // Names the single-instance mutex and the show-instance message.
    static constexpr wchar_t kInstanceGuid[] = L"{7F9A2B1E-3C4D-4E6F-8A2B-0C1D2E3F4A5B}";
    static constexpr int kWidth = 1080;
    static constexpr int kHeight = 692;
    // The event-bus server through which other parts move the window between pages.
    static constexpr wchar_t kEventServerName[] = L"MainFrameEventServer";
    // The name of the frame's entries in the models' listener maps.
    static constexpr wchar_t kListenerName[] = L"KvMainFrame";
    // The acceleration-end listener that a wait for an idle model leaves behind.
    static constexpr wchar_t kIdleListenerName[] = L"KvMainFrame_Idle";

    // The acceleration outlives the frame.
    explicit KvMainFrame(std::unique_ptr<MainFrameServices> services = MainFrameServices::CreateDefault(),
                         GameAcceleration& acceleration = GameAccelerationModel::GetInstance());
    ~KvMainFrame() override;

    // The message a second instance posts to bring this window up; registered on the
    // first call that succeeds, 0 while registration fails.
    static UINT GetShowInstanceMessage();

    // The prompt handler the frame installs for the models.
    void ShowPrompt(const std::wstring& title,
                    const std::wstring& content,
                    int32_t buttons,
                    std::function<void(PromptResult result)> callback);
    // Leaves the program, asking first while a game is accelerated; quits once the
    // acceleration model is idle. Does nothing once the user has chosen to leave.
    void ConfirmExit();
    // Runs the action once the acceleration model is idle: at once when it is, else when
    // the stop overlay has stopped the acceleration or at the model's next stopped event,
    // whichever comes first (a start that fails ends it too), after the actions already waiting.
    void RunWhenAccelerationIdle(tarnvex::AccelError reason, const std::wstring& text, std::function<void()> action);
    void UnregisterCallbacks();
    void OnTrayIconMessage(LPARAM lParam, bool& handled);
    TrayIcon& GetTrayIcon() { return trayIcon_; }

    // The account area in the title bar and the update notices.
    void InitAccountCallbacks();
    void UpdateBaseAccountInfo(const UserInfo& user);
    void InitUpdateNotices();
    void ShowUpdateNotice(UpdateCheckResult result, const UpdateInfo& info);

    // The home page: the four game grids on their models, the my-games count, the
    // category bar and the my-games panel that slides over the home row.
    void InitGameGrids();
    void InitModelListeners();
    void InitCategories();
    void OnCategoriesChanged();
    void OnMyGameCountChanged(int32_t count);
    void ExpandMyGames();
    void CollapseMyGames();
    bool IsMyGamesExpanded() const { return myGamesExpanded_; }
    SearchDropdown* GetSearchDropdown() const { return searchDropdown_.get(); }
    // The acceleration detail page follows the acceleration model.
    void InitAccelerationListeners();
    void OnAccelerationStarted(const GameInfo& game);
    void OnAccelerationStartFailed(const GameInfo& game);
    void OnAccelerationStopped(const GameInfo& game, tarnvex::AccelError reason, const AvgNetStats& averages);
    void OnNetStat(const NetSample& sample);
    void UiUpdateGameInfo(const GameInfo& game);
    void ClearGameInfo();
    void UpdateElapsedTime();
    void OnMainFrameEvent(std::wstring payload);

    // Page switches. Animated ones run one at a time with the window disabled; one more
    // request waits, replacing an older waiting one.
    void RunPageTransition(std::function<void()> body);
    void EndPageTransition();
    void ShowAccelDetailPage();
    void ShowHomePage();
    void ShowSearchResultPage();

    // The commands of the detail page and the game's launch.
    struct LaunchPlatform {
        int32_t platform = 0;
        std::wstring name;
    };
    // The installed launchers of the game's startup entries that may start it, each once,
    // in the record's order.
    static std::vector<LaunchPlatform> BuildLaunchPlatforms(const GameInfo& info, MainFrameServices& services);
    // An existing file named by an absolute drive path and ending in .exe, .url or .lnk.
    static bool IsValidLaunchPath(const std::wstring& path);
    // What may reach the shell for a platform (0: a local file): "steam://run/" and
    // digits for Steam, a URL of the platform's own protocol for the others.
    static bool IsAllowedLaunchTarget(const std::wstring& target, int32_t platform);
    bool OpenLaunchTarget(const std::wstring& target, int32_t platform);
    bool LaunchTarget(const std::wstring& path, int32_t platform, const GameInfo& info);
    bool LaunchByPlatform(const GameInfo& info, int32_t platform);
    void ConfirmStopAcceleration();
    void OnNodeSelected(bool ok, const RegionEntry& chosen, const RegionEntry& current, const GameInfo& info);
    void StartGatewayProbe();
    void DetachGatewayProbe();
    void ShowGatewayDelay(const tarnvex::ProbeResult& result);

    // Navigation.
    void GoBack();
    void OnMainMenuItem(const std::wstring& name, int index);
    void ConfirmLogout();
    void OnLogoutConfirmed(int32_t result);
    void Logout();
    void ResetBottomFlag();
    // Of several requests within 16 ms only the last lays the window out again.
    void ScheduleRelayout();
    void ReapplyPageLayout();
    // RFC 3986: unreserved characters kept, every other UTF-8 byte as %XX.
    static std::wstring PercentEncode(const std::wstring& text);
    // The partner portal's address for the user: the token, or "clear" when logged out.
    static std::wstring BuildPartnerUrl(const std::wstring& base, const UserInfo& user);

    void Notify(Weft::NotifyMessage& msg) override;
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    Weft::CControlUI* CreateControl(const wchar_t* className) override;

protected:
    const wchar_t* GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    void OnFinalMessage(HWND window) override;
    void InitWindow() override;
    Weft::CWeftString GetSkinFolder() override;
    Weft::CWeftString GetSkinFile() override;
    LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnDpiChanged(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Opens the my-games panel on a step towards the user and closes it on a quick
    // second step away from the user at the top of its grid.
    LRESULT OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    const Weft::NotifyTable* GetNotifyTable() const override;

private:
    // The animated images of the detail page: played when it opens, stopped when cleared.
    static constexpr const wchar_t* kDetailAnimations[] = {L"flowing_light", L"computer", L"router", L"server"};

    static constexpr RECT kHomeGridPos = {74, 0, 1002, 404};
    static constexpr RECT kHomeButtonsPos = {80, 418, 1000, 518};
    using LaunchCallback = std::function<void(bool ok)>;

    void OnCloseClick(Weft::NotifyMessage& msg);
    // The advert presenters and what feeds them (kv_main_frame_adverts.cpp).
    void InitAdvertHandlers();
    void TrackBannerHover(LPARAM lParam);
    void OnBannerAdvertClick(Weft::NotifyMessage& msg);
    void OnBannerPrevClick(Weft::NotifyMessage& msg);
    void OnBannerNextClick(Weft::NotifyMessage& msg);
    void OnBubbleAdvertImageClick(Weft::NotifyMessage& msg);
    void OnBubbleAdvertCloseClick(Weft::NotifyMessage& msg);
    void OnPopAdvertImageClick(Weft::NotifyMessage& msg);
    void OnPopAdvertCloseClick(Weft::NotifyMessage& msg);
    // Options without a row of their own: the categories and the pop-up advert indicators.
    void OnOptionSelectChanged(Weft::NotifyMessage& msg);
    void OnCategoryItem(Weft::NotifyMessage& msg);
    void OnPopAdvertIndicator(Weft::NotifyMessage& msg);
    // The three home views, or none when one is missing.
    bool FindHomeViews(Weft::CControlUI* views[3]);
    // A relayout puts the open my-games panel back where its slide ends.
    void RestoreExpandedMyGames();
    void SetMyGameCountText(int32_t count);
    void OnAccStartClick(Weft::NotifyMessage& msg);
    void OnAccStopClick(Weft::NotifyMessage& msg);
    void OnAccCfgClick(Weft::NotifyMessage& msg);
    void OnStartTypeClick(Weft::NotifyMessage& msg);
    void OnSetupClick(Weft::NotifyMessage& msg);
    void OnUserLogoClick(Weft::NotifyMessage& msg);
    void OnBackClick(Weft::NotifyMessage& msg);
    void OnFeedbackClick(Weft::NotifyMessage& msg);
    void OnMyGameClick(Weft::NotifyMessage& msg);
    void OnHomeTabSelected(Weft::NotifyMessage& msg);
    void OnRecommendTabSelected(Weft::NotifyMessage& msg);
    void OnVipClick(Weft::NotifyMessage& msg);
    void OnVelto8Click(Weft::NotifyMessage& msg);
    // Every attempt after one click of the start button reports through one callback.
    void OnLaunchResult(bool ok, const GameInfo& info, const std::shared_ptr<LaunchCallback>& callback);
    void AskLaunchChoice(const GameInfo& info, const std::shared_ptr<LaunchCallback>& callback);
    void ShowStopOverlay(tarnvex::AccelError reason, const std::wstring& text, std::function<void()> continuation);
    void CloseAccDetailPage();
    void MoveBottomFlag(Weft::CControlUI* from, Weft::CControlUI* to);
    static void PlacePage(Weft::CControlUI* page, const RECT& pos, bool visible);
    // The user has chosen to leave: marked at once, before any stop it waits for.
    void BeginExit();
    // The loop ends, the window stays.
    void Quit();
    // The portrait's download and the detail page's.
    void CancelPortraitDownload();
    void CancelDetailDownloads();
    // The models let go of the four grids.
    void UnbindGameGrids();
    void BindDetailControls();
    void StartDetailDownload(uint64_t& slot, const std::wstring& url, bool poster);
    void OnDetailDownload(uint64_t& slot,
                          uint64_t id,
                          bool poster,
                          bool ok,
                          const std::wstring& path,
                          const std::wstring& url,
                          const std::string& error);
    void ShowNetworkKind(int kind, const std::wstring& regionName);
    void OfferAccelReport(const GameInfo& game, const AvgNetStats& averages);
    void OpenAccDetailPage();
    void CompleteCloseAccDetailPage(Weft::CControlUI* detail, Weft::CControlUI* grid, Weft::CControlUI* buttons);
    void SetRightPartImage(const std::wstring& image);
    Weft::CControlUI* Find(const wchar_t* name);
    // The search box, its drop-down, its placeholder and the result page.
    MainFrameSearch& Search();
    std::wstring SearchText() const;
    void InitSearchBox();
    bool HandleSearchNotify(Weft::NotifyMessage& msg);
    void OnSearchTextChanged();
    void OnSearchSetFocus();
    void OnSearchKillFocus();
    void OnSearchReturn();
    void OnSearchCarouselClick(Weft::NotifyMessage& msg);
    void ClearSearch(Weft::NotifyMessage& msg);
    void OnSearchResultTellClick(Weft::NotifyMessage& msg);
    void OpenFeedbackWithKeyword(const std::wstring& text);
    void OnDropdownRowClick(int32_t gameId);
    void OnDropdownMoreClick();
    void OnDropdownTellClick();
    void OpenSearchResultPage(const std::wstring& keyword);
    void LeaveSearchResultPage();
    void HideDropdown();
    void PlaceDropdown();
    void PlaceDropdownIfVisible();
    void CancelKillFocusTask();
    void CancelSearchDebounce();
    void ShowDropdownOnFocus();
    void HideDropdownIfIdle();
    void ShowTrendingDropdown();
    // An answer for Enter pressed before the answer for the text had come decides it.
    void RequestDropdownSearch(const std::wstring& keyword, bool fromReturn = false);
    void ShowDropdownRows(const std::wstring& title, const std::vector<int32_t>& ids, bool hasMore);
    void ShowDropdownEmpty();
    void SetCarouselWords(const std::vector<int32_t>& ids);
    void RestartCarousel();
    void StopCarousel();
    void OnCarouselTick();
    std::wstring GetCarouselWord();
    void UpdateCarouselButton();
    void UpdateClearButton();
    void ApplySearchRegionBorder();
    void ResetSearch();
    void SetSearchResultCount(int32_t count);

    TrayIcon trayIcon_;
    Weft::CControlUI* userLogo_ = nullptr;
    Weft::CControlUI* backButton_ = nullptr;
    uint64_t portraitDownload_ = 0;

    // The detail page.
    NetDelayWavformCtrl* delayWave_ = nullptr;
    Weft::CControlUI* latencyValue_ = nullptr;
    Weft::CControlUI* elapsedTime_ = nullptr;
    Weft::CControlUI* gameIcon_ = nullptr;
    Weft::CControlUI* rightPart_ = nullptr;
    Weft::CControlUI* netAndRegion_ = nullptr;
    Weft::CControlUI* syncAccelContainer_ = nullptr;
    Weft::CHorizontalLayoutUI* syncAccelIcons_ = nullptr;
    Weft::CControlUI* localDelay_ = nullptr;
    uint64_t posterDownload_ = 0;
    uint64_t backgroundDownload_ = 0;
    utility::MainThreadTimerKey detailTimer_;
    std::wstring detailBackground_;

    // Pages.
    bool searchPageShown_ = false;
    bool switchRunning_ = false;
    std::function<void()> pendingSwitch_;
    uint64_t relayoutGeneration_ = 0;
    // The search box.
    Weft::CSimpleEdit* searchBox_ = nullptr;
    Weft::CControlUI* searchRegion_ = nullptr;
    Weft::CControlUI* carouselButton_ = nullptr;
    Weft::CControlUI* clearButton_ = nullptr;
    std::vector<int32_t> dropdownIds_;
    bool hasMore_ = false;
    uint64_t killFocusTask_ = 0;
    uint64_t debounceTask_ = 0;
    uint64_t killFocusGeneration_ = 0;
    uint64_t textGeneration_ = 0;
    utility::MainThreadTimerKey carouselTimer_;
    std::vector<int32_t> carouselIds_;
    uint32_t carouselIndex_ = 0;
    bool searchFocused_ = false;
    // Set while the window itself writes the box's text, whose change notice arrives inside the write.
    bool suppressTextChanged_ = false;
    std::wstring lastShownText_;
    int64_t lastShownTime_ = 0;

    bool exiting_ = false;
    // What the user confirmed while a game was accelerated, waiting for the acceleration's end.
    std::vector<std::function<void()>> idleActions_;
    bool tornDown_ = false;
    std::vector<korvane::GamePcRecommendCategoryPairVo> categories_;
    bool myGamesExpanded_ = false;
    // Steady-clock nanoseconds of the last swallowed step away from the user; 0 for none.
    int64_t lastWheelUpTime_ = 0;
    // Made when the search box is set up.
    std::unique_ptr<SearchDropdown> searchDropdown_;
    CallbackLifetimeGate lifetimeGate_;
    std::unique_ptr<MainFrameServices> services_;
    GameAcceleration& acceleration_;
    std::unique_ptr<Tarnvex::MainFrameAdverts> adverts_;
};
