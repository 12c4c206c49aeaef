#pragma once

// Runs jobs away from the calling thread, at most a fixed number at once, each running
// job in a lane of its own. A job that waits on a slow server then holds one lane, never
// a worker that other work of the process needs.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class BoundedJobs {
public:
    using Job = std::function<void()>;
    // Runs `drain` on lane `lane` (below the limit), away from the calling thread; false
    // when it could not be started.
    using LaneStarter = std::function<bool(size_t lane, Job drain)>;

    BoundedJobs(size_t limit, LaneStarter startLane);
    BoundedJobs(const BoundedJobs&) = delete;
    BoundedJobs& operator=(const BoundedJobs&) = delete;

    // Jobs start in the order they were given, as lanes come free.
    void Run(Job job);

private:
    void Drain(size_t lane);

    const LaneStarter startLane_;
    std::mutex mutex_;
    std::deque<Job> waiting_;
    std::vector<bool> laneBusy_;
};
