/*
 * Checks the thread pool's three paths. Post feeds shared workers, PostPrivate feeds one ordered
 * worker per key through a bounded queue, and AsyncCall makes timers that CancelAsyncCall removes.
 * Shutdown ends all three. Waits on other threads go through message pumping or Signals with a
 * limit, so a lost task fails the test instead of hanging it. LogCapture gathers the pool's log
 * lines to check exception reports and refusals.
 */
#include "foundation/task/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/wait_helpers.h"

namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::Signal;

// Counts tasks running at once and the most ever seen.
struct Concurrency {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    void Enter() {
        const int now = ++running;
        int seen = most;
        // Raises most to now only while now is larger than the value seen. A failed exchange
        // reloads seen, so a larger value stored by another thread ends the loop.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void Leave() { --running; }
};

// The parameter pairs the count given to the pool with the worker count it should reach; the
// values show that 0 and 1 both reach 2.
class SharedWorkersTest : public ::testing::TestWithParam<std::pair<uint32_t, int>> {};

TEST_P(SharedWorkersTest, GrowUnderLoadUpToTheMaximum) {
    const auto [n, expectedWorkers] = GetParam();
    ThreadPool pool(n);
    Concurrency concurrency;
    Signal release;
    std::atomic<int> done{0};
    // Two tasks beyond the expected worker count show that growth stops there, because the extra
    // tasks must wait.
    const int tasks = expectedWorkers + 2;
    // Load arrives while every worker is busy, one task at a time.
    for (int i = 0; i < tasks; ++i) {
        pool.Post([&] {
            concurrency.Enter();
            release.Wait();
            concurrency.Leave();
            ++done;
        });
        // For expectedWorkers 2, tasks 0 to 3 wait for running counts of 1, 2, 2 and 2.
        const int busy = std::min(i + 1, expectedWorkers);
        ASSERT_TRUE(PumpMessagesUntil([&] { return concurrency.running == busy; })) << "task " << i;
    }
    release.Set();
    ASSERT_TRUE(PumpMessagesUntil([&] { return done == tasks; }));
    EXPECT_EQ(concurrency.most, expectedWorkers);
}

INSTANTIATE_TEST_SUITE_P(ThreadPool,
                         SharedWorkersTest,
                         ::testing::Values(std::make_pair(0u, 2), std::make_pair(1u, 2), std::make_pair(8u, 8)));

// The thread a task runs on, open for waiting; the caller owns the handle.
HANDLE DuplicateCurrentThread() {
    // DuplicateHandle turns the pseudo-handle from GetCurrentThread, which only means the calling
    // thread, into a real handle. That handle stays valid after the task returns and can be waited
    // on from the test thread.
    HANDLE thread = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE,
                      0);
    return thread;
}

// Posts a task three times with `post`, each after the last has run, and returns the
// threads that ran them, open for waiting.
std::vector<utility::UniqueHandle> ThreadsOfThreeTasks(const std::function<bool(std::function<void()>)>& post) {
    std::vector<utility::UniqueHandle> threads;
    for (int round = 0; round < 3; ++round) {
        HANDLE worker = nullptr;
        Signal ran;
        // Each task is awaited before the next is posted, so a pool that reuses an idle thread
        // shows it in the returned handles.
        EXPECT_TRUE(post([&] {
            worker = DuplicateCurrentThread();
            ran.Set();
        })) << "round "
            << round;
        EXPECT_TRUE(ran.Wait()) << "round " << round;
        // UniqueHandle takes ownership of the duplicate. A failed duplicate leaves it null, which
        // callers assert against.
        threads.emplace_back(worker);
    }
    return threads;
}

bool Ended(const utility::UniqueHandle& thread) {
    // A thread handle becomes signaled only when the thread ends, so a zero timeout tells an ended
    // thread from a live one.
    return ::WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
}

// Shared workers are never removed before the shutdown: the threads that ran tasks all stay.
TEST(SharedWorkersTest, WorkersStayUntilTheShutdown) {
    ThreadPool pool(2);
    const auto threads = ThreadsOfThreeTasks([&](std::function<void()> task) {
        pool.Post(std::move(task));
        return true;
    });
    for (const auto& thread : threads) {
        ASSERT_TRUE(thread);
        EXPECT_FALSE(Ended(thread));
    }
    // The workers end only once Shutdown has run.
    pool.Shutdown();
    for (const auto& thread : threads)
        EXPECT_TRUE(Ended(thread));
}

TEST(ThreadPoolTest, TaskExceptionIsLoggedAndWorkerGoesOn) {
    LogCapture log;
    ThreadPool pool(1);
    std::atomic<int> after{0};
    for (int i = 0; i < 4; ++i)
        pool.Post([] { throw std::runtime_error("disk \xC3\xA9 full"); });
    for (int i = 0; i < 4; ++i)
        pool.Post([&] { ++after; });
    ASSERT_TRUE(PumpMessagesUntil([&] { return after == 4; }));
    // The narrow exception text is expected in the log as the wide string shown, once per throw.
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.count(L"ThreadPool task exception: disk \u00E9 full") == 4; }));
    // functionOf checks that the entry was logged from the worker loop itself.
    EXPECT_EQ(log.functionOf(L"ThreadPool task exception"), "ThreadPool::WorkerLoop");
}

TEST(ThreadPoolTest, NothingRunsAfterShutdown) {
    LogCapture log;
    ThreadPool pool(2);
    // After Shutdown, Post drops the task, PostPrivate returns false and AsyncCall returns id 0,
    // all without a log line. A second Shutdown is expected to do nothing.
    pool.Shutdown();
    bool ran = false;
    pool.Post([&] { ran = true; });
    EXPECT_FALSE(pool.PostPrivate(L"key", [&] { ran = true; }));
    EXPECT_EQ(pool.AsyncCall(0, false, [&] { ran = true; }), 0u);
    pool.Shutdown();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.messages().empty());
}

TEST(ThreadPoolTest, ShutdownEndsWhileTasksStillPost) {
    // Each task posts its successor, so the workers are inside Post whenever the
    // shutdown comes; many rounds, because the shutdown must meet one there.
    for (int round = 0; round < 50; ++round) {
        ThreadPool pool(4);
        std::atomic<int> runs{0};
        std::function<void()> chain;
        // chain reaches itself through the captured reference, so each run posts a copy of the
        // same function.
        chain = [&] {
            ++runs;
            pool.Post(chain);
        };
        for (int i = 0; i < 8; ++i)
            pool.Post(chain);
        // At least 100 runs make sure the chain is live before Shutdown, which must still return
        // while tasks keep posting.
        ASSERT_TRUE(PumpMessagesUntil([&] { return runs >= 100; })) << "round " << round;
        pool.Shutdown();
    }
}

TEST(PrivateWorkerTest, KeepsOrderAndRefusesThe501stWaitingTask) {
    LogCapture log;
    ThreadPool pool(2);
    Signal blockerRunning;
    Signal release;
    // This first task keeps the key's thread busy, so the next 500 tasks stay queued.
    ASSERT_TRUE(pool.PostPrivate(L"ShortcutSaver", [&] {
        blockerRunning.Set();
        release.Wait();
    }));
    ASSERT_TRUE(blockerRunning.Wait());

    std::vector<int> order;  // written only by the key's own thread
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(pool.PostPrivate(L"ShortcutSaver", [&order, i] { order.push_back(i); }));
    bool refusedRan = false;
    // The 501st waiting task is refused and logged with its key; the running task does not count
    // toward the 500.
    EXPECT_FALSE(pool.PostPrivate(L"ShortcutSaver", [&] { refusedRan = true; }));
    EXPECT_TRUE(log.contains(
        L"ThreadPool::PostPrivate dropped task because queue is full or pool is stopping, key=ShortcutSaver"));

    Signal drained;
    release.Set();
    // PostPrivate is retried until the queue has room again. The drained task is queued after all
    // 500, so it runs after them.
    ASSERT_TRUE(PumpMessagesUntil([&] { return pool.PostPrivate(L"ShortcutSaver", [&] { drained.Set(); }); }));
    ASSERT_TRUE(drained.Wait());
    std::vector<int> expected(500);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(refusedRan);
}

TEST(PrivateWorkerTest, OneKeyRunsSeriallyWhileKeysRunSideBySide) {
    ThreadPool pool(2);
    Concurrency sameKey;
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i) {
        // Fifty tasks of one key, each yielding inside; most stays at 1 only if none of them
        // overlap.
        pool.PostPrivate(L"ShortcutManager", [&] {
            sameKey.Enter();
            std::this_thread::yield();
            sameKey.Leave();
            ++done;
        });
    }
    // Each of two keys waits for the other's task to start: only concurrent keys finish.
    Signal first;
    Signal second;
    std::atomic<int> sideBySide{0};
    // a and b each set their own signal and then wait for the other's. If the two keys shared one
    // thread, a Wait would return false and sideBySide would stay below 2.
    pool.PostPrivate(L"a", [&] {
        first.Set();
        if (second.Wait()) ++sideBySide;
    });
    pool.PostPrivate(L"b", [&] {
        second.Set();
        if (first.Wait()) ++sideBySide;
    });
    ASSERT_TRUE(PumpMessagesUntil([&] { return done == 50 && sideBySide == 2; }));
    EXPECT_EQ(sameKey.most, 1);
}

// A key's tasks all run on the key's own thread, which waits for the next one until the key
// is stopped.
TEST(PrivateWorkerTest, AKeysTasksRunOnItsOwnThreadUntilItIsStopped) {
    ThreadPool pool(2);
    const auto threads = ThreadsOfThreeTasks(
        [&](std::function<void()> task) { return pool.PostPrivate(L"ShortcutSaver", std::move(task)); });
    for (const auto& thread : threads) {
        ASSERT_TRUE(thread);
        // All three tasks ran on the same thread id as the first.
        EXPECT_EQ(::GetThreadId(thread.get()), ::GetThreadId(threads[0].get()));
    }
    EXPECT_FALSE(Ended(threads[0]));
    pool.StopPrivate(L"ShortcutSaver");
    // StopPrivate returns only after the key's thread has ended.
    EXPECT_TRUE(Ended(threads[0]));
}

TEST(PrivateWorkerTest, AnyTaskExceptionIsLoggedAndTheKeysNextTaskRuns) {
    LogCapture log;
    ThreadPool pool(1);
    std::atomic<bool> nextRan{false};
    // Both a std::exception and a thrown int are caught and logged with different texts, and the
    // third task still runs.
    pool.PostPrivate(L"k", [] { throw std::runtime_error("disk full"); });
    pool.PostPrivate(L"k", [] { throw 7; });
    pool.PostPrivate(L"k", [&] { nextRan = true; });
    ASSERT_TRUE(PumpMessagesUntil([&] { return nextRan.load(); }));
    EXPECT_TRUE(log.contains(L"ThreadPool private task exception: disk full"));
    EXPECT_TRUE(log.contains(L"ThreadPool private task unknown exception"));
}

TEST(PrivateWorkerTest, StopFinishesTaskInHandAndDropsTheQueue) {
    ThreadPool pool(2);
    Signal running;
    Signal release;
    std::atomic<bool> inHandFinished{false};
    std::atomic<bool> queuedRan{false};
    pool.PostPrivate(L"k", [&] {
        running.Set();
        release.Wait();
        inHandFinished = true;
    });
    ASSERT_TRUE(running.Wait());
    pool.PostPrivate(L"k", [&] { queuedRan = true; });
    // StopPrivate runs on its own thread because it is expected to wait for the task in hand,
    // which ends only after release below.
    std::thread stopper([&] { pool.StopPrivate(L"k"); });
    // A probe can only run on a new worker of the key, which exists once the old
    // one has been stopped; probes that reach the old one are dropped with it.
    auto probeRan = std::make_shared<std::atomic<bool>>(false);
    // Each poll posts a fresh probe, and polling ends once one of them has run.
    ASSERT_TRUE(PumpMessagesUntil([&] {
        pool.PostPrivate(L"k", [probeRan] { *probeRan = true; });
        return probeRan->load();
    }));
    release.Set();
    stopper.join();
    EXPECT_TRUE(inHandFinished);
    // The task in hand finished, but the queued one was dropped with the stopped worker.
    EXPECT_FALSE(queuedRan);
    // Stopping a key that never had a worker is expected to do nothing.
    pool.StopPrivate(L"never-used");
}

TEST(ThreadPoolTimerTest, OneShotRunsOnceAndFreesItsSlot) {
    ThreadPool pool(2);
    std::vector<uint64_t> longTimers;
    // 99 hour-long timers leave room for exactly one more under the limit of 100 live timers.
    for (int i = 0; i < 99; ++i)
        longTimers.push_back(pool.AsyncCall(3600 * 1000, true, [] {}));
    ASSERT_EQ(std::count(longTimers.begin(), longTimers.end(), 0u), 0);

    std::atomic<int> runs{0};
    const uint64_t oneShot = pool.AsyncCall(0, false, [&] { ++runs; });
    ASSERT_NE(oneShot, 0u);
    ASSERT_TRUE(PumpMessagesUntil([&] { return runs == 1; }));
    // The expired timer gives its place back, so a 100th live timer fits again.
    uint64_t replacement = 0;
    // The call is retried, since the expired timer's slot may be freed a little after its callback
    // has run.
    ASSERT_TRUE(PumpMessagesUntil([&] { return (replacement = pool.AsyncCall(3600 * 1000, false, [] {})) != 0; }));
    // Cancelling a one-shot that has already run returns false.
    EXPECT_FALSE(pool.CancelAsyncCall(oneShot));
    EXPECT_EQ(runs, 1);
}

TEST(ThreadPoolTimerTest, The101stLiveTimerIsRefused) {
    LogCapture log;
    ThreadPool pool(2);
    std::vector<uint64_t> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(pool.AsyncCall(3600 * 1000, i % 2 == 0, [] {}));
    ASSERT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
    EXPECT_EQ(pool.AsyncCall(10, false, [] {}), 0u);
    EXPECT_TRUE(log.contains(L"ThreadPool AsyncCall: max timers limit (100) reached"));
    // Cancelling one timer frees a slot, so the next call is accepted.
    EXPECT_TRUE(pool.CancelAsyncCall(ids[42]));
    const uint64_t accepted = pool.AsyncCall(10, false, [] {});
    EXPECT_NE(accepted, 0u);
    // Ids grow, even past refused calls.
    EXPECT_GT(accepted, ids.back() + 1);
}

TEST(ThreadPoolTimerTest, ManyOneShotsExpireCleanly) {
    ThreadPool pool(2);
    std::atomic<int> runs{0};
    constexpr int kTimers = 300;
    for (int i = 0; i < kTimers; ++i) {
        // Each callback owns state that dies with its timer record.
        auto payload = std::make_shared<int>(i);
        uint64_t id = 0;
        // 300 one-shots get past the limit of 100 only because expired timers free their slots,
        // and the retry waits for that.
        ASSERT_TRUE(
            PumpMessagesUntil([&] { return (id = pool.AsyncCall(0, false, [&runs, payload] { ++runs; })) != 0; }));
    }
    ASSERT_TRUE(PumpMessagesUntil([&] { return runs == kTimers; }));
}

TEST(ThreadPoolTimerTest, RepeatingTimerStopsOnceCancelled) {
    ThreadPool pool(2);
    std::atomic<int> runs{0};
    const uint64_t id = pool.AsyncCall(1, true, [&] { ++runs; });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpMessagesUntil([&] { return runs >= 3; }));
    EXPECT_TRUE(pool.CancelAsyncCall(id));
    const int afterCancel = runs;
    // The count taken right after the cancel must not grow during the next 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(runs, afterCancel);
    // A second cancel of the same id fails, since the record is gone.
    EXPECT_FALSE(pool.CancelAsyncCall(id));
}

TEST(ThreadPoolTimerTest, CancelOfUnknownIdsFails) {
    ThreadPool pool(2);
    EXPECT_FALSE(pool.CancelAsyncCall(0));
    EXPECT_FALSE(pool.CancelAsyncCall(12345));
}

TEST(ThreadPoolTimerTest, CallbackExceptionsAreLogged) {
    LogCapture log;
    ThreadPool pool(2);
    pool.AsyncCall(0, false, [] { throw std::runtime_error("boom"); });
    pool.AsyncCall(0, false, [] { throw 7; });
    ASSERT_TRUE(PumpMessagesUntil([&] {
        return log.contains(L"ThreadPool AsyncCall callback exception: boom") &&
               log.contains(L"ThreadPool AsyncCall callback unknown exception");
    }));
    // Timer callback exceptions are logged from the timer callback, not from the worker loop.
    EXPECT_EQ(log.functionOf(L"ThreadPool AsyncCall callback exception"), "ThreadPool::TimerCallback");
    EXPECT_EQ(log.functionOf(L"ThreadPool AsyncCall callback unknown exception"), "ThreadPool::TimerCallback");
}

TEST(ThreadPoolTimerTest, ShutdownCancelsLiveTimers) {
    ThreadPool pool(2);
    std::atomic<int> runs{0};
    pool.AsyncCall(3600 * 1000, false, [&] { ++runs; });
    pool.AsyncCall(1, true, [&] { ++runs; });
    pool.Shutdown();
    const int afterShutdown = runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Shutdown cancels both the hour-long timer and the 1 ms repeating one, so runs stays put
    // afterwards.
    EXPECT_EQ(runs, afterShutdown);
}

TEST(ThreadPoolTest, InstanceIsProcessWide) {
    // Instance hands back one object whatever count it is given, so a later call with another
    // count makes no second pool.
    EXPECT_EQ(&ThreadPool::Instance(4), &ThreadPool::Instance(1));
}

}  // namespace
