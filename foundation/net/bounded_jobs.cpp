#include "foundation/net/bounded_jobs.h"

#include <exception>
#include <utility>

#include "foundation/log/log.h"

BoundedJobs::BoundedJobs(size_t limit, LaneStarter startLane)
    : startLane_(std::move(startLane)), laneBusy_(limit, false) {}

void BoundedJobs::Run(Job job) {
    size_t lane = laneBusy_.size();
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(job));
        for (size_t i = 0; i < laneBusy_.size(); ++i) {
            if (!laneBusy_[i]) {
                laneBusy_[i] = true;
                lane = i;
                break;
            }
        }
    }
    if (lane == laneBusy_.size()) return;
    if (!startLane_(lane, [this, lane] { Drain(lane); })) {
        ULOG(L"BoundedJobs: lane %zu could not be started", lane);
        std::lock_guard lock(mutex_);
        laneBusy_[lane] = false;
    }
}

void BoundedJobs::Drain(size_t lane) {
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                laneBusy_[lane] = false;
                return;
            }
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // The lane must come free again whatever one job does.
        try {
            job();
        } catch (const std::exception& error) {
            ULOG(L"BoundedJobs: a job failed: %hs", error.what());
        } catch (...) {
            ULOG(L"BoundedJobs: a job failed");
        }
    }
}
