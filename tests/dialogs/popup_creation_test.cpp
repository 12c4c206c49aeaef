// The splash and the corner notifier when their window's creation fails after the window
// procedure has already seen it, as it does without a display.

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "dialogs/notifier_window.h"
#include "dialogs/splash_window.h"
#include "tests/support/fakes/double_delete_watch.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/refused_creation.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"

namespace {

using tarnvex::test::RefusedCreation;

TEST(PopupCreation, AWindowThatFailsAfterItsProcedureRanIsDeletedOnceAndTheNotifierStillCompletes) {
    tarnvex::test::ScopedMainThread mainThread;
    // The toolkit is prepared once, before either window is attempted.
    tarnvex::test::PrepareTestToolkit();
    {
        SCOPED_TRACE("splash");
        tarnvex::test::LogCapture log;
        // Creation of this class is refused after the window procedure has seen WM_NCCREATE; both
        // that message and WM_NCDESTROY must have reached it. DoubleDeleteWatch counts objects
        // deleted twice, and that count must stay at zero.
        RefusedCreation refused(L"SplashWindow");
        ASSERT_TRUE(refused.hooked());
        tarnvex::test::DoubleDeleteWatch watch;
        EXPECT_EQ(SplashWindow::Show(), nullptr);
        EXPECT_EQ(watch.doubles(), 0u);
        EXPECT_TRUE(RefusedCreation::Saw(WM_NCCREATE) && RefusedCreation::Saw(WM_NCDESTROY));
        EXPECT_TRUE(log.contains(L"SplashWindow::Show: the window cannot be created"));
    }
    {
        SCOPED_TRACE("notifier");
        tarnvex::test::LogCapture log;
        RefusedCreation refused(L"NotifierWindow");
        ASSERT_TRUE(refused.hooked());
        int completions = 0;
        tarnvex::test::DoubleDeleteWatch watch;
        // Show has no window to make, yet the completion must already have run exactly once when
        // Show returns, since the count is checked straight after.
        NotifierWindow::Show([&completions] { ++completions; }, L"title", L"message");
        EXPECT_EQ(watch.doubles(), 0u);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(RefusedCreation::Saw(WM_NCCREATE) && RefusedCreation::Saw(WM_NCDESTROY));
        EXPECT_TRUE(log.contains(L"NotifierWindow::Show: the window cannot be created"));
    }
}

}  // namespace
