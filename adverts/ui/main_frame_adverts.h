#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "adverts/ui/banner_advert_handler.h"
#include "adverts/ui/bubble_advert_handler.h"
#include "adverts/ui/pop_advert_handler.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "toolkit/render/animation/animation_scheduler.h"

namespace Weft {
class CWindowManagerUI;
}

namespace Tarnvex {

class AdvertModel;

// The main window's advert presenters and what feeds them: the model's three lists,
// the seven buttons of its notify table and the pointer over the banner. The main
// window's members of the same names call these in one line. It owns the presenters
// and destroys them bubble, pop, banner. UI thread only.
class MainFrameAdverts {
public:
    static constexpr wchar_t kBannerListener[] = L"KvMainFrame_Banner";
    static constexpr wchar_t kPopListener[] = L"KvMainFrame_Pop";
    static constexpr wchar_t kBubbleListener[] = L"KvMainFrame_Bubble";

    using ModelSource = std::function<AdvertModel&()>;
    using TimerSource = std::function<std::unique_ptr<Weft::AnimationScheduler::Timer>()>;

    // The model is asked for only by InitAdvertHandlers: its first use starts its fetch.
    explicit MainFrameAdverts(Weft::CWindowManagerUI* manager,
                              ModelSource model = nullptr,
                              TimerSource timers = &Weft::AnimationScheduler::CreateMainThreadTimer);
    ~MainFrameAdverts();
    MainFrameAdverts(const MainFrameAdverts&) = delete;
    MainFrameAdverts& operator=(const MainFrameAdverts&) = delete;

    // Makes the three presenters (replacing older ones) and registers their listeners,
    // each holding a copy of the window's gate: a closed gate delivers nothing.
    void InitAdvertHandlers(const CallbackLifetimeGate& gate);
    // Removes the three listeners; the window closes its gate first.
    void UnregisterListeners();
    // WM_MOUSEMOVE's lParam: the banner hears one enter and one leave per crossing of
    // "banner_advert_area". The message goes on to the window's other handling.
    void TrackBannerHover(LPARAM lParam);

    // The notify table's "click" rows; each does nothing without its presenter.
    void OnBannerClick();
    void OnBannerPrevClick();
    void OnBannerNextClick();
    void OnBubbleImageClick();
    void OnBubbleCloseClick();
    void OnPopImageClick();
    void OnPopCloseClick();

    BannerAdvertHandler* Banner() const { return banner_.get(); }
    BubbleAdvertHandler* Bubble() const { return bubble_.get(); }
    PopAdvertHandler* Pop() const { return pop_.get(); }

private:
    AdvertModel& Model();

    Weft::CWindowManagerUI* manager_;
    ModelSource model_;
    TimerSource timers_;
    bool pointerInBanner_ = false;
    std::unique_ptr<BannerAdvertHandler> banner_;
    std::unique_ptr<PopAdvertHandler> pop_;
    std::unique_ptr<BubbleAdvertHandler> bubble_;
};

}  // namespace Tarnvex
