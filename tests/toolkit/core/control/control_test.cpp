/*
 * Checks CControlUI. The tests cover how attribute text becomes raw and DPI-scaled metrics,
 * colours, clip shapes and styles; the alias accessors; sub-control helpers; drawing a background
 * image; floating placement; and the Direct2D clip and outline geometries kept between paints.
 * They also cover the flags that steer FindControl, window DPI values, and the bounded tables of
 * decorates and paint hooks. RawControl exposes protected state, and ScopedDpi sets process-wide
 * scaling for one test and restores it afterwards.
 */
#include "toolkit/core/control/control.h"

#include <d2d1.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/memory_surface.h"
#include "toolkit/core/skin/style_sheet.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::CControlUI;

// Reads the raw (as written) metrics that only the control itself sees.
class RawControl : public CControlUI {
public:
    SIZE FixedRaw() const { return m_cxyFixedRaw; }
    SIZE XYRaw() const { return m_cXYRaw; }
    RECT BorderRaw() const { return m_rcBorderSizeRaw; }
    const double* Percent() const { return m_floatPercent; }
    ID2D1Geometry* ClipGeometry() { return GetClipGeometry(); }
    ID2D1Geometry* BorderGeometry() { return GetBorderGeometry(); }
    // As some layouts place their items, without SetPos.
    void PlaceItem(const RECT& rect) { m_rcItem = rect; }
};

// Process-wide scaling for one test.
class ScopedDpi {
public:
    ScopedDpi(bool on, float scale) {
        Weft::SetDpiScaling(on);
        Weft::SetDpiScale(scale);
    }
    // Restores scale 1.0 with scaling off, so later tests see unscaled values.
    ~ScopedDpi() {
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }
};

class ControlAttributes : public ::testing::Test {
protected:
    tarnvex::test::ScopedMainThread mainThread;
};

// Each colour attribute has its own parser. bkcolor names accept leading whitespace and an
// optional '#'; bordercolor and focusbordercolor give 0 for a leading space; unreadable text gives
// 0.
TEST_F(ControlAttributes, ColoursReadByTheirOwnRules) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        uint32_t expected;
    } cases[] = {
        {L"bkcolor", L" #FF112233", 0xFF112233},
        {L"bkcolor", L"\t#80FFFFFF", 0x80FFFFFF},
        {L"bkcolor1", L"FF010203", 0xFF010203},
        {L"bordercolor", L"#FF445566", 0xFF445566},
        {L"bordercolor", L" #FF445566", 0},
        {L"focusbordercolor", L" #FF445566", 0},
        {L"bkcolor", L"nonsense", 0},
    };
    for (const Case& c : cases) {
        CControlUI control;
        control.SetAttribute(c.name, c.value);
        // Every name beginning with "bkcolor", including "bkcolor1", is read back through the
        // background colour.
        const uint32_t read = std::wstring(c.name).find(L"bkcolor") == 0 ? control.GetBkColor()
                              : std::wstring(c.name) == L"bordercolor"   ? control.GetBorderColor()
                                                                         : control.GetFocusBorderColor();
        EXPECT_EQ(read, c.expected) << "case " << (&c - cases);
    }
}

TEST_F(ControlAttributes, MetricsPlacementAndClip) {
    RawControl border;
    // A single number sets all four border sides.
    border.SetAttribute(L"bordersize", L"2");
    EXPECT_EQ(border.BorderRaw().left, 2);
    EXPECT_EQ(border.BorderRaw().top, 2);
    EXPECT_EQ(border.BorderRaw().right, 2);
    EXPECT_EQ(border.BorderRaw().bottom, 2);
    border.SetAttribute(L"bordersize", L"1,2,3,4");
    EXPECT_EQ(border.GetBorderSize().left, 1);
    EXPECT_EQ(border.GetBorderSize().top, 2);
    EXPECT_EQ(border.GetBorderSize().right, 3);
    EXPECT_EQ(border.GetBorderSize().bottom, 4);

    RawControl pos;
    // pos stores left and top as the fixed XY, and the width and height as 110-10 = 100 and 70-20
    // = 50.
    pos.SetAttribute(L"pos", L"10,20,110,70");
    EXPECT_EQ(pos.XYRaw().cx, 10);
    EXPECT_EQ(pos.XYRaw().cy, 20);
    EXPECT_EQ(pos.FixedRaw().cx, 100);
    EXPECT_EQ(pos.FixedRaw().cy, 50);

    // The clip shape depends on order. borderround sets shape 1 unless a later clipshape "none"
    // resets it to 0, and an unknown shape name after "ellipse" leaves 2.
    struct Order {
        const wchar_t* first[2];
        const wchar_t* second[2];
        int shape;
    } orders[] = {{{L"borderround", L"6,6"}, {L"clipshape", L"none"}, 0},
                  {{L"clipshape", L"none"}, {L"borderround", L"6,6"}, 1},
                  {{L"clipshape", L"ellipse"}, {L"clipshape", L"bogus"}, 2}};
    for (const Order& o : orders) {
        CControlUI control;
        control.SetAttribute(o.first[0], o.first[1]);
        control.SetAttribute(o.second[0], o.second[1]);
        EXPECT_EQ(control.GetClipShape(), o.shape);
    }

    RawControl flag;
    flag.SetFloatPercent(0.25, 0, 0, 0);
    // float="true" keeps the percents set before it; four fractions both set the percents and turn
    // float on.
    flag.SetAttribute(L"float", L"true");
    EXPECT_TRUE(flag.IsFloat());
    EXPECT_EQ(flag.Percent()[0], 0.25);
    RawControl fractions;
    fractions.SetAttribute(L"float", L"0.5,0,0.5,0");
    EXPECT_TRUE(fractions.IsFloat());
    EXPECT_EQ(fractions.Percent()[0], 0.5);
    EXPECT_EQ(fractions.Percent()[2], 0.5);

    CControlUI alpha;
    alpha.SetAttribute(L"alpha", L"300");
    // alpha keeps only the low byte, so 300 becomes 44.
    EXPECT_EQ(alpha.GetAlpha(), 300 & 0xFF);
}

TEST_F(ControlAttributes, ScaledSizesAtOneAndAHalf) {
    const ScopedDpi dpi(true, 1.5f);
    RawControl control;
    // The default maximum is stored already computed and stays 9999 until OnDpiScaleChanged
    // recomputes it.
    EXPECT_EQ(control.GetMaxWidth(), 9999);
    control.SetAttribute(L"width", L"101");
    EXPECT_EQ(control.FixedRaw().cx, 101);
    // At scale 1.5 the fraction is dropped: 101 becomes 151 (151.5) and ScaleValue(7) becomes 10
    // (10.5).
    EXPECT_EQ(control.GetFixedWidth(), 151);
    control.SetAttribute(L"minwidth", L"101");
    EXPECT_EQ(control.GetMinWidth(), 151);
    control.SetScaledWidth(7);
    // SetMinWidth with a value equal to the raw one has no effect, so the scaled width 7 set just
    // before survives.
    control.SetMinWidth(101);  // equal to the raw value: ignored
    EXPECT_EQ(control.GetFixedWidth(), 7);
    // OnDpiScaleChanged recomputes scaled values from the raw ones, replacing 7 with 151 and
    // turning the default maximum 9999 into 14998.
    control.OnDpiScaleChanged();
    EXPECT_EQ(control.GetFixedWidth(), 151);
    EXPECT_EQ(control.GetMaxWidth(), 14998);
    EXPECT_EQ(Weft::ScaleValue(7), 10);
}

TEST_F(ControlAttributes, ListsStylesAndCustomAttributes) {
    CControlUI one;
    // Pairs are split by exactly one space.
    one.ApplyAttributeList(L"name=\"a\" text=\"b\"");
    EXPECT_EQ(std::wstring(one.GetName()), L"a");
    EXPECT_EQ(std::wstring(one.GetText()), L"b");

    CControlUI two;
    // With two spaces the second space becomes part of the next name, so " text" is stored as a
    // custom attribute and the text stays empty.
    two.ApplyAttributeList(L"name=\"a\"  text=\"b\"");
    EXPECT_EQ(std::wstring(two.GetName()), L"a");
    EXPECT_TRUE(two.GetText().IsEmpty());
    ASSERT_NE(two.GetCustomAttribute(L" text"), nullptr);
    EXPECT_EQ(std::wstring(*two.GetCustomAttribute(L" text")), L"b");

    CControlUI broken;
    // An unquoted value stops the parse, so the tooltip after it is never applied.
    broken.ApplyAttributeList(L"name=\"a\" text=b tooltip=\"c\"");
    EXPECT_EQ(std::wstring(broken.GetName()), L"a");
    EXPECT_TRUE(broken.GetToolTip().IsEmpty());

    CControlUI custom;
    custom.SetAttribute(L"skin", L"first");
    // A custom attribute keeps its first value; a second set under the same name is ignored.
    custom.SetAttribute(L"skin", L"second");
    EXPECT_EQ(std::wstring(*custom.GetCustomAttribute(L"skin")), L"first");
    EXPECT_TRUE(custom.RemoveCustomAttribute(L"skin"));
    EXPECT_EQ(custom.GetCustomAttribute(L"skin"), nullptr);

    // Within a style, attributes apply in name order ("bkcolor" before
    // "bkcolor2"...); a later style overrides an earlier one.
    Weft::SetStyle(L"base", {{L"text", L"base"}, {L"bkcolor", L"FF000001"}, {L"tooltip", L"a<n>b"}});
    Weft::SetStyle(L"over", {{L"text", L"over"}});
    CControlUI styled;
    // The style list is split on commas with whitespace trimmed and empty entries skipped. "over"
    // applies after "base", so its text wins while the colour from base stays.
    styled.SetAttribute(L"style", L" base ,\tover,,");
    EXPECT_EQ(std::wstring(styled.GetText()), L"over");
    EXPECT_EQ(styled.GetBkColor(), 0xFF000001u);
    // "<n>" in a value becomes CR LF.
    EXPECT_EQ(std::wstring(styled.GetToolTip()), L"a\r\nb");
}

// Answers its own fixed width whatever is stored.
class WideControl : public CControlUI {
public:
    // An override that always answers 77 shows whether the aliases go through the virtual getter
    // instead of the stored field.
    int GetFixedWidth() const override { return 77; }
};

// Each case sets through one alias and reads back through another alias, the plain getter or the
// raw field, so each alias is proved to be the operation it names.
TEST_F(ControlAttributes, AliasesAnswerAndStoreAsTheOperationsTheyName) {
    WideControl wide;
    EXPECT_EQ(wide.GetFixedWidthAlias1(), 77);
    EXPECT_EQ(wide.GetFixedWidthAlias2(), 77);

    struct Case {
        const char* name;
        void (*set)(RawControl&);
        bool (*check)(RawControl&);
    } cases[] = {
        {"border round",
         [](RawControl& c) {
             c.SetBorderRoundRawAlias1({6, 4});
         },
         [](RawControl& c) {
             // A border round set through the alias also sets clip shape 1, as the attribute does.
             return c.GetBorderRoundAlias1().cx == 6 && c.GetBorderRoundAlias2().cy == 4 && c.GetClipShape() == 1;
         }},
        {"border round 2",
         [](RawControl& c) {
             c.SetBorderRoundRawAlias2({3, 3});
         },
         [](RawControl& c) { return c.GetBorderRound().cx == 3; }},
        {"border size", [](RawControl& c) { c.SetBorderSizeRawAlias1(2); },
         [](RawControl& c) { return c.GetBorderSizeAlias1().bottom == 2 && c.GetBorderSizeAlias2().left == 2; }},
        {"border size 2", [](RawControl& c) { c.SetBorderSizeRawAlias2(5); },
         [](RawControl& c) { return c.BorderRaw().top == 5; }},
        {"border rect",
         [](RawControl& c) {
             c.SetBorderRectRawAlias1({1, 2, 3, 4});
         },
         [](RawControl& c) { return c.BorderRaw().right == 3 && c.GetBorderSize().bottom == 4; }},
        {"border rect 2",
         [](RawControl& c) {
             c.SetBorderRectRawAlias2({4, 3, 2, 1});
         },
         [](RawControl& c) { return c.BorderRaw().left == 4; }},
        {"pos",
         [](RawControl& c) {
             c.SetPosAlias1({1, 2, 11, 12}, false);
         },
         [](RawControl& c) { return c.GetPosAlias1().right == 11 && c.GetPosAlias2().bottom == 12; }},
        {"padding",
         [](RawControl& c) {
             c.SetPaddingAlias1({1, 2, 3, 4});
         },
         [](RawControl& c) { return c.GetPaddingAlias1().top == 2 && c.GetPaddingAlias2().bottom == 4; }},
        {"padding 2",
         [](RawControl& c) {
             c.SetPaddingAlias2({5, 5, 5, 5});
         },
         [](RawControl& c) { return c.GetPadding().left == 5; }},
        {"fixed xy",
         [](RawControl& c) {
             c.SetFixedXYAlias1({7, 8});
         },
         [](RawControl& c) { return c.GetFixedXYAlias1().cx == 7 && c.GetFixedXYAlias2().cy == 8; }},
        {"fixed xy 2",
         [](RawControl& c) {
             c.SetFixedXYAlias2({9, 9});
         },
         [](RawControl& c) { return c.XYRaw().cx == 9; }},
        {"fixed width", [](RawControl& c) { c.SetFixedWidthRawAlias1(30); },
         [](RawControl& c) { return c.FixedRaw().cx == 30 && c.GetFixedWidthAlias2() == 30; }},
        {"fixed width 2", [](RawControl& c) { c.SetFixedWidthRawAlias2(31); },
         [](RawControl& c) { return c.GetFixedWidthAlias1() == 31; }},
        {"fixed height", [](RawControl& c) { c.SetFixedHeightRawAlias1(40); },
         [](RawControl& c) { return c.FixedRaw().cy == 40 && c.GetFixedHeightAlias1() == 40; }},
        {"fixed height 2", [](RawControl& c) { c.SetFixedHeightRawAlias2(41); },
         [](RawControl& c) { return c.GetFixedHeightAlias2() == 41; }},
        {"min width", [](RawControl& c) { c.SetMinWidthAlias1(12); },
         [](RawControl& c) { return c.GetMinWidthAlias1() == 12 && c.GetMinWidthAlias2() == 12; }},
        {"min width 2", [](RawControl& c) { c.SetMinWidthAlias2(13); },
         [](RawControl& c) { return c.GetMinWidth() == 13; }},
        {"max width", [](RawControl& c) { c.SetMaxWidthAlias1(50); },
         [](RawControl& c) { return c.GetMaxWidthAlias1() == 50 && c.GetMaxWidthAlias2() == 50; }},
        {"max width 2", [](RawControl& c) { c.SetMaxWidthAlias2(51); },
         [](RawControl& c) { return c.GetMaxWidth() == 51; }},
        {"min height", [](RawControl& c) { c.SetMinHeightAlias1(14); },
         [](RawControl& c) { return c.GetMinHeightAlias1() == 14 && c.GetMinHeightAlias2() == 14; }},
        {"min height 2", [](RawControl& c) { c.SetMinHeightAlias2(15); },
         [](RawControl& c) { return c.GetMinHeight() == 15; }},
        {"max height", [](RawControl& c) { c.SetMaxHeightAlias1(60); },
         [](RawControl& c) { return c.GetMaxHeightAlias1() == 60 && c.GetMaxHeightAlias2() == 60; }},
        {"max height 2", [](RawControl& c) { c.SetMaxHeightAlias2(61); },
         [](RawControl& c) { return c.GetMaxHeight() == 61; }},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh control, so no setting carries over into the next check.
        RawControl control;
        c.set(control);
        EXPECT_TRUE(c.check(control)) << c.name;
    }
}

TEST_F(ControlAttributes, PlaceholdersAnswerNothing) {
    CControlUI control;
    control.ApplyAttributeList(L"name=\"a\" text=\"b\" skin=\"c\"");
    // QueryValue and the attribute readers answer 0 or empty text even after attributes were
    // applied.
    EXPECT_EQ(control.QueryValue(1, 2, 3), 0);
    EXPECT_TRUE(control.GetAttribute(L"name").IsEmpty());
    EXPECT_TRUE(control.GetAttribute(L"skin").IsEmpty());
    EXPECT_TRUE(control.GetAttributeList(false).IsEmpty());
    EXPECT_TRUE(control.GetAttributeList(true).IsEmpty());
}

// NeedsLayerOrBorder is true for alpha below 255, for a clip shape or rounded border, and for a
// border that has a width and a colour. A width without a colour is not enough, and neither is a
// colour with a zero left side, as the last case shows.
TEST_F(ControlAttributes, LayerOrBorderWorkOnlyForOpacityAClipOrABorderToDraw) {
    struct Case {
        const wchar_t* attributes;
        bool needed;
    } cases[] = {
        {L"", false},
        {L"alpha=\"200\"", true},
        {L"alpha=\"255\" bkcolor=\"#FF000000\"", false},
        {L"clipshape=\"ellipse\"", true},
        {L"borderround=\"4,4\"", true},
        {L"bordersize=\"1\" bordercolor=\"#FF000000\"", true},
        {L"bordersize=\"1\" focusbordercolor=\"#FF000000\"", true},
        {L"bordersize=\"1\"", false},
        {L"bordersize=\"0,2,2,2\" bordercolor=\"#FF000000\"", false},
    };
    for (const Case& c : cases) {
        CControlUI control;
        control.ApplyAttributeList(c.attributes);
        // The wide attribute text is narrowed unit by unit only to label a failure.
        EXPECT_EQ(control.NeedsLayerOrBorder(), c.needed)
            << std::string(c.attributes, c.attributes + wcslen(c.attributes));
    }
}

TEST_F(ControlAttributes, SubControlsBelowTakeTextUserDataAndFixedSizes) {
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window(manager, false);
    auto* root = new toolkit_test::TestContainer;
    auto* branch = new toolkit_test::TestContainer;
    auto* leaf = new RawControl;
    leaf->SetName(L"leaf");
    branch->Add(leaf);
    root->Add(branch);
    manager.AttachDialog(root);

    // FindSubControl ignores case ("LEAF" finds "leaf") and looks through nested containers.
    EXPECT_EQ(root->FindSubControl(L"LEAF"), leaf);
    EXPECT_TRUE(root->SetSubControlText(L"leaf", L"hello"));
    EXPECT_TRUE(branch->SetSubControlUserData(L"leaf", L"data"));
    EXPECT_TRUE(root->SetSubControlFixedWidth(L"leaf", 40));
    EXPECT_TRUE(root->SetSubControlFixedHeight(L"leaf", 30));
    EXPECT_EQ(std::wstring(leaf->GetText()), L"hello");
    EXPECT_EQ(std::wstring(leaf->GetUserData()), L"data");
    EXPECT_EQ(leaf->FixedRaw().cx, 40);
    EXPECT_EQ(leaf->FixedRaw().cy, 30);

    // The sub-control setters return false when no control has the name, and a lone control
    // without children finds nothing.
    EXPECT_FALSE(root->SetSubControlText(L"missing", L"x"));
    EXPECT_FALSE(root->SetSubControlFixedWidth(L"missing", 1));
    CControlUI loose;
    EXPECT_EQ(loose.FindSubControl(L"leaf"), nullptr);
    EXPECT_FALSE(loose.SetSubControlUserData(L"leaf", L"x"));
}

// A 24-bit bitmap file of 2 x 2 pixels of one colour (blue, green, red).
std::string SolidBitmapFile(uint8_t blue, uint8_t green, uint8_t red) {
    // Writes the bitmap little-endian by hand: a 14-byte file header, a 40-byte info header for 2
    // by 2 pixels at 24 bits, then the pixel rows.
    std::string file = {'B', 'M'};
    const auto put32 = [&file](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&file](uint16_t value) {
        file += static_cast<char>(value & 0xFF);
        file += static_cast<char>(value >> 8);
    };
    put32(70);  // file size: headers and two rows of 8 bytes
    put32(0);
    // Pixel data starts at 54, just after the two headers.
    put32(54);
    put32(40);
    put32(2);
    put32(2);
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i)
        put32(i == 1 ? 16 : 0);
    for (int row = 0; row < 2; ++row) {
        file += {static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
        file += {static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
        // Each row of 6 pixel bytes is padded to 8, because bitmap rows are a multiple of 4 bytes.
        file += std::string(2, '\0');
    }
    return file;
}

// With the GDI+ flag the image is drawn stretched over the control's 4..24 square; without it
// nothing is drawn. Pixel 14,14 lies inside that square, and pixels 1,1 and 27,27 lie outside it.
TEST_F(ControlAttributes, TheGdiPlusFlagDrawsTheImageFileStretchedOverTheControl) {
    tarnvex::test::TempFolder folder;
    const std::wstring picture = folder.file(L"red.bmp");
    tarnvex::test::WriteFileBytes(picture, SolidBitmapFile(0, 0, 0xFF));
    for (bool gdiPlus : {false, true}) {
        CControlUI control;
        EXPECT_FALSE(control.IsGdiplusDraw());
        control.SetGdiplusDraw(gdiPlus);
        EXPECT_EQ(control.IsGdiplusDraw(), gdiPlus);
        control.SetPos({4, 4, 24, 24}, false);
        control.SetBkImage(picture.c_str());
        Weft::CMemorySurface surface;
        ASSERT_TRUE(surface.CreateDib(nullptr, 30, 30));
        // The surface starts white, so any drawn pixel stands out.
        std::fill(surface.Bits(), surface.Bits() + 30 * 30, 0xFFFFFFFFu);
        const RECT all = {0, 0, 30, 30};
        control.Paint(surface.Dc(), all, nullptr);
        ::GdiFlush();
        // Bottom-up rows: client row y is row 29 - y.
        const auto at = [&](int x, int y) { return surface.Bits()[(29 - y) * 30 + x] & 0xFFFFFFu; };
        // Without the flag, this toolkit alone has no canvas to draw the image with.
        EXPECT_EQ(at(14, 14), gdiPlus ? 0xFF0000u : 0xFFFFFFu) << gdiPlus;
        EXPECT_EQ(at(1, 1), 0xFFFFFFu) << gdiPlus;
        EXPECT_EQ(at(27, 27), 0xFFFFFFu) << gdiPlus;
    }
}

TEST_F(ControlAttributes, VirtualWindowOfTheNearestAncestor) {
    toolkit_test::TestContainer root;
    root.SetVirtualWnd(L"page");
    auto* child = new CControlUI;
    root.Add(child);
    // GetVirtualWnd falls back to the nearest ancestor's value until the control sets its own.
    EXPECT_EQ(std::wstring(child->GetVirtualWnd()), L"page");
    child->SetVirtualWnd(L"own");
    EXPECT_EQ(std::wstring(child->GetVirtualWnd()), L"own");
}

TEST(ControlPlacement, FloatingChildTakesItsRectangleRelativeToTheParent) {
    tarnvex::test::ScopedMainThread mainThread;
    toolkit_test::TestContainer parent;
    parent.SetPos({5, 0, 205, 100}, false);
    auto* child = new CControlUI;
    parent.Add(child);
    child->SetFloatPercent(0.5, 0, 0.5, 0);
    child->SetFloat(true);
    // For a floating child the rectangle is taken as relative to the parent. The fixed X is 110
    // minus the anchor 0.5 × 200 = 10, and the laid-out left adds the parent's 5 and the anchor,
    // giving 115..135.
    child->SetPos({110, 0, 130, 20}, false);
    EXPECT_EQ(child->GetFixedXY().cx, 10);
    EXPECT_EQ(child->GetFixedWidth(), 20);
    EXPECT_EQ(child->GetPos().left, 115);
    EXPECT_EQ(child->GetPos().right, 135);

    CControlUI loose;
    // Move also works on a control with no parent.
    loose.Move({3, 4}, true);
    EXPECT_EQ(loose.GetPos().left, 3);
    EXPECT_EQ(loose.GetPos().top, 4);
}

// The rectangle and corners the control's rounded clip was built with.
D2D1_ROUNDED_RECT RoundedClip(RawControl& control) {
    // Returns zeros when there is no clip or it is not a rounded rectangle, so a test compares
    // values instead of failing on a null pointer.
    Microsoft::WRL::ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    ID2D1Geometry* geometry = control.ClipGeometry();
    D2D1_ROUNDED_RECT shape = {};
    if (geometry != nullptr && SUCCEEDED(geometry->QueryInterface(IID_PPV_ARGS(&rounded)))) {
        rounded->GetRoundedRect(&shape);
    }
    return shape;
}

TEST(ControlPaintShapes, TheClipIsKeptBetweenPaintsAndFollowsTheItemAndItsCorners) {
    tarnvex::test::ScopedMainThread mainThread;
    RawControl control;
    control.SetAttribute(L"borderround", L"4,4");
    control.SetPos({0, 0, 20, 20}, false);
    // The clip is built on demand and kept, so the same pointer comes back while nothing changes.
    ID2D1Geometry* first = control.ClipGeometry();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(control.ClipGeometry(), first);
    // A new corner radius, or an item rectangle placed without SetPos, makes the next request
    // build the clip from current values.
    control.SetAttribute(L"borderround", L"6,6");
    EXPECT_EQ(RoundedClip(control).radiusX, 6.0f);
    control.PlaceItem({10, 0, 30, 20});
    EXPECT_EQ(RoundedClip(control).rect.left, 10.0f);
}

// The inset rectangle the control's rounded outline was built with.
D2D1_RECT_F OutlineRect(RawControl& control) {
    // Returns a zero rectangle when there is no outline or it is not a rounded rectangle.
    Microsoft::WRL::ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    ID2D1Geometry* geometry = control.BorderGeometry();
    D2D1_ROUNDED_RECT shape = {};
    if (geometry != nullptr && SUCCEEDED(geometry->QueryInterface(IID_PPV_ARGS(&rounded)))) {
        rounded->GetRoundedRect(&shape);
    }
    return shape.rect;
}

TEST(ControlPaintShapes, APlacementWhereTheControlAlreadyIsKeepsItsShapesANewBorderWidthRemakesTheOutline) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    RawControl control;
    control.SetManager(&manager, nullptr, false);
    control.SetAttribute(L"borderround", L"4,4");
    control.SetAttribute(L"bordersize", L"1");
    control.SetPos({0, 0, 20, 20}, false);
    // Held, so that a shape made again cannot take the same address.
    const Microsoft::WRL::ComPtr<ID2D1Geometry> clip = control.ClipGeometry();
    const Microsoft::WRL::ComPtr<ID2D1Geometry> outline = control.BorderGeometry();
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(outline, nullptr);
    // Placing the control where it already is, or moving it by 0,0, keeps both shapes.
    control.SetPos({0, 0, 20, 20}, true);
    control.Move({0, 0}, true);
    EXPECT_EQ(control.ClipGeometry(), clip.Get());
    EXPECT_EQ(control.BorderGeometry(), outline.Get());
    control.SetAttribute(L"bordersize", L"2");
    // The outline is inset by half the border width: at width 2 its left is 1. After the control
    // moves to left 4, the clip starts at 4 and the outline at 5.
    EXPECT_EQ(OutlineRect(control).left, 1.0f);
    control.SetPos({4, 0, 24, 20}, true);
    EXPECT_EQ(RoundedClip(control).rect.left, 4.0f);
    EXPECT_EQ(OutlineRect(control).left, 5.0f);
    control.SetManager(nullptr, nullptr, false);
}

// Records which controls the search asks, answering for `target`.
struct Search {
    CControlUI* target = nullptr;
    std::vector<CControlUI*> asked;
};

// Logs every control asked and returns only the target, so finding the target ends the search.
CControlUI* Record(CControlUI* control, void* data) {
    auto* search = static_cast<Search*>(data);
    search->asked.push_back(control);
    return control == search->target ? control : nullptr;
}

// Invisible or disabled controls under the matching flag return null without asking anyone.
// kFindUpdateTest returns null even when the callback answers. kFindMeFirst asks the control
// before its cover; with no flags the cover is asked first and, finding nothing, the control
// second.
TEST(ControlSearch, FlagsDecideWhoIsAsked) {
    tarnvex::test::ScopedMainThread mainThread;
    struct Case {
        const char* name;
        bool visible, enabled, mouse;
        UINT flags;
        bool targetSelf;
        bool expectFound;
        int expectAsked;
        bool coverFirst;
    } cases[] = {
        {"invisible under the visible flag", false, true, true, Weft::kFindVisible, true, false, 0, false},
        {"disabled under the enabled flag", true, false, true, Weft::kFindEnabled, true, false, 0, false},
        {"update test answering for itself ends with null", true, true, true, Weft::kFindUpdateTest, true, false, 1,
         false},
        {"self first asks itself before the cover", true, true, true, Weft::kFindMeFirst, true, true, 1, false},
        {"without top first the cover comes first", true, true, true, 0, true, true, 2, true},
    };
    for (const Case& c : cases) {
        auto* cover = new CControlUI;
        CControlUI control;
        control.SetPos({0, 0, 10, 10}, false);
        control.SetCover(cover);
        cover->SetPos({0, 0, 10, 10}, false);
        control.SetVisible(c.visible);
        control.SetEnabled(c.enabled);
        control.SetMouseEnabled(c.mouse);
        Search search;
        search.target = c.targetSelf ? &control : nullptr;
        CControlUI* found = control.FindControl(Record, &search, c.flags);
        EXPECT_EQ(found != nullptr, c.expectFound) << c.name;
        // expectAsked counts every callback call, including ones that answered null.
        ASSERT_EQ(static_cast<int>(search.asked.size()), c.expectAsked) << c.name;
        if (c.coverFirst && !search.asked.empty()) {
            EXPECT_EQ(search.asked[0], cover) << c.name;
        }
    }

    // A hit test's data is the point: a control that is not mouse-enabled is
    // never asked, its cover still is.
    auto* cover = new CControlUI;
    CControlUI control;
    control.SetPos({0, 0, 10, 10}, false);
    control.SetCover(cover);
    cover->SetPos({0, 0, 10, 10}, false);
    control.SetMouseEnabled(false);
    // Static, because the callback is a capture-free lambda passed as a plain function pointer.
    static std::vector<CControlUI*> asked;
    asked.clear();
    POINT point = {5, 5};
    const auto hit = [](CControlUI* c, void*) -> CControlUI* {
        asked.push_back(c);
        return nullptr;
    };
    // Under kFindHitTest the data is a POINT: 5,5 lies inside, so only the cover is asked; 50,50
    // lies outside, so nobody is asked.
    control.FindControl(hit, &point, Weft::kFindHitTest);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], cover);
    asked.clear();
    POINT outside = {50, 50};
    EXPECT_EQ(control.FindControl(hit, &outside, Weft::kFindHitTest), nullptr);
    EXPECT_TRUE(asked.empty());
}

TEST(WindowDpi, ValuesAndScaling) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    manager.SetDpiValues(144, 144, 1.5f);
    // Zero values reset the manager to 96 DPI and scale 1.0 with scaling off; afterwards
    // OnDpiChanged returns false and the DPI stays 96.
    EXPECT_TRUE(manager.SetDpiValues(0, 0, 0.0f));
    EXPECT_EQ(manager.GetDpiX(), 96);
    EXPECT_EQ(manager.GetDpiY(), 96);
    EXPECT_EQ(manager.GetScale(), 1.0f);
    EXPECT_FALSE(manager.IsScaling());
    EXPECT_FALSE(manager.OnDpiChanged(144, 144));
    EXPECT_EQ(manager.GetDpiX(), 96);

    // ScaleValue follows the process-wide setting rather than the manager, so it stays 7 until
    // ScopedDpi turns scaling on.
    EXPECT_EQ(Weft::ScaleValue(7), 7);
    {
        const ScopedDpi dpi(true, 1.5f);
        EXPECT_EQ(Weft::ScaleValue(7), 10);
    }
}

// Decorate and hook doubles that report what happens to them.
struct Journal {
    std::vector<std::string> lines;
};

class FakeDecorate : public Weft::CControlDecorate {
public:
    FakeDecorate(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    // The journal lines let tests check that a replaced decorate is stopped before it is deleted.
    ~FakeDecorate() override { journal_.lines.push_back("deleted " + name_); }
    void Stop() override { journal_.lines.push_back("stopped " + name_); }

private:
    Journal& journal_;
    std::string name_;
};

class FakeHook final : public Weft::IControlPaintHook {
public:
    FakeHook(Journal& journal, std::string name, int phase)
        : journal_(journal), name_(std::move(name)), phase_(phase) {}
    void Paint(ID2D1RenderTarget*, const RECT&, CControlUI*) override { journal_.lines.push_back(name_); }
    int GetPhase() const override { return phase_; }
    // Release deletes the hook itself, so the control must not touch it afterwards.
    void Release() override {
        journal_.lines.push_back("released " + name_);
        delete this;
    }

private:
    Journal& journal_;
    std::string name_;
    int phase_;
};

TEST(ControlDecorates, SixteenByNameAndReplacement) {
    Journal journal;
    CControlUI control;
    // Fills fifteen of the sixteen slots, so replacing "3" below happens with room to spare.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(control.SetDecorate(std::to_wstring(i).c_str(), new FakeDecorate(journal, std::to_string(i))));
    }
    EXPECT_TRUE(control.SetDecorate(L"3", new FakeDecorate(journal, "3b")));
    // Setting a name already present stops and deletes the old decorate first.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"stopped 3", "deleted 3"}));
    ASSERT_TRUE(control.SetDecorate(L"15", new FakeDecorate(journal, "15")));
    FakeDecorate refused(journal, "16");
    // A seventeenth name is refused, and a refused decorate stays the caller's.
    EXPECT_FALSE(control.SetDecorate(L"16", &refused));
    EXPECT_EQ(control.FindDecorate(L"16"), nullptr);
    EXPECT_NE(control.FindDecorate(L"3"), nullptr);
    journal.lines.clear();
    control.RemoveDecorate(L"3");
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"stopped 3b", "deleted 3b"}));
    // A null decorate is refused.
    EXPECT_FALSE(control.SetDecorate(L"x", nullptr));
}

TEST(ControlDecorates, AFullControlRefusesEvenUnderANamePresent) {
    Journal journal;
    CControlUI control;
    for (int i = 0; i < CControlUI::kMaxDecorates; ++i) {
        ASSERT_TRUE(control.SetDecorate(std::to_wstring(i).c_str(), new FakeDecorate(journal, std::to_string(i))));
    }
    Weft::CControlDecorate* const attached = control.FindDecorate(L"7");
    auto refused = std::make_unique<FakeDecorate>(journal, "7b");
    // With all kMaxDecorates slots full, even a name already present is refused, and the attached
    // decorate is left untouched.
    const bool taken = control.SetDecorate(L"7", refused.get());
    // What the control took is the control's to delete.
    if (taken) refused.release();
    EXPECT_FALSE(taken);
    EXPECT_EQ(control.FindDecorate(L"7"), attached);
    EXPECT_TRUE(journal.lines.empty()) << "the attached one is neither stopped nor deleted";
    FakeDecorate refusedNew(journal, "new");
    EXPECT_FALSE(control.SetDecorate(L"new", &refusedNew));
    // Removing one decorate leaves fifteen attached, so a name that is present can be replaced
    // again.
    control.RemoveDecorate(L"3");
    journal.lines.clear();
    auto* replacement = new FakeDecorate(journal, "7c");
    EXPECT_TRUE(control.SetDecorate(L"7", replacement)) << "fifteen attached: a name present is replaced";
    EXPECT_EQ(control.FindDecorate(L"7"), replacement);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"stopped 7", "deleted 7"}));
}

TEST(ControlPaintHooks, PriorityOrderAndReplacement) {
    Journal journal;
    {
        CControlUI control;
        // Hooks run by ascending priority, with equal priorities kept in the order added; names
        // ignore case, so "B" replaces "b" and releases it.
        control.AddPaintHook(L"b", 5, new FakeHook(journal, "b", 0));
        control.AddPaintHook(L"a", 1, new FakeHook(journal, "a", 0));
        control.AddPaintHook(L"c", 5, new FakeHook(journal, "c", 0));
        control.AddPaintHook(L"late", 9, new FakeHook(journal, "late", 1));
        control.AddPaintHook(L"B", 0, new FakeHook(journal, "b2", 0));
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"released b"}));
        journal.lines.clear();
        // The hooks never touch the target; any non-null pointer stands in for one.
        auto* target = reinterpret_cast<ID2D1RenderTarget*>(&journal);
        control.RunPaintHooks(target, RECT{}, 0);
        // "b2" at priority 0 comes before "a" at 1, then "c" at 5; "late" belongs to phase 1 and
        // is not run here.
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"b2", "a", "c"}));
        journal.lines.clear();
        control.RunPaintHooks(target, RECT{}, 1);
        // With a null target no hook runs.
        control.RunPaintHooks(nullptr, RECT{}, 1);
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"late"}));
        journal.lines.clear();
        // Twelve more hooks fill the table to sixteen.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(control.AddPaintHook(std::to_wstring(i).c_str(), i, new FakeHook(journal, "x", 0)));
        control.RunPaintHooks(target, RECT{}, 0);
        control.RunPaintHooks(target, RECT{}, 1);
        // Keeps what all sixteen hooks print, to show that a refusal changes nothing.
        const std::vector<std::string> sixteen = std::exchange(journal.lines, {});
        const struct {
            const char* why;
            const wchar_t* name;
        } refusals[] = {
            {"a new name", L"seventeenth"},
            {"a name held, in other letters", L"LATE"},
        };
        for (const auto& r : refusals) {
            SCOPED_TRACE(r.why);
            auto refused = std::make_unique<FakeHook>(journal, "refused", 1);
            // A full table refuses both a new name and a name already held in other letters.
            const bool taken = control.AddPaintHook(r.name, 0, refused.get());
            // What the control took is the control's to release.
            if (taken) refused.release();
            EXPECT_FALSE(taken);
            control.RunPaintHooks(target, RECT{}, 0);
            control.RunPaintHooks(target, RECT{}, 1);
            EXPECT_EQ(journal.lines, sixteen) << "the hooks held are neither released nor replaced";
            journal.lines.clear();
        }
    }
    // Destroying the control releases each of the sixteen hooks, one journal line each.
    EXPECT_EQ(journal.lines.size(), 16u);
}

}  // namespace
