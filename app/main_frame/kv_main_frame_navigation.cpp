// The title bar's navigation: the main menu and its actions, logout, the back button, the
// page tabs with their marker, the partner buttons, and the layout after a DPI change.
#include <string>

#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/kv_menu_wnd.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/main_frame/option_access.h"
#include "foundation/files/program_settings.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "library/library_services.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/fade_decorate.h"
#include "toolkit/render/animation/movement_decorate.h"

namespace {

constexpr RECT kRecommendPos = {80, 0, 1080, 596};
constexpr RECT kBottomFlagPos = {260, 32, 284, 40};
constexpr int kGamesTabOffset = 72;
constexpr uint32_t kFlagMoveMs = 260;
constexpr uint32_t kCloseDetailMs = 80;
constexpr int kEaseLinear = 0;
constexpr int kEaseFlag = 1;
constexpr int kSlideOffset = 40;
constexpr uint32_t kRelayoutDelayMs = 16;
constexpr int kMenuOffsetX = 60;
constexpr int kMenuOffsetY = 10;
constexpr int kSettingsSystemPage = 0;
constexpr int kSettingsAccountPage = 1;
// BuildPartnerUrl replaces {TOKEN} after this query is appended to the configured base.
constexpr wchar_t kPartnerQuery[] = L"/?platformToken={TOKEN}&platformChannel=tarnvex";

bool IsHttpsUrl(const std::wstring& url) {
    return url.rfind(L"https://", 0) == 0 && url.size() > 8;
}

}  // namespace

// Encodes the UTF-8 bytes of text. Letters, digits and - . _ ~ are kept; every other byte becomes
// % plus two uppercase hex digits. A space becomes %20, and a character that needs three UTF-8
// bytes becomes three such triples.
std::wstring KvMainFrame::PercentEncode(const std::wstring& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring encoded;
    for (const unsigned char byte : utility::wideToUtf8(text)) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            // Only ASCII bytes reach this branch, so widening one to wchar_t keeps its character.
            encoded += static_cast<wchar_t>(byte);
        } else {
            encoded += L'%';
            encoded += static_cast<wchar_t>(kHex[byte >> 4]);
            encoded += static_cast<wchar_t>(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

std::wstring KvMainFrame::BuildPartnerUrl(const std::wstring& base, const UserInfo& user) {
    std::wstring url = base + kPartnerQuery;
    // A logged-out user (empty uid) sends the literal clear instead of a token, giving base +
    // /?platformToken=clear&platformChannel=tarnvex.
    const std::wstring value = user.uid.empty() ? L"clear" : PercentEncode(user.token);
    static constexpr wchar_t kToken[] = L"{TOKEN}";
    const size_t tokenLength = std::char_traits<wchar_t>::length(kToken);
    // Each next search starts after the inserted value, so a replacement is never searched again.
    for (size_t at = url.find(kToken); at != std::wstring::npos; at = url.find(kToken, at + value.size()))
        url.replace(at, tokenLength, value);
    return url;
}

void KvMainFrame::OnSetupClick(Weft::NotifyMessage&) {
    POINT at = {};
    // The menu opens under the setup button's bottom-left corner in screen coordinates, or at the
    // cursor when the button is missing. It then moves 60 left and 10 down after DPI scaling.
    if (Weft::CControlUI* setup = Find(L"setupBtn")) {
        const RECT& pos = setup->GetPos();
        at = {pos.left, pos.bottom};
        ::ClientToScreen(GetHWND(), &at);
    } else {
        ::GetCursorPos(&at);
    }
    at.x -= Weft::ScaleValue(kMenuOffsetX);
    at.y += Weft::ScaleValue(kMenuOffsetY);
    KvMenuWnd::Popup(
        at.x, at.y,
        [this, gate = lifetimeGate_](const Weft::CWeftString& name, int index) {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            if (inside) OnMainMenuItem(name.GetData(), index);
        },
        L"mainmenu.xml", [this] { return !services_->GetCurrentUser().uid.empty(); });
}

// The index is unused; only the item name selects the action, and unknown names do nothing.
void KvMainFrame::OnMainMenuItem(const std::wstring& name, int) {
    std::function<void()> action;
    if (name == L"menu_setting") {
        action = [] { MainFrameDialogs::Registered().ShowSettings(kSettingsSystemPage); };
    } else if (name == L"menu_help_feedback") {
        action = [] { MainFrameDialogs::Registered().ShowHelp({}); };
    } else if (name == L"menu_messages") {
        action = [] { MainFrameDialogs::Registered().ShowMyMessages(); };
    } else if (name == L"menu_logout") {
        action = [this] { ConfirmLogout(); };
    } else {
        return;
    }
    // The menu closes after this call; the action opens its window afterwards.
    utility::postToMainThread([gate = lifetimeGate_, action = std::move(action)] {
        // The gate is checked again when the posted task runs, since the frame may have closed in
        // between.
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) action();
    });
}

void KvMainFrame::ConfirmLogout() {
    // The dialog result reaches OnLogoutConfirmed only while the frame is alive.
    MainFrameDialogs::Registered().ShowMessageBox({L"退出登录", L"确定要退出吗?", kPromptOkCancel, L""},
                                                  [this, gate = lifetimeGate_](int32_t result) {
                                                      const CallbackLifetimeGate::Guard inside = gate.TryEnter();
                                                      if (inside) OnLogoutConfirmed(result);
                                                  });
}

void KvMainFrame::OnLogoutConfirmed(int32_t result) {
    // Any result other than OK keeps the session.
    if (result != MainFrameDialogs::kOk) return;
    // With no acceleration running, the logout happens at once; otherwise the stop overlay runs
    // first.
    if (!acceleration_.IsBusy()) {
        Logout();
        return;
    }
    // The overlay runs this only after its own stop: a stop already under way drops it, and
    // the user, still logged in, may ask again.
    ShowStopOverlay(tarnvex::AccelError::Logout, tarnvex::kLogoutText, [this, gate = lifetimeGate_] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) Logout();
    });
}

void KvMainFrame::Logout() {
    // User info is cleared before the logout click is reported.
    services_->ClearUserInfo();
    services_->ReportLogoutClick();
}

void KvMainFrame::OnUserLogoClick(Weft::NotifyMessage&) {
    // A logged-in user opens the account page of the settings dialog. Anyone else sees the login
    // dialog, with the page view reported first.
    if (!services_->GetCurrentUser().uid.empty()) {
        MainFrameDialogs::Registered().ShowSettings(kSettingsAccountPage);
        return;
    }
    services_->ReportLoginPageView();
    MainFrameDialogs::Registered().ShowLogin();
}

void KvMainFrame::OnBackClick(Weft::NotifyMessage&) {
    GoBack();
}

void KvMainFrame::GoBack() {
    if (myGamesExpanded_) {
        // Only the panel closes; the page stays.
        CollapseMyGames();
        // CollapseMyGames returns without touching the button when the home views are not found,
        // so the button is disabled here as well.
        if (backButton_ != nullptr) backButton_->SetEnabled(false);
        return;
    }
    if (backButton_ != nullptr) backButton_->SetEnabled(false);
    // Selects the home tab option before deciding which page to leave.
    option_access::Select(Find(L"opt_home_game"));
    Weft::CControlUI* search = Find(L"search_result_page");
    // The search page goes straight to the home layout without the transition lock. Every other
    // back path closes the detail page through RunPageTransition.
    if (searchPageShown_ || (search != nullptr && search->IsVisible())) {
        ShowHomePage();
        return;
    }
    RunPageTransition([this] { CloseAccDetailPage(); });
}

// Runs as a transition body, so every path must reach EndPageTransition; a missing detail page
// ends it at once.
void KvMainFrame::CloseAccDetailPage() {
    Weft::CControlUI* detail = Find(L"acc_detail");
    if (detail == nullptr) {
        EndPageTransition();
        return;
    }
    Weft::CControlUI* grid = Find(L"home_game_grid");
    Weft::CControlUI* buttons = Find(L"home_btn_area");
    myGamesExpanded_ = false;
    // The home grid and buttons are placed and made visible at alpha 0, ready to fade in once the
    // detail page is gone.
    for (auto [page, pos] : {std::pair{grid, kHomeGridPos}, std::pair{buttons, kHomeButtonsPos}}) {
        if (page == nullptr) continue;
        page->SetPosRaw(pos);
        page->SetAlpha(0);
        page->SetVisible(true);
    }
    if (Weft::CControlUI* myGame = Find(L"my_game")) myGame->SetVisible(false);
    // The detail page slides 40 DPI-scaled units to the right while it fades out over 80 ms.
    Weft::MovementDecorate::Create(detail, Weft::ScaleValue(kSlideOffset), 0, kCloseDetailMs, kEaseLinear);
    auto complete = [this, gate = lifetimeGate_, detail, grid, buttons] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) CompleteCloseAccDetailPage(detail, grid, buttons);
    };
    // When StartFade returns null, the completion runs directly so the transition still ends.
    if (Weft::FadeDecorate::StartFade(detail, 255, 0, kCloseDetailMs, kEaseLinear, complete) == nullptr) complete();
}

void KvMainFrame::MoveBottomFlag(Weft::CControlUI* from, Weft::CControlUI* to) {
    Weft::CControlUI* flag = Find(L"bottom_flag");
    if (flag == nullptr || from == nullptr || to == nullptr) return;
    const RECT& target = to->GetPos();
    const RECT& origin = from->GetPos();
    // The flag moves by the distance between the two tabs' left and bottom edges. A tab at left
    // 260 and one at left 332 with equal bottoms give dx 72 and dy 0.
    Weft::MovementDecorate::Create(flag, target.left - origin.left, target.bottom - origin.bottom, kFlagMoveMs,
                                   kEaseFlag);
}

void KvMainFrame::OnHomeTabSelected(Weft::NotifyMessage& msg) {
    // The tab that lost the selection reports too.
    if (!option_access::IsSelected(msg.pSender)) return;
    // The flag moves from the recommend tab to the home tab.
    MoveBottomFlag(Find(L"opt_recommend_game"), Find(L"opt_home_game"));
    if (backButton_ != nullptr) backButton_->SetEnabled(false);
    ShowHomePage();
}

void KvMainFrame::OnRecommendTabSelected(Weft::NotifyMessage& msg) {
    if (!option_access::IsSelected(msg.pSender)) return;
    MoveBottomFlag(Find(L"opt_home_game"), Find(L"opt_recommend_game"));
    if (backButton_ != nullptr) backButton_->SetEnabled(true);
    // Switching to recommendations closes the my-games panel and any search page, shows the
    // recommend page at full opacity and hides every other page.
    MainFrameDialogs::Registered().HideAccelReports();
    SetRightPartImage(L"");
    myGamesExpanded_ = false;
    LeaveSearchResultPage();
    PlacePage(Find(L"recommend_game"), kRecommendPos, true);
    PlacePage(Find(L"home_game_grid"), kHomeGridPos, false);
    PlacePage(Find(L"home_btn_area"), kHomeButtonsPos, false);
    for (const wchar_t* name : {L"my_game", L"search_result_page", L"acc_detail"}) {
        if (Weft::CControlUI* page = Find(name)) page->SetVisible(false);
    }
}

void KvMainFrame::OnMyGameClick(Weft::NotifyMessage&) {
    if (services_->HomeModels().MyGameCount() > 0) {
        ExpandMyGames();
        return;
    }
    // With no games, the my-games button switches to the recommendations tab.
    option_access::Select(Find(L"opt_recommend_game"));
}

void KvMainFrame::OnFeedbackClick(Weft::NotifyMessage&) {
    MainFrameDialogs::Registered().ShowHelp({});
}

void KvMainFrame::OnVipClick(Weft::NotifyMessage&) {
    const std::wstring link = utility::utf8ToWide(utility::ProgramSettings::Current().vipInviteLink);
    // Only an https address with something after the prefix is opened; anything else is logged and
    // dropped.
    if (!IsHttpsUrl(link)) {
        ULOG(L"KvMainFrame::OnVipClick - the invitation link setting is not an https address");
        return;
    }
    services_->OpenUrl(link);
}

void KvMainFrame::OnVelto8Click(Weft::NotifyMessage&) {
    const std::wstring base = utility::utf8ToWide(utility::ProgramSettings::Current().partnerPortalBase);
    if (!IsHttpsUrl(base)) {
        ULOG(L"KvMainFrame::OnVelto8Click - the partner portal setting is not an https address");
        return;
    }
    // The address carries the user's token: it is never logged.
    services_->OpenUrl(BuildPartnerUrl(base, services_->GetCurrentUser()));
}

// Snaps the flag to its resting place after stopping any movement in progress. It uses the base
// rectangle for the home tab, moved 72 to the right when the recommend tab is selected.
void KvMainFrame::ResetBottomFlag() {
    Weft::CControlUI* flag = Find(L"bottom_flag");
    if (flag == nullptr) return;
    Weft::MovementDecorate::StopOnControl(flag);
    RECT pos = kBottomFlagPos;
    if (option_access::IsSelected(Find(L"opt_recommend_game"))) ::OffsetRect(&pos, kGamesTabOffset, 0);
    flag->SetPosRaw(pos);
}

void KvMainFrame::ScheduleRelayout() {
    // Each call takes a new generation, and only the task whose generation is still current runs.
    // Three quick calls get generations 1, 2 and 3, and only the third relayouts.
    const uint64_t generation = ++relayoutGeneration_;
    services_->Timers().CallAfter(kRelayoutDelayMs, [this, gate = lifetimeGate_, generation] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        // The timer callback moves to the main thread before touching controls. The gate is
        // entered again there because the frame may have closed after the first check.
        utility::postToMainThread([this, gate, generation] {
            const CallbackLifetimeGate::Guard again = gate.TryEnter();
            if (!again || generation != relayoutGeneration_) return;
            m_pm.NeedUpdate();
            m_pm.InvalidateAll();
            ::UpdateWindow(GetHWND());
            // The window-level update and repaint come first; the page-specific positions are then
            // reapplied on top of them.
            ReapplyPageLayout();
        });
    });
}

void KvMainFrame::ReapplyPageLayout() {
    // Reapplies what a relayout can move: the tab flag, an open my-games panel, a visible dropdown
    // and the dialog overlays.
    ResetBottomFlag();
    RestoreExpandedMyGames();
    PlaceDropdownIfVisible();
    const MainFrameDialogs& dialogs = MainFrameDialogs::Registered();
    dialogs.RelayoutAccelReports();
    dialogs.LayoutTopOverlay();
}
