// The stop overlay in front of the program's acceleration model, which runs the real
// engine host with our engine.

#include <windows.h>

#include <gtest/gtest.h>

#include "accel/game_acceleration_model.h"
#include "dialogs/stop_accel_overlay.h"
#include "foundation/files/app_paths.h"
#include "foundation/win/win_handle.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/patience.h"
#include "tests/support/programs/engine_host_process.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::AccelError;
using tarnvex::test::PumpMessagesUntil;

// The message handed to the overlay along with the app-exit reason.
constexpr wchar_t kExitText[] = L"应用退出";

TEST(StopOverlayWithTheEngine, StopsTheRunningAccelerationThenContinuesOnce) {
    tarnvex::test::ScopedMainThread mainThread;
    tarnvex::test::TempFolder folder;
    AppPaths::ScopedOverride dataFolder(folder.path());
    tarnvex::test::OverlayTestWindow window;
    GameAccelerationModel model;
    GameInfo game;
    game.internalId = 4242;
    game.gameId = L"4242";
    game.detail.id = 4242;
    game.detail.gameName = L"Stand-in game";

    int samples = 0;
    std::vector<AccelError> stops;
    // Starts a real acceleration: the sample callback counts statistics, and the stop callback
    // keeps each reason it is given.
    ASSERT_TRUE(model.StartAcceleration(
        game.gameId, game, RegionEntry{L"3", L"asia", L"asia", {}}, {}, {},
        [&samples](const GameInfo&, const NetSample&) { ++samples; },
        [&stops](const GameInfo&, AccelError reason, const std::wstring&, uint64_t, const AvgNetStats&) {
            stops.push_back(reason);
        }));
    // The engine host started for this acceleration is opened with wait and query rights, so its
    // exit can be checked after the stop.
    const DWORD host = tarnvex::test::RunningEngineHost();
    ASSERT_NE(host, 0u);
    utility::UniqueHandle hostProcess(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, host));
    ASSERT_TRUE(hostProcess);
    // Running: the engine's first statistics have arrived.
    ASSERT_TRUE(PumpMessagesUntil([&samples] { return samples > 0; }));

    int continuations = 0;
    // The continuation checks, as it runs, that the model is no longer busy and the overlay has
    // already closed, so it must come after both.
    StopAccelOverlay::Show(model, AccelError::AppExit, kExitText, [&] {
        EXPECT_FALSE(model.IsBusy());
        EXPECT_FALSE(StopAccelOverlay::IsShowing());
        ++continuations;
    });
    EXPECT_TRUE(StopAccelOverlay::IsShowing());
    ASSERT_TRUE(PumpMessagesUntil([&continuations] { return continuations > 0; }));
    // Exactly one stop, carrying the app-exit reason given to the overlay.
    EXPECT_EQ(stops, std::vector<AccelError>{AccelError::AppExit});
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());

    // The host must exit on its own within the test patience, with exit code 0; exitCode starts at
    // 1 so an unset value cannot pass.
    ASSERT_EQ(::WaitForSingleObject(hostProcess.get(), static_cast<DWORD>(tarnvex::test::kPatience.count())),
              WAIT_OBJECT_0);
    DWORD exitCode = 1;
    ASSERT_TRUE(::GetExitCodeProcess(hostProcess.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
    // Whatever else the loop still held changes nothing.
    window.Repaint();
    // The repaint before this runs whatever the loop still held, and the continuation count must
    // stay 1.
    EXPECT_EQ(continuations, 1);
}

}  // namespace
