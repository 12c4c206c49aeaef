#include "adverts/ui/banner_advert_handler.h"

#include "adverts/advert_helper.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animated_image_decorate.h"
#include "toolkit/render/animation/movement_decorate.h"

namespace Tarnvex {
namespace {

constexpr uint32_t kCurrentDot = 0xFFFFFFFF;
// White at alpha 115.
constexpr uint32_t kOtherDot = 0x73FFFFFF;
constexpr int kDotSize = 6;
constexpr int kEaseInOutCubic = 4;

}  // namespace

BannerAdvertHandler::BannerAdvertHandler(Weft::CWindowManagerUI* manager,
                                         std::unique_ptr<Weft::AnimationScheduler::Timer> timer)
    : manager_(manager), timer_(std::move(timer)) {}

BannerAdvertHandler::~BannerAdvertHandler() {
    StopCarousel();
    ready_.clear();
}

Weft::CControlUI* BannerAdvertHandler::Find(const wchar_t* name) const {
    return manager_ == nullptr ? nullptr : manager_->FindSharedName(name);
}

Weft::CControlUI* BannerAdvertHandler::FindButton() const {
    Weft::CControlUI* button = Find(L"banner_advert_btn");
    return button != nullptr && button->QueryInterfaceByName(L"Button") != nullptr ? button : nullptr;
}

void BannerAdvertHandler::Update(const std::vector<AdvertWithPath>& adverts) {
    CHECK_ON_MAIN_THREAD();
    StopCarousel();
    ULOG(L"BannerAdvertHandler::Update: Received %zu ready banners", adverts.size());
    if (adverts.empty()) {
        ULOG(L"BannerAdvertHandler::Update: No banner adverts, showing default image");
        if (Weft::CControlUI* button = FindButton()) {
            AdvertHelper::StopAnimatedImage(button);
            button->SetBkImage(L"img/banner_default.png");
        }
        ready_.clear();
        RebuildDots();
        return;
    }
    ready_ = adverts;
    for (const AdvertWithPath& advert : ready_)
        Weft::PictureBudget::Allow(advert.localPath, kWidth, kHeight);
    current_ = 0;
    ULOG(L"BannerAdvertHandler::Update: Updated ready list with %zu banners, showing first banner", ready_.size());
    ShowAtIndex(0, false, false);
    RebuildDots();
    StartCarousel();
}

void BannerAdvertHandler::ShowAtIndex(size_t index, bool animate, bool reverse) {
    CHECK_ON_MAIN_THREAD();
    if (index >= ready_.size()) {
        ULOG(L"BannerAdvertHandler::ShowAtIndex: Invalid index %zu (ready size: %zu)", index, ready_.size());
        return;
    }
    const AdvertWithPath& item = ready_[index];
    ULOG(L"BannerAdvertHandler::ShowAtIndex: Showing banner %zu (id=%d), animate=%d, reverse=%d, path=%s", index,
         item.advert.id, animate ? 1 : 0, reverse ? 1 : 0, item.localPath.c_str());
    Weft::CControlUI* button = Find(L"banner_advert_btn");
    if (button == nullptr) {
        ULOG(L"BannerAdvertHandler::ShowAtIndex: banner_advert_btn not found");
        return;
    }
    if (button->QueryInterfaceByName(L"Button") == nullptr) {
        ULOG(L"BannerAdvertHandler::ShowAtIndex: banner_advert_btn is not a button");
        return;
    }
    if (animate) {
        PerformTransition(index, item.localPath, reverse);
        return;
    }
    ShowPicture(button, item.localPath);
    FinishSwitch(index);
    ULOG(L"BannerAdvertHandler::ShowAtIndex: Banner %zu displayed successfully", index);
}

void BannerAdvertHandler::ShowPicture(Weft::CControlUI* button, const std::wstring& path) {
    AdvertHelper::StopAnimatedImage(button);
    button->SetBkImage(path.c_str());
    if (AdvertHelper::IsWebpImage(path)) AdvertHelper::PlayAnimatedImage(button);
}

void BannerAdvertHandler::FinishSwitch(size_t index) {
    current_ = index;
    UpdateDots();
}

void BannerAdvertHandler::PerformTransition(size_t index, const std::wstring& path, bool reverse) {
    if (sliding_) {
        ULOG(L"BannerAdvertHandler::PerformTransition: Animation already in progress");
        return;
    }
    Weft::CControlUI* in = Find(L"banner_layer_in");
    Weft::CControlUI* out = Find(L"banner_layer_out");
    Weft::CControlUI* button = Find(L"banner_advert_btn");
    // A layer that cannot slide (not floating, or out of decorate room) switches at once,
    // as a missing one does, so that no slide is left waiting for its end.
    const auto switchAtOnce = [&] {
        if (in != nullptr) in->SetVisible(false);
        if (out != nullptr) out->SetVisible(false);
        if (button != nullptr && button->QueryInterfaceByName(L"Button") != nullptr) {
            ShowPicture(button, path);
            button->SetVisible(true);
        }
        sliding_ = false;
        FinishSwitch(index);
    };
    if (in == nullptr || out == nullptr || button == nullptr) {
        ULOG(L"BannerAdvertHandler::PerformTransition: Controls not found");
        switchAtOnce();
        return;
    }
    sliding_ = true;
    int delta = Weft::ScaleValue(kWidth);
    if (!reverse) delta = -delta;
    ULOG(L"BannerAdvertHandler::PerformTransition: Transition from %zu to %zu, delta=%d", current_, index, delta);
    out->SetBkImage(button->GetBkImage().GetData());
    out->SetVisible(true);
    out->SetPos(Weft::ScaleRect({0, 0, kWidth, kHeight}));
    button->SetVisible(false);
    in->SetBkImage(path.c_str());
    in->SetVisible(true);
    in->SetPos(Weft::ScaleRect(delta < 0 ? RECT{kWidth, 0, 2 * kWidth, kHeight} : RECT{-kWidth, 0, 0, kHeight}));
    Weft::MovementDecorate* moves[2] = {};
    Weft::CControlUI* layers[2] = {out, in};
    for (int i = 0; i < 2; ++i) {
        Weft::MovementDecorate* move = Weft::MovementDecorate::Find(layers[i]);
        if (move != nullptr) {
            move->Stop();
            move->SetOffset(delta, 0);
            move->UpdatePosition();
        } else {
            move = Weft::MovementDecorate::Create(layers[i], delta, 0, kSlideMs, kEaseInOutCubic);
        }
        moves[i] = move;
    }
    if (moves[0] == nullptr || moves[1] == nullptr) {
        ULOG(L"BannerAdvertHandler::PerformTransition: Slide layers cannot move, switching at once");
        for (Weft::MovementDecorate* move : moves) {
            if (move != nullptr) move->Stop();
        }
        switchAtOnce();
        return;
    }
    moves[1]->SetOnComplete([weak = std::weak_ptr<BannerAdvertHandler*>(self_), manager = manager_, index, path] {
        // The controls are found again: the window may have rebuilt or lost them meanwhile.
        const auto find = [manager](const wchar_t* name) { return manager->FindSharedName(name); };
        Weft::CControlUI* button = find(L"banner_advert_btn");
        const std::shared_ptr<BannerAdvertHandler*> handler = weak.lock();
        if (button != nullptr && button->QueryInterfaceByName(L"Button") != nullptr) {
            AdvertHelper::StopAnimatedImage(button);
            button->SetBkImage(path.c_str());
            if (AdvertHelper::IsWebpImage(path)) AdvertHelper::PlayAnimatedImage(button);
            button->SetVisible(true);
        }
        for (const wchar_t* name : {L"banner_layer_in", L"banner_layer_out"}) {
            if (Weft::CControlUI* layer = find(name)) layer->SetVisible(false);
        }
        if (!handler) return;
        (*handler)->current_ = index;
        (*handler)->sliding_ = false;
        (*handler)->UpdateDots();
        ULOG(L"BannerAdvertHandler::PerformTransition: Transition completed to banner %zu", index);
    });
}

void BannerAdvertHandler::StartCarousel() {
    CHECK_ON_MAIN_THREAD();
    StopCarousel();
    if (ready_.size() < 2) {
        ULOG(L"BannerAdvertHandler::StartCarousel: Not enough banners (%zu), skipping carousel", ready_.size());
        return;
    }
    ULOG(L"BannerAdvertHandler::StartCarousel: Starting carousel with %zu banners", ready_.size());
    timer_->Start(kStepMs, [this] { AdvanceToNext(); });
}

void BannerAdvertHandler::StopCarousel() {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"BannerAdvertHandler::StopCarousel: Stopping carousel");
    timer_->Cancel();
    sliding_ = false;
}

void BannerAdvertHandler::AdvanceToNext() {
    CHECK_ON_MAIN_THREAD();
    if (sliding_) {
        ULOG(L"BannerAdvertHandler::AdvanceToNext: Animation in progress, skipping");
        return;
    }
    if (ready_.empty()) {
        StopCarousel();
        return;
    }
    const size_t next = (current_ + 1) % ready_.size();
    ULOG(L"BannerAdvertHandler::AdvanceToNext: Moving from %zu to %zu", current_, next);
    ShowAtIndex(next, true, false);
}

void BannerAdvertHandler::OnClick() {
    CHECK_ON_MAIN_THREAD();
    if (ready_.empty()) {
        ULOG(L"BannerAdvertHandler::OnClick: No ready banner adverts available");
        return;
    }
    if (current_ >= ready_.size()) {
        ULOG(L"BannerAdvertHandler::OnClick: Invalid banner index %zu (size: %zu)", current_, ready_.size());
        return;
    }
    AdvertHelper::HandleAdvertClick(ready_[current_], L"BannerAdvertHandler");
}

void BannerAdvertHandler::OnPrevClick() {
    CHECK_ON_MAIN_THREAD();
    if (sliding_ || ready_.size() < 2) return;
    const size_t target = current_ == 0 ? ready_.size() - 1 : current_ - 1;
    ULOG(L"BannerAdvertHandler::OnPrevClick: Moving from %zu to %zu", current_, target);
    ShowAtIndex(target, true, true);
}

void BannerAdvertHandler::OnNextClick() {
    CHECK_ON_MAIN_THREAD();
    if (sliding_ || ready_.size() < 2) return;
    const size_t target = (current_ + 1) % ready_.size();
    ULOG(L"BannerAdvertHandler::OnNextClick: Moving from %zu to %zu", current_, target);
    ShowAtIndex(target, true, false);
}

void BannerAdvertHandler::OnMouseEnterAdvertArea() {
    CHECK_ON_MAIN_THREAD();
    if (ready_.size() < 2 || paused_) return;
    paused_ = true;
    ULOG(L"BannerAdvertHandler::OnMouseEnterAdvertArea: pausing carousel");
    timer_->Cancel();
    for (const wchar_t* name : {L"banner_prev_btn", L"banner_next_btn"}) {
        if (Weft::CControlUI* arrow = Find(name)) arrow->SetVisible(true);
    }
}

void BannerAdvertHandler::OnMouseLeaveAdvertArea() {
    CHECK_ON_MAIN_THREAD();
    if (ready_.size() < 2 || !paused_) return;
    paused_ = false;
    ULOG(L"BannerAdvertHandler::OnMouseLeaveAdvertArea: resuming carousel");
    for (const wchar_t* name : {L"banner_prev_btn", L"banner_next_btn"}) {
        if (Weft::CControlUI* arrow = Find(name)) arrow->SetVisible(false);
    }
    StartCarousel();
}

void BannerAdvertHandler::RebuildDots() {
    CHECK_ON_MAIN_THREAD();
    Weft::CControlUI* found = Find(L"banner_dot_container");
    auto* dots = found == nullptr
                     ? nullptr
                     : static_cast<Weft::CHorizontalLayoutUI*>(found->QueryInterfaceByName(L"HorizontalLayout"));
    if (dots == nullptr) return;
    dots->RemoveAll();
    if (ready_.size() < 2) {
        dots->SetVisible(false);
        return;
    }
    dots->SetVisible(true);
    dots->Add(new Weft::CControlUI);
    for (size_t i = 0; i < ready_.size(); ++i) {
        auto* dot = new Weft::CControlUI;
        dot->SetFixedWidthRaw(kDotSize);
        dot->SetFixedHeightRaw(kDotSize);
        dot->SetBorderRoundRaw({2, 2});
        dot->SetBkColor(i == current_ ? kCurrentDot : kOtherDot);
        dots->Add(dot);
        if (i + 1 < ready_.size()) {
            auto* gap = new Weft::CControlUI;
            gap->SetFixedWidthRaw(kDotSize);
            dots->Add(gap);
        }
    }
    dots->Add(new Weft::CControlUI);
}

void BannerAdvertHandler::UpdateDots() {
    Weft::CControlUI* found = Find(L"banner_dot_container");
    auto* dots = found == nullptr
                     ? nullptr
                     : static_cast<Weft::CHorizontalLayoutUI*>(found->QueryInterfaceByName(L"HorizontalLayout"));
    if (dots == nullptr) return;
    if (ready_.size() >= 2) {
        for (size_t i = 0; i < ready_.size(); ++i) {
            if (Weft::CControlUI* dot = dots->GetItemAtIndex(static_cast<int>(1 + 2 * i)))
                dot->SetBkColor(i == current_ ? kCurrentDot : kOtherDot);
        }
    }
    dots->Invalidate();
}

}  // namespace Tarnvex
