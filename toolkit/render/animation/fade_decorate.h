#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>

#include "toolkit/render/animation/decorate.h"

namespace Weft {

// Animates a control's alpha: once on request ("FadeDecorate"), or as the
// hover effect of a button ("FadeHoverDecorate"). Owned by its control.
// UI thread only.
class FadeDecorate : public ScheduledDecorate {
public:
    // Null for a null control, or when the control holds 16 decorates already
    // (onComplete is dropped then).
    static FadeDecorate* StartFade(CControlUI* control,
                                   BYTE from,
                                   BYTE to,
                                   uint32_t durationMs,
                                   int easing,
                                   std::function<void()> onComplete);
    // The button shows alpha 230 while the pointer is over it and its present
    // alpha otherwise.
    static void AttachHoverFade(CControlUI* button);

    FadeDecorate(CControlUI* control,
                 BYTE from,
                 BYTE to,
                 uint32_t durationMs,
                 int easing,
                 std::function<void()> onComplete);
    // Takes its hover delegate off the control, which lives on.
    ~FadeDecorate() override;

    void Start();
    void Restart();
    void SetFade(BYTE from, BYTE to, uint32_t durationMs, int easing);
    // The alpha stays where it is, and so does onComplete.
    void Stop() override;
    TickResult OnTick(int64_t now) override;
    // The hover delegate; `notification` is a NotifyMessage. Always true.
    bool OnControlNotify(void* notification);

private:
    bool m_hoverEnabled = false;
    bool m_hoverSubscribed = false;
    BYTE m_normalAlpha = 255;
    BYTE m_hoverAlpha = 255;
    int m_hoverInDuration = 0;
    int m_hoverOutDuration = 0;
    int m_hoverInEasing = 0;
    int m_hoverOutEasing = 0;
    BYTE m_from;
    BYTE m_to;
    uint32_t m_duration;
    int m_easing;
    std::function<void()> m_onComplete;
};

}  // namespace Weft
