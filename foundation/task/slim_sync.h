#pragma once

// A mutex and a condition variable on the system's slim reader/writer lock. The standard
// ones come from winpthreads in this toolchain, where a contended lock, a wait and a wake
// are semaphores and events: under Wine each of those is a round trip to the wine server,
// which made every hand-off between a queue and its worker cost a large part of a
// millisecond. The slim lock waits on an address inside the process. Any thread; use them
// where one thread hands work to another for every request or message.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace utility {

class SlimMutex {
public:
    SlimMutex() = default;
    SlimMutex(const SlimMutex&) = delete;
    SlimMutex& operator=(const SlimMutex&) = delete;

    void lock() noexcept { ::AcquireSRWLockExclusive(&lock_); }
    bool try_lock() noexcept { return ::TryAcquireSRWLockExclusive(&lock_) != FALSE; }
    void unlock() noexcept { ::ReleaseSRWLockExclusive(&lock_); }

private:
    friend class SlimConditionVariable;
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimConditionVariable {
public:
    SlimConditionVariable() = default;
    SlimConditionVariable(const SlimConditionVariable&) = delete;
    SlimConditionVariable& operator=(const SlimConditionVariable&) = delete;

    void notify_one() noexcept { ::WakeConditionVariable(&condition_); }
    void notify_all() noexcept { ::WakeAllConditionVariable(&condition_); }

    template <typename Predicate>
    void wait(std::unique_lock<SlimMutex>& lock, Predicate ready) {
        while (!ready())
            ::SleepConditionVariableSRW(&condition_, &lock.mutex()->lock_, INFINITE, 0);
    }

    // False when the time ran out with the predicate still false.
    template <typename Predicate>
    bool wait_for(std::unique_lock<SlimMutex>& lock, std::chrono::milliseconds limit, Predicate ready) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // A wait that ends early (a time-out rounded down, a spurious wake) is judged by
            // the deadline above, not by the system's answer.
            const auto slice = std::min<long long>(left.count(), kLongestSlice.count());
            ::SleepConditionVariableSRW(&condition_, &lock.mutex()->lock_, static_cast<DWORD>(slice) + 1, 0);
        }
        return true;
    }

private:
    // A slice stays far below INFINITE, which would never end; longer limits take several.
    static constexpr std::chrono::milliseconds kLongestSlice{0x7FFFFFFF};
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

}  // namespace utility
