#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace {

using toolkit_test::Backend;
using toolkit_test::G;
using toolkit_test::PixelSurface;
using Weft::CWindowManagerUI;

// Pixels of row `y` from `left` to `right` (exclusive) whose green lies between the
// purple of the icon (0x3F) and the white of its inner outline: the blurred edge.
int Blended(const PixelSurface& surface, int y, int left, int right) {
    int count = 0;
    for (int x = left; x < right; ++x) {
        const int green = G(surface.At(x, y));
        count += green > 0x3F + 24 && green < 0xFF - 24 ? 1 : 0;
    }
    return count;
}

class SkinIcons : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        CWindowManagerUI::SetResourcePath(nullptr);
        Weft::LoadSkinArchiveResource(Weft::kSkinArchiveResourceId, L"multi_language.tsv");
    }
    void TearDown() override {
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    tarnvex::test::ScopedMainThread mainThread;
    CWindowManagerUI manager;
    // Images are cached by name: the single-size copy needs a window of its own.
    CWindowManagerUI singleSizeManager;
};

// A window at 200 %: the 28-pixel icon is drawn from its double-size copy, pixel for
// pixel, so the white outline inside it starts within one pixel. Beside it the same icon
// drawn from the single-size copy (the owner's no-scaling flag) and stretched to the same
// size: its edge runs over two pixels and more. The picture shows both.
TEST_P(SkinIcons, DoubleSizeCopyKeepsIconEdgesSharpAtTwoHundredPercent) {
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(2.0f);
    PixelSurface surface(120, 56);
    const RECT sharpControl = {0, 0, 56, 56};
    const RECT stretchedControl = {60, 0, 116, 56};
    const RECT paint = {0, 0, 120, 56};
    Weft::ImageDrawInfo sharp(L"img/icon_purple.png");
    Weft::ImageDrawInfo stretched(L"img/icon_purple.png");
    stretched.noDpiScale = true;
    ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, [&](HDC dc) {
        EXPECT_TRUE(Weft::CCanvas::PaintImage(dc, &manager, sharpControl, paint, sharp));
        EXPECT_TRUE(Weft::CCanvas::PaintImage(dc, &singleSizeManager, stretchedControl, paint, stretched));
    }));
    surface.SavePng(L"skin_icon_200_" + std::wstring(GetParam() == Backend::kDirect2D ? L"Direct2D" : L"Gdi"));
    ASSERT_NE(sharp.image, nullptr);
    ASSERT_NE(stretched.image, nullptr);
    EXPECT_EQ(sharp.image->width, 56);
    EXPECT_EQ(stretched.image->width, 28);
    // The outline's left edge lies at x 13.5 of the double-size icon, 6.75 of the single one.
    EXPECT_LE(Blended(surface, 28, 6, 16), 1);
    EXPECT_GE(Blended(surface, 28, 66, 76), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends,
                         SkinIcons,
                         ::testing::Values(Backend::kDirect2D, Backend::kGdi),
                         [](const auto& info) { return toolkit_test::BackendName(info.param); });

}  // namespace
