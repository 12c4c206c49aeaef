#include "foundation/task/main_thread.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "foundation/log/log.h"
#include "foundation/task/main_thread_dispatcher.h"
#include "foundation/task/main_thread_timer_service.h"

namespace {

// Kept after _UninitMainThread: the thread stays the UI thread while the program ends.
std::atomic<DWORD> g_mainThreadId{0};
const utility::MainThreadTaskKey g_taskKey;
std::atomic<utility::MainThreadTimerService*> g_timerService{nullptr};

// The process-wide timers, made on first use; they post through _PostToMainThead.
utility::MainThreadTimerService& processTimers() {
    // Destroyed at exit so that its timer thread is stopped and joined even when the
    // UI thread's end (_UninitMainThread) was never reached.
    static utility::MainThreadTimerService service([](Runable* task) { utility::_PostToMainThead(task); },
                                                   /*startsOnDemand=*/true);
    g_timerService.store(&service, std::memory_order_release);
    return service;
}

// Stops the process-wide timers if they were ever made; a later timer starts them again.
void stopProcessTimers() {
    if (utility::MainThreadTimerService* service = g_timerService.load()) service->Stop();
}

}  // namespace

namespace utility {

void _InitMainThread() {
    g_mainThreadId.store(::GetCurrentThreadId(), std::memory_order_release);
    ulog::_sink.store(&ulog::_writeLine, std::memory_order_release);
    CUtilityImpl::Create();
}

void _UninitMainThread() {
    stopProcessTimers();
    CUtilityImpl::Destroy();
    ulog::shutdown();
}

bool isMainThread() {
    const DWORD id = g_mainThreadId.load(std::memory_order_acquire);
    return id != 0 && id == ::GetCurrentThreadId();
}

void _reportOffMainThread(const char* function, int line) {
    ulog::print(function, line, L"called off the UI thread (thread %lu)", ::GetCurrentThreadId());
#if !defined(NDEBUG) || defined(TARNVEX_FATAL_THREAD_CHECKS)
    ulog::shutdown();
    std::abort();
#endif
}

void _PostToMainThead(Runable* task) {
    if (task == nullptr) return;
    CUtilityImpl* dispatcher = CUtilityImpl::Instance();
    if (dispatcher == nullptr) {
        ULOG(L"drop main-thread task because posting is disabled");
        task->Release();
        return;
    }
    dispatcher->postTask(&g_taskKey, task);
}

bool StartMainThreadTimer(MainThreadTimerKey& key, uint32_t intervalMs, std::function<void()> callback) {
    if (intervalMs == 0) return false;
    uint32_t id = processTimers().AddTimer(intervalMs, std::move(callback));
    key.id = id;
    return id != 0;
}

void CancelMainThreadTasks(MainThreadTimerKey& key) {
    if (key.id == 0) return;
    processTimers().CancelTimer(key.id);
    key.id = 0;
}

}  // namespace utility
