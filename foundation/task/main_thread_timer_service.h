#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/task/runable.h"

namespace utility {

// One thread computes due times on the steady clock and posts every expiry as a task,
// so timer callbacks run on the UI thread. The process-wide service, which posts through
// utility::_PostToMainThead, belongs to main_thread.cpp.
class MainThreadTimerService {
public:
    using Clock = std::chrono::steady_clock;
    using Post = std::function<void(Runable*)>;

    struct Expiry {
        uint32_t id;
        std::function<void()> callback;
    };

    // Without startsOnDemand no thread runs until StartThread: tests drive Collect with a
    // clock of their own.
    explicit MainThreadTimerService(Post post, bool startsOnDemand = false);
    ~MainThreadTimerService();
    MainThreadTimerService(const MainThreadTimerService&) = delete;
    MainThreadTimerService& operator=(const MainThreadTimerService&) = delete;

    void StartThread();
    void Stop();

    // Returns the new id, or 0 for an interval of 0 or an empty callback. A timer never
    // fires at once: its first due time is now plus the interval.
    uint32_t AddTimer(uint32_t intervalMs, std::function<void()> callback, Clock::time_point now = Clock::now());
    void CancelTimer(uint32_t id);
    bool IsTimerActive(uint32_t id);

    // Moves every due timer to the first multiple of its interval after now (missed periods
    // are skipped, not queued) and returns one expiry per due timer.
    std::vector<Expiry> Collect(Clock::time_point now, Clock::time_point* earliestDue = nullptr);

    // Wraps an expiry in a task that runs the callback only while the timer is registered.
    Runable* MakeExpiryTask(Expiry expiry);

private:
    struct Entry {
        uint32_t id;
        uint32_t intervalMs;
        Clock::time_point due;
        std::function<void()> callback;
    };

    std::vector<Expiry> CollectLocked(Clock::time_point now, Clock::time_point* earliestDue);
    void Run();

    Post post_;
    bool startsOnDemand_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stop_ = false;
    std::atomic<bool> changed_{false};
    std::map<uint32_t, Entry> timers_;
    std::atomic<uint32_t> lastId_{0};
};

}  // namespace utility
