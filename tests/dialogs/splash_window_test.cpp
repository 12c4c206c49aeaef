/*
 * Plays the splash window against a fake frame timer installed in SetUp, so each Tick runs exactly
 * one step and the tests decide when frames advance. The screen pixel at the window's centre,
 * compared with FrameColour, shows which frame is presented. SetMainWindowSource hands the splash
 * the window it reveals when the play ends, and TearDown removes both the timer and the source.
 * The tests cover frame order, fixed size and style, the handover, a single category fetch per
 * process, GDI-only drawing and closing without a main window.
 */
#include "dialogs/splash_window.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/memory_use.h"

namespace {

using tarnvex::test::PumpMessagesFor;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::PumpRepaintingUntil;
using tarnvex::test::StandinService;

// Counting requests to this path shows how many times the categories were fetched.
constexpr char kCategoriesPath[] = "/api/pcGame/recommendCategories";

// The opaque centre of frame `index` as the frame script draws it, as 0xRRGGBB.
uint32_t FrameColour(int index) {
    // Worked example: index 1 gives red 0x26, green 0xBC and blue 0x45, so 0x26BC45; index 33
    // gives 0xE63CE5. Red rises by 6 with each index, so frames 1 to 33 all differ.
    return static_cast<uint32_t>((0x20 + 6 * index) << 16 | (0xC0 - 4 * index) << 8 | (0x40 + 5 * index));
}

// The screen's colour at the centre of the window, as 0xRRGGBB.
uint32_t ScreenAtCentre(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    const HDC screen = ::GetDC(nullptr);
    // Reads the composited screen, not the window's own bitmap, so the result includes whatever
    // lies under a window that presents nothing.
    const COLORREF pixel = ::GetPixel(screen, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ::ReleaseDC(nullptr, screen);
    // GetPixel returns 0x00BBGGRR; the channels are reassembled as 0xRRGGBB to match FrameColour.
    return static_cast<uint32_t>(GetRValue(pixel)) << 16 | GetGValue(pixel) << 8 | GetBValue(pixel);
}

class Splash : public tarnvex::test::StandinServiceTest {
protected:
    Splash() : dataFolder_(data_.path()) {}

    void SetUp() override {
        StandinServiceTest::SetUp();
        tarnvex::test::PrepareTestToolkit();
        // The fake start records the interval, keeps the tick to run by hand and marks the key
        // live with a non-zero id; returning true reports that the timer started.
        SplashWindow::SetTimer(
            {[this](utility::MainThreadTimerKey& key, uint32_t intervalMs, std::function<void()> tick) {
                 interval_ = intervalMs;
                 tick_ = std::move(tick);
                 key.id = 1;
                 return true;
             },
             [this](utility::MainThreadTimerKey& key) {
                 // Cancelling clears the id and drops the tick, which is how Tick learns that the
                 // splash stopped its timer.
                 key.id = 0;
                 tick_ = nullptr;
             }});
    }
    void TearDown() override {
        // The lambdas capture this fixture, so the timer and the source are reset before it goes
        // away.
        SplashWindow::SetTimer({});
        SplashWindow::SetMainWindowSource(nullptr);
        StandinServiceTest::TearDown();
    }

    // One tick of the frame timer; false when the splash no longer runs one.
    bool Tick() {
        if (!tick_) return false;
        // The tick is copied before it runs because the closing tick cancels the timer, which
        // resets tick_; calling through the copy keeps the running function alive.
        std::function<void()> tick = tick_;
        tick();
        return true;
    }
    // A repaint presents the frame the splash holds again, so a frame never drawn never shows.
    bool WaitForColour(HWND window, uint32_t colour) {
        return PumpRepaintingUntil(window, [&] { return ScreenAtCentre(window) == colour; });
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder data_;
    AppPaths::ScopedOverride dataFolder_;
    std::function<void()> tick_;
    // Stays 0 until the splash starts its timer.
    uint32_t interval_ = 0;
};

TEST_F(Splash, PlaysEachFrameOnceThenHandsOverToTheMainWindowAndFetchesTheCategoriesOncePerProcess) {
    // The main window is hidden first, so its visibility after the last tick shows the handover.
    tarnvex::test::OverlayTestWindow main;
    ::ShowWindow(main.GetHWND(), SW_HIDE);
    SplashWindow::SetMainWindowSource([&] { return main.GetHWND(); });

    // A frame that cannot be decoded when its tick comes.
    size_t size = 0;
    // Frame 5's real bytes are saved before being replaced with text that cannot decode, so they
    // can be put back after Show.
    void* original = Weft::ReadResourceFile(L"splash/00005.png", &size);
    ASSERT_NE(original, nullptr);
    const std::string frame5(static_cast<const char*>(original), size);
    std::free(original);
    Weft::AddArchiveFile(L"splash/00005.png", "not a picture", 13);
    SplashWindow* splash = SplashWindow::Show();
    ASSERT_NE(splash, nullptr);
    const HWND window = splash->GetHWND();
    // The frames were decoded as the window was made: what the package holds later changes
    // nothing, neither the broken frame 5 mended nor frame 3 broken.
    size_t size3 = 0;
    void* original3 = Weft::ReadResourceFile(L"splash/00003.png", &size3);
    ASSERT_NE(original3, nullptr);
    const std::string frame3(static_cast<const char*>(original3), size3);
    std::free(original3);
    // Restoring frame 5 and breaking frame 3 after Show proves the frames were decoded at
    // creation: frame 3 still plays and frame 5 stays broken.
    Weft::AddArchiveFile(L"splash/00005.png", frame5.data(), frame5.size());
    Weft::AddArchiveFile(L"splash/00003.png", "not a picture", 13);
    EXPECT_EQ(interval_, SplashWindow::kIntervalMs);
    EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, SplashWindow::kSize);
    EXPECT_EQ(rect.bottom - rect.top, SplashWindow::kSize);
    MINMAXINFO limits = {};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // The minimum and maximum track sizes are both 300 by 300, so the window cannot be resized.
    EXPECT_EQ(limits.ptMinTrackSize.x, 300);
    EXPECT_EQ(limits.ptMinTrackSize.y, 300);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 300);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 300);

    // Tick 1: the package has no frame 0.
    ASSERT_TRUE(Tick());
    PumpMessagesFor(std::chrono::milliseconds(50));
    // Whatever the screen shows after the frameless first tick must match none of frames 1 to 33;
    // ticks 2 to 34 then present frames 1 to 33.
    const uint32_t below = ScreenAtCentre(window);
    for (int index = 1; index <= 33; ++index)
        EXPECT_NE(below, FrameColour(index)) << index;
    for (int index = 1; index <= 33; ++index) {
        ASSERT_TRUE(Tick());
        // Frame 5 failed to decode, so the screen keeps frame 4 from the previous tick; a plain
        // pump is enough because the colour must not change.
        if (index == 5) {
            PumpMessagesFor(std::chrono::milliseconds(50));
            EXPECT_EQ(ScreenAtCentre(window), FrameColour(4)) << "the broken frame leaves the one before";
            continue;
        }
        EXPECT_TRUE(WaitForColour(window, FrameColour(index))) << index << ": " << std::hex << ScreenAtCentre(window);
    }
    // The main window stays hidden while frames are still playing.
    EXPECT_FALSE(::IsWindowVisible(main.GetHWND()));
    // Frame 3 is put back so the archive holds the real frames again.
    Weft::AddArchiveFile(L"splash/00003.png", frame3.data(), frame3.size());

    // Tick 35.
    ASSERT_TRUE(Tick());
    // Tick 35 ends the play: the timer is cancelled, so a further tick finds nothing, and the main
    // window is shown.
    EXPECT_FALSE(Tick()) << "the timer stopped";
    EXPECT_TRUE(::IsWindowVisible(main.GetHWND()));
    EXPECT_TRUE(PumpMessagesUntil([&] { return !::IsWindow(window); }));
    // The first play leads to exactly one category fetch.
    EXPECT_TRUE(PumpMessagesUntil([] { return StandinService::Requests(kCategoriesPath).size() == 1; }));

    // A second splash plays to its end without a second fetch.
    ::ShowWindow(main.GetHWND(), SW_HIDE);
    // A second splash in the same process runs the same kFrameCount + 1 ticks; the 200 ms pump
    // afterwards gives any late fetch time to show up.
    splash = SplashWindow::Show();
    ASSERT_NE(splash, nullptr);
    const HWND second = splash->GetHWND();
    for (int tick = 1; tick <= SplashWindow::kFrameCount + 1; ++tick)
        ASSERT_TRUE(Tick()) << tick;
    EXPECT_TRUE(::IsWindowVisible(main.GetHWND()));
    EXPECT_TRUE(PumpMessagesUntil([&] { return !::IsWindow(second); }));
    PumpMessagesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(StandinService::Requests(kCategoriesPath).size(), 1u);
}

// The splash shows only its frames, copied through GDI: its empty layout is drawn without
// Direct2D, whose first target takes seconds under Wine and would stall the play.
TEST_F(Splash, DrawsItsLayoutWithoutADirect2DPass) {
    // The toolkit answers this message with the size of one kind of memory it holds for the
    // window.
    const UINT message = Weft::MemoryUseMessage();
    const auto measure = [message](HWND window, Weft::MemoryItem item) {
        return static_cast<size_t>(::SendMessageW(window, message, static_cast<WPARAM>(item), 0));
    };
    SplashWindow* splash = SplashWindow::Show();
    ASSERT_NE(splash, nullptr);
    const HWND window = splash->GetHWND();
    const size_t bitmapsBefore = measure(window, Weft::MemoryItem::kWindowBitmaps);
    const size_t targetsBefore = measure(window, Weft::MemoryItem::kRenderTargets);
    // The layered window's own bitmap appears with its first paint.
    ASSERT_TRUE(PumpMessagesUntil([&] { return measure(window, Weft::MemoryItem::kWindowBitmaps) > bitmapsBefore; }));
    PumpMessagesFor(std::chrono::milliseconds(50));
    // One 32-bit bitmap of the splash size in KiB. A side of 300 gives 360000 bytes, which is 351
    // after integer division, and the +1 absorbs the dropped fraction.
    const size_t oneBitmapKib = SplashWindow::kSize * SplashWindow::kSize * 4 / 1024;
    EXPECT_LE(measure(window, Weft::MemoryItem::kWindowBitmaps) - bitmapsBefore, oneBitmapKib + 1);
    // An unchanged render-target count shows the paint never went through Direct2D.
    EXPECT_EQ(targetsBefore, measure(window, Weft::MemoryItem::kRenderTargets)) << "a Direct2D pass made a target";
    // The play is run to its end so the window closes within the test.
    for (int tick = 1; tick <= SplashWindow::kFrameCount + 1; ++tick)
        ASSERT_TRUE(Tick()) << tick;
    EXPECT_TRUE(PumpMessagesUntil([&] { return !::IsWindow(window); }));
}

// No main window source is set here, so the last tick has nothing to reveal.
TEST_F(Splash, WithoutAMainWindowItOnlyCloses) {
    SplashWindow* splash = SplashWindow::Show();
    ASSERT_NE(splash, nullptr);
    const HWND window = splash->GetHWND();
    for (int tick = 1; tick <= SplashWindow::kFrameCount + 1; ++tick)
        ASSERT_TRUE(Tick()) << tick;
    // After the last tick the timer is gone, and the window closes with nothing shown in its
    // place.
    EXPECT_FALSE(Tick());
    EXPECT_TRUE(PumpMessagesUntil([&] { return !::IsWindow(window); }));
}

}  // namespace
