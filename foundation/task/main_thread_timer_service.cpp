#include "foundation/task/main_thread_timer_service.h"

namespace utility {

MainThreadTimerService::MainThreadTimerService(Post post, bool startsOnDemand)
    : post_(std::move(post)), startsOnDemand_(startsOnDemand) {}

MainThreadTimerService::~MainThreadTimerService() {
    Stop();
}

void MainThreadTimerService::StartThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void MainThreadTimerService::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (timers_.empty() && !thread_.joinable()) return;
        timers_.clear();
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
}

uint32_t MainThreadTimerService::AddTimer(uint32_t intervalMs, std::function<void()> callback, Clock::time_point now) {
    if (intervalMs == 0 || !callback) return 0;
    if (startsOnDemand_) StartThread();
    uint32_t id = ++lastId_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timers_[id] = Entry{id, intervalMs, now + std::chrono::milliseconds(intervalMs), std::move(callback)};
        changed_ = true;
    }
    wake_.notify_all();
    return id;
}

void MainThreadTimerService::CancelTimer(uint32_t id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (timers_.erase(id) > 0) changed_ = true;
    }
    wake_.notify_all();
}

bool MainThreadTimerService::IsTimerActive(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_.count(id) > 0;
}

std::vector<MainThreadTimerService::Expiry> MainThreadTimerService::Collect(Clock::time_point now,
                                                                            Clock::time_point* earliestDue) {
    std::lock_guard<std::mutex> lock(mutex_);
    return CollectLocked(now, earliestDue);
}

std::vector<MainThreadTimerService::Expiry> MainThreadTimerService::CollectLocked(Clock::time_point now,
                                                                                  Clock::time_point* earliestDue) {
    Clock::time_point earliest = Clock::time_point::max();
    std::vector<Expiry> expiries;
    expiries.reserve(timers_.size());
    for (auto& [id, entry] : timers_) {
        if (entry.due <= now) {
            auto lateMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - entry.due).count();
            uint64_t periods = static_cast<uint64_t>(lateMs) / entry.intervalMs + 1;
            entry.due += std::chrono::milliseconds(periods * entry.intervalMs);
            expiries.push_back(Expiry{id, entry.callback});
        }
        if (entry.due < earliest) earliest = entry.due;
    }
    if (earliestDue != nullptr) *earliestDue = earliest;
    return expiries;
}

Runable* MainThreadTimerService::MakeExpiryTask(Expiry expiry) {
    return makeRunable([this, expiry = std::move(expiry)] {
        if (IsTimerActive(expiry.id)) expiry.callback();
    });
}

void MainThreadTimerService::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (timers_.empty()) {
            wake_.wait(lock, [this] { return stop_ || !timers_.empty(); });
            continue;
        }
        Clock::time_point now = Clock::now();
        Clock::time_point earliest;
        std::vector<Expiry> expiries = CollectLocked(now, &earliest);
        if (expiries.empty()) {
            wake_.wait_until(lock, earliest, [this] { return stop_ || changed_.load(); });
            changed_ = false;
            continue;
        }
        lock.unlock();
        for (Expiry& expiry : expiries)
            post_(MakeExpiryTask(std::move(expiry)));
        lock.lock();
    }
}

}  // namespace utility
