#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "adverts/advert_listener_registry.h"
#include "toolkit/render/animation/animation_scheduler.h"

namespace Weft {
class CControlUI;
class CWindowManagerUI;
}  // namespace Weft

namespace Tarnvex {

// The home page's banner: one picture at a time in "banner_advert_btn"; with two or more
// banners a step every 3000 ms that slides the next picture in, a dot per banner, and
// arrows while the pointer is over the area, which also holds the steps. The controls
// belong to the main window's skin. UI thread only.
class BannerAdvertHandler {
public:
    static constexpr uint32_t kStepMs = 3000;
    static constexpr uint32_t kSlideMs = 300;
    static constexpr int kWidth = 452;
    static constexpr int kHeight = 100;

    BannerAdvertHandler(
        Weft::CWindowManagerUI* manager,
        std::unique_ptr<Weft::AnimationScheduler::Timer> timer = Weft::AnimationScheduler::CreateMainThreadTimer());
    // Stops the steps; a slide under way still ends, without reaching the handler.
    ~BannerAdvertHandler();
    BannerAdvertHandler(const BannerAdvertHandler&) = delete;
    BannerAdvertHandler& operator=(const BannerAdvertHandler&) = delete;

    // The advert model's banner list; each one starts again from the first banner.
    void Update(const std::vector<AdvertWithPath>& adverts);
    void ShowAtIndex(size_t index, bool animate, bool reverse);
    void StartCarousel();
    void StopCarousel();
    void AdvanceToNext();
    void OnClick();
    void OnPrevClick();
    void OnNextClick();
    void OnMouseEnterAdvertArea();
    void OnMouseLeaveAdvertArea();
    void RebuildDots();
    void UpdateDots();

    size_t CurrentIndex() const { return current_; }
    bool IsSliding() const { return sliding_; }

private:
    void PerformTransition(size_t index, const std::wstring& path, bool reverse);
    // The picture on the button, animated when it is a WebP, and the dots that follow.
    void ShowPicture(Weft::CControlUI* button, const std::wstring& path);
    void FinishSwitch(size_t index);
    Weft::CControlUI* Find(const wchar_t* name) const;
    Weft::CControlUI* FindButton() const;

    Weft::CWindowManagerUI* manager_;
    std::unique_ptr<Weft::AnimationScheduler::Timer> timer_;
    std::vector<AdvertWithPath> ready_;
    size_t current_ = 0;
    bool sliding_ = false;
    bool paused_ = false;
    // What a slide's completion holds instead of the handler, which may go first.
    std::shared_ptr<BannerAdvertHandler*> self_ = std::make_shared<BannerAdvertHandler*>(this);
};

}  // namespace Tarnvex
