#pragma once

#include <thread>
#include <utility>
#include <vector>

// The threads of a set of workers that may each end on their own when work runs out. A
// worker that ends leaves the live list for the retired one, since a thread cannot join
// itself; the next start, or the shutdown, joins it. Not synchronised: the owner guards it
// with its own mutex, which a retiring worker holds while it leaves and never takes again.
class WorkerThreads {
public:
    size_t LiveCount() const { return live_.size(); }

    // Joins the retired workers, which are past their last touch of the owner, then
    // starts one more.
    template <typename... Args>
    void Start(Args&&... args) {
        for (std::thread& retired : retired_)
            retired.join();
        retired_.clear();
        live_.emplace_back(std::forward<Args>(args)...);
    }

    // Called by a worker about to end: false when the shutdown already took it to join.
    bool RetireCurrent();

    // Every thread, live and retired, for the caller to join outside its lock.
    std::vector<std::thread> TakeAll();

private:
    std::vector<std::thread> live_;
    std::vector<std::thread> retired_;
};
