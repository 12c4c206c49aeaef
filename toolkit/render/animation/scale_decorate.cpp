/*
 * Zooms into a control's image by animating its source rectangle between a saved original and a
 * shrunken copy centred on it. AttachHoverScale attaches a decorate for the background image and
 * zooms in over 300 ms. StartScale runs a two-phase pulse on the normal image, shrinking over 50
 * ms and returning over 50 ms before handing back onComplete. The original rectangle is saved once
 * per decorate: later zooms shrink from it, Retarget animates back to it, and Restore snaps to it
 * and zooms again. Each phase is eased by a fixed cubic Bezier and interpolated edge by edge.
 */
#include "toolkit/render/animation/scale_decorate.h"

#include <math.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/render/animation/decorate.h"
#include "toolkit/render/animation/easing.h"

namespace Weft {

namespace {

// Shrink is kept between 0.01 and 0.5, so a zoom always keeps at least half the width and height.
constexpr double kMinShrink = 0.01;
constexpr double kMaxShrink = 0.5;
constexpr float kCurveX1 = 0.25f;
constexpr float kCurveY1 = 0.1f;
constexpr float kCurveX2 = 0.25f;
constexpr float kCurveY2 = 1.0f;

// Halves away from zero.
int Nearest(double value) {
    // lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(lround(value));
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

double ClampShrink(double shrink) {
    return std::clamp(shrink, kMinShrink, kMaxShrink);
}

}  // namespace

// Example: BkImage (kind 0) yields "ScaleDecorate_bkimage".
CWeftString ScaleDecorate::MakeDecorateName(int imageKind) {
    return CWeftString(L"ScaleDecorate_") + ImageKindName(imageKind);
}

ScaleDecorate* ScaleDecorate::AttachHoverScale(CControlUI* control, double shrink) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return nullptr;
    const int kind = static_cast<int>(ImageKind::BkImage);
    ScaleDecorate* decorate =
        AttachDecorate(control, MakeDecorateName(kind).GetData(),
                       std::make_unique<ScaleDecorate>(control, kind, kHoverDurationMs, ClampShrink(shrink)));
    if (decorate != nullptr) decorate->ScaleUp();
    return decorate;
}

void ScaleDecorate::StartScale(CControlUI* control, double shrink, std::function<void()> onComplete) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return;
    shrink = ClampShrink(shrink);
    const int kind = static_cast<int>(ImageKind::NormalImage);
    // A decorate already on the normal image is reused for the new pulse.
    ScaleDecorate* decorate = Find(control, kind);
    if (decorate == nullptr) {
        decorate = AttachDecorate(control, MakeDecorateName(kind).GetData(),
                                  std::make_unique<ScaleDecorate>(control, kind, kPulseDurationMs, shrink));
        if (decorate == nullptr) return;
    }
    ImageDrawInfo* image = decorate->Image();
    // With no window or no image record, nothing runs, and onComplete is dropped when this
    // function returns.
    if (!IsOnWindow(decorate->m_control) || image == nullptr) return;
    // Stop drops the callback of any pulse in progress, so that callback never runs.
    decorate->Stop();
    // An already-saved original is put back before the new pulse, so a pulse started mid-pulse
    // does not shrink an already shrunken rectangle.
    if (decorate->m_saved) {
        decorate->SetSource(decorate->m_savedRect);
    } else {
        decorate->m_savedRect = image->sourceRect;
        decorate->m_saved = true;
    }
    // An existing decorate keeps its own shrink for the hover zoom.
    decorate->m_toRect = ShrinkRect(shrink, decorate->m_savedRect);
    decorate->m_fromRect = decorate->m_savedRect;
    decorate->m_onComplete = std::move(onComplete);
    decorate->Animate(1, kPulsePhaseMs);
}

ScaleDecorate* ScaleDecorate::Find(CControlUI* control, int imageKind) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return nullptr;
    return dynamic_cast<ScaleDecorate*>(control->FindDecorate(MakeDecorateName(imageKind).GetData()));
}

RECT ScaleDecorate::ShrinkRect(double shrink, const RECT& rect) {
    // Example: {0,0,100,50} with shrink 0.1 gives cx 50, cy 25, halfWidth 45, halfHeight 22.5,
    // which yields {5, 3, 95, 48}, since 2.5 rounds to 3 and 47.5 rounds to 48.
    const double cx = (rect.left + rect.right) * 0.5;
    const double cy = (rect.top + rect.bottom) * 0.5;
    const double halfWidth = (rect.right - rect.left) * (1.0 - shrink) * 0.5;
    const double halfHeight = (rect.bottom - rect.top) * (1.0 - shrink) * 0.5;
    return {Nearest(cx - halfWidth), Nearest(cy - halfHeight), Nearest(cx + halfWidth), Nearest(cy + halfHeight)};
}

RECT ScaleDecorate::LerpRect(const RECT& from, const RECT& to, double t) {
    // Each edge is interpolated separately: t 0 gives `from` and t 1 gives `to`.
    const auto edge = [t](LONG a, LONG b) { return Nearest(static_cast<double>(b - a) * t + a); };
    return {edge(from.left, to.left), edge(from.top, to.top), edge(from.right, to.right), edge(from.bottom, to.bottom)};
}

ScaleDecorate::ScaleDecorate(CControlUI* control, int imageKind, int durationMs, double shrink)
    : ScheduledDecorate(control), m_imageKind(imageKind), m_shrink(shrink), m_duration(durationMs) {}

ImageDrawInfo* ScaleDecorate::Image() const {
    return m_control == nullptr ? nullptr : m_control->GetBkImageInfo(m_imageKind);
}

void ScaleDecorate::SetSource(const RECT& rect) {
    // Callers check Image() for null first; the write to the record is shown only after Invalidate
    // repaints.
    Image()->sourceRect = rect;
    m_control->Invalidate();
}

void ScaleDecorate::ScaleUp() {
    if (!IsOnWindow(m_control)) return;
    ImageDrawInfo* image = Image();
    if (image == nullptr) return;
    // Only the first call saves, so later zooms shrink from the original rather than from a zoomed
    // rectangle.
    if (!m_saved) {
        m_savedRect = image->sourceRect;
        m_saved = true;
    }
    Stop();
    // Starting from the present rectangle lets a zoom that interrupts a return continue without a
    // jump.
    m_fromRect = image->sourceRect;
    m_toRect = ShrinkRect(m_shrink, m_savedRect);
    Animate(0, m_duration);
}

void ScaleDecorate::Retarget() {
    ImageDrawInfo* image = Image();
    if (image == nullptr || !m_saved) return;
    Stop();
    // When the image already shows the original, the run is only stopped and nothing animates.
    if (SameRect(image->sourceRect, m_savedRect)) return;
    m_fromRect = image->sourceRect;
    m_toRect = m_savedRect;
    Animate(0, m_duration);
}

void ScaleDecorate::Restore() {
    Stop();
    if (m_saved && Image() != nullptr) SetSource(m_savedRect);
    ScaleUp();
}

void ScaleDecorate::Animate(int mode, int phaseDurationMs) {
    if (!IsOnWindow(m_control)) return;
    m_mode = mode;
    m_phaseDuration = phaseDurationMs;
    // If the scheduler takes no registration, the callback is dropped rather than kept for a run
    // that never ticks.
    if (!BeginRun()) m_onComplete = nullptr;
}

void ScaleDecorate::Stop() {
    m_onComplete = nullptr;
    EndRun();
}

TickResult ScaleDecorate::OnTick(int64_t now) {
    // Losing the window or the image record ends the run without calling the callback.
    if (!m_running || !IsOnWindow(m_control) || Image() == nullptr) {
        m_onComplete = nullptr;
        return FinishRun();
    }
    if (m_phaseDuration != 0) {
        // Example: 25 ms into a 50 ms phase gives t = 0.5, which the Bezier then eases.
        const float t = static_cast<float>(ElapsedMilliseconds(now, m_startTime)) / static_cast<float>(m_phaseDuration);
        if (t < 1.0f) {
            const float eased = t <= 0.0f ? 0.0f : EvaluateCubicBezier(t, kCurveX1, kCurveY1, kCurveX2, kCurveY2);
            SetSource(LerpRect(m_fromRect, m_toRect, eased));
            return TickResult{};
        }
    }
    // A finished phase, or a phase duration of 0, lands exactly on the target rectangle.
    SetSource(m_toRect);
    if (m_mode == 1) {
        // The pulse's second half takes the same time back to the saved rectangle.
        m_fromRect = m_toRect;
        m_toRect = m_savedRect;
        m_mode = 2;
        m_startTime = now;
        return TickResult{};
    }
    TickResult result = FinishRun();
    // Only the end of a pulse's second half yields the callback; a single-phase run returns none.
    if (m_mode == 2) result.onComplete = std::move(m_onComplete);
    m_onComplete = nullptr;
    return result;
}

}  // namespace Weft
