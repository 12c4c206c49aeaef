/*
 * Pixel tests for CCanvas shape primitives: solid and gradient fills, rectangle and line outlines,
 * rounded rectangles and clip scopes. CanvasShapes runs each case on Direct2D and GDI through
 * toolkit_test::Paint and saves a PNG per backend. GdiCanvas draws straight onto a surface's DC
 * and swaps the msimg32 function table, so the fallbacks used when GradientFill or AlphaBlend are
 * missing get exercised. Its TearDown restores the real table so no override outlives a test.
 * Colours are mostly compared through Rgb, since GDI leaves the alpha byte untouched.
 */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/image/image_decoder.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/gdi/msimg32_functions.h"

namespace {

using toolkit_test::A;
using toolkit_test::B;
using toolkit_test::Backend;
using toolkit_test::G;
using toolkit_test::PixelSurface;
using toolkit_test::R;
using Weft::CCanvas;
using Weft::CClipScope;

// GDI leaves the alpha byte of a DIB as it finds it; colours are compared without it.
uint32_t Rgb(uint32_t pixel) {
    // Drops the top byte, e.g. 0x8000FF00 becomes 0x0000FF00.
    return pixel & 0x00FFFFFF;
}

class CanvasShapes : public ::testing::TestWithParam<Backend> {
protected:
    // ASSERT in this void helper stops the helper, not the caller; the failure is still recorded
    // on the test.
    void Draw(PixelSurface& surface, const std::function<void(HDC)>& draw) {
        ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, draw));
    }
    void Save(const PixelSurface& surface, const std::string& name) const {
        const std::string file = name + "_" + toolkit_test::BackendName(GetParam());
        surface.SavePng(std::wstring(file.begin(), file.end()));
    }
    bool direct2D() const { return GetParam() == Backend::kDirect2D; }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
};

TEST_P(CanvasShapes, FillsOpaqueHalfAndNothing) {
    struct Case {
        const char* name;
        uint32_t color;
        int alpha, red, green, blue;
    } cases[] = {{"opaque", 0xFF3366CC, 255, 0x33, 0x66, 0xCC},
                 {"alpha80", 0x80FF0000, 128, 128, 0, 0},
                 {"alpha0", 0x00FFFFFF, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        PixelSurface surface(8, 8);
        Draw(surface, [&](HDC dc) { CCanvas::FillColor(dc, {2, 2, 6, 6}, c.color); });
        Save(surface, std::string("fill_") + c.name);
        const uint32_t inside = surface.At(3, 3);
        EXPECT_NEAR(R(inside), c.red, 1) << c.name;
        EXPECT_EQ(G(inside), c.green) << c.name;
        EXPECT_EQ(B(inside), c.blue) << c.name;
        // Alpha is checked except for an opaque GDI fill, where GDI leaves the byte as it was.
        if (direct2D() || c.alpha != 255) {
            EXPECT_NEAR(A(inside), c.alpha, 1) << c.name;
        }
        // A pixel outside the filled square stays untouched at 0.
        EXPECT_EQ(surface.At(1, 1), 0u) << c.name;
    }
}

TEST_P(CanvasShapes, GradientsRunFromFirstToSecondColour) {
    for (const bool vertical : {true, false}) {
        PixelSurface surface(32, 32);
        Draw(surface, [&](HDC dc) { CCanvas::FillGradient(dc, {0, 0, 32, 32}, 0xFFFF0000, 0xFF0000FF, vertical, 64); });
        Save(surface, vertical ? "gradient_vertical" : "gradient_horizontal");
        const uint32_t start = surface.At(0, 0);
        const uint32_t end = vertical ? surface.At(0, 31) : surface.At(31, 0);
        // The pixel at the far end of the other axis, where the colour should not have changed.
        const uint32_t across = vertical ? surface.At(31, 0) : surface.At(0, 31);
        // Ends within 20 of pure red and pure blue, allowing for the gradient's steps.
        EXPECT_GE(R(start), 235) << vertical;
        EXPECT_LE(B(start), 20) << vertical;
        EXPECT_LE(R(end), 20) << vertical;
        EXPECT_GE(B(end), 235) << vertical;
        // The colour changes along one direction only.
        EXPECT_EQ(Rgb(across), Rgb(start)) << vertical;
    }
}

TEST_P(CanvasShapes, GradientOfTwoClearColoursDrawsNothing) {
    PixelSurface surface(8, 8);
    // Both colours are nearly clear, with alpha bytes 0x00 and 0x01.
    Draw(surface, [&](HDC dc) { CCanvas::FillGradient(dc, {0, 0, 8, 8}, 0x00FF0000, 0x010000FF, true, 64); });
    EXPECT_EQ(surface.At(4, 4), 0u);
}

TEST_P(CanvasShapes, RectOutlineOfWidthTwoColoursTheOuterTwoRowsAndColumns) {
    PixelSurface surface(12, 12);
    Draw(surface, [&](HDC dc) { CCanvas::DrawRect(dc, {0, 0, 10, 10}, 2, 0xFF00FF00, 0); });
    Save(surface, "draw_rect");
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inside = x < 10 && y < 10;
            // A width-2 outline of the 10 by 10 square covers columns and rows 0, 1, 8 and 9.
            const bool ring = inside && (x < 2 || y < 2 || x >= 8 || y >= 8);
            EXPECT_EQ(Rgb(surface.At(x, y)), ring ? 0x00FF00u : 0u) << x << "," << y;
        }
    }
}

TEST_P(CanvasShapes, OutlinesIgnoreTheColourAlphaUnderDirect2D) {
    PixelSurface surface(12, 12);
    Draw(surface, [&](HDC dc) {
        // Both shapes use a colour with alpha 0x80.
        CCanvas::DrawRect(dc, {0, 0, 10, 10}, 2, 0x80FF0000, 0);
        CCanvas::DrawLine(dc, {0, 11, 12, 11}, 2, 0x80FF0000, 0);
    });
    // A two-pixel line along y = 11 covers rows 10 and 11.
    for (const auto& [x, y] : {std::pair{0, 5}, {6, 10}}) {
        EXPECT_EQ(Rgb(surface.At(x, y)), 0xFF0000u) << x << "," << y;
        if (direct2D()) {
            EXPECT_EQ(A(surface.At(x, y)), 255) << x << "," << y;
        }
    }
}

TEST_P(CanvasShapes, RoundRectLeavesTheCornerPixelEmpty) {
    PixelSurface surface(20, 20);
    Draw(surface, [&](HDC dc) { CCanvas::DrawRoundRect(dc, {0, 0, 20, 20}, 1, 8, 8, 0xFF0000FF, 0); });
    Save(surface, "round_rect");
    // The rounded corner leaves (0, 0) unpainted and, being only an outline, the centre too.
    EXPECT_EQ(Rgb(surface.At(0, 0)), 0u);
    EXPECT_EQ(Rgb(surface.At(10, 0)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.At(0, 10)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.At(10, 10)), 0u);
}

TEST_P(CanvasShapes, ClipKeepsAFillInsideUntilTheScopeEnds) {
    PixelSurface surface(16, 16);
    Draw(surface, [&](HDC dc) {
        {
            // The clip lasts until clip goes out of scope at the closing brace.
            CClipScope clip;
            CClipScope::Push(dc, {4, 4, 12, 12}, clip);
            CCanvas::FillColor(dc, {0, 0, 16, 16}, 0xFFFF0000);
        }
        CCanvas::FillColor(dc, {0, 0, 2, 2}, 0xFF0000FF);
    });
    Save(surface, "clip");
    EXPECT_EQ(Rgb(surface.At(8, 8)), 0xFF0000u);
    // (2, 2) lies outside the clip from 4 to 12, so the red fill missed it.
    EXPECT_EQ(Rgb(surface.At(2, 2)), 0u);
    EXPECT_EQ(Rgb(surface.At(13, 13)), 0u);
    // The blue fill after the scope reaching (1, 1) proves the clip was removed.
    EXPECT_EQ(Rgb(surface.At(1, 1)), 0x0000FFu);
}

INSTANTIATE_TEST_SUITE_P(Backends,
                         CanvasShapes,
                         ::testing::Values(Backend::kDirect2D, Backend::kGdi),
                         [](const auto& info) { return toolkit_test::BackendName(info.param); });

class GdiCanvas : public ::testing::Test {
protected:
    // Reset in TearDown so an override survives no failed assertion.
    void TearDown() override { Weft::SetMsimg32FunctionsForTest(nullptr); }
};

TEST_F(GdiCanvas, GradientBlendsAtTheCommonAlpha) {
    PixelSurface surface(8, 8);
    CCanvas::FillGradient(surface.dc(), {0, 0, 8, 8}, 0xFFFF0000, 0x00FF0000, true, 64);
    // Flushes GDI's batched drawing before the bits are read.
    GdiFlush();
    surface.SavePng(L"gradient_common_alpha_Gdi");
    // (255 + 0) / 2 = 127 of red over black.
    EXPECT_NEAR(R(surface.At(4, 0)), 127, 1);
    EXPECT_NEAR(R(surface.At(4, 7)), 127, 1);
}

TEST_F(GdiCanvas, GradientWithoutGradientFillIsDrawnInBands) {
    Weft::Msimg32Functions withoutGradientFill = Weft::GetMsimg32Functions();
    // Clearing gradientFill makes FillGradient take its banded path.
    withoutGradientFill.gradientFill = nullptr;
    Weft::SetMsimg32FunctionsForTest(&withoutGradientFill);
    PixelSurface surface(4, 64);
    CCanvas::FillGradient(surface.dc(), {0, 0, 4, 64}, 0xFFFF0000, 0xFF0000FF, true, 10);
    GdiFlush();
    surface.SavePng(L"gradient_bands_Gdi");
    std::set<uint32_t> colours;
    for (int y = 0; y < 64; ++y)
        colours.insert(Rgb(surface.At(0, y)));
    // Eight distinct colours over 64 rows; the bottom band, rows 56 to 63, is pure blue.
    EXPECT_EQ(colours.size(), 8u);
    EXPECT_EQ(Rgb(surface.At(0, 63)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.At(0, 56)), 0x0000FFu);
    // The top band is expected at red (7 * 255) >> 3 = 223 and blue 255 >> 3 = 31.
    EXPECT_EQ(Rgb(surface.At(0, 0)), static_cast<uint32_t>(((7 * 255) >> 3) << 16 | (255 >> 3)));
}

TEST_F(GdiCanvas, RoundedClipKeepsAFillOutOfTheCorners) {
    PixelSurface surface(20, 20);
    {
        CClipScope clip;
        // A rounded clip whose corners are cut off, so the fill below cannot reach them.
        CClipScope::PushRounded(surface.dc(), {0, 0, 20, 20}, {0, 0, 19, 19}, 10, 10, clip);
        CCanvas::FillColor(surface.dc(), {0, 0, 20, 20}, 0xFFFF0000);
    }
    // Fills the bottom-left pixel after the scope has ended.
    CCanvas::FillColor(surface.dc(), {0, 19, 1, 20}, 0xFF0000FF);
    GdiFlush();
    surface.SavePng(L"rounded_clip_Gdi");
    EXPECT_EQ(Rgb(surface.At(0, 0)), 0u);
    EXPECT_EQ(Rgb(surface.At(19, 0)), 0u);
    EXPECT_EQ(Rgb(surface.At(10, 10)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface.At(10, 0)), 0xFF0000u);
    // The clip in force before (the whole bitmap) is back.
    EXPECT_EQ(Rgb(surface.At(0, 19)), 0x0000FFu);
}

// A system whose msimg32 has no AlphaBlend must still draw everything
// translucent, and exactly as AlphaBlend would.
TEST_F(GdiCanvas, WithoutAlphaBlendTranslucentDrawingLooksTheSame) {
    // A 2 x 2 image of premultiplied pixels: opaque red, half green, clear, quarter white.
    void* bits = nullptr;
    // Makes a 2 by 2 ARGB bitmap and hands back a pointer to its pixels.
    const utility::UniqueGdiObject<HBITMAP> image(Weft::CImageDecoder::CreateArgbBitmap(nullptr, 2, 2, &bits));
    ASSERT_TRUE(image && bits != nullptr);
    const uint32_t imagePixels[] = {0xFFFF0000, 0x80008000, 0x00000000, 0x40404040};
    // Writes the four premultiplied pixels into the bitmap.
    std::copy(std::begin(imagePixels), std::end(imagePixels), static_cast<uint32_t*>(bits));
    const struct {
        const char* name;
        std::function<void(HDC)> draw;
    } cases[] = {
        {"half red fill",
         [](HDC dc) {
             CCanvas::FillColor(dc, {2, 2, 30, 14}, 0x80FF0000);
         }},
        {"faint white fill",
         [](HDC dc) {
             CCanvas::FillColor(dc, {0, 0, 32, 16}, 0x30FFFFFF);
         }},
        {"gradient at the common alpha",
         [](HDC dc) {
             CCanvas::FillGradient(dc, {0, 0, 32, 16}, 0xFFFF0000, 0x000000FF, false, 64);
         }},
        {"image with its own alpha, stretched",
         [&](HDC dc) {
             CCanvas::DrawImage(dc, image.get(), {0, 0, 32, 16}, {0, 0, 32, 16}, {0, 0, 2, 2}, {}, true, 255, false,
                                false, false);
         }},
        {"image faded",
         [&](HDC dc) {
             CCanvas::DrawImage(dc, image.get(), {4, 4, 20, 12}, {0, 0, 32, 16}, {0, 0, 2, 2}, {}, true, 100, false,
                                false, false);
         }},
    };
    Weft::Msimg32Functions withoutAlphaBlend = Weft::GetMsimg32Functions();
    // Same table as the system's but without alphaBlend, so drawing must use the software path.
    withoutAlphaBlend.alphaBlend = nullptr;
    for (const auto& c : cases) {
        // pictures[0] is drawn with the real table, pictures[1] with the software path.
        PixelSurface pictures[2] = {PixelSurface(32, 16), PixelSurface(32, 16)};
        for (int software = 0; software < 2; ++software) {
            // nullptr puts back the default table.
            Weft::SetMsimg32FunctionsForTest(software != 0 ? &withoutAlphaBlend : nullptr);
            PixelSurface& picture = pictures[software];
            // Stripes of opaque colour to blend over.
            for (int x = 0; x < 32; x += 4)
                CCanvas::FillColor(picture.dc(), {x, 0, x + 4, 16}, x % 8 == 0 ? 0xFF204060 : 0xFFE0C0A0);
            c.draw(picture.dc());
            GdiFlush();
        }
        // Restored before comparing, so later cases start from the default table.
        Weft::SetMsimg32FunctionsForTest(nullptr);
        int differing = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                const uint32_t blended = pictures[0].At(x, y);
                const uint32_t software = pictures[1].At(x, y);
                // Allows one level of difference per colour channel for rounding.
                const bool alike = std::abs(R(blended) - R(software)) <= 1 && std::abs(G(blended) - G(software)) <= 1 &&
                                   std::abs(B(blended) - B(software)) <= 1;
                // Only the first differing pixel is reported in detail; differing still counts
                // them all.
                if (!alike && differing++ == 0) {
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << std::hex << blended << " vs "
                                  << software;
                }
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
    }
}

}  // namespace
