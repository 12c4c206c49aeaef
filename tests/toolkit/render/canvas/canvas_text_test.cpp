#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace {

using toolkit_test::Backend;
using toolkit_test::CountTinted;
using toolkit_test::Ink;
using toolkit_test::InkOf;
using toolkit_test::PixelSurface;
using Weft::CCanvas;

constexpr int kFont = 1;
constexpr uint32_t kWhite = 0xFFFFFFFF;

class CanvasText : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
    }

    Ink Draw(PixelSurface& surface, RECT rect, const wchar_t* text, UINT style, const std::string& name) {
        EXPECT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, [&](HDC dc) {
            CCanvas::PaintText(dc, &manager, rect, text, kWhite, kFont, style);
        }));
        const std::string file = name + "_" + toolkit_test::BackendName(GetParam());
        surface.SavePng(std::wstring(file.begin(), file.end()));
        return InkOf(surface);
    }
    bool direct2D() const { return GetParam() == Backend::kDirect2D; }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
};

TEST_P(CanvasText, AlignmentPlacesTheInk) {
    PixelSurface centred(200, 60);
    const Ink middle = Draw(centred, {10, 10, 190, 50}, L"Hello", DT_SINGLELINE | DT_VCENTER | DT_CENTER, "centred");
    ASSERT_TRUE(middle.any());
    EXPECT_NEAR(middle.centreX(), 100, 2);
    EXPECT_NEAR(middle.centreY(), 30, 2);
    PixelSurface right(200, 60);
    const Ink trailing = Draw(right, {10, 10, 190, 50}, L"Hello", DT_SINGLELINE | DT_RIGHT, "right");
    ASSERT_TRUE(trailing.any());
    EXPECT_GE(trailing.right, 186);
    EXPECT_LT(trailing.right, 190);
}

TEST_P(CanvasText, EllipsisKeepsALongLineInsideAndDoesNotStay) {
    const wchar_t* text = L"A long line of text that overflows";
    PixelSurface trimmed(200, 30);
    const Ink ink = Draw(trimmed, {0, 0, 80, 30}, text, DT_SINGLELINE | DT_END_ELLIPSIS, "ellipsis");
    ASSERT_TRUE(ink.any());
    EXPECT_LT(ink.right, 80);
    EXPECT_GT(ink.right, 60);
    if (direct2D()) {
        // The same shared format without the flag: nothing trims the line, which runs on
        // (this platform ignores the clip option).
        PixelSurface untrimmed(200, 30);
        EXPECT_GE(Draw(untrimmed, {0, 0, 80, 30}, text, DT_SINGLELINE, "no_ellipsis").right, 80);
    }
}

TEST_P(CanvasText, KeysAreTranslated) {
    Weft::SetLanguageText(L"greeting", L"Hello");
    PixelSurface keyed(120, 30);
    PixelSurface plain(120, 30);
    const Ink fromKey = Draw(keyed, {0, 0, 120, 30}, L"@greeting", DT_SINGLELINE, "key");
    const Ink fromText = Draw(plain, {0, 0, 120, 30}, L"Hello", DT_SINGLELINE, "key_text");
    EXPECT_EQ(fromKey.right, fromText.right);
    EXPECT_EQ(fromKey.bottom, fromText.bottom);
    PixelSurface at(120, 30);
    EXPECT_TRUE(Draw(at, {0, 0, 120, 30}, L"@", DT_SINGLELINE, "at").any());
    Weft::RemoveLanguageText(L"greeting");
}

TEST_P(CanvasText, EffectsDrawShadowAndOutline) {
    const RECT area = {4, 4, 116, 40};
    Weft::TextEffects shadow;
    shadow.shadowEnabled = true;
    shadow.shadowColor = 0xFFFF0000;
    shadow.shadowOffsetX = 2;
    shadow.shadowOffsetY = 2;
    Weft::TextEffects outline;
    outline.strokeEnabled = true;
    outline.strokeColor = 0xFF0000FF;
    struct Case {
        const char* name;
        const Weft::TextEffects& effects;
        uint32_t tint;
    } cases[] = {{"shadow", shadow, 0xFF0000}, {"outline", outline, 0x0000FF}};
    for (const Case& c : cases) {
        PixelSurface surface(120, 44);
        RECT rect = area;
        ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, [&](HDC dc) {
            CCanvas::PaintTextEx(dc, &manager, rect, L"HHH", kWhite, kFont, DT_SINGLELINE, c.effects);
        }));
        const std::string file = std::string("effects_") + c.name + "_" + toolkit_test::BackendName(GetParam());
        surface.SavePng(std::wstring(file.begin(), file.end()));
        const Ink ink = InkOf(surface);
        ASSERT_TRUE(ink.any()) << c.name;
        EXPECT_GT(CountTinted(surface, c.tint), 10) << c.name;
        if (c.tint == 0xFF0000) {
            // The shadow shows just below and right of the white glyphs.
            bool redBeyond = false;
            for (int y = ink.bottom + 1; y <= ink.bottom + 3; ++y) {
                for (int x = ink.right - 2; x <= ink.right + 3; ++x) {
                    const uint32_t p = surface.At(x, y);
                    redBeyond = redBeyond || (toolkit_test::R(p) > 160 && toolkit_test::G(p) < 60);
                }
            }
            EXPECT_TRUE(redBeyond);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends,
                         CanvasText,
                         ::testing::Values(Backend::kDirect2D, Backend::kGdi),
                         [](const auto& info) { return toolkit_test::BackendName(info.param); });

TEST(CanvasTextMeasure, WindowsPaintingWithDirect2DMeasureWithDirectWriteOutsideAPass) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
    PixelSurface surface(10, 10);
    const RECT area = {5, 5, 400, 100};
    const SIZE measured = CCanvas::MeasureText(&manager, area, L"Hello", kFont, DT_SINGLELINE);
    EXPECT_GT(measured.cx, 20);
    EXPECT_GT(measured.cy, 10);
    RECT rect = area;
    CCanvas::PaintText(surface.dc(), &manager, rect, L"Hello", kWhite, kFont, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(rect.right - rect.left, measured.cx);
    EXPECT_EQ(rect.bottom - rect.top, measured.cy);
    EXPECT_EQ(CCanvas::MeasureText(&manager, area, L"", kFont, DT_SINGLELINE).cx, 0);
    // An empty text is not measured at all: the rectangle stays as it was, on either path.
    for (const bool direct2D : {true, false}) {
        manager.SetD2DEnabled(direct2D);
        for (const wchar_t* text : {L"", static_cast<const wchar_t*>(nullptr)}) {
            RECT untouched = area;
            CCanvas::PaintText(surface.dc(), &manager, untouched, text, kWhite, kFont, DT_SINGLELINE | DT_CALCRECT);
            EXPECT_TRUE(::EqualRect(&untouched, &area)) << direct2D;
        }
    }
    manager.SetD2DEnabled(true);
    RECT empty = {5, 5, 5, 100};
    CCanvas::PaintText(surface.dc(), &manager, empty, L"Hello", kWhite, kFont, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(empty.right, 5);
    // Without Direct2D the measure is GDI's, and still a real size.
    manager.SetD2DEnabled(false);
    RECT gdi = area;
    CCanvas::PaintText(surface.dc(), &manager, gdi, L"Hello", kWhite, kFont, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_GT(gdi.right - gdi.left, 20);
}

}  // namespace
