/*
 * Tests the fade, hover fade, movement, scale and animated-image decorates as they run on the
 * process animation scheduler. The Decorates fixture gives that scheduler a fake timer and a clock
 * over now_, and builds a window whose container holds a plain control and a button. At sets the
 * clock to a time after kStart and fires one expiry. Decorates are attached to a control by name
 * through static factories, so the tests also cover the per-control limit on decorates, the
 * replacement of a decorate with the same name, and completions that are handed out once.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/fake_animation_timer.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_controls.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/image/image_data.h"
#include "toolkit/render/animation/animated_image_decorate.h"
#include "toolkit/render/animation/animation_scheduler.h"
#include "toolkit/render/animation/decorate.h"
#include "toolkit/render/animation/fade_decorate.h"
#include "toolkit/render/animation/movement_decorate.h"
#include "toolkit/render/animation/scale_decorate.h"

namespace {

using toolkit_test::FakeAnimationTimer;
using toolkit_test::TestButton;
using toolkit_test::TestContainer;
using Weft::AnimationScheduler;
using Weft::CAnimatedImageDecorate;
using Weft::CControlDecorate;
using Weft::CControlUI;
using Weft::FadeDecorate;
using Weft::MovementDecorate;
using Weft::ScaleDecorate;

// Nanoseconds per millisecond, the unit the scheduler clock counts in.
constexpr int64_t kMs = 1'000'000;

// Does nothing; used only to take up decorate slots under filler names.
class NullDecorate : public CControlDecorate {
public:
    void Stop() override {}
};

// The process scheduler on a fake timer and clock, and a window holding a
// container with a plain control and a button.
class Decorates : public ::testing::Test {
protected:
    Decorates() {
        auto timer = std::make_unique<FakeAnimationTimer>();
        timer_ = timer.get();
        // The scheduler instance is process-wide, so each fixture installs its own fake timer and
        // a clock lambda that reads this fixture's now_.
        AnimationScheduler::Instance().SetTimerAndClockForTesting(std::move(timer), [this] { return now_; });
        manager_.AttachDialog(root_);
        root_->SetPos({0, 0, 400, 300}, false);
        root_->Add(control_);
        root_->Add(button_);
        // Movement tests start from this left edge of 100 and width of 50.
        control_->SetPos({100, 10, 150, 40}, false);
    }

    // Moves the clock to `ms` after the start and lets the timer expire.
    void At(int64_t ms) {
        // ms is measured from kStart, not from the last call, so At(80) after At(40) moves the
        // clock on by 40 ms. The callback fires only while the timer runs, so once every decorate
        // has finished At just moves the clock.
        now_ = kStart + ms * kMs;
        if (timer_->running) timer_->callback();
    }
    // Fills the control with 16 decorates of other names.
    static void Fill(CControlUI* control) {
        // Each filler has a distinct name, so each one takes its own slot until the control holds
        // kMaxDecorates.
        for (int i = 0; i < CControlUI::kMaxDecorates; ++i)
            ASSERT_TRUE(control->SetDecorate((L"filler" + std::to_wstring(i)).c_str(), new NullDecorate));
    }
    // Calls OnNotify directly rather than through the manager, so a test can choose any sender.
    static void Notify(CControlUI* to, CControlUI* sender, const wchar_t* type) {
        Weft::NotifyMessage msg;
        msg.sType = type;
        msg.pSender = sender;
        to->OnNotify(&msg);
    }

    // A nonzero start time keeps the tests clear of a clock at zero.
    static constexpr int64_t kStart = 5'000 * kMs;
    tarnvex::test::ScopedMainThread mainThread_;
    toolkit_test::TestControlOperations operations_;
    FakeAnimationTimer* timer_ = nullptr;
    int64_t now_ = kStart;
    Weft::CWindowManagerUI manager_;
    // Declared after manager_, so the window is built on a manager that already exists.
    toolkit_test::TestWindow window_{manager_, false};
    TestContainer* root_ = new TestContainer;
    CControlUI* control_ = new CControlUI;
    TestButton* button_ = new TestButton;
};

TEST_F(Decorates, FadeRunsByTheSharedTimingRuleAndHandsOutItsCompletionOnce) {
    struct Case {
        BYTE from, to;
        uint32_t duration;
        int easing;
        // Case 1: duration 0 shows `to` at the first tick. Case 2 is linear: at 40 ms, 255 - 127.5
        // rounds to 128; at 79 ms, 255 x 1/80 = 3.19 gives 3. Case 3 uses easing 1, which is 0.5
        // at t = 0.5, so 127.5 also rounds to 128.
        std::vector<std::pair<int64_t, int>> alphaAt;  // ms after the start -> alpha
    } cases[] = {
        {10, 200, 0, 0, {{0, 200}}},
        {255, 0, 80, 0, {{40, 128}, {79, 3}, {80, 0}}},
        {0, 255, 80, 1, {{40, 128}, {80, 255}}},
    };
    for (const Case& c : cases) {
        now_ = kStart;
        int completions = 0;
        FadeDecorate* fade =
            FadeDecorate::StartFade(control_, c.from, c.to, c.duration, c.easing, [&completions] { ++completions; });
        ASSERT_NE(fade, nullptr);
        // StartFade sets the starting alpha at once, before any tick.
        EXPECT_EQ(control_->GetAlpha(), c.from);
        for (const auto& [ms, alpha] : c.alphaAt) {
            At(ms);
            EXPECT_EQ(control_->GetAlpha(), alpha) << c.duration << " ms at " << ms;
        }
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(timer_->running);
        now_ = kStart;
        // Restart runs the fade again, but the completion was already handed out and is not called
        // a second time.
        fade->Restart();
        At(c.duration);
        EXPECT_EQ(completions, 1) << "the completion was handed out already";
    }
}

TEST_F(Decorates, SecondStartFadeDestroysTheFirstWithItsCompletion) {
    auto first = std::make_shared<int>(0);
    std::weak_ptr<int> firstAlive = first;
    int second = 0;
    // The lambda holds the only remaining copy of the shared int once `first` is reset, so
    // `firstAlive` expiring shows that the first fade and its completion were destroyed.
    FadeDecorate::StartFade(control_, 0, 255, 80, 0, [first] { ++*first; });
    first.reset();
    FadeDecorate* replacement = FadeDecorate::StartFade(control_, 255, 0, 80, 0, [&second] { ++second; });
    EXPECT_TRUE(firstAlive.expired());
    // The replacement holds the "FadeDecorate" name that the first fade held.
    EXPECT_EQ(control_->FindDecorate(L"FadeDecorate"), replacement);
    At(80);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(control_->GetAlpha(), 0);
}

// A control holding as many decorates as it takes, its fade among them, refuses a
// second fade: the first runs on, and the refused one never completes.
TEST_F(Decorates, AFullControlKeepsItsFadeAndRefusesAnother) {
    // kMaxDecorates - 1 fillers leave one free slot, which the first fade takes.
    for (int i = 0; i < CControlUI::kMaxDecorates - 1; ++i)
        ASSERT_TRUE(control_->SetDecorate((L"filler" + std::to_wstring(i)).c_str(), new NullDecorate));
    int first = 0;
    FadeDecorate* fade = FadeDecorate::StartFade(control_, 0, 255, 80, 0, [&first] { ++first; });
    ASSERT_NE(fade, nullptr);
    int refused = 0;
    // On a full control a second StartFade returns null and leaves the running fade in place,
    // unlike the replacement in the test above.
    EXPECT_EQ(FadeDecorate::StartFade(control_, 255, 0, 80, 0, [&refused] { ++refused; }), nullptr);
    EXPECT_EQ(control_->FindDecorate(L"FadeDecorate"), fade);
    At(80);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(control_->GetAlpha(), 255);
}

TEST_F(Decorates, HoverFadeFollowsItsButtonOnly) {
    button_->SetAlpha(200);
    FadeDecorate::AttachHoverFade(button_);
    FadeDecorate::AttachHoverFade(button_);
    EXPECT_TRUE(button_->attached);
    // The second attach adds no second delegate.
    EXPECT_EQ(button_->OnNotify.GetSize(), 1) << "one delegate however often it is attached";

    struct Step {
        CControlUI* sender;
        const wchar_t* type;
        int alpha;
    } steps[] = {
        {control_, L"btnmouseenter", 200}, {button_, L"click", 200},         {button_, L"btnmouseenter", 230},
        {control_, L"btnmouseleave", 230}, {button_, L"btnmouseleave", 200},
    };
    for (const Step& step : steps) {
        Notify(button_, step.sender, step.type);
        EXPECT_EQ(button_->GetAlpha(), step.alpha) << step.type;
    }
    // Notices sent through the manager reach the same delegate.
    manager_.SendNotify(button_, L"btnmouseenter");
    EXPECT_EQ(button_->GetAlpha(), 230);
}

TEST_F(Decorates, RemovedHoverFadeTakesItsDelegateAlong) {
    // Unary + turns each captureless lambda into a function pointer, so both fit one initializer
    // list; each removal path must take the notify delegate with it.
    for (const auto remove : {+[](CControlUI* c) { c->ClearDecorates(); },
                              +[](CControlUI* c) { c->RemoveDecorate(L"FadeHoverDecorate"); }}) {
        button_->SetAlpha(200);
        FadeDecorate::AttachHoverFade(button_);
        remove(button_);
        EXPECT_EQ(button_->OnNotify.GetSize(), 0);
        manager_.SendNotify(button_, L"btnmouseenter");
        EXPECT_EQ(button_->GetAlpha(), 200);
    }
}

TEST_F(Decorates, EveryFactoryOnAFullControlReturnsNullAndLeavesNothingTicking) {
    for (CControlUI* control : {static_cast<CControlUI*>(control_), static_cast<CControlUI*>(button_)})
        Fill(control);
    // A floating control and an animated background image rule out the other grounds for refusal,
    // so each null below comes from the full control alone.
    control_->SetFloat(true);
    Weft::ImageDrawInfo* info = control_->GetBkImageInfo(0);
    Weft::ImageData image;
    image.animated = true;
    info->image = &image;

    auto completion = std::make_shared<int>(0);
    std::weak_ptr<int> alive = completion;
    EXPECT_EQ(FadeDecorate::StartFade(control_, 0, 255, 80, 0, [completion] { ++*completion; }), nullptr);
    completion.reset();
    // The refused fade's completion is destroyed rather than kept.
    EXPECT_TRUE(alive.expired()) << "the refused fade's completion is dropped";
    FadeDecorate::AttachHoverFade(button_);
    EXPECT_EQ(button_->OnNotify.GetSize(), 0);
    EXPECT_EQ(MovementDecorate::Create(control_, 10, 0, 100, 0), nullptr);
    EXPECT_EQ(ScaleDecorate::AttachHoverScale(control_, 0.15), nullptr);
    auto pulse = std::make_shared<int>(0);
    alive = pulse;
    // The result is not checked; the pulse completion expiring shows it was dropped.
    ScaleDecorate::StartScale(control_, 0.15, [pulse] { ++*pulse; });
    pulse.reset();
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(CAnimatedImageDecorate::Create(control_, 0), nullptr);

    // No timer start means no factory registered a target with the scheduler.
    EXPECT_EQ(timer_->starts, 0) << "nothing registered with the scheduler";
    // Detaches the local image before it goes out of scope.
    info->image = nullptr;
}

TEST_F(Decorates, MovementEasesFromWhereTheControlStands) {
    control_->SetFloat(true);
    control_->SetPos({100, 10, 150, 40}, false);
    // Moves -200 over 300 ms with easing 4, which is 0.5 at the halfway point: at 150 ms, left =
    // 100 - 100 = 0, and at 300 ms left = -100. Width and top stay the same.
    MovementDecorate* move = MovementDecorate::Create(control_, -200, 0, 300, 4);
    ASSERT_NE(move, nullptr);
    At(150);
    EXPECT_EQ(control_->GetRelativePos().left, 0);
    EXPECT_EQ(control_->GetWidth(), 50);
    At(300);
    EXPECT_EQ(control_->GetRelativePos().left, -100);
    EXPECT_EQ(control_->GetRelativePos().top, 10);
    EXPECT_FALSE(timer_->running);

    // Finish after SetOffset moves by the new offset from the position reached.
    now_ = kStart;
    // A linear +100 from left -100 reaches -50 at 150 ms.
    move = MovementDecorate::Create(control_, 100, 0, 300, 0);
    At(150);
    EXPECT_EQ(control_->GetRelativePos().left, -50);
    // Finish then moves by the new offset (0, 20) from the reached position (-50, 10) and ends at
    // (-50, 30).
    move->SetOffset(0, 20);
    now_ = kStart;
    move->Finish();
    At(300);
    EXPECT_EQ(control_->GetRelativePos().left, -50);
    EXPECT_EQ(control_->GetRelativePos().top, 30);

    // Duration 0 lands at the first tick; a control that is not floating gets none.
    now_ = kStart;
    // From left -50, an offset of 5 with duration 0 gives -45 at the first tick.
    MovementDecorate::Create(control_, 5, 5, 0, 0);
    At(0);
    EXPECT_EQ(control_->GetRelativePos().left, -45);
    // button_ was never made floating, so Create refuses it.
    EXPECT_EQ(MovementDecorate::Create(button_, 5, 5, 0, 0), nullptr);
}

TEST_F(Decorates, ScaleRectanglesRoundHalvesAwayFromZero) {
    // The rectangle shrinks by 15% of each size, half from each side: 200 x 0.15 / 2 = 15 and 100
    // x 0.15 / 2 = 7.5, which rounds to 8, so bottom is 100 - 7.5 = 92.5, rounded to 93.
    const RECT shrunk = ScaleDecorate::ShrinkRect(0.15, {0, 0, 200, 100});
    EXPECT_EQ(shrunk.left, 15);
    EXPECT_EQ(shrunk.top, 8);
    EXPECT_EQ(shrunk.right, 185);
    EXPECT_EQ(shrunk.bottom, 93);
    // Halfway between each pair of edges. Halves round away from zero, so -2.5 becomes -3 and not
    // -2.
    const RECT half = ScaleDecorate::LerpRect({0, 0, 1, -1}, {3, 5, 2, -4}, 0.5);
    EXPECT_EQ(half.left, 2);     // 1.5
    EXPECT_EQ(half.top, 3);      // 2.5
    EXPECT_EQ(half.right, 2);    // 1.5
    EXPECT_EQ(half.bottom, -3);  // -2.5
    EXPECT_EQ(ScaleDecorate::MakeDecorateName(2), L"ScaleDecorate_normalimage");
    EXPECT_EQ(ScaleDecorate::MakeDecorateName(15), L"ScaleDecorate_bkimage");
}

// EqualRect returns a BOOL; comparing it with FALSE turns it into a bool.
bool SameRect(const RECT& a, const RECT& b) {
    return ::EqualRect(&a, &b) != FALSE;
}

TEST_F(Decorates, HoverZoomReversesFromTheRectangleReached) {
    Weft::ImageDrawInfo* info = control_->GetBkImageInfo(0);
    const RECT saved = {0, 0, 200, 100};
    const RECT zoomed = ScaleDecorate::ShrinkRect(0.15, saved);
    // saved is the full source rectangle; zoomed is its 15% shrink, {15, 8, 185, 93}.
    info->sourceRect = saved;
    ScaleDecorate* scale = ScaleDecorate::AttachHoverScale(control_, 0.15);
    ASSERT_NE(scale, nullptr);
    // After 100 ms the zoom is part-way, neither at saved nor at zoomed.
    At(100);
    const RECT reached = info->sourceRect;
    EXPECT_FALSE(SameRect(reached, saved));
    EXPECT_FALSE(SameRect(reached, zoomed));

    now_ = kStart;
    // Retarget turns the zoom back toward saved, starting from the rectangle reached, with no jump
    // at the first tick.
    scale->Retarget();
    At(0);
    EXPECT_TRUE(SameRect(info->sourceRect, reached)) << "the way back starts where the zoom stood";
    At(300);
    EXPECT_TRUE(SameRect(info->sourceRect, saved));
    EXPECT_FALSE(timer_->running);

    info->sourceRect = reached;
    now_ = kStart;
    // Restore jumps back to saved and zooms again toward the shrunk rectangle.
    scale->Restore();
    EXPECT_TRUE(SameRect(info->sourceRect, saved)) << "enter again: back to the saved rectangle at once";
    At(300);
    EXPECT_TRUE(SameRect(info->sourceRect, zoomed));

    now_ = kStart;
    // ScaleUp followed by Retarget when the source is already at saved leaves nothing to animate,
    // so the timer stops.
    scale->ScaleUp();
    info->sourceRect = saved;
    scale->Retarget();
    EXPECT_FALSE(timer_->running) << "already at the saved rectangle: only stops";
    control_->ClearDecorates();
}

TEST_F(Decorates, SecondPulseStartsFromTheSavedRectangleAndOnlyItCompletes) {
    Weft::ImageDrawInfo* info = control_->GetBkImageInfo(2);
    const RECT saved = {0, 0, 200, 100};
    info->sourceRect = saved;
    std::vector<std::string> done;
    ScaleDecorate::StartScale(control_, 0.15, [&done] { done.push_back("first"); });
    At(30);
    // The second pulse resets the rectangle to saved and starts over. It reaches the shrunk
    // rectangle 50 ms later (at 80), returns to saved at 130, and only its own completion runs.
    ScaleDecorate::StartScale(control_, 0.15, [&done] { done.push_back("second"); });
    EXPECT_TRUE(SameRect(info->sourceRect, saved));
    At(80);
    EXPECT_TRUE(SameRect(info->sourceRect, ScaleDecorate::ShrinkRect(0.15, saved)));
    EXPECT_TRUE(done.empty()) << "no completion after the first half";
    At(130);
    EXPECT_TRUE(SameRect(info->sourceRect, saved));
    EXPECT_EQ(done, std::vector<std::string>{"second"});
    control_->ClearDecorates();
}

// An animated image of `frames` frames with the given delay.
struct TestImage {
    // Each frame is heap-allocated and added to the image; the destructor frees them through
    // FreeImageData.
    TestImage(int frames, int delay) {
        image.animated = true;
        for (int i = 0; i < frames; ++i) {
            auto* frame = new Weft::ImageData;
            frame->frameDelay = delay;
            image.frames.Add(frame);
        }
        image.frameDelay = delay;
    }
    ~TestImage() { Weft::FreeImageData(&image, false); }
    Weft::ImageData image;
};

TEST_F(Decorates, AnimatedImageKeepsOneClockPerImage) {
    TestImage gif(10, 40);
    // Both controls show one ImageData, and the frame index lives on the image, so two decorates
    // must not advance it twice per delay.
    control_->GetBkImageInfo(0)->image = &gif.image;
    button_->GetBkImageInfo(0)->image = &gif.image;
    CAnimatedImageDecorate* first = CAnimatedImageDecorate::Create(control_, 0);
    ASSERT_NE(CAnimatedImageDecorate::Create(button_, 0), nullptr);
    ASSERT_NE(first, nullptr);

    struct Step {
        int64_t ms;
        int frame;
    } steps[] = {{16, 0}, {32, 0}, {48, 1}, {64, 1}, {80, 2}, {96, 2}};
    for (const Step& step : steps) {
        At(step.ms);
        EXPECT_EQ(gif.image.frameIndex, step.frame) << step.ms << " ms: the image's rate, not twice it";
    }
    // The second decorate takes over and keeps the shared next frame time (120 ms).
    first->Stop();
    At(112);
    EXPECT_EQ(gif.image.frameIndex, 2);
    At(120);
    EXPECT_EQ(gif.image.frameIndex, 3);

    // A stall of 200 ms advances one frame; the next follows 40 ms later.
    At(320);
    EXPECT_EQ(gif.image.frameIndex, 4);
    At(352);
    EXPECT_EQ(gif.image.frameIndex, 4);
    At(360);
    EXPECT_EQ(gif.image.frameIndex, 5);

    // A still image stops it.
    Weft::ImageData still;
    // control_'s decorate was stopped and the button's slot now shows a still image, so nothing is
    // left to animate and the timer stops at the next tick.
    button_->GetBkImageInfo(0)->image = &still;
    At(400);
    EXPECT_FALSE(timer_->running);
    // Detaches the local images before they go out of scope.
    control_->GetBkImageInfo(0)->image = nullptr;
    button_->GetBkImageInfo(0)->image = nullptr;
}

TEST_F(Decorates, ASlowPictureIsTickedEvery16MsAndStepsAtItsFrames) {
    TestImage gif(3, 150);
    control_->GetBkImageInfo(0)->image = &gif.image;
    CAnimatedImageDecorate::Create(control_, 0);
    const int starts = timer_->starts;
    // Ticks at 16 to 144 ms all fall before the 150 ms delay, so the frame stays 0 until the tick
    // at 160.
    for (int64_t ms = 16; ms < 150; ms += 16) {
        At(ms);
        EXPECT_EQ(gif.image.frameIndex, 0) << ms;
    }
    At(160);
    EXPECT_EQ(gif.image.frameIndex, 1);
    EXPECT_EQ(timer_->interval, 16u);
    // The timer keeps its 16 ms interval rather than restarting at the frame delay.
    EXPECT_EQ(timer_->starts, starts) << "the timer keeps its 16 ms between frames";
    control_->ClearDecorates();
    control_->GetBkImageInfo(0)->image = nullptr;
}

TEST_F(Decorates, ShortFrameDelaysPlayAtSixteenMilliseconds) {
    // Both delays are under 16 ms, so each 16 ms tick advances one frame: 0 at 8 ms, 1 at 16,
    // still 1 at 24, 2 at 32.
    for (int delay : {0, 10}) {
        TestImage gif(4, delay);
        control_->GetBkImageInfo(0)->image = &gif.image;
        // The clock is reset each pass because the image's frame clock starts when Create runs.
        now_ = kStart;
        CAnimatedImageDecorate::Create(control_, 0);
        At(8);
        EXPECT_EQ(gif.image.frameIndex, 0) << delay;
        At(16);
        EXPECT_EQ(gif.image.frameIndex, 1) << delay;
        At(24);
        EXPECT_EQ(gif.image.frameIndex, 1) << delay;
        At(32);
        EXPECT_EQ(gif.image.frameIndex, 2) << delay;
        control_->ClearDecorates();
        control_->GetBkImageInfo(0)->image = nullptr;
    }
}

TEST_F(Decorates, AnimatedImageMovesToANewImageAndRewinds) {
    TestImage a(5, 20);
    TestImage b(5, 20);
    control_->GetBkImageInfo(0)->image = &a.image;
    CAnimatedImageDecorate* decorate = CAnimatedImageDecorate::Create(control_, 0);
    At(20);
    EXPECT_EQ(a.image.frameIndex, 1);
    // The decorate notices the new image at the next tick (40). It leaves a at frame 1 and starts
    // b at frame 0 with its clock from 40, so b reaches frame 1 at 60.
    control_->GetBkImageInfo(0)->image = &b.image;
    At(40);
    EXPECT_EQ(a.image.frameIndex, 1);
    EXPECT_EQ(b.image.frameIndex, 0) << "moved at this tick, its clock starts now";
    At(60);
    EXPECT_EQ(b.image.frameIndex, 1);

    // Reset rewinds the frame and stops the timer; Restart at clock 60 resumes, giving frame 1 at
    // 80.
    CAnimatedImageDecorate::Reset(control_, 0);
    EXPECT_EQ(b.image.frameIndex, 0);
    EXPECT_FALSE(timer_->running) << "Reset plays nothing";
    decorate->Restart();
    EXPECT_TRUE(timer_->running) << "Restart plays again";
    At(80);
    EXPECT_EQ(b.image.frameIndex, 1);

    // StopOnControl stops the decorate without removing it, so ClearDecorates still follows.
    CAnimatedImageDecorate::StopOnControl(control_);
    EXPECT_FALSE(timer_->running);
    control_->ClearDecorates();
    control_->GetBkImageInfo(0)->image = nullptr;
}

}  // namespace
