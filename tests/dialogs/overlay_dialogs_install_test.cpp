/*
 * Checks that InstallOverlayDialogs registers dialogs in the library services and drives three of
 * them through one overlay host. The program's acceleration service is swapped for a fake, so the
 * stop overlay can be finished on demand, and both service pointers are put back at the end.
 * Escape on the region choice must answer false, and escape on the real-name dialog must leave the
 * dialog manager empty.
 */
#include "dialogs/overlay_dialogs_install.h"

#include <vector>

#include <gtest/gtest.h>

#include "dialogs/stop_accel_overlay.h"
#include "library/library_services.h"
#include "tests/support/fakes/fake_game_acceleration.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using tarnvex::test::OverlayTestWindow;

TEST(OverlayDialogsInstall, TheGameListsReachTheRegionChoiceTheStopOverlayAndTheVerification) {
    tarnvex::test::ScopedMainThread mainThread;
    OverlayTestWindow window;
    tarnvex::test::FakeGameAcceleration model;
    // Registered() returns a reference, so assigning through it changes the shared services that
    // the installed dialogs read.
    Tarnvex::LibraryServices& services = Tarnvex::LibraryServices::Registered();
    GameAcceleration* const program = services.acceleration;
    services.acceleration = &model;
    InstallOverlayDialogs();
    Tarnvex::ActivationDialogs* dialogs = Tarnvex::LibraryServices::Registered().dialogs;
    ASSERT_NE(dialogs, nullptr);
    std::vector<bool> confirmations;
    dialogs->ShowNodeSelection(GameInfo(), RegionEntry{},
                               [&](bool confirmed, const RegionEntry&) { confirmations.push_back(confirmed); });
    EXPECT_NE(window.Find(L"regionBox"), nullptr);
    window.PressEscape();
    EXPECT_EQ(confirmations, std::vector<bool>{false});

    // With the fake busy, the stop overlay is left waiting; its callback runs once CompleteStop
    // finishes the stop.
    model.busy = true;
    int continued = 0;
    dialogs->ShowStopAccelOverlay(tarnvex::AccelError::UserStop, tarnvex::kUserStopText, [&] { ++continued; });
    EXPECT_TRUE(StopAccelOverlay::IsShowing());
    model.CompleteStop();
    EXPECT_EQ(continued, 1);

    dialogs->ShowRealNameAuth();
    EXPECT_NE(window.Find(L"idcard_edit"), nullptr);
    window.PressEscape();
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());

    services.dialogs = nullptr;
    services.acceleration = program;
}

}  // namespace
