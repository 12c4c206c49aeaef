/*
 * Tests the process-wide graphics setup: the Direct2D, DirectWrite and WIC factories, the
 * stroke-style cache, window render targets with and without the warm-up, and the DPI scaling
 * helpers. InitDirect2D fills in whatever factories are missing and keeps those already made.
 * ReleaseDirect2D drops the factories, the cached stroke styles and any warm-up target, so a later
 * InitDirect2D builds them again. These tests share that global state, so the DPI test puts scale
 * 1.0, scaling off and setting 0 back at its end.
 */
#include "toolkit/core/graphics/graphics_factories.h"

#include <objbase.h>

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/win/win_handle.h"
#include "toolkit/core/graphics/dpi_scaling.h"

namespace {

using Weft::GetD2DFactory;
using Weft::GetDWriteFactory;
using Weft::GetStrokeStyle;
using Weft::GetWICFactory;
using Weft::InitDirect2D;

TEST(GraphicsFactories, SecondInitKeepsTheFactories) {
    ASSERT_TRUE(InitDirect2D());
    // Raw pointers are kept so the second init can be checked for reusing, not replacing, each
    // factory.
    ID2D1Factory* d2d = GetD2DFactory().Get();
    IDWriteFactory* dwrite = GetDWriteFactory().Get();
    IWICImagingFactory* wic = GetWICFactory().Get();
    ASSERT_TRUE(InitDirect2D());
    EXPECT_EQ(GetD2DFactory().Get(), d2d);
    EXPECT_EQ(GetDWriteFactory().Get(), dwrite);
    EXPECT_EQ(GetWICFactory().Get(), wic);
}

TEST(GraphicsFactories, MissingWicFailsAndALaterInitMakesAllThree) {
    ASSERT_TRUE(InitDirect2D());
    const auto styleBefore = GetStrokeStyle(1);
    ASSERT_NE(styleBefore.Get(), nullptr);
    Weft::ReleaseDirect2D();
    // A thread without COM cannot create the WIC factory.
    bool withoutCom = true;
    // The lambda runs InitDirect2D on a fresh thread that never initializes COM, so that attempt
    // must fail.
    std::thread([&] { withoutCom = InitDirect2D(); }).join();
    EXPECT_FALSE(withoutCom);
    // The WIC failure leaves the Direct2D factory that the same call had already made in place.
    EXPECT_NE(GetD2DFactory().Get(), nullptr);
    // Back on the test's own thread, the init fills in the WIC factory that the failed call could
    // not make.
    EXPECT_TRUE(InitDirect2D());
    EXPECT_NE(GetWICFactory().Get(), nullptr);
    // The release emptied the stroke-style cache as well.
    EXPECT_NE(GetStrokeStyle(1).Get(), styleBefore.Get());
}

TEST(GraphicsFactories, StrokeStylesAreCachedByDashStyle) {
    // Dash indices outside 0..4 give no style rather than a default one.
    for (int invalid : {-1, 5})
        EXPECT_EQ(GetStrokeStyle(invalid).Get(), nullptr) << invalid;
    const auto dot = GetStrokeStyle(2);
    ASSERT_NE(dot.Get(), nullptr);
    // A second request for the same index returns the cached object, not a new one.
    EXPECT_EQ(GetStrokeStyle(2).Get(), dot.Get());
    struct Case {
        int dash;
        D2D1_DASH_STYLE expected;
    } cases[] = {{0, D2D1_DASH_STYLE_SOLID},
                 {1, D2D1_DASH_STYLE_DASH},
                 {2, D2D1_DASH_STYLE_DOT},
                 {3, D2D1_DASH_STYLE_DASH_DOT},
                 {4, D2D1_DASH_STYLE_DASH_DOT_DOT}};
    // Index i maps to the i-th D2D dash style; every style shares flat caps, a miter join with
    // limit 10 and a zero dash offset.
    for (const Case& c : cases) {
        const auto style = GetStrokeStyle(c.dash);
        ASSERT_NE(style.Get(), nullptr) << c.dash;
        EXPECT_EQ(style->GetDashStyle(), c.expected) << c.dash;
        EXPECT_EQ(style->GetStartCap(), D2D1_CAP_STYLE_FLAT);
        EXPECT_EQ(style->GetEndCap(), D2D1_CAP_STYLE_FLAT);
        EXPECT_EQ(style->GetDashCap(), D2D1_CAP_STYLE_FLAT);
        EXPECT_EQ(style->GetLineJoin(), D2D1_LINE_JOIN_MITER);
        EXPECT_FLOAT_EQ(style->GetMiterLimit(), 10.0f);
        EXPECT_FLOAT_EQ(style->GetDashOffset(), 0.0f);
    }
}

// The opaque colour a window render target leaves in a small DIB when it fills it, as
// 0xAARRGGBB; 0 when it cannot draw.
uint32_t FillThrough(ID2D1DCRenderTarget* target, const D2D1_COLOR_F& colour) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 4;
    // A negative height makes the DIB top-down, so row 0 comes first in `bits`.
    info.bmiHeader.biHeight = -4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const utility::UniqueGdiObject<HBITMAP> bitmap(
        ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const utility::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    const RECT bound = {0, 0, 4, 4};
    if (!bitmap || !dc || ::SelectObject(dc.get(), bitmap.get()) == nullptr ||
        FAILED(target->BindDC(dc.get(), &bound))) {
        return 0;
    }
    target->BeginDraw();
    target->Clear(colour);
    if (FAILED(target->EndDraw())) return 0;
    ::GdiFlush();
    // Index 5 is row 1, column 1 (1 * 4 + 1) of the 4-pixel-wide bitmap, an inner pixel away from
    // the edges.
    return static_cast<const uint32_t*>(bits)[5];
}

TEST(GraphicsFactories, EachWindowGetsARenderTargetOfItsOwnWithOrWithoutTheWarmUp) {
    ASSERT_TRUE(InitDirect2D());
    Weft::StartDirect2DWarmUp();
    // The warm-up's target goes to the first window alone.
    const auto first = Weft::CreateWindowRenderTarget();
    const auto second = Weft::CreateWindowRenderTarget();
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_NE(first.Get(), second.Get());
    for (ID2D1DCRenderTarget* target : {first.Get(), second.Get()}) {
        EXPECT_EQ(target->GetTextAntialiasMode(), D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
        EXPECT_EQ(target->GetAntialiasMode(), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        // Opaque blue {0, 0, 1, 1} reads back as 0xFF0000FF.
        EXPECT_EQ(FillThrough(target, {0.0f, 0.0f, 1.0f, 1.0f}), 0xFF0000FFu);
    }
    // A release while the warm-up runs waits for it and drops its target.
    Weft::StartDirect2DWarmUp();
    // The release right after the start must wait for the warm-up, or its target could outlive the
    // factories.
    Weft::ReleaseDirect2D();
    ASSERT_TRUE(InitDirect2D());
    const auto afterRelease = Weft::CreateWindowRenderTarget();
    ASSERT_NE(afterRelease.Get(), nullptr);
    EXPECT_EQ(FillThrough(afterRelease.Get(), {1.0f, 0.0f, 0.0f, 1.0f}), 0xFFFF0000u);
}

TEST(DpiScaling, ValuesScaleOnlyWhileScalingIsOn) {
    Weft::SetDpiScale(1.5f);
    Weft::SetToolkitSetting(3);
    Weft::SetDpiScaling(false);
    EXPECT_EQ(Weft::ScaleValue(7), 7);
    EXPECT_EQ(Weft::AddToolkitSetting(100), 100);
    Weft::SetDpiScaling(true);
    // With scale 1.5, 7 becomes 10.5 and is cut to 10, and -7 to -10, so the result goes toward
    // zero.
    EXPECT_EQ(Weft::ScaleValue(7), 10);
    EXPECT_EQ(Weft::ScaleValue(-7), -10);
    // {1, 2, 7, 9} scales to {1.5, 3, 10.5, 13.5} and each edge is cut toward zero, giving {1, 3,
    // 10, 13}.
    const RECT scaled = Weft::ScaleRect({1, 2, 7, 9});
    EXPECT_EQ(scaled.left, 1);
    EXPECT_EQ(scaled.top, 3);
    EXPECT_EQ(scaled.right, 10);
    EXPECT_EQ(scaled.bottom, 13);
    // The setting of 3 is added only while scaling is on; with it off, 100 stays 100.
    EXPECT_EQ(Weft::AddToolkitSetting(100), 103);
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
    Weft::SetToolkitSetting(0);
}

}  // namespace
