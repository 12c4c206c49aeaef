/*
 * Exercises the animation scheduler, which calls every registered tick target from one shared 16
 * ms timer and reads one clock per pass. The Scheduler fixture passes a fake timer and a clock
 * lambda over now_ into its own scheduler. Expire then moves that clock on and fires the timer
 * callback, as one real expiry would. The tests cover when the timer starts and stops, how handles
 * are numbered, the order of ticks, completions that run after a pass, registering and removing
 * targets during a pass, and shutdown. The last test uses the real process instance and pumps real
 * messages.
 */
#include "toolkit/render/animation/animation_scheduler.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/fake_animation_timer.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"

namespace {

using Weft::AnimationScheduler;
using Weft::IAnimationTickTarget;
using Weft::TickResult;

using FakeTimer = toolkit_test::FakeAnimationTimer;

// A target that records its calls into a shared log and answers what its test says.
struct Target : IAnimationTickTarget {
    // log is not owned; every target made by the fixture writes into the same log_, so the order
    // of calls across targets can be asserted.
    Target(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    TickResult OnTick(int64_t now) override {
        ++calls;
        lastNow = now;
        log->push_back(name);
        // With no onTick a default TickResult is returned, and the tests rely on that keeping the
        // target registered, as the slow target in the second test shows.
        return onTick ? onTick() : TickResult{};
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<TickResult()> onTick;
    int calls = 0;
    int64_t lastNow = -1;
};

class Scheduler : public ::testing::Test {
protected:
    // timer_ keeps a raw pointer to the fake after the unique_ptr hands ownership to scheduler_.
    // It is declared before scheduler_, so it is set first. The clock lambda reads now_ on each
    // call, so moving now_ changes what the scheduler sees.
    Scheduler()
        : timer_(new FakeTimer),
          scheduler_(std::unique_ptr<AnimationScheduler::Timer>(timer_), [this] { return now_; }) {}

    // One expiry of the 16 ms timer, the clock having moved on by 16 ms.
    void Expire() {
        ASSERT_TRUE(timer_->running) << "tick without a running timer";
        // 16'000'000 clock units equal the 16 ms in the comment above, so the clock counts
        // nanoseconds.
        now_ += 16'000'000;
        timer_->callback();
    }

    // The returned Target still points at log_, so moving it into the test's local keeps it
    // writing to the shared log.
    Target MakeTarget(const std::string& name) { return Target(name, &log_); }

    // Declared first, so the main-thread scope exists before scheduler_ is built and still exists
    // when it is destroyed.
    tarnvex::test::ScopedMainThread mainThread_;  // the scheduler is UI-thread only
    FakeTimer* timer_;
    // A nonzero start keeps real times apart from the -1 in lastNow and from 0.
    int64_t now_ = 1'000'000'000;
    AnimationScheduler scheduler_;
    std::vector<std::string> log_;
};

TEST_F(Scheduler, OneSixteenMillisecondTimerRunsOnlyWhileTargetsExist) {
    Target a = MakeTarget("a");
    Target b = MakeTarget("b");
    EXPECT_FALSE(timer_->running);
    const uint64_t ha = scheduler_.Register(&a);
    const uint64_t hb = scheduler_.Register(&b);
    // Two registrations start the timer once: it starts with the first target and keeps running
    // for the second.
    EXPECT_EQ(timer_->starts, 1);
    EXPECT_EQ(timer_->interval, 16u);
    EXPECT_TRUE(timer_->running);

    Expire();
    // Targets are ticked in registration order, and both see the same clock value that Now
    // reports.
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.lastNow, b.lastNow);
    EXPECT_EQ(a.lastNow, now_);
    EXPECT_EQ(scheduler_.Now(), now_) << "the clock the ticks read";

    // The timer is cancelled only when the last target leaves, and registering again starts a
    // second timer.
    scheduler_.Unregister(ha);
    EXPECT_TRUE(timer_->running);
    scheduler_.Unregister(hb);
    EXPECT_FALSE(timer_->running);
    EXPECT_EQ(timer_->cancels, 1);

    scheduler_.Register(&a);
    EXPECT_EQ(timer_->starts, 2);
}

TEST_F(Scheduler, EveryTargetIsCalledOnEveryTickOfTheOneTimer) {
    Target slow = MakeTarget("slow");
    Target quick = MakeTarget("quick");
    scheduler_.Register(&slow);
    for (int pass = 0; pass < 3; ++pass)
        Expire();
    scheduler_.Register(&quick);
    Expire();
    Expire();
    // Three passes with only slow give three "slow" entries; quick joins for the last two passes,
    // giving slow, quick twice: seven entries in all.
    EXPECT_EQ(log_, (std::vector<std::string>{"slow", "slow", "slow", "slow", "quick", "slow", "quick"}));
    // A target that has nothing to change still gets each tick; the timer never slows down.
    EXPECT_EQ(timer_->starts, 1);
    EXPECT_EQ(timer_->cancels, 0);
    EXPECT_EQ(timer_->interval, 16u);
}

TEST_F(Scheduler, SameTargetTwiceKeepsOneEntry) {
    Target a = MakeTarget("a");
    const uint64_t first = scheduler_.Register(&a);
    // A repeated registration returns the existing handle and adds no second entry, so the target
    // is still ticked once per pass.
    EXPECT_EQ(scheduler_.Register(&a), first);
    Expire();
    EXPECT_EQ(a.calls, 1);
}

TEST_F(Scheduler, HandlesAreNonZeroIncreasingAndSkipUsedValuesAfterWrapping) {
    Target a = MakeTarget("a");
    Target b = MakeTarget("b");
    Target c = MakeTarget("c");
    Target d = MakeTarget("d");
    EXPECT_EQ(scheduler_.Register(&a), 1u);
    EXPECT_EQ(scheduler_.Register(&b), 2u);
    // Handles count up from the last one issued. After MAX - 1 comes MAX, then the count wraps
    // past 0, which is never issued, and skips 1 and 2 because a and b still hold them.
    scheduler_.SetLastHandleForTesting(UINT64_MAX - 1);
    EXPECT_EQ(scheduler_.Register(&c), UINT64_MAX);
    EXPECT_EQ(scheduler_.Register(&d), 3u);  // 0 is never issued; 1 and 2 are taken
}

TEST_F(Scheduler, ZeroOrUnknownHandleChangesNothing) {
    Target a = MakeTarget("a");
    const uint64_t handle = scheduler_.Register(&a);
    // Neither 0 nor an unknown handle removes anything, so the timer keeps running and a is still
    // ticked.
    scheduler_.Unregister(0);
    scheduler_.Unregister(handle + 1);
    EXPECT_TRUE(timer_->running);
    Expire();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(scheduler_.Register(nullptr), 0u);
}

TEST_F(Scheduler, FinishedTargetIsCalledOnceAndItsCompletionRunsAfterThePass) {
    Target a = MakeTarget("a");
    Target b = MakeTarget("b");
    // TickResult{false, completion} ends the target. Its completion runs only after every target
    // in the pass has been ticked, so "a done" follows "b", and a is not called again.
    a.onTick = [this] { return TickResult{false, [this] { log_.push_back("a done"); }}; };
    scheduler_.Register(&a);
    scheduler_.Register(&b);
    Expire();
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "a done"}));
    Expire();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
}

TEST_F(Scheduler, LastTargetFinishingStopsTheTimerInsideThePass) {
    Target a = MakeTarget("a");
    bool runningAtCompletion = true;
    // The completion reads the timer state from inside the pass; the timer was already cancelled
    // because a was the last target.
    a.onTick = [&] { return TickResult{false, [&] { runningAtCompletion = timer_->running; }}; };
    scheduler_.Register(&a);
    Expire();
    EXPECT_FALSE(runningAtCompletion);
    EXPECT_FALSE(timer_->running);
    EXPECT_EQ(a.calls, 1);
}

TEST_F(Scheduler, TargetRegisteredByACompletionStartsOnTheNextPass) {
    Target a = MakeTarget("a");
    Target next = MakeTarget("next");
    // A target registered from a completion is not ticked in the same pass, but it keeps the timer
    // running for the next pass.
    a.onTick = [&] { return TickResult{false, [&] { scheduler_.Register(&next); }}; };
    scheduler_.Register(&a);
    Expire();
    EXPECT_EQ(next.calls, 0);
    EXPECT_TRUE(timer_->running);
    Expire();
    EXPECT_EQ(next.calls, 1);
}

TEST_F(Scheduler, TargetUnregisteredDuringThePassIsNotCalled) {
    Target a = MakeTarget("a");
    Target b = MakeTarget("b");
    uint64_t hb = 0;
    a.onTick = [&] {
        // a removes b during the pass; b comes later in order and is skipped, not called one last
        // time.
        scheduler_.Unregister(hb);
        return TickResult{};
    };
    scheduler_.Register(&a);
    hb = scheduler_.Register(&b);
    Expire();
    EXPECT_EQ(log_, (std::vector<std::string>{"a"}));
}

TEST_F(Scheduler, RefusedTimerLeavesNoRegistration) {
    Target a = MakeTarget("a");
    // A refused timer start makes Register return 0 and keep nothing, so a later Register with a
    // working timer gives a fresh handle and one tick per pass.
    timer_->startSucceeds = false;
    EXPECT_EQ(scheduler_.Register(&a), 0u);
    timer_->startSucceeds = true;
    const uint64_t handle = scheduler_.Register(&a);
    EXPECT_NE(handle, 0u);
    Expire();
    EXPECT_EQ(a.calls, 1);
}

TEST_F(Scheduler, ShutdownLogsCountsAndDetachesForGood) {
    Target a = MakeTarget("a");
    Target b = MakeTarget("b");
    uint64_t hb = 0;
    {
        // The capture only collects messages logged inside this block.
        tarnvex::test::LogCapture log;
        scheduler_.Register(&a);
        hb = scheduler_.Register(&b);
        Expire();
        Expire();
        Expire();
        scheduler_.Shutdown();
        // A second Shutdown logs nothing more, which the size check of exactly one message
        // confirms.
        scheduler_.Shutdown();

        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.functionOf(L"AnimationScheduler shutdown"), "Weft::AnimationScheduler::Shutdown");
        // active counts the targets registered at shutdown (a and b), and ticks counts the passes
        // (three Expire calls).
        EXPECT_EQ(log.messages()[0], L"AnimationScheduler shutdown, active=2, ticks=3");
    }
    EXPECT_FALSE(timer_->running);

    Target late = MakeTarget("late");
    // After shutdown, Register refuses with 0, Unregister does nothing, and a callback that was
    // already queued ticks no target, so a stays at 3 calls.
    EXPECT_EQ(scheduler_.Register(&late), 0u);
    scheduler_.Unregister(hb);
    timer_->callback();  // an expiry already queued does nothing
    EXPECT_EQ(a.calls, 3);
    EXPECT_EQ(late.calls, 0);
}

// Uses the process-wide scheduler with its real timer and clock on the real message loop.
TEST(SchedulerInstance, TicksOnTheMainThreadUntilTheTargetFinishes) {
    tarnvex::test::ScopedMainThread mainThread;
    std::vector<std::string> log;
    Target target("real", &log);
    std::vector<int64_t> times;
    target.onTick = [&] {
        times.push_back(target.lastNow);
        // Returns true for the first two calls (sizes 1 and 2) and false on the third (size 3), so
        // the target is ticked exactly three times.
        return TickResult{times.size() < 3, {}};
    };
    ASSERT_NE(AnimationScheduler::Instance().Register(&target), 0u);
    // Strictly rising times show that the real clock moves on between passes.
    tarnvex::test::PumpMessagesUntil([&] { return target.calls >= 3; });
    ASSERT_EQ(target.calls, 3);
    EXPECT_LT(times[0], times[1]);
    EXPECT_LT(times[1], times[2]);
    // Finished: no further calls however long messages are pumped.
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(target.calls, 3);
}

}  // namespace
