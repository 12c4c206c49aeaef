/*
 * Drives the slim mutex and condition variable through the standard lock_guard and unique_lock
 * wrappers. The tests check that the mutex lets one thread in at a time and that every notify and
 * wait form wakes a waiter that then sees the change. A bounded wait that times out must return
 * false with the lock still held.
 */
#include "foundation/task/slim_sync.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/patience.h"

namespace {

using tarnvex::test::kPatience;
using utility::SlimConditionVariable;
using utility::SlimMutex;

TEST(SlimSyncTest, TheMutexLetsOneThreadInAtATime) {
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    SlimMutex mutex;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                std::lock_guard lock(mutex);
                // Unprotected increments from four threads could lose updates, so an exact total
                // of 80000 shows each increment ran alone.
                ++counter;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, kThreads * kIncrements);
    ASSERT_TRUE(mutex.try_lock());
    bool enteredBeside = true;
    // While this thread holds the lock, try_lock from another thread must fail rather than block.
    std::thread([&] { enteredBeside = mutex.try_lock(); }).join();
    EXPECT_FALSE(enteredBeside);
    mutex.unlock();
}

// Each way of waiting, woken by another thread that changes the state under the mutex.
TEST(SlimSyncTest, AWaiterSeesTheChangeItWasWokenFor) {
    // The two loops give four runs, covering notify_one and notify_all, each with wait and with
    // wait_for.
    for (const bool notifyAll : {false, true}) {
        for (const bool bounded : {false, true}) {
            SCOPED_TRACE(testing::Message() << "notify all " << notifyAll << ", bounded wait " << bounded);
            SlimMutex mutex;
            SlimConditionVariable changed;
            int value = 0;
            // The setter may finish before the wait starts. The predicate covers that case, since
            // a change already made is seen without any wake.
            std::thread setter([&] {
                std::lock_guard lock(mutex);
                value = 7;
                notifyAll ? changed.notify_all() : changed.notify_one();
            });
            std::unique_lock lock(mutex);
            if (bounded) {
                // kPatience bounds the wait, so a lost wake fails the test instead of hanging it.
                EXPECT_TRUE(changed.wait_for(lock, kPatience, [&] { return value != 0; }));
            } else {
                changed.wait(lock, [&] { return value != 0; });
            }
            EXPECT_EQ(value, 7);
            lock.unlock();
            setter.join();
        }
    }
}

TEST(SlimSyncTest, ABoundedWaitForWhatNeverComesEndsFalseWithTheLockHeld) {
    SlimMutex mutex;
    SlimConditionVariable never;
    std::unique_lock lock(mutex);
    for (const auto limit : {std::chrono::milliseconds(0), std::chrono::milliseconds(1)}) {
        // Both a zero and a one millisecond limit time out, and the predicate stays false, so
        // wait_for returns false.
        EXPECT_FALSE(never.wait_for(lock, limit, [] { return false; }));
        EXPECT_TRUE(lock.owns_lock());
    }
    // With a predicate that is already true, even a zero limit returns true at once.
    EXPECT_TRUE(never.wait_for(lock, std::chrono::milliseconds(0), [] { return true; }));
}

}  // namespace
