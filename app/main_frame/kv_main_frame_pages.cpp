// The page switcher of the main window: the transition lock with its waiting switch, the
// animated way into the detail page and the direct home and search-result switches.
#include <memory>

#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "library/library_services.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animated_image_decorate.h"
#include "toolkit/render/animation/fade_decorate.h"
#include "toolkit/render/animation/movement_decorate.h"

namespace {

constexpr RECT kDetailPos = {80, 6, 1000, 596};
// The detail page starts 40 units to the right of kDetailPos, the same distance it slides left on
// entry.
constexpr RECT kDetailEntryPos = {120, 6, 1040, 596};
constexpr RECT kSearchPagePos = {80, 6, 1008, 596};
constexpr uint32_t kFadeOutMs = 200;
constexpr uint32_t kSlideMs = 80;
constexpr int kEaseLinear = 0;
constexpr int kEaseOut = 3;
constexpr int kSlideOffset = 40;
constexpr int kBkImageKind = 0;

void Hide(Weft::CControlUI* control) {
    if (control != nullptr) control->SetVisible(false);
}

bool Shown(Weft::CControlUI* control) {
    return control != nullptr && control->IsVisible();
}

}  // namespace

void KvMainFrame::PlacePage(Weft::CControlUI* page, const RECT& pos, bool visible) {
    if (page == nullptr) return;
    page->SetPosRaw(pos);
    // Alpha is reset to 255 so that a page left faded out by an animation shows again.
    page->SetAlpha(255);
    page->SetVisible(visible);
}

void KvMainFrame::RunPageTransition(std::function<void()> body) {
    // Only one transition runs at a time. A body arriving meanwhile replaces any earlier waiting
    // one, so only the latest waits.
    if (switchRunning_) {
        pendingSwitch_ = std::move(body);
        return;
    }
    switchRunning_ = true;
    // No click may reach a page while it moves.
    ::EnableWindow(GetHWND(), FALSE);
    body();
}

void KvMainFrame::EndPageTransition() {
    switchRunning_ = false;
    ::EnableWindow(GetHWND(), TRUE);
    if (!pendingSwitch_) return;
    std::function<void()> next = std::move(pendingSwitch_);
    pendingSwitch_ = nullptr;
    // The waiting body is posted rather than run here, so it starts after the current callback
    // returns. It then goes through RunPageTransition to take the lock again.
    utility::postToMainThread([this, gate = lifetimeGate_, next = std::move(next)]() mutable {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) RunPageTransition(std::move(next));
    });
}

void KvMainFrame::ShowAccelDetailPage() {
    MainFrameDialogs::Registered().HideAccelReports();
    if (backButton_ != nullptr) backButton_->SetEnabled(true);
    if (!detailBackground_.empty()) SetRightPartImage(detailBackground_);
    // Only the page move may be queued here; the background animations below restart at once
    // either way.
    RunPageTransition([this] { OpenAccDetailPage(); });
    for (const wchar_t* name : kDetailAnimations) {
        Weft::CControlUI* control = Find(name);
        if (control == nullptr) continue;
        // A playing animation is restarted from its beginning, and a control without one gets a
        // new one.
        if (Weft::CAnimatedImageDecorate* playing = Weft::CAnimatedImageDecorate::Find(control, kBkImageKind)) {
            playing->Restart();
            playing->Play();
        } else {
            Weft::CAnimatedImageDecorate::Create(control, kBkImageKind);
        }
    }
    services_->ReportDetailPageView();
}

void KvMainFrame::OpenAccDetailPage() {
    Weft::CControlUI* detail = Find(L"acc_detail");
    if (detail == nullptr) {
        EndPageTransition();
        return;
    }
    Weft::CControlUI* grid = Find(L"home_game_grid");
    Weft::CControlUI* buttons = Find(L"home_btn_area");
    Weft::CControlUI* myGame = Find(L"my_game");
    Weft::CControlUI* recommend = Find(L"recommend_game");
    Weft::CControlUI* search = Find(L"search_result_page");
    std::vector<Weft::CControlUI*> leaving;
    // Leaving pages are chosen in this order: the recommend page, then the search page, then the
    // open my-games panel, else whichever of the home grid and buttons is visible.
    if (Shown(recommend)) {
        leaving = {recommend};
    } else if (Shown(search)) {
        leaving = {search};
    } else if (Shown(myGame) && myGamesExpanded_) {
        leaving = {myGame};
    } else {
        if (Shown(grid)) leaving.push_back(grid);
        if (Shown(buttons)) leaving.push_back(buttons);
    }
    LeaveSearchResultPage();
    myGamesExpanded_ = false;
    // With nothing visible to fade, the detail page appears at once and the lock is released.
    if (leaving.empty()) {
        detail->SetAlpha(255);
        detail->SetVisible(true);
        EndPageTransition();
        return;
    }
    // A counter shared by the fade callbacks lets only the last finished fade continue. With grid
    // and buttons leaving, count is 2, and the second call goes on.
    auto faded = std::make_shared<size_t>(0);
    const size_t count = leaving.size();
    auto onFaded = [this, gate = lifetimeGate_, faded, count, detail] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside || ++*faded != count) return;
        // Every home-side page is hidden, not only those that faded, before the detail page slides
        // in from kDetailEntryPos.
        for (const wchar_t* name :
             {L"home_game_grid", L"home_btn_area", L"my_game", L"recommend_game", L"search_result_page"})
            Hide(Find(name));
        detail->SetPosRaw(kDetailEntryPos);
        detail->SetAlpha(0);
        detail->SetVisible(true);
        Weft::MovementDecorate::Create(detail, -Weft::ScaleValue(kSlideOffset), 0, kSlideMs, kEaseOut);
        auto onShown = [this, gate] {
            const CallbackLifetimeGate::Guard again = gate.TryEnter();
            if (again) EndPageTransition();
        };
        // A control without room for one more animation must not leave the window disabled.
        if (Weft::FadeDecorate::StartFade(detail, 0, 255, kSlideMs, kEaseOut, onShown) == nullptr) {
            detail->SetAlpha(255);
            onShown();
        }
    };
    for (Weft::CControlUI* page : leaving) {
        // A fade that cannot start counts as finished at once, so the counter still reaches count.
        if (Weft::FadeDecorate::StartFade(page, 255, 0, kFadeOutMs, kEaseLinear, onFaded) == nullptr) onFaded();
    }
}

// Switches directly, without the transition lock or any animation.
void KvMainFrame::ShowHomePage() {
    SetRightPartImage(L"");
    myGamesExpanded_ = false;
    LeaveSearchResultPage();
    PlacePage(Find(L"home_game_grid"), kHomeGridPos, true);
    PlacePage(Find(L"home_btn_area"), kHomeButtonsPos, true);
    for (const wchar_t* name : {L"my_game", L"recommend_game", L"search_result_page", L"acc_detail"})
        Hide(Find(name));
}

void KvMainFrame::ShowSearchResultPage() {
    MainFrameDialogs::Registered().HideAccelReports();
    SetRightPartImage(L"");
    myGamesExpanded_ = false;
    searchPageShown_ = true;
    // The placeholder carousel stops while results are shown.
    services_->Timers().StopRepeating(carouselTimer_);
    if (backButton_ != nullptr) backButton_->SetEnabled(true);
    PlacePage(Find(L"search_result_page"), kSearchPagePos, true);
    PlacePage(Find(L"home_game_grid"), kHomeGridPos, false);
    PlacePage(Find(L"home_btn_area"), kHomeButtonsPos, false);
    for (const wchar_t* name : {L"my_game", L"recommend_game", L"acc_detail"})
        Hide(Find(name));
}

void KvMainFrame::CompleteCloseAccDetailPage(Weft::CControlUI* detail,
                                             Weft::CControlUI* grid,
                                             Weft::CControlUI* buttons) {
    detail->SetVisible(false);
    SetRightPartImage(L"");
    // The detail page goes back to its resting rectangle while hidden, so the next entry starts
    // from known places.
    detail->SetPosRaw(kDetailPos);
    auto done = std::make_shared<int>(0);
    // EndPageTransition runs once both grid and buttons have counted once, whether they faded in,
    // were shown at full alpha or were missing.
    auto one = [this, gate = lifetimeGate_, done] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside && ++*done == 2) EndPageTransition();
    };
    for (Weft::CControlUI* page : {grid, buttons}) {
        if (page != nullptr && Weft::FadeDecorate::StartFade(page, 0, 255, kFadeOutMs, kEaseOut, one) != nullptr)
            continue;
        // A control without room for one more animation is shown at once, not left transparent.
        if (page != nullptr) page->SetAlpha(255);
        one();
    }
}
