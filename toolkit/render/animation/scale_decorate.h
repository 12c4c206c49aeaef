#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/render/animation/decorate.h"

namespace Weft {

struct ImageDrawInfo;

// Zooms into one image of a control by narrowing the image's source rectangle
// about its centre: a hover zoom, or a short press pulse. Owned by its control
// under "ScaleDecorate_" and the image's attribute name. UI thread only.
class ScaleDecorate : public ScheduledDecorate {
public:
    static constexpr int kHoverDurationMs = 300;
    static constexpr int kPulseDurationMs = 100;
    static constexpr int kPulsePhaseMs = 50;

    static CWeftString MakeDecorateName(int imageKind);
    // The background image's hover zoom; null for a null control or one that
    // holds 16 decorates.
    static ScaleDecorate* AttachHoverScale(CControlUI* control, double shrink);
    // The press pulse on the normal image: in over 50 ms, out over 50 ms, then
    // onComplete (dropped when the pulse cannot run).
    static void StartScale(CControlUI* control, double shrink, std::function<void()> onComplete);
    static ScaleDecorate* Find(CControlUI* control, int imageKind);

    // (cx, cy) stays, width and height shrink by `shrink`; halves round away from zero.
    static RECT ShrinkRect(double shrink, const RECT& rect);
    static RECT LerpRect(const RECT& from, const RECT& to, double t);

    ScaleDecorate(CControlUI* control, int imageKind, int durationMs, double shrink);

    void ScaleUp();
    void Retarget();
    void Restore();
    // mode 0 one phase, 1 and 2 the halves of a pulse.
    void Animate(int mode, int phaseDurationMs);
    // Drops the pulse's completion; the source rectangle stays.
    void Stop() override;
    TickResult OnTick(int64_t now) override;

private:
    ImageDrawInfo* Image() const;
    void SetSource(const RECT& rect);

    int m_imageKind;
    RECT m_savedRect = {};
    RECT m_fromRect = {};
    RECT m_toRect = {};
    double m_shrink;
    int m_duration;
    int m_phaseDuration = 0;
    int m_mode = 0;
    bool m_saved = false;
    std::function<void()> m_onComplete;
};

}  // namespace Weft
