/*
 * Slides a floating control by (dx, dy) from the relative position it held when its run began.
 * Create attaches the decorate and starts a run at once. UpdatePosition rereads the position and
 * restarts, so offset changes take effect from wherever the control then stands. Each tick places
 * the control along the eased offset. The tick that reaches the end places it exactly at start
 * plus offset and returns the completion callback to the scheduler.
 */
#include "toolkit/render/animation/movement_decorate.h"

#include <math.h>

#include <memory>
#include <utility>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/render/animation/decorate.h"
#include "toolkit/render/animation/easing.h"

namespace Weft {

namespace {

constexpr wchar_t kName[] = L"MovementDecorate";

}  // namespace

MovementDecorate* MovementDecorate::Create(CControlUI* control, int dx, int dy, uint32_t durationMs, int easing) {
    CHECK_ON_MAIN_THREAD();
    // Only floating controls qualify, because PlaceAt sets a rectangle relative to the parent.
    if (control == nullptr || !control->IsFloat()) return nullptr;
    MovementDecorate* decorate =
        AttachDecorate(control, kName, std::make_unique<MovementDecorate>(control, dx, dy, durationMs, easing));
    if (decorate != nullptr) decorate->UpdatePosition();
    return decorate;
}

MovementDecorate* MovementDecorate::Find(CControlUI* control) {
    CHECK_ON_MAIN_THREAD();
    return control == nullptr ? nullptr : dynamic_cast<MovementDecorate*>(control->FindDecorate(kName));
}

void MovementDecorate::StopOnControl(CControlUI* control) {
    if (MovementDecorate* decorate = Find(control)) decorate->Stop();
}

MovementDecorate::MovementDecorate(CControlUI* control, int dx, int dy, uint32_t durationMs, int easing)
    : ScheduledDecorate(control), m_dx(dx), m_dy(dy), m_duration(durationMs), m_easing(easing) {}

void MovementDecorate::UpdatePosition() {
    if (!IsOnWindow(m_control) || !m_control->IsFloat()) return;
    if (m_running) EndRun();
    // The start is read afresh each time, so a new run begins wherever a stopped run left the
    // control.
    const RECT relative = m_control->GetRelativePos();
    m_startLeft = relative.left;
    m_startTop = relative.top;
    BeginRun();
}

// Stops the run, then begins a new one from the control's present position with the current
// offset.
void MovementDecorate::Finish() {
    Stop();
    UpdatePosition();
}

void MovementDecorate::SetOffset(int dx, int dy) {
    m_dx = dx;
    m_dy = dy;
}

void MovementDecorate::Stop() {
    EndRun();
}

void MovementDecorate::PlaceAt(int left, int top) {
    // A floating control's rectangle is relative to its parent.
    m_control->SetPos({left, top, left + m_control->GetWidth(), top + m_control->GetHeight()}, true);
}

TickResult MovementDecorate::OnTick(int64_t now) {
    if (!m_running || !IsOnWindow(m_control)) return FinishRun();
    const double progress = DecorateProgress(now, m_startTime, m_duration);
    if (progress >= 1.0) {
        // The end uses the exact sum rather than the eased and rounded value, so rounding leaves
        // no stray pixel.
        PlaceAt(m_startLeft + m_dx, m_startTop + m_dy);
        TickResult result = FinishRun();
        result.onComplete = std::move(m_onComplete);
        m_onComplete = nullptr;
        return result;
    }
    const float eased = EvaluateEasing(m_easing, static_cast<float>(progress));
    // Example: dx 100 from left 20 at eased 0.25 places the left edge at 100 * 0.25 + 20 = 45.
    PlaceAt(static_cast<int>(lroundf(static_cast<float>(m_dx) * eased + static_cast<float>(m_startLeft))),
            static_cast<int>(lroundf(static_cast<float>(m_dy) * eased + static_cast<float>(m_startTop))));
    return TickResult{};
}

}  // namespace Weft
