/*
 * Moves three home views as one group. Place snaps them to a table of unscaled rectangles at full
 * opacity, and Slide animates each one by a DPI-scaled vertical offset, reusing a movement already
 * attached to the control. ExpandMyGames and CollapseMyGames look up all three views and refuse to
 * act while any of them still moves, so a second request during a 300 ms slide is dropped.
 * RestoreExpandedMyGames snaps an open panel back into place after a relayout. OnMouseWheel
 * decides from the cursor, the visible page and the grid's scroll position whether a notch opens
 * or closes the panel.
 */
#include <windows.h>

#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/pages/search_dropdown.h"
#include "library/ui/game_grid_ui.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/render/animation/movement_decorate.h"

// The my-games panel that slides over the home row, and the wheel rule that moves it.

namespace {

constexpr uint32_t kSlideMs = 300;
constexpr int kSlideEasing = 4;
constexpr int64_t kQuickStepNs = 31'000'000;

// "home_game_grid", "home_btn_area" and "my_game", unscaled, on the home page and with the
// my-games panel open.
constexpr const wchar_t* kHomeViews[3] = {L"home_game_grid", L"home_btn_area", L"my_game"};
constexpr RECT kHomePlaces[3] = {{74, 0, 1002, 404}, {80, 418, 1000, 518}, {80, 594, 1008, 1182}};
constexpr RECT kPanelPlaces[3] = {{74, -404, 1002, 0}, {80, 718, 1000, 818}, {80, 6, 1008, 594}};
// Each offset is the panel row minus the home row for the same view. For the tops: 0 - 404 = -404,
// 418 + 300 = 718, and 594 - 588 = 6.
constexpr int kOpenOffsets[3] = {-404, 300, -588};

bool IsMoving(Weft::CControlUI* view) {
    const Weft::MovementDecorate* movement = Weft::MovementDecorate::Find(view);
    return movement != nullptr && movement->IsRunning();
}

// An existing movement is re-aimed at the new offset. Otherwise a new 300 ms movement is created
// with easing kind 4.
void Slide(Weft::CControlUI* view, int dy) {
    const int scaled = Weft::ScaleValue(dy);
    if (Weft::MovementDecorate* movement = Weft::MovementDecorate::Find(view)) {
        movement->SetOffset(0, scaled);
        movement->UpdatePosition();
        return;
    }
    Weft::MovementDecorate::Create(view, 0, scaled, kSlideMs, kSlideEasing);
}

void Place(Weft::CControlUI* const views[3], const RECT places[3]) {
    for (int i = 0; i < 3; ++i) {
        views[i]->SetPosRaw(places[i]);
        views[i]->SetAlpha(255);
    }
}

}  // namespace

bool KvMainFrame::FindHomeViews(Weft::CControlUI* views[3]) {
    for (int i = 0; i < 3; ++i) {
        views[i] = m_pm.FindSharedName(kHomeViews[i]);
        if (views[i] == nullptr) return false;
    }
    return true;
}

void KvMainFrame::ExpandMyGames() {
    Weft::CControlUI* views[3] = {};
    if (myGamesExpanded_ || !FindHomeViews(views)) return;
    for (Weft::CControlUI* view : views) {
        // Any view still sliding cancels the whole expand, so the three views never start out of
        // step.
        if (IsMoving(view)) return;
    }
    // Snapping to the home rectangles first makes every slide start from the same known places.
    Place(views, kHomePlaces);
    views[2]->SetVisible(true);
    for (int i = 0; i < 3; ++i)
        Slide(views[i], kOpenOffsets[i]);
    myGamesExpanded_ = true;
    if (backButton_ != nullptr) backButton_->SetEnabled(true);
}

void KvMainFrame::CollapseMyGames() {
    Weft::CControlUI* views[3] = {};
    if (!myGamesExpanded_ || !FindHomeViews(views)) return;
    if (backButton_ != nullptr) backButton_->SetEnabled(false);
    for (Weft::CControlUI* view : views) {
        if (IsMoving(view)) return;
    }
    Place(views, kPanelPlaces);
    views[0]->SetVisible(true);
    views[1]->SetVisible(true);
    for (int i = 0; i < 3; ++i)
        Slide(views[i], -kOpenOffsets[i]);
    myGamesExpanded_ = false;
}

void KvMainFrame::RestoreExpandedMyGames() {
    Weft::CControlUI* views[3] = {};
    if (!myGamesExpanded_ || !FindHomeViews(views)) return;
    for (Weft::CControlUI* view : views) {
        // Stops any running slide and shows all three views, then jumps to the open layout without
        // animating.
        Weft::MovementDecorate::StopOnControl(view);
        view->SetVisible(true);
    }
    Place(views, kPanelPlaces);
    if (backButton_ != nullptr) backButton_->SetEnabled(true);
    // A step towards closing that came before the relayout no longer counts.
    lastWheelUpTime_ = 0;
    m_pm.InvalidateAll();
}

LRESULT KvMainFrame::OnMouseWheel(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = false;
    // Page transitions disable the window, so no wheel event is taken during one, nor while an
    // overlay is open.
    if (!::IsWindowEnabled(GetHWND()) || MainFrameDialogs::Registered().IsOverlayOpen()) return 0;
    // lParam holds signed screen coordinates, and the SHORT casts keep negative values.
    POINT cursor = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ::ScreenToClient(GetHWND(), &cursor);
    Weft::CControlUI* mainArea = m_pm.FindSharedName(L"main_area");
    if (mainArea == nullptr || !::PtInRect(&mainArea->GetPos(), cursor)) return 0;
    if (searchDropdown_ != nullptr && searchDropdown_->ContainsPoint(cursor)) return 0;
    // While any of these pages is visible, the wheel is left to it.
    for (const wchar_t* page : {L"acc_detail", L"recommend_game", L"search_result_page"}) {
        Weft::CControlUI* view = m_pm.FindSharedName(page);
        if (view != nullptr && view->IsVisible()) return 0;
    }
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (delta < 0) {
        // Wheel down opens the panel only when it is closed and at least one game exists.
        if (myGamesExpanded_ || services_->HomeModels().MyGameCount() < 1) return 0;
        ExpandMyGames();
        handled = true;
        return 0;
    }
    if (delta == 0 || !myGamesExpanded_) return 0;
    auto* grid = dynamic_cast<Weft::CGameGridUI*>(m_pm.FindSharedName(L"my_game_grid"));
    const bool atTop =
        grid == nullptr || grid->GetTileLayout() == nullptr || grid->GetTileLayout()->GetScrollPos().cy == 0;
    if (!atTop) {
        // Scrolling inside the grid clears the recorded first notch, so closing needs two fresh
        // notches at the top.
        lastWheelUpTime_ = 0;
        return 0;
    }
    const int64_t now = services_->HomeModels().NowNanoseconds();
    // Closing needs two wheel-up notches at the top less than 31 ms apart. The first, at time t,
    // is recorded and swallowed. A notch at t+20 ms collapses the panel; one at t+50 ms just
    // becomes the new first.
    if (now - lastWheelUpTime_ >= kQuickStepNs) {
        lastWheelUpTime_ = now;
        handled = true;
        return 0;
    }
    // Cleared after the collapse so the next notch starts a new pair.
    CollapseMyGames();
    lastWheelUpTime_ = 0;
    return 0;
}
