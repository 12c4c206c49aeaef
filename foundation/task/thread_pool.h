#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/task/slim_sync.h"
#include "foundation/win/win_handle.h"

// The process's worker pool: shared workers that run tasks in any order, private
// serial workers (one thread per key, tasks in posting order) and delayed or repeating calls
// on the system's thread-pool timers. Shared workers grow with load and stay until the
// shutdown; a key's thread stays until the key is stopped. Any thread.
class ThreadPool {
public:
    static constexpr size_t kMaxPrivateQueue = 500;
    static constexpr size_t kMaxTimers = 100;

    // The process-wide pool; n (callers pass half the hardware threads) counts
    // only on the first call.
    static ThreadPool& Instance(uint32_t n);
    // The process-wide pool sized as the program sizes it: half the hardware threads.
    static ThreadPool& Shared();

    // Starts two shared workers; up to max(n, 2) as load requires.
    explicit ThreadPool(uint32_t n);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Post(std::function<void()> task);
    // False when the key's queue is full or the pool is stopping.
    bool PostPrivate(const std::wstring& key, std::function<void()> task);
    // Finishes the key's task in hand, discards its queue and joins its thread.
    // Never call it from a task of that key.
    void StopPrivate(const std::wstring& key);

    // Runs the callback on a system pool thread after the delay (and every delay
    // when repeating). Returns the timer id, 0 on failure.
    uint64_t AsyncCall(uint32_t delayMs, bool repeat, std::function<void()> callback);
    // True when the id was registered; its callback does not run again once this
    // returns. Never call it from that timer's own callback.
    bool CancelAsyncCall(uint64_t id);

    void Shutdown();

private:
    struct PrivateWorker {
        std::thread thread;
        std::deque<std::function<void()>> tasks;
        utility::SlimMutex mutex;
        utility::SlimConditionVariable wake;
        std::atomic<bool> stop{false};
    };

    struct AsyncTimer : std::enable_shared_from_this<AsyncTimer> {
        utility::UniqueThreadpoolTimer handle;
        std::function<void()> callback;
        bool repeat = false;
        uint64_t id = 0;
        std::atomic<bool> cancelled{false};
        ThreadPool* owner = nullptr;
    };

    void WorkerLoop();
    void StartWorkerIfNeeded();
    bool PostPrivateInternal(const std::wstring& key, std::function<void()>& task);
    static void PrivateWorkerLoop(std::shared_ptr<PrivateWorker> worker);
    static void CALLBACK TimerCallback(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_TIMER timer);
    void ExpireOneShot(AsyncTimer& timer);
    static void StopAndJoin(PrivateWorker& worker);

    // Guarded by workersMutex_.
    std::vector<std::thread> workers_;
    std::deque<std::function<void()>> tasks_;
    utility::SlimMutex queueMutex_;
    utility::SlimConditionVariable queueWake_;
    std::atomic<bool> stop_{false};
    uint32_t maxWorkers_;
    std::atomic<int32_t> idleCount_{0};
    std::mutex workersMutex_;
    std::mutex privateMutex_;
    std::unordered_map<std::wstring, std::shared_ptr<PrivateWorker>> privateWorkers_;
    std::atomic<uint64_t> nextTimerId_{1};
    std::mutex timersMutex_;
    std::unordered_map<uint64_t, std::shared_ptr<AsyncTimer>> timers_;
};
