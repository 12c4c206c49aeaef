/*
 * Names image attributes, measures animation time and carries the ScheduledDecorate run. BeginRun
 * registers with the scheduler, EndRun unregisters, and FinishRun ends a run from inside OnTick,
 * where the scheduler does the unregistering.
 */
#include "toolkit/render/animation/decorate.h"

namespace Weft {

namespace {

constexpr const wchar_t* kImageKindNames[] = {
    L"bkimage",       L"foreimage",     L"normalimage",      L"hotimage",
    L"pushedimage",   L"focusedimage",  L"disabledimage",    L"hotforeimage",
    L"standardimage", L"selectedimage", L"selectedhotimage", L"selecteddisabledimage",
    L"thumbimage",    L"thumbhotimage", L"thumbpushedimage",
};

}  // namespace

const wchar_t* ImageKindName(int kind) {
    constexpr int count = static_cast<int>(sizeof(kImageKindNames) / sizeof(kImageKindNames[0]));
    // Out-of-range kinds fall back to "bkimage".
    return kind >= 0 && kind < count ? kImageKindNames[kind] : kImageKindNames[0];
}

int64_t ElapsedMilliseconds(int64_t now, int64_t start) {
    // Truncates toward zero: 2,500,000 ns gives 2 ms.
    return (now - start) / 1'000'000;
}

double DecorateProgress(int64_t now, int64_t start, uint32_t durationMs) {
    // Zero duration counts as done; otherwise nothing clamps the result, so 300 ms into 200 gives
    // 1.5.
    if (durationMs == 0) return 1.0;
    return static_cast<double>(ElapsedMilliseconds(now, start)) / static_cast<double>(durationMs);
}

bool ScheduledDecorate::BeginRun() {
    AnimationScheduler& scheduler = AnimationScheduler::Instance();
    m_running = true;
    m_startTime = scheduler.Now();
    m_handle = scheduler.Register(this);
    // m_running drops back to false when the scheduler gave no handle.
    if (m_handle == 0) m_running = false;
    return m_running;
}

void ScheduledDecorate::EndRun() {
    m_running = false;
    const uint64_t handle = m_handle;
    m_handle = 0;
    AnimationScheduler::Instance().Unregister(handle);
}

TickResult ScheduledDecorate::FinishRun() {
    m_running = false;
    m_handle = 0;
    TickResult result;
    result.keepRunning = false;
    return result;
}

}  // namespace Weft
