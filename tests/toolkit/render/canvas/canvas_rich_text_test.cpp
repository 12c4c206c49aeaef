/*
 * Tests rich-text painting through CCanvas::PaintHtmlText on both Direct2D and GDI, judging the
 * result by the pixels it leaves on a PixelSurface. Before each test the RichText fixture
 * registers three sizes of one face and the link and hover colours. It also points the resource
 * path at the fixture images so that image tags resolve, and TearDown clears the path again. Draw
 * paints into a surface, collects link rectangles and targets into fixed-size arrays and saves a
 * PNG named after the case and backend. Measure runs the same call with DT_CALCRECT to get the
 * text's extent without drawing. Several expectations branch on the backend where the two report
 * links differently. Three tests outside the fixture cover a GDI-only ellipsis case and call the
 * Direct2D parser, layout and renderer directly.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/html/html_layout.h"

namespace {

using toolkit_test::Backend;
using toolkit_test::CountTinted;
using toolkit_test::Ink;
using toolkit_test::InkOf;
using toolkit_test::PixelSurface;
using Weft::CCanvas;
using Weft::CWeftString;

// Font ids shared by AddFontInfo and PaintHtmlText; SetUp gives them sizes 16, 32 and 10 of the
// same face.
constexpr int kFont = 1;
constexpr int kLargeFont = 2;
constexpr int kSmallFont = 3;
// Default text colour for every draw, so plain text shows as white ink.
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Link colours with a bright green channel, so that their ink counts as ink.
constexpr uint32_t kLink = 0xFF00FFFF;
// Differs from kLink by having no blue, so tint counts can tell a hovered link from a plain one.
constexpr uint32_t kHover = 0xFF00FF00;

// What one draw handed back.
struct Drawn {
    // Both arrays are sized to the capacity handed to PaintHtmlText; entries it does not fill stay
    // as Draw initialised them.
    std::vector<RECT> rects;
    std::vector<CWeftString> texts;
    // In-out: goes in as the capacity and comes back as whatever the backend reports, which
    // differs between Direct2D and GDI.
    int count = 0;
};

class RichText : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // ASSERT inside SetUp ends the test before its body runs if a font cannot be registered.
        ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
        ASSERT_NE(manager.AddFontInfo(kLargeFont, toolkit_test::kPrefixLatinFace, 32, 400, false, false, false),
                  nullptr);
        ASSERT_NE(manager.AddFontInfo(kSmallFont, toolkit_test::kPrefixLatinFace, 10, 400, false, false, false),
                  nullptr);
        manager.SetLinkFontColor(kLink, false);
        manager.SetLinkHoverFontColor(kHover, false);
        // A GDI window measures with GDI too.
        manager.SetD2DEnabled(direct2D());
        // Image tags such as <i strip.png ...> are looked up under this path; TearDown resets it
        // so other suites do not inherit it.
        Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str());
    }
    void TearDown() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    // Chooses the backend-specific expectations throughout the tests.
    bool direct2D() const { return GetParam() == Backend::kDirect2D; }

    Drawn Draw(PixelSurface& surface,
               RECT rect,
               const wchar_t* text,
               UINT style,
               const std::string& name,
               int capacity = 4,
               int font = kFont) {
        // Prefilling with empty RECTs lets a test detect, with IsRectEmpty, slots the backend
        // never wrote.
        Drawn drawn;
        drawn.rects.assign(capacity, RECT{});
        drawn.texts.assign(capacity, CWeftString());
        drawn.count = capacity;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void and Draw returns a value.
        EXPECT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, [&](HDC dc) {
            CCanvas::PaintHtmlText(dc, &manager, rect, text, kWhite, drawn.rects.data(), drawn.texts.data(),
                                   drawn.count, font, style);
        }));
        // For example name "links" yields "rich_links_" followed by the backend name, so each
        // backend's image is kept apart.
        const std::string file = "rich_" + name + "_" + toolkit_test::BackendName(GetParam());
        surface.SavePng(std::wstring(file.begin(), file.end()));
        return drawn;
    }
    // Paints straight onto a throwaway 4 by 4 DC without Paint; with DT_CALCRECT the call reports
    // the extent in rect, which is returned as the call leaves it.
    RECT Measure(const wchar_t* text, RECT rect, UINT style, int font = kFont) {
        PixelSurface surface(4, 4);
        // Null arrays and a zero count ask for no link data.
        int none = 0;
        CCanvas::PaintHtmlText(surface.dc(), &manager, rect, text, kWhite, nullptr, nullptr, none, font,
                               style | DT_CALCRECT);
        return rect;
    }

    // Declared before manager, so it is constructed first and destroyed last.
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
};

TEST_P(RichText, ColoursAndLinks) {
    // Opaque red both ways on Direct2D, which reads an alpha byte of 0x80 and more unsigned;
    // GDI reads the colour as a signed number, which stops at 0x7FFFFFFF: white.
    for (const wchar_t* text : {L"<c #FF0000>red</c> <a x>link</a>", L"<c #FFFF0000>red</c> <a x>link</a>"}) {
        PixelSurface surface(200, 40);
        // True for the second text, whose colour carries an explicit FF alpha byte.
        const bool alpha = std::wstring(text).find(L"FFFF") != std::wstring::npos;
        const std::string name = alpha ? "colours_alpha" : "colours";
        const Drawn drawn = Draw(surface, {4, 4, 196, 36}, text, 0, name);
        ASSERT_EQ(drawn.count, 1) << name;
        EXPECT_EQ(drawn.texts[0], L"x");
        const RECT link = drawn.rects[0];
        EXPECT_GT(link.right, link.left);
        EXPECT_GT(link.bottom, link.top);
        // On GDI the eight-digit colour falls back to white, per the comment above; everywhere
        // else the text before the link is red.
        const uint32_t before = alpha && !direct2D() ? 0xFFFFFF : 0xFF0000;
        // Counts only the strip left of the link, where the coloured word lies.
        EXPECT_GT(CountTinted(surface, before, {0, 0, link.left, 40}), 10) << name;
        // When red is not expected at all, no red may appear anywhere on the surface.
        if (before != 0xFF0000) {
            EXPECT_EQ(CountTinted(surface, 0xFF0000, {0, 0, 200, 40}), 0) << name;
        }
        // The link takes the link colour inside its rectangle, none of the red, and the link
        // colour leaks nowhere left of it.
        EXPECT_GT(CountTinted(surface, kLink, link), 10) << name;
        EXPECT_EQ(CountTinted(surface, 0xFF0000, link), 0) << name;
        EXPECT_EQ(CountTinted(surface, kLink, {0, 0, link.left, 40}), 0) << name;
    }
}

TEST_P(RichText, LinkCapacityIsNeverOverrun) {
    PixelSurface surface(300, 40);
    const Drawn drawn =
        Draw(surface, {0, 0, 300, 40}, L"<a href='a'>one</a> <a b>two</a> <a c>three</a>", 0, "links", 2);
    // Direct2D tells how many the text has; GDI how many it filled. GDI takes the whole
    // argument as the target.
    EXPECT_EQ(drawn.count, direct2D() ? 3 : 2);
    // Direct2D keeps only the value of href='a'; GDI keeps the whole argument text.
    EXPECT_EQ(drawn.texts[0], direct2D() ? L"a" : L"href='a'");
    EXPECT_EQ(drawn.texts[1], L"b");
    // right < left + 1, i.e. the first link ends at or before the second begins.
    EXPECT_LT(drawn.rects[0].right, drawn.rects[1].left + 1);
    // Without arrays nothing is written: Direct2D leaves the count, GDI has filled none.
    RECT rect = {0, 0, 300, 40};
    // A nonzero count with null arrays shows whether the backend overwrites it.
    int count = 5;
    ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, [&](HDC dc) {
        CCanvas::PaintHtmlText(dc, &manager, rect, L"<a a>one</a>", kWhite, nullptr, nullptr, count, kFont, 0);
    }));
    EXPECT_EQ(count, direct2D() ? 5 : 0);
}

TEST_P(RichText, TheLinkUnderTheMouseTakesTheHoverColour) {
    // The mouse position comes from the window's messages; a window drops the fonts made before it.
    const toolkit_test::TestWindow window(manager, false);
    ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
    manager.SetLinkFontColor(kLink, false);
    manager.SetLinkHoverFontColor(kHover, false);
    manager.AttachDialog(new toolkit_test::TestContainer);
    const wchar_t* text = L"<a one>first</a> <a two>second</a>";
    PixelSurface before(200, 40);
    // This first draw supplies the link rectangles the mouse position is aimed at.
    Drawn drawn = Draw(before, {0, 0, 200, 40}, text, 0, "hover_before");
    ASSERT_EQ(drawn.count, 2);
    const RECT first = drawn.rects[0];
    const RECT second = drawn.rects[1];
    // No link is hovered yet, so the hover colour appears nowhere.
    EXPECT_EQ(CountTinted(before, kHover), 0);
    LRESULT result = 0;
    // Moves the mouse to the centre of the second link; a rectangle from 60 to 110 across gives x
    // = 85.
    manager.MessageHandler(WM_MOUSEMOVE, 0,
                           MAKELPARAM((second.left + second.right) / 2, (second.top + second.bottom) / 2), result);
    // GDI finds the link under the mouse among the rectangles of the draw before.
    PixelSurface hovered(200, 40);
    RECT rect = {0, 0, 200, 40};
    ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, hovered, [&](HDC dc) {
        // Passes the rectangles and count from the earlier draw, which GDI uses for its hit test.
        CCanvas::PaintHtmlText(dc, &manager, rect, text, kWhite, drawn.rects.data(), drawn.texts.data(), drawn.count,
                               kFont, 0);
    }));
    const std::string file = "rich_hover_" + toolkit_test::BackendName(GetParam());
    hovered.SavePng(std::wstring(file.begin(), file.end()));
    // Only the second link changes colour; the first keeps the plain link colour.
    EXPECT_GT(CountTinted(hovered, kHover, second), 10);
    EXPECT_EQ(CountTinted(hovered, kLink, second), 0);
    EXPECT_GT(CountTinted(hovered, kLink, first), 10);
    EXPECT_EQ(CountTinted(hovered, kHover, first), 0);
}

TEST_P(RichText, ALinkWrappedOverTwoLinesHasARectOnEach) {
    PixelSurface surface(120, 80);
    // An 80-pixel-wide rectangle forces the link text onto more than one line.
    const Drawn drawn = Draw(surface, {0, 0, 80, 80}, L"go <a place>to the far place</a>", DT_WORDBREAK, "wrapped");
    // Direct2D counts the links of the text and copies that many rectangles: the first
    // line's. GDI reports every rectangle it stored, one per link and line.
    if (direct2D()) {
        EXPECT_EQ(drawn.count, 1);
        EXPECT_EQ(drawn.texts[0], L"place");
        // The second slot still holds the empty RECT from Draw, proving only one rectangle was
        // copied.
        EXPECT_TRUE(::IsRectEmpty(&drawn.rects[1]));
        // Link ink below the first rectangle shows the wrapped part was still drawn.
        EXPECT_GT(CountTinted(surface, kLink, {0, drawn.rects[0].bottom, 80, 80}), 10) << "drawn on both lines";
    }
    // Under Direct2D only the first rectangle is checked; under GDI every reported one.
    const int rects = direct2D() ? 1 : drawn.count;
    ASSERT_GE(rects, direct2D() ? 1 : 2);
    for (int i = 0; i < rects; ++i) {
        EXPECT_EQ(drawn.texts[i], L"place") << i;
        EXPECT_LE(drawn.rects[i].right, 80) << i;
        EXPECT_GT(CountTinted(surface, kLink, drawn.rects[i]), 10) << i;
        if (i == 0) continue;
        // Each later piece lies on a later line and, having wrapped, starts at the left edge.
        EXPECT_GE(drawn.rects[i].top, drawn.rects[i - 1].bottom) << i;
        EXPECT_EQ(drawn.rects[i].left, 0) << i;
    }
}

TEST_P(RichText, LinkRectsFollowTheirAlignedLines) {
    for (const UINT style : {UINT{DT_CENTER}, UINT{DT_RIGHT}}) {
        PixelSurface surface(200, 60);
        // The <n> tag breaks the line, so the link sits on the second, aligned line.
        const Drawn drawn = Draw(surface, {0, 0, 200, 60}, L"first line<n>a <a x>link</a>", style, "aligned_link");
        ASSERT_EQ(drawn.count, 1) << style;
        const RECT link = drawn.rects[0];
        const int inside = CountTinted(surface, kLink, link);
        EXPECT_GT(inside, 10) << style;
        // All link ink on the surface lies inside the reported rectangle, so the rectangle moved
        // with the alignment.
        EXPECT_EQ(CountTinted(surface, kLink), inside) << style;
    }
}

TEST_P(RichText, ImageCellSitsOnTheLineBottom) {
    PixelSurface surface(200, 60);
    const wchar_t* text = L"ab<i strip.png 4 2>";
    Draw(surface, {10, 5, 190, 55}, text, 0, "cell", 4, kLargeFont);
    // Cell 2 of the four-cell strip is blue; the other cells' colours do not show.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const uint32_t p = surface.At(x, y);
            if ((p & 0xFFFFFF) != 0x0000FF) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    // The box is inclusive, hence the + 1 on each side.
    EXPECT_EQ(right - left + 1, 25);
    EXPECT_EQ(bottom - top + 1, 20);
    // Red and yellow must be absent, so only the chosen cell was drawn.
    EXPECT_EQ(CountTinted(surface, 0xFF0000), 0);
    EXPECT_EQ(CountTinted(surface, 0xFFFF00), 0);
    const RECT line = Measure(text, {10, 5, 190, 55}, 0, kLargeFont);
    // The cell's last row is the row just above the measured bottom of the line.
    EXPECT_EQ(bottom + 1, line.bottom);
    // It still starts below the rectangle's top edge of 5.
    EXPECT_GT(top, 5);
}

TEST_P(RichText, MeasuringCoversATallImage) {
    const RECT plain = Measure(L"x", {0, 0, 300, 200}, 0, kSmallFont);
    // With the small font, plain text stays under 20 pixels tall, while the image pushes the
    // height to at least 20 and the width out by at least 25.
    const RECT tall = Measure(L"x<i strip.png 4 0>", {0, 0, 300, 200}, 0, kSmallFont);
    EXPECT_LT(plain.bottom, 20);
    EXPECT_GE(tall.bottom, 20);
    EXPECT_GE(tall.right, plain.right + 25);
    // An empty rectangle gives nothing to draw or measure.
    PixelSurface surface(40, 40);
    // A zero-width rectangle from x 10 to 10.
    Draw(surface, {10, 10, 10, 30}, L"x", 0, "empty");
    EXPECT_FALSE(InkOf(surface).any());
}

TEST_P(RichText, EscapesIndentsAndBold) {
    struct Case {
        const char* name;
        const wchar_t* rich;
        const wchar_t* plain;
        int shift;
    } cases[] = {
        {"escape", L"a<{>b{<}c", L"a{b<c", 0},
        {"indent", L"<h 40>x", L"x", 40},
        {"raw", L"<r><b>x</b></r>", L"<b>x</b>", 0},
    };
    for (const Case& c : cases) {
        PixelSurface rich(200, 30);
        PixelSurface plain(200, 30);
        Draw(rich, {4, 4, 196, 30}, c.rich, DT_SINGLELINE, c.name);
        RECT rect = {4, 4, 196, 30};
        ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, plain, [&](HDC dc) {
            CCanvas::PaintText(dc, &manager, rect, c.plain, kWhite, kFont, DT_SINGLELINE);
        }));
        const Ink richInk = InkOf(rich);
        const Ink plainInk = InkOf(plain);
        ASSERT_TRUE(richInk.any()) << c.name;
        // Ink edges must match the plain draw, offset by the shift, within one pixel.
        EXPECT_NEAR(richInk.left, plainInk.left + c.shift, 1) << c.name;
        EXPECT_NEAR(richInk.right, plainInk.right + c.shift, 1) << c.name;
    }
    PixelSurface bold(200, 30);
    PixelSurface regular(200, 30);
    Draw(bold, {4, 4, 196, 30}, L"<b>bold</b> normal", 0, "bold");
    Draw(regular, {4, 4, 196, 30}, L"bold normal", 0, "regular");
    // The bold word widens the line, so its ink ends further right.
    EXPECT_GT(InkOf(bold).right, InkOf(regular).right);
}

TEST_P(RichText, CentredLinesAreCentredByTheirOwnWidth) {
    PixelSurface surface(200, 80);
    Draw(surface, {0, 0, 200, 80}, L"ab<n>abcdefgh", DT_CENTER, "centred");
    // The rectangle starts at 0, so the measured bottom equals one line's height.
    const int lineHeight = Measure(L"ab", {0, 0, 200, 80}, 0).bottom;
    const wchar_t* lines[] = {L"ab", L"abcdefgh"};
    for (int i = 0; i < 2; ++i) {
        // Each line's ink stands where a centred plain line of its text stands.
        PixelSurface plain(200, 80);
        RECT rect = {0, 0, 200, 80};
        ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, plain, [&](HDC dc) {
            CCanvas::PaintText(dc, &manager, rect, lines[i], kWhite, kFont, DT_SINGLELINE | DT_CENTER);
        }));
        const Ink rich = InkOf(surface, {0, i * lineHeight, 200, (i + 1) * lineHeight});
        const Ink alone = InkOf(plain);
        ASSERT_TRUE(rich.any()) << i;
        EXPECT_NEAR(rich.left, alone.left, 1) << i;
        EXPECT_NEAR(rich.right, alone.right, 1) << i;
    }
}

TEST_P(RichText, TextAfterALinkIsNotUnderlined) {
    PixelSurface surface(200, 40);
    const Drawn drawn = Draw(surface, {4, 4, 196, 40}, L"<a t>abab</a>cdcd", 0, "after_link");
    ASSERT_EQ(drawn.count, 1);
    const RECT link = drawn.rects[0];
    // The underline is the lowest row of the link's ink; the text after it has none there.
    const int underline = InkOf(surface, link).bottom;
    ASSERT_GE(underline, 0);
    int after = 0;
    // A green channel of 96 or more counts as ink, which covers both the white text and the
    // green-channelled link colour.
    for (int x = link.right + 1; x < surface.width(); ++x)
        after += toolkit_test::G(surface.At(x, underline)) >= 96 ? 1 : 0;
    int under = 0;
    for (int x = link.left; x < link.right; ++x)
        under += toolkit_test::G(surface.At(x, underline)) >= 96 ? 1 : 0;
    // Over half the link's width is inked on that row, while fewer than 8 pixels after it are.
    EXPECT_GT(under, (link.right - link.left) / 2);
    EXPECT_LT(after, 8);
}

TEST_P(RichText, MalformedMarkupDrawsTheRest) {
    struct Case {
        const char* name;
        const wchar_t* text;
        bool inks;
    } cases[] = {
        {"unknown", L"<q>x</q><zz9 a=b>y", true},
        {"unclosed", L"<b><i><u>x", true},
        {"unbalanced", L"</b></a></f></c></p></v>x", true},
        {"missing_image", L"<i nothere.png 3 1>x", true},
        {"bad_colour", L"<c #zz>x</c>y", true},
        {"open_tag", L"x<b", true},
        {"no_closer", L"x<b and then", true},
        {"bad_font", L"<f>x</f><f 99999>y", true},
        {"huge_indent", L"<x 99999999999>x<y -99999999999>", false},
        {"stray_braces", L"}}{{>>x<<", true},
    };
    for (const Case& c : cases) {
        PixelSurface surface(160, 40);
        Draw(surface, {0, 0, 160, 40}, c.text, 0, c.name);
        // Cases marked false pass as long as drawing returns.
        EXPECT_TRUE(!c.inks || InkOf(surface).any()) << c.name;
    }
}

TEST_P(RichText, VeryLongTextEnds) {
    std::wstring text;
    for (int i = 0; i < 500; ++i)
        text += L"word <b>bold</b> <a t>link</a>\n";
    text += std::wstring(20000, L'x');
    PixelSurface surface(300, 120);
    const Drawn drawn = Draw(surface, {0, 0, 300, 120}, text.c_str(), DT_WORDBREAK, "long");
    EXPECT_TRUE(InkOf(surface).any());
    EXPECT_GT(drawn.count, 0);
    PixelSurface single(300, 30);
    Draw(single, {0, 0, 300, 30}, std::wstring(50000, L'y').c_str(), DT_SINGLELINE, "long_single");
    // Even 50000 characters on one line leave the ink inside the 300-pixel surface.
    EXPECT_LT(InkOf(single).right, 300);
}

INSTANTIATE_TEST_SUITE_P(Backends,
                         RichText,
                         ::testing::Values(Backend::kDirect2D, Backend::kGdi),
                         [](const auto& info) { return toolkit_test::BackendName(info.param); });

// GDI cuts a line that does not fit with "..." when asked, inside the rectangle.
TEST(RichTextGdi, EllipsisEndsACutLine) {
    // Draws straight onto the surface DC, so this runs on GDI alone.
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
    PixelSurface surface(200, 30);
    RECT rect = {0, 0, 80, 30};
    int none = 0;
    // Sixteen H at size 16 are wider than the 80-pixel rectangle.
    CCanvas::PaintHtmlText(surface.dc(), &manager, rect, L"HHHHHHHHHHHHHHHH", kWhite, nullptr, nullptr, none, kFont,
                           DT_SINGLELINE | DT_END_ELLIPSIS);
    surface.SavePng(L"rich_ellipsis_Gdi");
    const Ink ink = InkOf(surface);
    ASSERT_TRUE(ink.any());
    EXPECT_LT(ink.right, 80);
    // The last ink is the dots: low on the line, where the letters stand tall.
    const Ink dots = InkOf(surface, {ink.right - 2, 0, ink.right + 1, 30});
    // Its top lies in the lower half of the text's ink height.
    EXPECT_GT(dots.top, ink.top + (ink.bottom - ink.top) / 2);
    // Lines too narrow to keep a letter beside the dots take nothing; the text still ends.
    PixelSurface narrow(40, 60);
    // Only 6 pixels wide, narrower than a letter beside the dots.
    RECT tiny = {0, 0, 6, 60};
    CCanvas::PaintHtmlText(narrow.dc(), &manager, tiny, L"HHHH", kWhite, nullptr, nullptr, none, kFont,
                           DT_END_ELLIPSIS);
    EXPECT_TRUE(InkOf(narrow).any());
}

// Direct2D draws the hovered link in the window's link-hover colour.
TEST(RichTextDirect2D, HoveredLinkTakesTheHoverColour) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
    manager.SetLinkFontColor(kLink, false);
    manager.SetLinkHoverFontColor(kHover, false);
    // Parses and lays out without PaintHtmlText, so the renderer can be called directly.
    Weft::HtmlParser parser;
    const auto document = parser.ParseHtmlText(L"<a one>first</a> <a two>second</a>", kFont, kWhite, &manager);
    Weft::HtmlLayout layout;
    const RECT rect = {0, 0, 200, 30};
    const auto result = layout.Layout(document.get(), rect, 0, &manager, kFont);
    ASSERT_EQ(result->linkRects.size(), 2u);
    PixelSurface surface(200, 30);
    bool drawn = false;
    ASSERT_TRUE(toolkit_test::Paint(Backend::kDirect2D, manager, surface, [&](HDC dc) {
        // With 1 as the last argument the second link is drawn in the hover colour, as the checks
        // below require.
        drawn = Weft::HtmlRenderer().Draw(Weft::CWindowManagerUI::FindRenderState(dc), result.get(), rect, &manager,
                                          0xFF000000, 1);
    }));
    surface.SavePng(L"rich_hover_Direct2D");
    EXPECT_TRUE(drawn);
    EXPECT_GT(CountTinted(surface, kLink, result->linkRects[0].rect), 10);
    EXPECT_EQ(CountTinted(surface, kHover, result->linkRects[0].rect), 0);
    EXPECT_GT(CountTinted(surface, kHover, result->linkRects[1].rect), 10);
    EXPECT_EQ(CountTinted(surface, kLink, result->linkRects[1].rect), 0);
    // A null render state makes Draw report failure.
    EXPECT_FALSE(Weft::HtmlRenderer().Draw(nullptr, result.get(), rect, &manager, 0, -1));
}

// A size given to an image scales the whole image into it.
TEST(RichTextDirect2D, ImageSizeScalesTheImage) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
    // Set by hand here because this test does not use the RichText fixture.
    Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str());
    PixelSurface surface(120, 40);
    RECT rect = {0, 0, 120, 40};
    int none = 0;
    ASSERT_TRUE(toolkit_test::Paint(Backend::kDirect2D, manager, surface, [&](HDC dc) {
        CCanvas::PaintHtmlText(dc, &manager, rect, L"<img src='strip.png' width=200 height=10>", kWhite, nullptr,
                               nullptr, none, kFont, DT_SINGLELINE);
    }));
    Weft::CWindowManagerUI::SetResourcePath(nullptr);
    surface.SavePng(L"rich_img_Direct2D");
    // The strip's four cells (red, green, blue, yellow) share the 200 pixels; 120 show.
    const int y = 5;
    EXPECT_EQ(surface.At(10, y) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(surface.At(60, y) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(surface.At(110, y) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
