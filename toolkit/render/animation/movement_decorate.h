#pragma once

#include <stdint.h>

#include <functional>

#include "toolkit/render/animation/decorate.h"

namespace Weft {

// Slides a floating control by an offset from where it stands, along an
// easing curve. Owned by its control under "MovementDecorate". UI thread only.
class MovementDecorate : public ScheduledDecorate {
public:
    // Null for a null or not floating control, or one that holds 16 decorates.
    static MovementDecorate* Create(CControlUI* control, int dx, int dy, uint32_t durationMs, int easing);
    static MovementDecorate* Find(CControlUI* control);
    // Stops the control's movement where it stands.
    static void StopOnControl(CControlUI* control);

    MovementDecorate(CControlUI* control, int dx, int dy, uint32_t durationMs, int easing);

    // Starts (again) from the control's present position.
    void UpdatePosition();
    void Finish();
    // Takes effect with the next Finish or UpdatePosition.
    void SetOffset(int dx, int dy);
    // Runs once, after the tick that reaches the end; a stopped run drops nothing and
    // calls nothing, so a restarted run still ends in it.
    void SetOnComplete(std::function<void()> onComplete) { m_onComplete = std::move(onComplete); }
    void Stop() override;
    TickResult OnTick(int64_t now) override;
    bool IsRunning() const { return m_running; }

private:
    void PlaceAt(int left, int top);

    int m_startLeft = 0;
    int m_startTop = 0;
    int m_dx;
    int m_dy;
    uint32_t m_duration;
    int m_easing;
    std::function<void()> m_onComplete;
};

}  // namespace Weft
