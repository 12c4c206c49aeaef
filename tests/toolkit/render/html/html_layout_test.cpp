/*
 * Tests HtmlLayout, which takes a document from HtmlParser and breaks it into lines of items
 * inside a rectangle, following DT_ format flags. The fixture registers one font under kFont on a
 * window manager and points the resource path at the fixture images, so `<i strip.png ...>` tags
 * find their image; TearDown clears that path. Lay parses and then lays out in one call. Expected
 * widths are measured with WidthOf in the same font, not written as fixed pixels, so the cases
 * hold for any metrics the face has.
 */
#include "toolkit/render/html/html_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::HtmlLayoutResult;

// The font id under which SetUp registers the test face; both parsing and layout use it as the
// default font.
constexpr int kFont = 1;

class HtmlLayoutCases : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
        // Image names in `<i ...>` tags are looked up under this folder.
        Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str());
    }
    // The path is global, so it is cleared to keep later tests from inheriting it.
    void TearDown() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    std::unique_ptr<HtmlLayoutResult> Lay(const wchar_t* text, const RECT& rect, UINT format) {
        Weft::HtmlParser parser;
        // The document is kept in a member so it stays alive after Lay returns, next to the result
        // that was laid out from it.
        document = parser.ParseHtmlText(text, kFont, 0xFFFFFFFF, &manager);
        Weft::HtmlLayout layout;
        return layout.Layout(document.get(), rect, format, &manager, kFont);
    }
    // The width a text takes on one line.
    int WidthOf(const wchar_t* text) { return Lay(text, {0, 0, 5000, 100}, DT_SINGLELINE)->width; }
    // Each line as the texts of its items, an image as '#'.
    static std::vector<std::wstring> Lines(const HtmlLayoutResult& result) {
        std::vector<std::wstring> lines;
        for (const Weft::HtmlLine& line : result.lines) {
            std::wstring text;
            for (const Weft::HtmlLayoutItem& item : line.items)
                text += item.image != nullptr ? L"#" : item.text.GetData();
            lines.push_back(text);
        }
        return lines;
    }
    int DefaultLineHeight() {
        const Weft::FontInfo* font = manager.GetFontInfo(kFont);
        // The default line height is the font's height plus its external leading.
        return font->metrics.tmHeight + font->metrics.tmExternalLeading;
    }

    // Members are built in declaration order, so the main-thread scope exists before the manager
    // and ends after it.
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    std::unique_ptr<Weft::HtmlDocument> document;
};

TEST_F(HtmlLayoutCases, LinesBreakWhereTheTextNoLongerFits) {
    struct Case {
        const wchar_t* text;
        // The rectangle is as wide as this text on one line (0 for 3 pixels).
        const wchar_t* widthOf;
        UINT format;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"abcdefgh", L"abcd", DT_SINGLELINE, {L"abcd"}},
        {L"ab<n>cd<br>ef", L"abcdefgh", DT_SINGLELINE, {L"abcdef"}},
        {L"abcd<u>abcd</u>abcd", L"abcd", DT_SINGLELINE, {L"abcd"}},
        {L"abcd<u>abcd</u>abcd", L"abcd", 0, {L"abcd", L"abcd", L"abcd"}},
        {L"hello world", L"hello wor", DT_WORDBREAK, {L"hello ", L"world"}},
        {L"hello world", L"hello wor", 0, {L"hello wor", L"ld"}},
        {L"well-known", L"well-kn", DT_WORDBREAK, {L"well-", L"known"}},
        {L"ababababa", L"abab", DT_WORDBREAK, {L"abab", L"abab", L"a"}},
        {L"abcabc", L"abc", 0, {L"abc", L"abc"}},
        {L"WW", nullptr, DT_WORDBREAK, {L"W", L"W"}},
        {L"a<n><n>b", L"abcdefgh", 0, {L"a", L"", L"b"}},
        {L"abcdefghijkl<i strip.png 4 1>ab", L"abcdefghijkl", 0, {L"abcdefghijkl", L"#ab"}},
    };
    // The cases show that DT_SINGLELINE ignores `<n>` and `<br>`, that a line breaks at the last
    // character that fits unless DT_WORDBREAK finds a blank or a hyphen to break after, and that a
    // word with no such place is still cut by characters.
    for (const Case& c : cases) {
        // A 3-pixel rectangle is narrower than any glyph, yet each line still takes one 'W', so a
        // line is never left empty.
        const int width = c.widthOf != nullptr ? WidthOf(c.widthOf) : 3;
        const auto result = Lay(c.text, {10, 5, 10 + width, 500}, c.format);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(Lines(*result), c.lines) << std::wstring(c.text).size() << " " << c.format;
        for (const Weft::HtmlLine& line : result->lines) {
            for (const Weft::HtmlLayoutItem& item : line.items)
                EXPECT_GE(item.rect.left, 10);
        }
    }
}

TEST_F(HtmlLayoutCases, TrailingBlankAddsNoWidthOnDirectWrite) {
    // The blank after "a" belongs to the first item but gives it no width, and the bold "b" starts
    // exactly where that item ends.
    const auto result = Lay(L"a <b>b</b>", {0, 0, 500, 100}, 0);
    ASSERT_EQ(result->lines.size(), 1u);
    const auto& items = result->lines[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].width, WidthOf(L"a"));
    EXPECT_EQ(items[1].rect.left, items[0].rect.right);
}

TEST_F(HtmlLayoutCases, ParagraphSpacingAndImagesSetLineHeights) {
    const auto spaced = Lay(L"a<p>b", {0, 0, 500, 500}, 0);
    ASSERT_EQ(spaced->lines.size(), 2u);
    // `<p>` adds 10 pixels to the height of the line it starts, and the result's height is the sum
    // of its lines.
    EXPECT_EQ(spaced->lines[1].height, DefaultLineHeight() + 10);
    EXPECT_EQ(spaced->height, spaced->lines[0].height + spaced->lines[1].height);

    // A 20-pixel cell beside 16-pixel text: the text sits on the line's bottom.
    const auto tall = Lay(L"ab<i strip.png 4 2><v top>cd", {0, 0, 500, 500}, 0);
    ASSERT_EQ(tall->lines.size(), 1u);
    const auto& items = tall->lines[0].items;
    ASSERT_EQ(items.size(), 3u);
    const int height = tall->lines[0].height;
    EXPECT_GE(height, 20);
    EXPECT_EQ(items[1].rect.bottom, height);
    // Without a `<v>` tag, text sits on the line's bottom beside the taller image cell.
    EXPECT_EQ(items[0].rect.bottom, height);
    // `<v top>` moves the text after it to the top of the line.
    EXPECT_EQ(items[2].rect.top, 0);
}

TEST_F(HtmlLayoutCases, AlignmentOnlyWithoutCalcRect) {
    const RECT rect = {0, 0, 300, 100};
    const int width = WidthOf(L"ab");
    struct Case {
        UINT format;
        int x;
        bool moved;
    } cases[] = {
        {DT_CENTER, (300 - width) / 2, false},
        {DT_RIGHT, 300 - width, false},
        {DT_CENTER | DT_CALCRECT, 0, false},
        {DT_VCENTER, 0, true},
        {DT_BOTTOM, 0, true},
        {DT_BOTTOM | DT_CALCRECT, 0, false},
    };
    for (const Case& c : cases) {
        // DT_CENTER and DT_RIGHT move the line across, while DT_VCENTER and DT_BOTTOM move it
        // down; DT_CALCRECT turns both off. If "ab" were 14 pixels wide, centring would give x =
        // (300 - 14) / 2 = 143.
        const auto result = Lay(L"ab", rect, c.format);
        ASSERT_EQ(result->lines.size(), 1u);
        EXPECT_EQ(result->lines[0].x, c.x) << c.format;
        EXPECT_EQ(result->lines[0].items[0].rect.left, c.x) << c.format;
        const int top = result->lines[0].y;
        const int expectedTop = !c.moved                      ? 0
                                : (c.format & DT_BOTTOM) != 0 ? 100 - result->height
                                                              : (100 - result->height) / 2;
        EXPECT_EQ(top, expectedTop) << c.format;
        // The result's width is the text's own width, whatever the alignment.
        EXPECT_EQ(result->width, width);
    }
    // Each line of a centred text is centred by its own width.
    const auto lines = Lay(L"ab<n>abcdef", rect, DT_CENTER);
    ASSERT_EQ(lines->lines.size(), 2u);
    EXPECT_EQ(lines->lines[0].x, (300 - width) / 2);
    EXPECT_EQ(lines->lines[1].x, (300 - WidthOf(L"abcdef")) / 2);
}

TEST_F(HtmlLayoutCases, ALinkOverTwoLinesGivesTwoRects) {
    const int width = WidthOf(L"go to the ");
    // The rectangle is just wide enough for "go to the ", so "place" wraps and the first link
    // gives one rect on each line.
    const auto result = Lay(L"go <a target>to the place</a> <a other>x</a>", {0, 0, width, 200}, DT_WORDBREAK);
    ASSERT_GE(result->lines.size(), 2u);
    ASSERT_EQ(result->linkRects.size(), 3u);
    const Weft::HtmlLinkRect& first = result->linkRects[0];
    const Weft::HtmlLinkRect& second = result->linkRects[1];
    EXPECT_EQ(first.linkIndex, 0);
    EXPECT_EQ(second.linkIndex, 0);
    EXPECT_EQ(first.target, L"target");
    EXPECT_EQ(second.target, L"target");
    EXPECT_EQ(first.rect.top, result->lines[0].y);
    EXPECT_EQ(second.rect.top, result->lines[1].y);
    // The link starts right after "go" because the trailing blank adds no width.
    EXPECT_EQ(first.rect.left, WidthOf(L"go"));
    EXPECT_EQ(second.rect.left, 0);
    EXPECT_EQ(result->linkRects[2].linkIndex, 1);
    EXPECT_EQ(result->linkRects[2].target, L"other");
}

TEST_F(HtmlLayoutCases, NothingToLayOut) {
    Weft::HtmlLayout layout;
    // A null document or a null manager gives no result, but an empty document gives an empty
    // result with zero height.
    EXPECT_EQ(layout.Layout(nullptr, {0, 0, 10, 10}, 0, &manager, kFont), nullptr);
    Weft::HtmlDocument empty;
    EXPECT_EQ(layout.Layout(&empty, {0, 0, 10, 10}, 0, nullptr, kFont), nullptr);
    const auto result = layout.Layout(&empty, {0, 0, 10, 10}, 0, &manager, kFont);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->lines.empty());
    EXPECT_EQ(result->height, 0);
}

}  // namespace
