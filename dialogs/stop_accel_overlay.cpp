#include "dialogs/stop_accel_overlay.h"

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animated_image_decorate.h"

namespace {

// The image kind of "bkimage".
constexpr int kBkImage = 0;

// From the push of an overlay until its close callback has run.
bool showing = false;

}  // namespace

void StopAccelOverlay::Show(GameAcceleration& acceleration,
                            tarnvex::AccelError reason,
                            const std::wstring& message,
                            std::function<void()> onStopped) {
    CHECK_ON_MAIN_THREAD();
    if (showing) return;
    auto closeState = std::make_shared<StopAccelOverlayCloseState>();
    closeState->onStopped = std::move(onStopped);
    auto overlay = std::make_shared<StopAccelOverlay>();
    OverlayDialogManager& stack = OverlayDialogManager::GetInstance();
    Weft::CControlUI* root = stack.ShowFromXml(
        L"stop_accel_overlay.xml",
        [closeState, self = overlay.get()](OverlayResult) {
            // The entry's state, the overlay, outlives this call.
            self->closed_ = true;
            showing = false;
            if (closeState->stopped && closeState->onStopped) closeState->onStopped();
        },
        false, overlay);
    if (root == nullptr) return;
    showing = true;
    overlay->dialog_ = root;
    overlay->spinner_ = stack.GetPaintManager()->FindSubControlByName(root, L"stop_accel_spinner");
    if (overlay->spinner_ != nullptr) {
        if (auto* playing = Weft::CAnimatedImageDecorate::Find(overlay->spinner_, kBkImage)) {
            playing->Restart();
        } else {
            Weft::CAnimatedImageDecorate::Create(overlay->spinner_, kBkImage);
        }
    }
    const std::weak_ptr<StopAccelOverlay> weakOverlay = overlay;
    const bool stopping = acceleration.StopCurrentAcceleration(reason, message, [closeState, weakOverlay] {
        closeState->stopped = true;
        if (auto alive = weakOverlay.lock()) alive->Finish(kOverlayConfirm);
    });
    // Idle, or another stop holds the model: nothing to wait for.
    if (!stopping) overlay->Finish(kOverlayCancel);
}

bool StopAccelOverlay::IsShowing() {
    return showing;
}

StopAccelOverlay::~StopAccelOverlay() {
    if (dialog_ != nullptr && !closed_) showing = false;
}

void StopAccelOverlay::Finish(OverlayResult result) {
    if (spinner_ != nullptr) Weft::CAnimatedImageDecorate::Reset(spinner_, kBkImage);
    spinner_ = nullptr;
    OverlayDialogManager::GetInstance().Close(dialog_, result);
}
