#include "foundation/task/worker_threads.h"

#include <algorithm>
#include <iterator>

bool WorkerThreads::RetireCurrent() {
    const auto self = std::find_if(live_.begin(), live_.end(), [](const std::thread& worker) {
        return worker.get_id() == std::this_thread::get_id();
    });
    if (self == live_.end()) return false;
    retired_.push_back(std::move(*self));
    live_.erase(self);
    return true;
}

std::vector<std::thread> WorkerThreads::TakeAll() {
    std::vector<std::thread> all = std::move(live_);
    live_.clear();
    std::move(retired_.begin(), retired_.end(), std::back_inserter(all));
    retired_.clear();
    return all;
}
