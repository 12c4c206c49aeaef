/*
 * Checks the stop-acceleration overlay against a fake acceleration model and a fake animation
 * clock, both installed in the fixture's constructor. Show asks the model for one stop and shows a
 * spinner; model.CompleteStop finishes that stop, which should close the overlay and run the
 * continuation once. Tick advances the clock and fires the animation timer, so the tests can
 * sample the spinner's colour frame by frame. The destructor re-initialises the overlay manager
 * with no window, so nothing points into the destroyed test window.
 */
#include "dialogs/stop_accel_overlay.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/fake_animation_timer.h"
#include "tests/support/fakes/fake_game_acceleration.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/render/animation/animation_scheduler.h"
#include "window_base/kv_message_box.h"

namespace {

using tarnvex::AccelError;
using tarnvex::test::OverlayTestWindow;
using toolkit_test::PixelSurface;

// now_ counts in units of which kMs make one millisecond, so its start of 5000 * kMs is 5000 ms.
constexpr int64_t kMs = 1000000;
constexpr wchar_t kExitText[] = L"应用退出";

class StopOverlay : public ::testing::Test {
protected:
    StopOverlay() {
        auto timer = std::make_unique<toolkit_test::FakeAnimationTimer>();
        timer_ = timer.get();
        // The scheduler reads time only from now_ and runs only when Tick fires the fake timer, so
        // animation frames are fully under the test's control.
        Weft::AnimationScheduler::Instance().SetTimerAndClockForTesting(std::move(timer), [this] { return now_; });
        // A busy model with a current game is one the overlay should stop.
        model.busy = true;
        model.currentGame.internalId = 7;
    }
    // The destructor body runs before the members are destroyed, so the manager lets go of this
    // fixture's window while it still exists.
    ~StopOverlay() override { OverlayDialogManager::GetInstance().Init(nullptr, nullptr); }
    // A continuation that counts its runs.
    std::function<void()> Counting() {
        return [this] { ++continuations; };
    }
    Weft::CContainerUI* Container() {
        return static_cast<Weft::CContainerUI*>(window.OverlayRoot()->QueryInterfaceByName(L"Container"));
    }
    void Tick(int64_t ms) {
        now_ += ms * kMs;
        // The callback fires only while the scheduler keeps its timer running, as a real timer
        // would.
        if (timer_->running) timer_->callback();
    }

    tarnvex::test::ScopedMainThread mainThread;
    OverlayTestWindow window;
    tarnvex::test::FakeGameAcceleration model;
    toolkit_test::FakeAnimationTimer* timer_ = nullptr;
    int64_t now_ = 5000 * kMs;
    int continuations = 0;
};

TEST_F(StopOverlay, TheSpinnerPlaysWhileTheOneStopRunsAndTheCompletionClosesIt) {
    StopAccelOverlay::Show(model, AccelError::AppExit, kExitText, Counting());
    ASSERT_TRUE(StopAccelOverlay::IsShowing());
    ASSERT_EQ(model.stops.size(), 1u);
    EXPECT_EQ(model.stops[0].reason, AccelError::AppExit);
    EXPECT_EQ(model.stops[0].message, kExitText);

    Weft::CControlUI* spinner = window.GetManager().FindSubControlByName(window.OverlayRoot(), L"stop_accel_spinner");
    ASSERT_NE(spinner, nullptr);
    window.Repaint();
    const RECT pos = spinner->GetPos();
    const int x = (pos.left + pos.right) / 2;
    const int y = (pos.top + pos.bottom) / 2;
    // Frames of 150 ms: bright, middle, dark, middle.
    const struct {
        int64_t afterMs;
        uint32_t colour;
    } frames[] = {{0, 0x16D998}, {160, 0x12B47E}, {150, 0x0E8F64}, {150, 0x12B47E}, {150, 0x16D998}};
    for (const auto& frame : frames) {
        Tick(frame.afterMs);
        PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
        window.Capture(surface, L"stop_overlay_spinner");
        // The alpha byte is masked off before comparing.
        EXPECT_EQ(surface.At(x, y) & 0xFFFFFF, frame.colour) << frame.afterMs;
    }

    // Escape is no way out, and a second request is ignored with its continuation.
    window.PressEscape();
    EXPECT_TRUE(StopAccelOverlay::IsShowing());
    // The sentinel shows that the second request's continuation is dropped rather than stored:
    // once the local reference is reset, nothing else holds it.
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watched = sentinel;
    StopAccelOverlay::Show(model, AccelError::Logout, L"退出登录", [this, sentinel] { ++continuations; });
    sentinel.reset();
    EXPECT_TRUE(watched.expired());
    // Still one stop and one overlay in the container.
    EXPECT_EQ(model.stops.size(), 1u);
    EXPECT_EQ(Container()->GetCount(), 1);

    // Completing the stop closes the overlay, empties the manager and runs only the first
    // continuation.
    model.CompleteStop();
    EXPECT_FALSE(StopAccelOverlay::IsShowing());
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
    EXPECT_EQ(continuations, 1);
}

TEST_F(StopOverlay, NothingToWaitForClosesAtOnceWithoutAStopOrTheContinuation) {
    // An idle model has nothing to stop, and a busy one whose stop is already claimed is left to
    // that stop. In both cases no stop is requested, nothing shows and the continuation never
    // runs.
    const struct {
        const char* what;
        bool busy;
        bool claimed;
    } cases[] = {{"idle model", false, false}, {"another stop running", true, true}};
    for (const auto& c : cases) {
        model.busy = c.busy;
        model.stopClaimed = c.claimed;
        StopAccelOverlay::Show(model, AccelError::UserStop, L"用户主动停止加速", Counting());
        EXPECT_TRUE(model.stops.empty()) << c.what;
        EXPECT_FALSE(StopAccelOverlay::IsShowing()) << c.what;
        EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty()) << c.what;
    }
    EXPECT_EQ(continuations, 0);
}

TEST_F(StopOverlay, AStopCompletingUnderAnotherDialogStillClosesTheSpinnerAndContinues) {
    StopAccelOverlay::Show(model, AccelError::AppExit, kExitText, Counting());
    auto notice = KvMessageBox::Create();
    notice->SetText(L"on top");
    std::vector<int> noticeResults;
    notice->Show(true, [&](MessageBoxResult result) { noticeResults.push_back(result); });
    // The notice is the second item in the container, above the spinner's overlay.
    Weft::CControlUI* noticeRoot = Container()->GetItemAtIndex(1);

    // The stop completes while the notice is on top; the spinner's overlay is still removed from
    // underneath, leaving the notice as the only item, visible and unanswered.
    model.CompleteStop();
    EXPECT_EQ(continuations, 1);
    EXPECT_FALSE(StopAccelOverlay::IsShowing());
    ASSERT_EQ(Container()->GetCount(), 1);
    EXPECT_EQ(Container()->GetItemAtIndex(0), noticeRoot);
    EXPECT_TRUE(noticeRoot->IsVisible());
    EXPECT_TRUE(noticeResults.empty());

    // The next request is heard.
    model.busy = true;
    // The model is busy again, so this Show requests a second stop.
    StopAccelOverlay::Show(model, AccelError::AppExit, kExitText, Counting());
    EXPECT_TRUE(StopAccelOverlay::IsShowing());
    EXPECT_EQ(model.stops.size(), 2u);
    model.CompleteStop();
    EXPECT_EQ(continuations, 2);
}

TEST_F(StopOverlay, AnOverlayDroppedWithItsWindowLetsTheNextRequestThrough) {
    StopAccelOverlay::Show(model, AccelError::AppExit, kExitText, Counting());
    // Re-initialising the manager with the window drops the overlay it was showing, and IsShowing
    // reflects that at once.
    OverlayDialogManager::GetInstance().Init(&window.GetManager(), &window);
    EXPECT_FALSE(StopAccelOverlay::IsShowing());
    // The stop completing after the drop closes nothing and continues nothing.
    model.CompleteStop();
    // Only the continuation of a request still showing runs, so the dropped one stays at 0.
    EXPECT_EQ(continuations, 0);
    model.busy = true;
    // After the drop, a new request shows and asks for a stop again, and its completion runs its
    // continuation once.
    StopAccelOverlay::Show(model, AccelError::AppExit, kExitText, Counting());
    EXPECT_TRUE(StopAccelOverlay::IsShowing());
    model.CompleteStop();
    EXPECT_EQ(continuations, 1);
}

}  // namespace
