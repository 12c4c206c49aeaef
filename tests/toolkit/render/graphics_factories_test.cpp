#include "toolkit/core/graphics/graphics_factories.h"

#include <objbase.h>

#include <thread>

#include <gtest/gtest.h>

#include "toolkit/core/graphics/dpi_scaling.h"

namespace {

using Weft::GetD2DFactory;
using Weft::GetDWriteFactory;
using Weft::GetStrokeStyle;
using Weft::GetWICFactory;
using Weft::InitDirect2D;

TEST(GraphicsFactories, SecondInitKeepsTheFactories) {
    ASSERT_TRUE(InitDirect2D());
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
    std::thread([&] { withoutCom = InitDirect2D(); }).join();
    EXPECT_FALSE(withoutCom);
    EXPECT_NE(GetD2DFactory().Get(), nullptr);
    EXPECT_TRUE(InitDirect2D());
    EXPECT_NE(GetWICFactory().Get(), nullptr);
    // The release emptied the stroke-style cache as well.
    EXPECT_NE(GetStrokeStyle(1).Get(), styleBefore.Get());
}

TEST(GraphicsFactories, StrokeStylesAreCachedByDashStyle) {
    for (int invalid : {-1, 5})
        EXPECT_EQ(GetStrokeStyle(invalid).Get(), nullptr) << invalid;
    const auto dot = GetStrokeStyle(2);
    ASSERT_NE(dot.Get(), nullptr);
    EXPECT_EQ(GetStrokeStyle(2).Get(), dot.Get());
    struct Case {
        int dash;
        D2D1_DASH_STYLE expected;
    } cases[] = {{0, D2D1_DASH_STYLE_SOLID},
                 {1, D2D1_DASH_STYLE_DASH},
                 {2, D2D1_DASH_STYLE_DOT},
                 {3, D2D1_DASH_STYLE_DASH_DOT},
                 {4, D2D1_DASH_STYLE_DASH_DOT_DOT}};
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

TEST(DpiScaling, ValuesScaleOnlyWhileScalingIsOn) {
    Weft::SetDpiScale(1.5f);
    Weft::SetToolkitSetting(3);
    Weft::SetDpiScaling(false);
    EXPECT_EQ(Weft::ScaleValue(7), 7);
    EXPECT_EQ(Weft::AddToolkitSetting(100), 100);
    Weft::SetDpiScaling(true);
    EXPECT_EQ(Weft::ScaleValue(7), 10);
    EXPECT_EQ(Weft::ScaleValue(-7), -10);
    const RECT scaled = Weft::ScaleRect({1, 2, 7, 9});
    EXPECT_EQ(scaled.left, 1);
    EXPECT_EQ(scaled.top, 3);
    EXPECT_EQ(scaled.right, 10);
    EXPECT_EQ(scaled.bottom, 13);
    EXPECT_EQ(Weft::AddToolkitSetting(100), 103);
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
    Weft::SetToolkitSetting(0);
}

}  // namespace
