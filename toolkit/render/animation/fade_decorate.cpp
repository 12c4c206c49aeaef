/*
 * Animates a control's alpha through the scheduler. StartFade attaches a one-shot fade and starts
 * it. AttachHoverFade attaches a second decorate under another name, which listens to the button's
 * notifications and switches between a hover alpha and the alpha the button had when attached.
 * Start sets the starting alpha and registers a run. Each OnTick interpolates along the easing
 * curve until progress reaches 1, then sets the final alpha and hands the completion callback to
 * the scheduler.
 */
#include "toolkit/render/animation/fade_decorate.h"

#include <math.h>

#include <memory>
#include <utility>

#include "foundation/task/main_thread.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/render/animation/decorate.h"
#include "toolkit/render/animation/easing.h"

namespace Weft {

namespace {

constexpr wchar_t kFadeName[] = L"FadeDecorate";
constexpr wchar_t kHoverName[] = L"FadeHoverDecorate";
constexpr BYTE kHoverAlpha = 230;

// The same construction serves both the subscription in AttachHoverFade and the removal in the
// destructor.
CDelegate<FadeDecorate, FadeDecorate> HoverDelegate(FadeDecorate* decorate) {
    return CDelegate<FadeDecorate, FadeDecorate>(decorate, &FadeDecorate::OnControlNotify);
}

}  // namespace

FadeDecorate* FadeDecorate::StartFade(CControlUI* control,
                                      BYTE from,
                                      BYTE to,
                                      uint32_t durationMs,
                                      int easing,
                                      std::function<void()> onComplete) {
    CHECK_ON_MAIN_THREAD();
    if (control == nullptr) return nullptr;
    FadeDecorate* decorate =
        AttachDecorate(control, kFadeName,
                       std::make_unique<FadeDecorate>(control, from, to, durationMs, easing, std::move(onComplete)));
    // When the control refuses the decorate, AttachDecorate has already destroyed it along with
    // onComplete, so Start runs only on a decorate the control owns.
    if (decorate != nullptr) decorate->Start();
    return decorate;
}

void FadeDecorate::AttachHoverFade(CControlUI* button) {
    CHECK_ON_MAIN_THREAD();
    if (button == nullptr) return;
    SetButtonAttached(button, true);
    // An existing hover decorate is reused, and m_hoverSubscribed stops a repeated call from
    // subscribing a second delegate.
    auto* decorate = dynamic_cast<FadeDecorate*>(button->FindDecorate(kHoverName));
    if (decorate == nullptr) {
        decorate = AttachDecorate(button, kHoverName, std::make_unique<FadeDecorate>(button, 255, 255, 0, 0, nullptr));
        if (decorate == nullptr) return;
    }
    decorate->m_hoverEnabled = true;
    decorate->m_hoverAlpha = kHoverAlpha;
    // Zero durations make OnControlNotify set the alpha at once instead of fading.
    decorate->m_hoverInDuration = 0;
    decorate->m_hoverOutDuration = 0;
    decorate->m_hoverInEasing = 0;
    decorate->m_hoverOutEasing = 0;
    // The normal alpha is the one in force at this call; each call refreshes it.
    decorate->m_normalAlpha = button->GetAlpha();
    if (!decorate->m_hoverSubscribed) {
        button->OnNotify += HoverDelegate(decorate);
        decorate->m_hoverSubscribed = true;
    }
}

FadeDecorate::FadeDecorate(CControlUI* control,
                           BYTE from,
                           BYTE to,
                           uint32_t durationMs,
                           int easing,
                           std::function<void()> onComplete)
    : ScheduledDecorate(control),
      m_from(from),
      m_to(to),
      m_duration(durationMs),
      m_easing(easing),
      m_onComplete(std::move(onComplete)) {}

FadeDecorate::~FadeDecorate() {
    // Left on the control, the delegate would call this freed object on the
    // next hover notification.
    if (m_hoverSubscribed && m_control != nullptr) m_control->OnNotify -= HoverDelegate(this);
}

void FadeDecorate::Start() {
    // With no control or no window, the alpha stays unchanged and no run starts.
    if (!IsOnWindow(m_control)) return;
    // A run in progress is unregistered first, so BeginRun never leaves two registrations for one
    // decorate.
    if (m_running) EndRun();
    m_control->SetAlpha(m_from);
    BeginRun();
}

void FadeDecorate::Restart() {
    Stop();
    Start();
}

void FadeDecorate::SetFade(BYTE from, BYTE to, uint32_t durationMs, int easing) {
    m_from = from;
    m_to = to;
    m_duration = durationMs;
    m_easing = easing;
    Restart();
}

void FadeDecorate::Stop() {
    EndRun();
}

TickResult FadeDecorate::OnTick(int64_t now) {
    if (!m_running || !IsOnWindow(m_control)) return FinishRun();
    const double progress = DecorateProgress(now, m_startTime, m_duration);
    if (progress >= 1.0) {
        m_control->SetAlpha(m_to);
        TickResult result = FinishRun();
        // The callback moves into the result for the scheduler to call. m_onComplete is reset
        // because a moved-from std::function has an unspecified state, which guarantees it fires
        // at most once.
        result.onComplete = std::move(m_onComplete);
        m_onComplete = nullptr;
        return result;
    }
    const float eased = EvaluateEasing(m_easing, static_cast<float>(progress));
    const float from = static_cast<float>(m_from);
    // Example: fading 255 to 0 at eased 0.5 gives 0.5 * (0 - 255) + 255 = 127.5, which lroundf
    // rounds to 128.
    const long alpha = lroundf(eased * (static_cast<float>(m_to) - from) + from);
    m_control->SetAlpha(static_cast<BYTE>(alpha & 0xFF));
    return TickResult{};
}

bool FadeDecorate::OnControlNotify(void* notification) {
    const auto* msg = static_cast<const NotifyMessage*>(notification);
    // Notifications from other senders, and notifications arriving while hover is disabled, are
    // passed over.
    if (!m_hoverEnabled || m_control == nullptr || msg == nullptr || msg->pSender != m_control) return true;
    const bool enter = msg->sType == L"btnmouseenter";
    if (!enter && msg->sType != L"btnmouseleave") return true;
    const int duration = enter ? m_hoverInDuration : m_hoverOutDuration;
    const BYTE target = enter ? m_hoverAlpha : m_normalAlpha;
    // A zero duration sets the target alpha directly and leaves any running fade untouched.
    if (duration == 0) {
        m_control->SetAlpha(target);
        return true;
    }
    // Starting from the present alpha lets a fade reversed midway continue from where it stands,
    // with no jump.
    m_from = m_control->GetAlpha();
    m_to = target;
    m_duration = static_cast<uint32_t>(duration);
    m_easing = enter ? m_hoverInEasing : m_hoverOutEasing;
    Restart();
    return true;
}

}  // namespace Weft
