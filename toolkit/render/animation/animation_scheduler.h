#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>

namespace Weft {

// What a target answers for one tick.
struct TickResult {
    // False: the scheduler unregisters the target right after this call.
    bool keepRunning = true;
    // Runs after the whole tick pass; may be empty.
    std::function<void()> onComplete;
};

// Anything that animates. Called on the UI thread with the scheduler's steady
// clock in nanoseconds; every target of one pass receives the same time.
class IAnimationTickTarget {
public:
    virtual ~IAnimationTickTarget() = default;
    virtual TickResult OnTick(int64_t nowNanoseconds) = 0;
};

// Drives every time-based animation of the toolkit from one repeating main-thread
// timer, which runs only while a target is registered, so that an idle window costs
// no wake-ups. It ticks every 16 ms and calls every target on each tick. UI thread
// only; no locks.
class AnimationScheduler {
public:
    static constexpr uint32_t kTickIntervalMs = 16;

    // The repeating timer behind the ticks.
    class Timer {
    public:
        virtual ~Timer() = default;
        // Starts a repeating timer; false when none was started.
        virtual bool Start(uint32_t intervalMs, std::function<void()> callback) = 0;
        virtual void Cancel() = 0;
    };
    // A timer on the foundation's main-thread timers; other repeating UI work steps
    // through the same seam, so that its tests step it as they step the scheduler.
    static std::unique_ptr<Timer> CreateMainThreadTimer();
    // Monotonic time in nanoseconds.
    using Clock = std::function<int64_t()>;

    // The process-wide scheduler on the foundation's main-thread timers and the
    // steady clock.
    static AnimationScheduler& Instance();

    AnimationScheduler(std::unique_ptr<Timer> timer, Clock clock);
    AnimationScheduler(const AnimationScheduler&) = delete;
    AnimationScheduler& operator=(const AnimationScheduler&) = delete;
    ~AnimationScheduler();

    // Returns the target's handle (the existing one for a registered target),
    // or 0 when the target is not registered.
    uint64_t Register(IAnimationTickTarget* target);
    // 0 or an unknown handle does nothing.
    void Unregister(uint64_t handle);
    // Stops the timer and detaches every target, for good.
    void Shutdown();
    // The clock the ticks read: animations take their start times from it, so
    // that start and ticks share one time line.
    int64_t Now() const { return m_clock(); }

    // Swaps the timer and the clock of a scheduler that has nothing registered;
    // lets tests drive the process-wide scheduler.
    void SetTimerAndClockForTesting(std::unique_ptr<Timer> timer, Clock clock);

    // Handles are issued after this value; lets tests reach the wrap-around.
    void SetLastHandleForTesting(uint64_t handle) { m_lastHandle = handle; }

private:
    // Shared so that an entry removed during a pass stays valid to its end.
    struct Entry {
        uint64_t handle;
        IAnimationTickTarget* target;
        bool active;
    };

    void Tick();
    void StopTimer();

    std::unique_ptr<Timer> m_timer;
    Clock m_clock;
    std::map<uint64_t, std::shared_ptr<Entry>> m_entries;
    std::map<IAnimationTickTarget*, uint64_t> m_targets;
    uint64_t m_lastHandle = 0;
    uint64_t m_tickCount = 0;
    bool m_timerRunning = false;
    bool m_shutDown = false;
};

}  // namespace Weft
