#pragma once

#include <cstddef>
#include <vector>

#include "adverts/advert_listener_registry.h"

namespace Weft {
class CControlUI;
class CWindowManagerUI;
}  // namespace Weft

namespace Tarnvex {

class AdvertModel;

// The pop-up advert: the first advert of the pop list as a dimmed full-window layer on
// the overlay dialog stack, its picture centred with a close button below. Escape
// closes it for now; the close button for the rest of the run. UI thread only.
class PopAdvertHandler {
public:
    PopAdvertHandler(Weft::CWindowManagerUI* manager, AdvertModel& model);
    // Hides the layer: the stack keeps no entry that would call this handler.
    ~PopAdvertHandler();
    PopAdvertHandler(const PopAdvertHandler&) = delete;
    PopAdvertHandler& operator=(const PopAdvertHandler&) = delete;

    void Update(const std::vector<AdvertWithPath>& adverts);
    void ShowLayer(const std::vector<AdvertWithPath>& adverts);
    void ShowAtIndex(size_t index);
    void Hide();
    void OnCloseClicked();
    void OnImageClicked();
    void OnIndicatorClicked(size_t index);

    // The root pushed on the overlay stack, null when none is shown.
    Weft::CControlUI* Layer() const { return layer_; }

private:
    // Takes a layer out however it is held: its stack entry closed with the close box's
    // result, or the control removed when no entry holds it. Only a layer on top of the
    // stack is closed as the overlay it shows; otherwise `fallbackLog` tells of it.
    void CloseLayer(Weft::CControlUI* layer, const wchar_t* fallbackLog);

    Weft::CWindowManagerUI* manager_;
    AdvertModel& model_;
    std::vector<AdvertWithPath> adverts_;
    size_t current_ = 0;
    bool closedThisRun_ = false;
    Weft::CControlUI* layer_ = nullptr;
};

}  // namespace Tarnvex
