/*
 * Checks the spinner control in three ways. Its angle moves 3 degrees per Tick, but only while
 * started. The ring image loads through the window manager once per distinct name. The ring is
 * drawn or left out depending on the paint backend and on whether the spinner is running. The
 * fixture writes a ring image whose only ink is a red 10 x 10 square near the top, points the
 * resource path at the temporary folder so the bare name resolves, and places the spinner over the
 * whole surface.
 */
#include "library/ui/accel_animation.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::Backend;
using toolkit_test::PixelSurface;
using Weft::CAccelAnimationUI;

// The spinner, its ring image and every test surface share this side, so the ring covers the
// painted area exactly.
constexpr int kSize = 48;
constexpr uint32_t kBlue = 0xFF0000FF;

// A spinner of 48 x 48 on a blue background whose ring is transparent but for a red
// square at the top, in a temporary resource folder.
class AccelAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Weft::InstallCanvasLink();
        std::vector<uint32_t> pixels(kSize * kSize, 0);
        // Rows 2 to 11 and columns 19 to 28 give a square of 100 pixels near the top middle; every
        // other pixel stays fully transparent.
        for (int y = 2; y < 12; ++y)
            for (int x = 19; x < 29; ++x)
                pixels[y * kSize + x] = 0xFFFF0000;
        ASSERT_TRUE(toolkit_test::WritePng(folder_.file(L"ring.png"), pixels.data(), kSize, kSize));
        // The path is set before the ringimage attribute because setting that attribute loads the
        // file by its relative name at once.
        Weft::CWindowManagerUI::SetResourcePath(folder_.path().c_str());
        spinner_.SetManager(&manager_, nullptr, false);
        spinner_.SetBkColor(kBlue);
        spinner_.SetAttribute(L"ringimage", L"ring.png");
        spinner_.SetPos(RECT{0, 0, kSize, kSize}, false);
    }
    // The resource path is static on the manager class, so it is cleared for the tests that follow
    // the deletion of the folder.
    void TearDown() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    // Each paint starts on white, so any blue pixel comes from the spinner's background. A failed
    // paint is recorded without ending the test, and the surface is saved for inspection either
    // way.
    std::unique_ptr<PixelSurface> Paint(Backend backend, const std::wstring& name) {
        auto surface = std::make_unique<PixelSurface>(kSize, kSize);
        surface->Fill(0xFFFFFFFF);
        const RECT all = {0, 0, kSize, kSize};
        EXPECT_TRUE(
            toolkit_test::Paint(backend, manager_, *surface, [&](HDC dc) { spinner_.Paint(dc, all, nullptr); }));
        surface->SavePng(name);
        return surface;
    }
    // Red pixels in the rectangle.
    static int Red(const PixelSurface& surface, const RECT& region) {
        return toolkit_test::CountTinted(surface, 0xFF0000, region);
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    Weft::CWindowManagerUI manager_;
    CAccelAnimationUI spinner_;
};

TEST_F(AccelAnimationTest, TheAngleStepsByThreeAndWrapsToZero) {
    EXPECT_EQ(spinner_.QueryInterfaceByName(L"AccelAnimation"), &spinner_);
    EXPECT_FALSE(spinner_.IsMouseEnabled());
    spinner_.Tick();
    EXPECT_EQ(spinner_.GetAngle(), 0.0f) << "a stopped spinner does not turn";
    spinner_.Start();
    std::vector<float> angles;
    // 120 ticks of 3 degrees make 360: entries 0 to 118 hold 3 to 357, and the last wraps to 0
    // rather than reaching 360.
    for (int i = 0; i < 120; ++i) {
        spinner_.Tick();
        angles.push_back(spinner_.GetAngle());
    }
    for (int i = 0; i < 119; ++i)
        EXPECT_EQ(angles[i], 3.0f * (i + 1)) << i;
    EXPECT_EQ(angles.back(), 0.0f);
    // One more tick gives 3; a second Start keeps it, while Start after Stop resets the angle to
    // 0, and a repeated Stop is tolerated.
    spinner_.Tick();
    spinner_.Start();
    EXPECT_EQ(spinner_.GetAngle(), 3.0f) << "Start while running changes nothing";
    spinner_.Stop();
    spinner_.Stop();
    spinner_.Start();
    EXPECT_EQ(spinner_.GetAngle(), 0.0f);
    spinner_.Stop();
}

TEST_F(AccelAnimationTest, TheSameRingImageLoadsOnce) {
    const Weft::CWeftString key = Weft::CWindowManagerUI::MakeImageKey(L"ring.png", 0);
    ASSERT_NE(manager_.GetImage(key), nullptr) << "loaded when set";
    // Forgotten by the window: a second load would bring it back.
    manager_.RemoveImage(key, false);
    manager_.RemoveImage(key, true);
    spinner_.SetAttribute(L"ringimage", L"ring.png");
    EXPECT_EQ(manager_.GetImage(key), nullptr) << "the same name again loads nothing";
    // A copy under another name gives a real file with a different key, so the skip above depends
    // on the name and not on a failed load.
    ASSERT_TRUE(::CopyFileW(folder_.file(L"ring.png").c_str(), folder_.file(L"other.png").c_str(), FALSE));
    spinner_.SetAttribute(L"ringimage", L"other.png");
    EXPECT_NE(manager_.GetImage(Weft::CWindowManagerUI::MakeImageKey(L"other.png", 0)), nullptr) << "a new name loads";
}

TEST_F(AccelAnimationTest, GdiShowsTheBackgroundAlone) {
    spinner_.Start();
    auto surface = Paint(Backend::kGdi, L"spinner_gdi");
    EXPECT_EQ(Red(*surface, RECT{0, 0, kSize, kSize}), 0);
    // Under GDI the ring is not drawn even while started; the centre keeps the spinner's
    // background with a full blue channel.
    EXPECT_EQ(toolkit_test::B(surface->At(kSize / 2, kSize / 2)), 255);
    spinner_.Stop();
}

TEST_F(AccelAnimationTest, TheRingsInkTurnsWithTheAngleAndGoesOnStop) {
    spinner_.Start();
    auto upright = Paint(Backend::kDirect2D, L"spinner_0");
    // The square's centre (23.5, 6.5) turned a quarter about (24, 24) lands at (41.5, 23.5),
    // inside right; asking for more than 40 of the 100 pixels wants a clear part of the square.
    const RECT top = {16, 0, 32, 14};
    const RECT right = {34, 16, 48, 32};
    EXPECT_GT(Red(*upright, top), 40);
    EXPECT_EQ(Red(*upright, right), 0);
    // 30 ticks of 3 degrees turn the ring 90 degrees.
    for (int i = 0; i < 30; ++i)
        spinner_.Tick();
    auto turned = Paint(Backend::kDirect2D, L"spinner_90");
    EXPECT_EQ(Red(*turned, top), 0);
    EXPECT_GT(Red(*turned, right), 40);
    // The saved transform came back: the background is still where it was.
    EXPECT_EQ(toolkit_test::B(turned->At(2, kSize - 3)), 255);
    spinner_.Stop();
    auto stopped = Paint(Backend::kDirect2D, L"spinner_stopped");
    // Zero red anywhere shows the ring is not drawn at all after Stop; a mere reset to 0 degrees
    // would leave red in the top region.
    EXPECT_EQ(Red(*stopped, RECT{0, 0, kSize, kSize}), 0);
}

}  // namespace
