#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/user_info.h"
#include "api/business_records.h"
#include "app/main_frame_services.h"
#include "app/tray_icon.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "library/prompt_handler.h"
#include "services/update_info.h"
#include "services/update_manager.h"
#include "toolkit/core/window_impl_base.h"

namespace Weft {
class CControlUI;
}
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
    // The name of the frame's entries in the models' listener maps.
    static constexpr wchar_t kListenerName[] = L"KvMainFrame";
    // The acceleration-end listener that a wait for an idle model leaves behind.
    static constexpr wchar_t kIdleListenerName[] = L"KvMainFrame_Idle";

    explicit KvMainFrame(std::unique_ptr<MainFrameServices> services = MainFrameServices::CreateDefault());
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
    // whichever comes first (a start that fails ends it too).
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
    LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Opens the my-games panel on a step towards the user and closes it on a quick
    // second step away from the user at the top of its grid.
    LRESULT OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    const Weft::NotifyTable* GetNotifyTable() const override;

private:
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
    void SetMyGameCountText(int32_t count);
    // The user has chosen to leave: the loop ends, the window stays.
    void Quit();
    void CancelPortraitDownload();

    TrayIcon trayIcon_;
    Weft::CControlUI* userLogo_ = nullptr;
    Weft::CControlUI* backButton_ = nullptr;
    uint64_t portraitDownload_ = 0;
    bool exiting_ = false;
    // The exit question is on screen.
    bool exitQuestionOpen_ = false;
    bool tornDown_ = false;
    std::vector<korvane::GamePcRecommendCategoryPairVo> categories_;
    bool myGamesExpanded_ = false;
    // Steady-clock nanoseconds of the last swallowed step away from the user; 0 for none.
    int64_t lastWheelUpTime_ = 0;
    // Made when the search box is set up.
    std::unique_ptr<SearchDropdown> searchDropdown_;
    CallbackLifetimeGate lifetimeGate_;
    std::unique_ptr<MainFrameServices> services_;
    std::unique_ptr<Tarnvex::MainFrameAdverts> adverts_;
};
