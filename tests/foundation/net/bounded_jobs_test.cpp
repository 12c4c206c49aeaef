#include "foundation/net/bounded_jobs.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/task/thread_pool.h"
#include "tests/support/joined_jobs.h"
#include "tests/support/wait_helpers.h"

namespace {

using tarnvex::test::JoinedJobs;
using tarnvex::test::Signal;

// Jobs that wait until the test lets them go, counting how many run at once.
struct HeldJobs {
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::mutex mutex;
    std::vector<int> order;
    Signal release;

    BoundedJobs::Job Make(int index) {
        return [this, index] {
            const int now = ++running;
            int most = mostAtOnce.load();
            while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
            }
            {
                std::lock_guard lock(mutex);
                order.push_back(index);
            }
            release.Wait();
            --running;
        };
    }
};

TEST(BoundedJobsTest, RunsEveryJobAndNeverMoreThanItsLanesAtOnce) {
    HeldJobs held;
    std::vector<size_t> lanesStarted;
    std::mutex lanesMutex;
    bool refuseFirstStart = true;
    Signal secondLaneBusy;
    {
        JoinedJobs threads;
        BoundedJobs jobs(2, [&](size_t lane, BoundedJobs::Job drain) {
            std::lock_guard lock(lanesMutex);
            // A lane that cannot start leaves its job to the next lane that does.
            if (std::exchange(refuseFirstStart, false)) return false;
            lanesStarted.push_back(lane);
            threads.Run(std::move(drain));
            return true;
        });
        for (int i = 0; i < 6; ++i)
            jobs.Run(held.Make(i));
        held.release.Set();
        threads.JoinAll();
        EXPECT_EQ(held.running.load(), 0);
    }
    EXPECT_LE(held.mostAtOnce.load(), 2);
    std::sort(held.order.begin(), held.order.end());
    EXPECT_EQ(held.order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_LE(lanesStarted.size(), 5u);
    for (size_t lane : lanesStarted)
        EXPECT_LT(lane, 2u);
}

// Pictures stalled on a slow server hold their private lanes, never the shared workers
// that other work of the process (such as stopping an acceleration) waits for.
TEST(BoundedJobsTest, JobsOnPrivateLanesLeaveTheSharedWorkersFree) {
    ThreadPool pool(1);
    HeldJobs held;
    BoundedJobs jobs(3, [&](size_t lane, BoundedJobs::Job drain) {
        return pool.PostPrivate(L"lane." + std::to_wstring(lane), std::move(drain));
    });
    for (int i = 0; i < 8; ++i)
        jobs.Run(held.Make(i));
    Signal shared;
    pool.Post([&] { shared.Set(); });
    EXPECT_TRUE(shared.Wait());
    EXPECT_LE(held.mostAtOnce.load(), 3);
    held.release.Set();
    pool.Shutdown();
}

}  // namespace
