/*
 * Makes the main window's three advert presenters and joins them to the advert model and to the
 * window's mouse and click events. InitAdvertHandlers builds banner, pop and bubble, giving banner
 * and bubble a fresh timer from timers_ and the pop the model, then registers one model callback
 * per kind under fixed listener names. Each callback enters its own copy of the window's gate and
 * forwards a list only while the gate admits it and the presenter exists. UnregisterListeners
 * removes those callbacks; TrackBannerHover turns mouse moves into enter and leave events; the
 * click methods forward to their presenter when present.
 */
#include "adverts/ui/main_frame_adverts.h"

#include <windowsx.h>

#include "adverts/advert_model.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Tarnvex {

MainFrameAdverts::MainFrameAdverts(Weft::CWindowManagerUI* manager, ModelSource model, TimerSource timers)
    : manager_(manager), model_(std::move(model)), timers_(std::move(timers)) {}

MainFrameAdverts::~MainFrameAdverts() {
    // The bubble and the pop take their layers out of the window, which still exists.
    bubble_.reset();
    pop_.reset();
    banner_.reset();
}

AdvertModel& MainFrameAdverts::Model() {
    // Without a ModelSource the shared singleton model is used.
    return model_ ? model_() : AdvertModel::GetInstance();
}

void MainFrameAdverts::InitAdvertHandlers(const CallbackLifetimeGate& gate) {
    CHECK_ON_MAIN_THREAD();
    // Each old presenter is destroyed before its successor is built, so an old layer is taken out
    // before a new one is made.
    banner_.reset();
    banner_ = std::make_unique<BannerAdvertHandler>(manager_, timers_());
    pop_.reset();
    AdvertModel& model = Model();
    pop_ = std::make_unique<PopAdvertHandler>(manager_, model);
    bubble_.reset();
    bubble_ = std::make_unique<BubbleAdvertHandler>(manager_, timers_());
    // The callbacks capture a raw this; only the gate, entered on every call, keeps them from
    // reaching a destroyed object.
    model.RegisterCallback(AdvertKind::Banner, kBannerListener,
                           [this, gate = CallbackLifetimeGate(gate)](const std::vector<AdvertWithPath>& adverts) {
                               // The guard is held for the whole Update call, and a failed entry
                               // delivers nothing.
                               const CallbackLifetimeGate::Guard guard = gate.TryEnter();
                               if (guard && banner_) banner_->Update(adverts);
                           });
    model.RegisterCallback(AdvertKind::Pop, kPopListener,
                           [this, gate = CallbackLifetimeGate(gate)](const std::vector<AdvertWithPath>& adverts) {
                               const CallbackLifetimeGate::Guard guard = gate.TryEnter();
                               if (guard && pop_) pop_->Update(adverts);
                           });
    model.RegisterCallback(AdvertKind::Bubble, kBubbleListener,
                           [this, gate = CallbackLifetimeGate(gate)](const std::vector<AdvertWithPath>& adverts) {
                               const CallbackLifetimeGate::Guard guard = gate.TryEnter();
                               if (guard && bubble_) bubble_->Update(adverts);
                           });
}

void MainFrameAdverts::UnregisterListeners() {
    CHECK_ON_MAIN_THREAD();
    // A window that never made its presenters has not made the model either.
    if (!banner_) return;
    AdvertModel& model = Model();
    model.UnregisterCallback(AdvertKind::Banner, kBannerListener);
    model.UnregisterCallback(AdvertKind::Pop, kPopListener);
    model.UnregisterCallback(AdvertKind::Bubble, kBubbleListener);
}

void MainFrameAdverts::TrackBannerHover(LPARAM lParam) {
    CHECK_ON_MAIN_THREAD();
    if (!banner_) return;
    // The GET_ macros keep coordinates signed, so negative positions stay negative.
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    Weft::CControlUI* area = manager_ == nullptr ? nullptr : manager_->FindSharedName(L"banner_advert_area");
    bool inside = false;
    // A hidden area counts as outside, so hiding it under the pointer yields a leave on the next
    // move.
    if (area != nullptr && area->IsVisible()) {
        const RECT rect = area->GetPos();
        inside = ::PtInRect(&rect, point) != FALSE;
    }
    // Only crossings are reported; pointerInBanner_ remembers which side the last move was on.
    if (inside && !pointerInBanner_) {
        pointerInBanner_ = true;
        banner_->OnMouseEnterAdvertArea();
    } else if (!inside && pointerInBanner_) {
        pointerInBanner_ = false;
        banner_->OnMouseLeaveAdvertArea();
    }
}

void MainFrameAdverts::OnBannerClick() {
    if (banner_) banner_->OnClick();
}

void MainFrameAdverts::OnBannerPrevClick() {
    if (banner_) banner_->OnPrevClick();
}

void MainFrameAdverts::OnBannerNextClick() {
    if (banner_) banner_->OnNextClick();
}

void MainFrameAdverts::OnBubbleImageClick() {
    if (bubble_) bubble_->OnImageClicked();
}

void MainFrameAdverts::OnBubbleCloseClick() {
    if (bubble_) bubble_->OnCloseClicked();
}

void MainFrameAdverts::OnPopImageClick() {
    if (pop_) pop_->OnImageClicked();
}

void MainFrameAdverts::OnPopCloseClick() {
    if (pop_) pop_->OnCloseClicked();
}

}  // namespace Tarnvex
