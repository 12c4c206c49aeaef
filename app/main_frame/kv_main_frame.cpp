#include "app/main_frame/kv_main_frame.h"

#include <functional>
#include <memory>
#include <string>

#include "accel/accel_error.h"
#include "adverts/ui/main_frame_adverts.h"
#include "api/biz_helper.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/pages/search_dropdown.h"
#include "foundation/log/log.h"
#include "foundation/task/event_bus.h"
#include "foundation/task/main_thread.h"
#include "library/library_services.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/custom_control_factory.h"
#include "toolkit/render/animation/animated_image_decorate.h"
#include "toolkit/render/animation/animation_scheduler.h"
#include "toolkit/render/animation/fade_decorate.h"

namespace {

constexpr wchar_t kSkinFile[] = L"kvmainframe.xml";
constexpr int kDefaultFontSize = 14;
constexpr wchar_t kExitTitle[] = L"游戏加速中";
constexpr wchar_t kExitContent[] = L"当前有游戏正在加速，退出加速器可能会影响游戏运行，确实要退出吗。";
constexpr wchar_t kExitOkText[] = L"确认退出";
constexpr int32_t kMessageBoxOk = 1;
constexpr int32_t kMessageBoxClose = 8;

// The advert carousels step on the window's repeating timers, as its other repeating work
// does, whether the window is in sight or not.
class CarouselTimer final : public Weft::AnimationScheduler::Timer {
public:
    explicit CarouselTimer(Tarnvex::LibraryTimers& timers) : timers_(timers) {}
    ~CarouselTimer() override { Cancel(); }
    CarouselTimer(const CarouselTimer&) = delete;
    CarouselTimer& operator=(const CarouselTimer&) = delete;

    bool Start(uint32_t intervalMs, std::function<void()> callback) override {
        // A second start replaces the first instead of leaving it running unowned.
        Cancel();
        timers_.StartRepeating(key_, intervalMs, std::move(callback));
        return key_.id != 0;
    }
    void Cancel() override { timers_.StopRepeating(key_); }

private:
    Tarnvex::LibraryTimers& timers_;
    utility::MainThreadTimerKey key_;
};

}  // namespace

KvMainFrame::KvMainFrame(std::unique_ptr<MainFrameServices> services, GameAcceleration& acceleration)
    : services_(std::move(services)),
      acceleration_(acceleration),
      adverts_(std::make_unique<Tarnvex::MainFrameAdverts>(
          &m_pm,
          [this]() -> Tarnvex::AdvertModel& { return services_->Adverts(); },
          [this] { return std::make_unique<CarouselTimer>(services_->Timers()); })) {
    SetDpiMode(kDpiFixedSize);
    // A move to a monitor of another DPI rescales the whole tree.
    m_pm.SetDpiAwareness(1);
}

KvMainFrame::~KvMainFrame() {
    UnregisterCallbacks();
    CancelPortraitDownload();
    CancelDetailDownloads();
    // Bubble, pop, banner, while the controls still exist.
    adverts_.reset();
}

void KvMainFrame::CancelDetailDownloads() {
    for (uint64_t* slot : {&posterDownload_, &backgroundDownload_}) {
        if (*slot != 0) services_->CancelDownload(*slot);
        *slot = 0;
    }
}

UINT KvMainFrame::GetShowInstanceMessage() {
    static UINT message = 0;
    if (message == 0)
        message = ::RegisterWindowMessageW((std::wstring(L"Tarnvex_ShowInstance_") + kInstanceGuid).c_str());
    return message;
}

const wchar_t* KvMainFrame::GetWindowClassName() const {
    return kWindowClass;
}

UINT KvMainFrame::GetClassStyle() const {
    return CS_VREDRAW | CS_HREDRAW;
}

void KvMainFrame::OnFinalMessage(HWND window) {
    WindowImplBase::OnFinalMessage(window);
    delete this;
}

Weft::CWeftString KvMainFrame::GetSkinFolder() {
    return L"";
}

Weft::CWeftString KvMainFrame::GetSkinFile() {
    return kSkinFile;
}

Weft::CControlUI* KvMainFrame::CreateControl(const wchar_t* className) {
    if (Weft::CControlUI* control = CreateCustomControl(className)) return control;
    return WindowImplBase::CreateControl(className);
}

void KvMainFrame::InitWindow() {
    m_pm.InitDefaultFonts();
    m_pm.SetDefaultFont(m_pm.GetDefaultFontFace(), kDefaultFontSize, false, false, false, false);
    // Sees what the window's own handlers leave, in the order the filter gives.
    m_pm.AddMessageFilter(this);
    services_->CountRecordedShortcuts([](size_t shortcuts) {
        ULOG(L"KvMainFrame::InitWindow - current recorded shortcuts: %u", static_cast<unsigned>(shortcuts));
    });

    userLogo_ = m_pm.FindSharedName(L"user_logo");
    backButton_ = m_pm.FindSharedName(L"backBtn");
    if (backButton_ != nullptr) backButton_->SetEnabled(false);
    for (const wchar_t* name : {L"banner_advert_btn", L"btn_vip", L"btn_my_game"}) {
        if (Weft::CControlUI* button = m_pm.FindSharedName(name)) Weft::FadeDecorate::AttachHoverFade(button);
    }

    InitGameGrids();
    InitSearchBox();
    InitModelListeners();
    InitAccountCallbacks();
    InitUpdateNotices();
    InitAccelerationListeners();

    // The advert presenters only register here: their adverts arrive in later tasks, by
    // which time the overlay stack below is bound.
    InitAdvertHandlers();
    services_->StartMessageSlot();
    trayIcon_.Add(GetHWND());
    if (Weft::CControlUI* vip = m_pm.FindSharedName(L"btn_vip")) {
        Weft::CAnimatedImageDecorate::Create(vip, static_cast<int>(Weft::ImageKind::BkImage));
    }
    MainFrameDialogs::Registered().InitOverlay(&m_pm, this);
    SetPromptHandler([this](const std::wstring& title, const std::wstring& content, int32_t buttons,
                            std::function<void(PromptResult)> callback) {
        ShowPrompt(title, content, buttons, std::move(callback));
    });
    m_pm.SetFocus(nullptr, true);
}

void KvMainFrame::ShowPrompt(const std::wstring& title,
                             const std::wstring& content,
                             int32_t buttons,
                             std::function<void(PromptResult result)> callback) {
    MainFrameDialogs::Registered().ShowMessageBox({title, content, buttons, L""},
                                                  [callback = std::move(callback)](int32_t result) {
                                                      if (!callback) return;
                                                      if (result == kMessageBoxOk) {
                                                          callback(kPromptConfirm);
                                                      } else if (result == kMessageBoxClose) {
                                                          callback(kPromptClose);
                                                      } else {
                                                          callback(kPromptCancel);
                                                      }
                                                  });
}

const Weft::NotifyTable* KvMainFrame::GetNotifyTable() const {
    static constexpr Weft::NotifyEntry entries[] = {
        Weft::OnNotifyRecord<&KvMainFrame::OnCloseClick>(L"click", L"closebtn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnBannerAdvertClick>(L"click", L"banner_advert_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnBannerPrevClick>(L"click", L"banner_prev_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnBannerNextClick>(L"click", L"banner_next_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnBubbleAdvertImageClick>(L"click", L"bubble_advert_image_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnBubbleAdvertCloseClick>(L"click", L"bubble_advert_close_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnPopAdvertImageClick>(L"click", L"pop_advert_image_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnPopAdvertCloseClick>(L"click", L"pop_advert_close_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnOptionSelectChanged>(L"selectchanged", L""),
        Weft::OnNotifyRecord<&KvMainFrame::OnAccStartClick>(L"click", L"acc_start_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnAccStopClick>(L"click", L"acc_stop_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnAccCfgClick>(L"click", L"acc_cfg_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnStartTypeClick>(L"click", L"start_type_btn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnSetupClick>(L"click", L"setupBtn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnUserLogoClick>(L"click", L"user_logo"),
        Weft::OnNotifyRecord<&KvMainFrame::OnBackClick>(L"click", L"backBtn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnFeedbackClick>(L"click", L"feedbackBtn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnHomeTabSelected>(L"selectchanged", L"opt_home_game"),
        Weft::OnNotifyRecord<&KvMainFrame::OnRecommendTabSelected>(L"selectchanged", L"opt_recommend_game"),
        Weft::OnNotifyRecord<&KvMainFrame::OnVipClick>(L"click", L"btn_vip"),
        Weft::OnNotifyRecord<&KvMainFrame::OnVelto8Click>(L"click", L"btn_velto8"),
        Weft::OnNotifyRecord<&KvMainFrame::OnMyGameClick>(L"click", L"btn_my_game"),
        Weft::OnNotifyRecord<&KvMainFrame::OnSearchCarouselClick>(L"click", L"searchCarouselBtn"),
        Weft::OnNotifyRecord<&KvMainFrame::ClearSearch>(L"click", L"clearSearchBtn"),
        Weft::OnNotifyRecord<&KvMainFrame::OnSearchResultTellClick>(L"click", L"search_result_tell_btn"),
        Weft::NotifyEntry{},
    };
    static const Weft::NotifyTable table = {WindowImplBase::GetNotifyTable(), entries};
    return &table;
}

void KvMainFrame::Notify(Weft::NotifyMessage& msg) {
    // The search box and its drop-down come before the notify table.
    if (HandleSearchNotify(msg)) return;
    WindowImplBase::Notify(msg);
}

LRESULT KvMainFrame::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        // Escape never closes or hides the main window itself.
        MainFrameDialogs::Registered().Escape();
        handled = true;
        return 0;
    }
    if (message == WM_MOUSEMOVE) {
        TrackBannerHover(lParam);
        MainFrameDialogs::Registered().MoveOverAccelReports(static_cast<short>(LOWORD(lParam)),
                                                            static_cast<short>(HIWORD(lParam)));
    }
    const UINT showInstance = GetShowInstanceMessage();
    if (showInstance != 0 && message == showInstance) {
        if (::IsIconic(GetHWND())) ::ShowWindow(GetHWND(), SW_RESTORE);
        ::ShowWindow(GetHWND(), SW_SHOW);
        ::SetForegroundWindow(GetHWND());
        ::SetActiveWindow(GetHWND());
        handled = true;
        return 0;
    }
    if (trayIcon_.CallbackMessage() != 0 && message == trayIcon_.CallbackMessage()) {
        OnTrayIconMessage(lParam, handled);
        return 0;
    }
    if (message == TrayIcon::kShowMainWindowCommand || message == TrayIcon::kExitCommand) {
        TrayIcon::ShowInFront(GetHWND());
        if (message == TrayIcon::kExitCommand) ConfirmExit();
        handled = true;
        return 0;
    }
    if (message == WM_MOUSEWHEEL) {
        // The window's own handler left this step, and may have changed the gesture while
        // doing so: a step that could not close the panel while it slides is weighed again,
        // and swallowed as the first step of a new gesture.
        bool wheelHandled = false;
        const LRESULT result = OnMouseWheel(message, wParam, lParam, wheelHandled);
        if (wheelHandled) {
            handled = true;
            return result;
        }
    }
    return WindowImplBase::MessageHandler(message, wParam, lParam, handled);
}

LRESULT KvMainFrame::HandleCustomMessage(UINT message, WPARAM, LPARAM lParam, bool& handled) {
    if (trayIcon_.CallbackMessage() == 0 || message != trayIcon_.CallbackMessage()) {
        handled = false;
        return 0;
    }
    OnTrayIconMessage(lParam, handled);
    return 0;
}

void KvMainFrame::OnTrayIconMessage(LPARAM lParam, bool& handled) {
    trayIcon_.HandleMessage(lParam, GetHWND(), handled);
}

LRESULT KvMainFrame::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const float scale = Weft::GetDpiScale();
    const int width = static_cast<int>(static_cast<float>(kWidth) * scale);
    const int height = static_cast<int>(static_cast<float>(kHeight) * scale);
    info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = {width, height};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
    const int monitorWidth = monitor.rcMonitor.right - monitor.rcMonitor.left;
    const int monitorHeight = monitor.rcMonitor.bottom - monitor.rcMonitor.top;
    info->ptMaxPosition = {monitor.rcWork.left, monitor.rcWork.top};
    if (width < monitorWidth && height < monitorHeight) {
        info->ptMaxPosition = {(monitorWidth - width) / 2 + monitor.rcWork.left,
                               (monitorHeight - height) / 2 + monitor.rcWork.top};
    }
    handled = true;
    return 0;
}

LRESULT KvMainFrame::OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // The drop-down is placed by hand under the box, which a new size may have moved.
    PlaceDropdownIfVisible();
    return WindowImplBase::OnSize(message, wParam, lParam, handled);
}

LRESULT KvMainFrame::OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if ((wParam & 0xFFF0) != SC_CLOSE) return WindowImplBase::OnSysCommand(message, wParam, lParam, handled);
    ConfirmExit();
    handled = true;
    return 0;
}

void KvMainFrame::OnCloseClick(Weft::NotifyMessage&) {
    if (services_->QuitWhenClose()) {
        ConfirmExit();
        return;
    }
    // Hidden to the tray: a drop-down left open would show again with the window.
    HideDropdown();
    ShowWindow(false);
}

void KvMainFrame::ConfirmExit() {
    if (exiting_) return;
    if (!acceleration_.IsBusy()) {
        BeginExit();
        Quit();
        return;
    }
    MainFrameDialogs::Registered().ShowMessageBox(
        {kExitTitle, kExitContent, kPromptOkCancel, kExitOkText}, [this, gate = lifetimeGate_](int32_t result) {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            // Each question asked before the user chose is on screen: the first yes leaves,
            // and an answer to another one after it changes nothing.
            if (!inside || result != kMessageBoxOk || exiting_) return;
            BeginExit();
            RunWhenAccelerationIdle(tarnvex::AccelError::AppExit, tarnvex::kAppExitText, [this] { Quit(); });
        });
}

void KvMainFrame::RunWhenAccelerationIdle(tarnvex::AccelError reason,
                                          const std::wstring& text,
                                          std::function<void()> action) {
    if (!acceleration_.IsBusy()) {
        action();
        return;
    }
    // The overlay drops this request while another stop runs, and the model keeps one end
    // listener of this name: every action asked for until the end waits in one list, and
    // whichever end comes first runs them all in the order the user asked for them.
    idleActions_.push_back(std::move(action));
    auto runWaiting = [this, gate = lifetimeGate_] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        std::vector<std::function<void()>> waiting;
        waiting.swap(idleActions_);
        for (const std::function<void()>& run : waiting)
            run();
    };
    acceleration_.AddStoppedListener(kIdleListenerName,
                                     [runWaiting](const GameInfo&, tarnvex::AccelError, const std::wstring&, uint64_t,
                                                  const AvgNetStats&) { runWaiting(); });
    acceleration_.AddStartFailedListener(
        kIdleListenerName, [runWaiting](const GameInfo&, tarnvex::AccelError, const std::wstring&) { runWaiting(); });
    ShowStopOverlay(reason, text, runWaiting);
}

// From the user's yes on, the business API takes no new request: the stop needs none.
void KvMainFrame::BeginExit() {
    exiting_ = true;
    korvane::BizHelper::SetAppExiting();
}

void KvMainFrame::Quit() {
    trayIcon_.Remove();
    ::PostQuitMessage(0);
}

void KvMainFrame::CancelPortraitDownload() {
    if (portraitDownload_ == 0) return;
    services_->CancelDownload(portraitDownload_);
    portraitDownload_ = 0;
}

LRESULT KvMainFrame::OnDpiChanged(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    const LRESULT result = WindowImplBase::OnDpiChanged(message, wParam, lParam, handled);
    if (handled) {
        ResetBottomFlag();
        ScheduleRelayout();
    }
    return result;
}

LRESULT KvMainFrame::OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    UnregisterCallbacks();
    CancelKillFocusTask();
    CancelSearchDebounce();
    Search().CancelAll();
    // The models live on after the window (a WM_CLOSE from outside destroys it and the
    // program runs on): a later change of their lists must find no grid of it.
    UnbindGameGrids();
    services_->StopGatewayProbe();
    CancelPortraitDownload();
    CancelDetailDownloads();
    HideDropdown();
    trayIcon_.Remove();
    ShowWindow(false);
    return WindowImplBase::OnDestroy(message, wParam, lParam, handled);
}

void KvMainFrame::UnregisterCallbacks() {
    if (tornDown_) return;
    tornDown_ = true;
    lifetimeGate_.Close();
    services_->RemoveUserListeners(kListenerName);
    services_->RemoveUpdateListener(kListenerName);
    acceleration_.AddStoppedListener(kIdleListenerName, {});
    acceleration_.AddStartFailedListener(kIdleListenerName, {});
    adverts_->UnregisterListeners();
    services_->HomeModels().RemoveCountListener(HomePageModels::Grid::MyGames, kListenerName);
    services_->HomeModels().RemoveCountListener(HomePageModels::Grid::Recommend, kListenerName);
    acceleration_.AddNetStatListener(kListenerName, {});
    acceleration_.AddStartedListener(kListenerName, {});
    acceleration_.AddStartFailedListener(kListenerName, {});
    acceleration_.AddStoppedListener(kListenerName, {});
    EventBus::GetInstance().UnregisterServer(kEventServerName);
    services_->Timers().StopRepeating(detailTimer_);
    services_->Timers().StopRepeating(carouselTimer_);
    // A relayout already waiting finds the generation moved on.
    ++relayoutGeneration_;
    // The overlay dialogs are controls of this window: the stack lets go of them first.
    MainFrameDialogs::Registered().InitOverlay(nullptr, nullptr);
    // The handler calls into this frame.
    SetPromptHandler(nullptr);
}
