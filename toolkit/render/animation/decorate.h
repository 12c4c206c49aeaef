#pragma once

#include <stdint.h>

#include <memory>

#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_decorate.h"
#include "toolkit/render/animation/animation_scheduler.h"

namespace Weft {

// The image attributes by which controls hand out their image records
// (CControlUI::GetBkImageInfo) and by which image decorates name themselves.
enum class ImageKind : int {
    BkImage = 0,
    ForeImage = 1,
    NormalImage = 2,
    HotImage = 3,
    PushedImage = 4,
    FocusedImage = 5,
    DisabledImage = 6,
    HotForeImage = 7,
    StandardImage = 8,
    SelectedImage = 9,
    SelectedHotImage = 10,
    SelectedDisabledImage = 11,
    ThumbImage = 12,
    ThumbHotImage = 13,
    ThumbPushedImage = 14,
};

// The attribute's name ("bkimage" ...); any kind outside 0..14 is "bkimage".
const wchar_t* ImageKindName(int kind);

// Whole milliseconds from `start` to `now` (steady-clock nanoseconds),
// truncated toward zero.
int64_t ElapsedMilliseconds(int64_t now, int64_t start);
// Progress of a timed decorate: 1 for a duration of 0, else the elapsed
// milliseconds over the duration; 1 or more is finished.
double DecorateProgress(int64_t now, int64_t start, uint32_t durationMs);

// The base of the decorates that the process scheduler ticks while they run.
class ScheduledDecorate : public CControlDecorate, public IAnimationTickTarget {
public:
    explicit ScheduledDecorate(CControlUI* control) : m_control(control) {}

protected:
    // The control exists and is on a window; nothing animates otherwise.
    static bool IsOnWindow(const CControlUI* control) { return control != nullptr && control->GetManager() != nullptr; }
    // Starts a run at the scheduler's present time; false, and not running,
    // when the scheduler took no registration.
    bool BeginRun();
    // Not running, and unregistered.
    void EndRun();
    // The answer of a tick that ends the run: the scheduler unregisters it.
    TickResult FinishRun();

    CControlUI* m_control;
    bool m_running = false;
    uint64_t m_handle = 0;
    int64_t m_startTime = 0;
};

// Hands `decorate` to the control under `name`. A control that refuses it
// (it holds 16 already) would leave it ticking unowned: it is destroyed then,
// with whatever it carries, and null returned.
template <class T>
T* AttachDecorate(CControlUI* control, const wchar_t* name, std::unique_ptr<T> decorate) {
    if (!control->SetDecorate(name, decorate.get())) return nullptr;
    return decorate.release();
}

}  // namespace Weft
