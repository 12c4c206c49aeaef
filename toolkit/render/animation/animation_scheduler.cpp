/*
 * Drives animation targets from one repeating main-thread timer that the first registration starts
 * and that stops once none remain. Entries are kept both by handle and by target. Each tick
 * snapshots the active entries, calls them with one clock reading, unregisters those answering
 * keepRunning false, and runs the collected completions after the pass. Shutdown detaches all and
 * refuses later registrations.
 */
#include "toolkit/render/animation/animation_scheduler.h"

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"

namespace Weft {

namespace {

class MainThreadTimer : public AnimationScheduler::Timer {
public:
    bool Start(uint32_t intervalMs, std::function<void()> callback) override {
        // The key identifies this timer, so Cancel removes its tasks.
        return utility::StartMainThreadTimer(m_key, intervalMs, std::move(callback));
    }
    void Cancel() override { utility::CancelMainThreadTasks(m_key); }

private:
    utility::MainThreadTimerKey m_key;
};

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<AnimationScheduler::Timer> AnimationScheduler::CreateMainThreadTimer() {
    return std::make_unique<MainThreadTimer>();
}

AnimationScheduler& AnimationScheduler::Instance() {
    // Destroyed at exit: plain data of the UI thread; its timer is gone with the
    // main-thread timers by then.
    static AnimationScheduler scheduler(CreateMainThreadTimer(), &SteadyNanoseconds);
    return scheduler;
}

AnimationScheduler::AnimationScheduler(std::unique_ptr<Timer> timer, Clock clock)
    : m_timer(std::move(timer)), m_clock(std::move(clock)) {}

AnimationScheduler::~AnimationScheduler() = default;

void AnimationScheduler::SetTimerAndClockForTesting(std::unique_ptr<Timer> timer, Clock clock) {
    CHECK_ON_MAIN_THREAD();
    // With entries registered the old timer is running, so the swap is refused and logged.
    if (!m_entries.empty()) {
        ULOG(L"the timer of a running scheduler stays, %Iu targets registered", m_entries.size());
        return;
    }
    m_timer = std::move(timer);
    m_clock = std::move(clock);
}

void AnimationScheduler::StopTimer() {
    if (!m_timerRunning) return;
    m_timer->Cancel();
    m_timerRunning = false;
}

uint64_t AnimationScheduler::Register(IAnimationTickTarget* target) {
    CHECK_ON_MAIN_THREAD();
    if (target == nullptr || m_shutDown) return 0;

    // An active registered target gets its existing handle; a stale mapping is dropped and a new
    // handle issued.
    const auto mapped = m_targets.find(target);
    if (mapped != m_targets.end()) {
        const auto existing = m_entries.find(mapped->second);
        if (existing != m_entries.end() && existing->second->active) return mapped->second;
        m_targets.erase(mapped);
    }

    uint64_t handle = 0;
    // Skips 0, the failure value, and any handle in use: after SetLastHandleForTesting(UINT64_MAX)
    // the increment wraps to 0 and yields 1, or 2 if 1 is taken.
    do {
        handle = ++m_lastHandle;
    } while (handle == 0 || m_entries.count(handle) != 0);

    auto entry = std::make_shared<Entry>(Entry{handle, target, true});
    m_entries[handle] = entry;
    m_targets[target] = handle;

    // The timer starts with the first registration; its callback captures this.
    if (!m_timerRunning) m_timerRunning = m_timer->Start(kTickIntervalMs, [this] { Tick(); });
    if (m_timerRunning) return handle;

    // Without a timer nothing would ever tick: leave no trace.
    entry->active = false;
    entry->target = nullptr;
    m_targets.erase(target);
    m_entries.erase(handle);
    return 0;
}

void AnimationScheduler::Unregister(uint64_t handle) {
    CHECK_ON_MAIN_THREAD();
    if (handle == 0) return;
    const auto found = m_entries.find(handle);
    if (found == m_entries.end()) return;
    const std::shared_ptr<Entry> entry = found->second;
    // Marking the entry inactive and clearing its target makes the snapshot of a running pass skip
    // it.
    entry->active = false;
    if (entry->target != nullptr) {
        const auto mapped = m_targets.find(entry->target);
        // The mapping is erased only while it still names this handle.
        if (mapped != m_targets.end() && mapped->second == handle) m_targets.erase(mapped);
    }
    entry->target = nullptr;
    m_entries.erase(found);
    if (m_entries.empty()) StopTimer();
}

void AnimationScheduler::Tick() {
    // A tick arriving after the last target left, or after Shutdown, stops the timer.
    if (m_shutDown || m_entries.empty()) {
        StopTimer();
        return;
    }
    ++m_tickCount;
    // Read once, so every target of the pass gets the same time.
    const int64_t now = m_clock();

    // The pass runs over a copy, since OnTick may register or unregister and change m_entries;
    // targets registered during a pass first tick in the next one.
    std::vector<std::shared_ptr<Entry>> snapshot;
    snapshot.reserve(m_entries.size());
    for (const auto& [handle, entry] : m_entries) {
        if (entry->active) snapshot.push_back(entry);
    }

    std::vector<std::function<void()>> completions;
    for (const std::shared_ptr<Entry>& entry : snapshot) {
        // A target unregistered earlier in this pass is not called again.
        const auto current = m_entries.find(entry->handle);
        if (current == m_entries.end() || current->second != entry || !entry->active || entry->target == nullptr) {
            continue;
        }
        TickResult result = entry->target->OnTick(now);
        if (result.onComplete) completions.push_back(std::move(result.onComplete));
        if (!result.keepRunning) Unregister(entry->handle);
    }
    // Completions run once every target of the pass has been called.
    for (const std::function<void()>& completion : completions)
        completion();
}

void AnimationScheduler::Shutdown() {
    CHECK_ON_MAIN_THREAD();
    if (m_shutDown) return;
    // From now on Register returns 0 and Tick only stops the timer.
    m_shutDown = true;
    StopTimer();
    ULOG(L"AnimationScheduler shutdown, active=%Iu, ticks=%llu", m_entries.size(),
         static_cast<unsigned long long>(m_tickCount));
    for (const auto& [handle, entry] : m_entries) {
        entry->active = false;
        entry->target = nullptr;
    }
    m_entries.clear();
    m_targets.clear();
}

}  // namespace Weft
