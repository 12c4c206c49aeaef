#include "foundation/task/thread_pool.h"

#include <exception>
#include <thread>

#include "foundation/log/log.h"
#include "foundation/strings/strings.h"

namespace {

constexpr uint32_t kInitialWorkers = 2;

// Stops a system timer and waits for its callbacks; unstarted ones are dropped
// when cancelDue is set, otherwise they run and find the cancelled flag.
void stopSystemTimer(PTP_TIMER timer, bool cancelDue) {
    ::SetThreadpoolTimer(timer, nullptr, 0, 0);
    ::WaitForThreadpoolTimerCallbacks(timer, cancelDue ? TRUE : FALSE);
}

}  // namespace

ThreadPool& ThreadPool::Shared() {
    return Instance(std::thread::hardware_concurrency() / 2);
}

ThreadPool& ThreadPool::Instance(uint32_t n) {
    // Destroyed at exit: its destructor stops the workers and joins them.
    static ThreadPool pool(n);
    return pool;
}

ThreadPool::ThreadPool(uint32_t n) : maxWorkers_(n < 2 ? 2 : n) {
    privateWorkers_.max_load_factor(1.0f);
    timers_.max_load_factor(1.0f);
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (uint32_t i = 0; i < kInitialWorkers; ++i)
        workers_.emplace_back(&ThreadPool::WorkerLoop, this);
}

ThreadPool::~ThreadPool() {
    Shutdown();
}

void ThreadPool::Post(std::function<void()> task) {
    if (stop_) return;
    {
        std::lock_guard lock(queueMutex_);
        tasks_.push_back(std::move(task));
    }
    if (idleCount_ == 0) StartWorkerIfNeeded();
    queueWake_.notify_one();
}

void ThreadPool::StartWorkerIfNeeded() {
    std::lock_guard<std::mutex> lock(workersMutex_);
    if (!stop_ && workers_.size() < maxWorkers_) workers_.emplace_back(&ThreadPool::WorkerLoop, this);
}

void ThreadPool::WorkerLoop() {
    while (!stop_) {
        std::function<void()> task;
        {
            std::unique_lock lock(queueMutex_);
            ++idleCount_;
            queueWake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
            --idleCount_;
            if (stop_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            ULOG(L"ThreadPool task exception: %s", utility::utf8ToWide(e.what()).c_str());
        }
    }
}

bool ThreadPool::PostPrivate(const std::wstring& key, std::function<void()> task) {
    if (stop_) return false;
    if (PostPrivateInternal(key, task)) return true;
    ULOG(L"ThreadPool::PostPrivate dropped task because queue is full or pool is stopping, key=%s", key.c_str());
    return false;
}

bool ThreadPool::PostPrivateInternal(const std::wstring& key, std::function<void()>& task) {
    std::shared_ptr<PrivateWorker> worker;
    {
        std::lock_guard<std::mutex> lock(privateMutex_);
        const auto found = privateWorkers_.find(key);
        if (found != privateWorkers_.end()) {
            worker = found->second;
        } else {
            // Into the map only with its thread: a thread that cannot start throws to the caller
            // and leaves no worker behind that would hold tasks nobody runs.
            worker = std::make_shared<PrivateWorker>();
            worker->thread = std::thread(&ThreadPool::PrivateWorkerLoop, worker);
            privateWorkers_.emplace(key, worker);
        }
    }
    if (stop_) return false;
    {
        std::lock_guard lock(worker->mutex);
        // A worker stopped since it was looked up would discard the task unrun.
        if (worker->stop || worker->tasks.size() >= kMaxPrivateQueue) return false;
        worker->tasks.push_back(std::move(task));
    }
    worker->wake.notify_one();
    return true;
}

void ThreadPool::PrivateWorkerLoop(std::shared_ptr<PrivateWorker> worker) {
    while (!worker->stop) {
        std::function<void()> task;
        {
            std::unique_lock lock(worker->mutex);
            worker->wake.wait(lock, [&] { return worker->stop || !worker->tasks.empty(); });
            if (worker->stop) return;
            task = std::move(worker->tasks.front());
            worker->tasks.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            ULOG(L"ThreadPool private task exception: %s", utility::utf8ToWide(e.what()).c_str());
        } catch (...) {
            // At the thread's top anything else would end the process.
            ULOG(L"ThreadPool private task unknown exception");
        }
    }
}

void ThreadPool::StopAndJoin(PrivateWorker& worker) {
    {
        // Set under the worker's mutex, so that the flag cannot fall between the worker's
        // look at it and its wait.
        std::lock_guard lock(worker.mutex);
        worker.stop = true;
    }
    worker.wake.notify_all();
    if (worker.thread.joinable()) worker.thread.join();
}

void ThreadPool::StopPrivate(const std::wstring& key) {
    std::shared_ptr<PrivateWorker> worker;
    {
        std::lock_guard<std::mutex> lock(privateMutex_);
        const auto found = privateWorkers_.find(key);
        if (found == privateWorkers_.end()) return;
        worker = std::move(found->second);
        privateWorkers_.erase(found);
        // Stopped before the key can get a new worker, so no task posted from
        // now on can be mistaken for one of the stopped worker's.
        worker->stop = true;
    }
    StopAndJoin(*worker);
}

uint64_t ThreadPool::AsyncCall(uint32_t delayMs, bool repeat, std::function<void()> callback) {
    if (stop_) return 0;
    auto timer = std::make_shared<AsyncTimer>();
    timer->callback = std::move(callback);
    timer->repeat = repeat;
    timer->id = nextTimerId_.fetch_add(1);
    timer->owner = this;
    timer->handle.reset(::CreateThreadpoolTimer(&ThreadPool::TimerCallback, timer.get(), nullptr));
    if (!timer->handle) {
        ULOG(L"ThreadPool AsyncCall: CreateThreadpoolTimer failed");
        return 0;
    }
    // Relative due time in 100 ns units.
    ULARGE_INTEGER due{};
    due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(delayMs) * 10000);
    FILETIME dueTime{due.LowPart, due.HighPart};

    std::lock_guard<std::mutex> lock(timersMutex_);
    if (stop_) return 0;
    if (timers_.size() >= kMaxTimers) {
        ULOG(L"ThreadPool AsyncCall: max timers limit (%u) reached", static_cast<unsigned>(kMaxTimers));
        return 0;
    }
    timers_.emplace(timer->id, timer);
    ::SetThreadpoolTimer(timer->handle.get(), &dueTime, repeat ? delayMs : 0, 0);
    return timer->id;
}

void CALLBACK ThreadPool::TimerCallback(PTP_CALLBACK_INSTANCE, PVOID context, PTP_TIMER) {
    if (context == nullptr) return;
    // Whoever may drop the record (a cancel, the shutdown or the one-shot
    // expiry below) still holds it while this callback can run; this reference
    // keeps it alive after the expiry removes its own map entry.
    const std::shared_ptr<AsyncTimer> timer = static_cast<AsyncTimer*>(context)->weak_from_this().lock();
    if (!timer || timer->cancelled) return;
    if (timer->callback) {
        try {
            timer->callback();
        } catch (const std::exception& e) {
            ULOG(L"ThreadPool AsyncCall callback exception: %s", utility::utf8ToWide(e.what()).c_str());
        } catch (...) {
            ULOG(L"ThreadPool AsyncCall callback unknown exception");
        }
    }
    if (!timer->repeat && !timer->cancelled) timer->owner->ExpireOneShot(*timer);
}

void ThreadPool::ExpireOneShot(AsyncTimer& timer) {
    {
        std::lock_guard<std::mutex> lock(timersMutex_);
        if (timers_.erase(timer.id) == 0) return;
    }
    // Closing from within the callback is allowed; the system frees the timer
    // once this callback returns. Waiting here would wait for ourselves.
    ::SetThreadpoolTimer(timer.handle.get(), nullptr, 0, 0);
    timer.handle.reset();
}

bool ThreadPool::CancelAsyncCall(uint64_t id) {
    if (id == 0) return false;
    std::shared_ptr<AsyncTimer> timer;
    {
        std::lock_guard<std::mutex> lock(timersMutex_);
        const auto found = timers_.find(id);
        if (found == timers_.end()) return false;
        timer = std::move(found->second);
        timers_.erase(found);
    }
    timer->cancelled = true;
    stopSystemTimer(timer->handle.get(), true);
    timer->handle.reset();
    return true;
}

void ThreadPool::Shutdown() {
    bool expected = false;
    if (!stop_.compare_exchange_strong(expected, true)) return;

    std::unordered_map<uint64_t, std::shared_ptr<AsyncTimer>> timers;
    {
        std::lock_guard<std::mutex> lock(timersMutex_);
        timers.swap(timers_);
    }
    for (auto& entry : timers) {
        AsyncTimer& timer = *entry.second;
        timer.cancelled = true;
        stopSystemTimer(timer.handle.get(), false);
        timer.handle.reset();
    }

    {
        // Taking the queue mutex orders the stop flag before any worker's wait.
        std::lock_guard lock(queueMutex_);
    }
    queueWake_.notify_all();
    // Joined outside the lock: a task that is still posting needs it to start a worker (and
    // would wait for it while the shutdown waits for that task), and no worker is added once
    // the stop flag is set.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        workers.swap(workers_);
    }
    for (std::thread& worker : workers) {
        if (worker.joinable()) worker.join();
    }
    {
        std::lock_guard lock(queueMutex_);
        tasks_.clear();
    }

    std::unordered_map<std::wstring, std::shared_ptr<PrivateWorker>> privateWorkers;
    {
        std::lock_guard<std::mutex> lock(privateMutex_);
        privateWorkers.swap(privateWorkers_);
    }
    for (auto& entry : privateWorkers)
        StopAndJoin(*entry.second);
}
