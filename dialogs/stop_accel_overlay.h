#pragma once

#include <functional>
#include <memory>
#include <string>

#include "accel/accel_error.h"
#include "accel/game_acceleration.h"
#include "window_base/overlay_dialog_manager.h"

namespace Weft {
class CControlUI;
}

// Shared by an overlay's close callback and its stop's completion, so that the
// continuation runs at most once and only after a real stop.
struct StopAccelOverlayCloseState {
    bool stopped = false;
    std::function<void()> onStopped;
};

// Stops the running acceleration behind a spinner that neither Escape nor any control
// closes, then closes itself and runs the caller's continuation (the exit, the logout).
// One at a time: a request while one shows is ignored. UI thread only.
class StopAccelOverlay {
public:
    // The reason and message go to the model's stop unchanged. The continuation runs
    // after the stop has completed and the overlay has closed; it is dropped uncalled
    // when the request is ignored, no skin is built, or the model is idle or already
    // stopping (the overlay then closes at once with kOverlayCancel).
    static void Show(GameAcceleration& acceleration,
                     tarnvex::AccelError reason,
                     const std::wstring& message,
                     std::function<void()> onStopped);
    static bool IsShowing();

    StopAccelOverlay() = default;
    // An entry dropped with its window never runs its close callback: the next request
    // must still be heard.
    ~StopAccelOverlay();
    StopAccelOverlay(const StopAccelOverlay&) = delete;
    StopAccelOverlay& operator=(const StopAccelOverlay&) = delete;

private:
    // Rewinds the spinner while it is still in the window, then closes this overlay's
    // entry wherever it lies on the stack.
    void Finish(OverlayResult result);

    Weft::CControlUI* spinner_ = nullptr;
    Weft::CControlUI* dialog_ = nullptr;
    bool closed_ = false;
};
