#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "adverts/advert_listener_registry.h"
#include "toolkit/render/animation/animation_scheduler.h"

namespace Weft {
class CControlUI;
class CWindowManagerUI;
}  // namespace Weft

namespace Tarnvex {

// The bubble advert: a picture with a round close button near the main window's
// bottom-right corner, in a layer inserted into the window's root before the overlay
// container, so that overlay dialogs cover it. Two or more bubbles change every
// 3000 ms; the close button removes the layer for the rest of the run. UI thread only.
class BubbleAdvertHandler {
public:
    static constexpr uint32_t kStepMs = 3000;
    static constexpr int kMinSide = 20;

    BubbleAdvertHandler(
        Weft::CWindowManagerUI* manager,
        std::unique_ptr<Weft::AnimationScheduler::Timer> timer = Weft::AnimationScheduler::CreateMainThreadTimer());
    // Hides the layer.
    ~BubbleAdvertHandler();
    BubbleAdvertHandler(const BubbleAdvertHandler&) = delete;
    BubbleAdvertHandler& operator=(const BubbleAdvertHandler&) = delete;

    // The advert model's bubble list; an empty one leaves a shown bubble as it is.
    void Update(const std::vector<AdvertWithPath>& adverts);
    void ShowLayer(const std::vector<AdvertWithPath>& adverts);
    void ShowAtIndex(size_t index);
    // Content size in pixels.
    void UpdatePosition(int contentWidth, int contentHeight);
    void StartCarousel();
    void StopCarousel();
    void AdvanceToNext();
    void Hide();
    void OnCloseClicked();
    void OnImageClicked();

    // A picture below the minimum side grows to it, keeping its aspect ratio.
    static SIZE MinimumSize(int width, int height);

    size_t CurrentIndex() const { return current_; }

private:
    Weft::CControlUI* Find(const wchar_t* name) const;

    Weft::CWindowManagerUI* manager_;
    std::unique_ptr<Weft::AnimationScheduler::Timer> timer_;
    std::vector<AdvertWithPath> adverts_;
    size_t current_ = 0;
    bool closedThisRun_ = false;
};

}  // namespace Tarnvex
