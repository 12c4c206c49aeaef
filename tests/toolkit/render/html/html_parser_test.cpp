/*
 * Tests how the markup parser turns a wide string into a document of runs and link targets, mostly
 * by comparing a one-line description of each run with an expected list. The fixture registers one
 * base font on a window manager and points resource lookups at the fixture images folder. Each
 * parse then uses a fresh parser with that font, a fixed text colour and the manager.
 */
#include "toolkit/render/html/html_parser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::HtmlDocument;
using Weft::HtmlRun;
using Weft::HtmlTextRun;

// Id of the base font registered in SetUp at 16 px and weight 400, so runs outside any font tag
// report size 16.
constexpr int kFont = 1;
// Default text colour with opaque alpha; closing a colour tag must bring runs back to exactly this
// value.
constexpr uint32_t kText = 0xFF102030;

// A run as a line of text: kind, text or value, and the style flags that matter here.
std::string Describe(const HtmlRun& run) {
    // Starts with the numeric kind: text runs read "0:", breaks and paragraphs "2:", and indent
    // runs 3 and up.
    std::string line = std::to_string(run.kind) + ":";
    if (run.kind == Weft::kHtmlText) {
        const auto& text = static_cast<const HtmlTextRun&>(run).text;
        // Characters at or above 0x80 print as '?', so the description stays a narrow string.
        for (int i = 0; i < text.GetLength(); ++i)
            line += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
    } else if (run.kind >= Weft::kHtmlXIndent) {
        // Every kind from the x indent on carries a number: "<x 5>" describes as "3:5" and "<h 9>"
        // as "6:9".
        line += std::to_string(static_cast<const Weft::HtmlIndentRun&>(run).value);
    }
    if (run.style.bold) line += " b";
    if (run.style.italic) line += " i";
    if (run.style.underline) line += " u";
    if (run.style.selected) line += " s";
    // A run inside a link shows its index into the document's links, so "a0" is the first target.
    if (run.inLink) line += " a" + std::to_string(run.linkIndex);
    if (run.paragraphSpacing != 0) line += " p" + std::to_string(run.paragraphSpacing);
    // Bottom alignment is the default and prints nothing; the cases expect centre as "v1" and top
    // as "v0".
    if (run.verticalAlign != Weft::kHtmlAlignBottom) line += " v" + std::to_string(run.verticalAlign);
    return line;
}

class HtmlParse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
        // Image tags such as strip.png resolve against this folder; TearDown clears the path so
        // later tests do not inherit it.
        Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str());
    }
    void TearDown() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    std::unique_ptr<HtmlDocument> Parse(const wchar_t* text) {
        Weft::HtmlParser parser;
        return parser.ParseHtmlText(text, kFont, kText, &manager);
    }
    std::vector<std::string> Runs(const wchar_t* text) {
        std::vector<std::string> runs;
        // The result is dereferenced unchecked, so Runs is only given non-null text.
        const auto document = Parse(text);
        for (const auto& run : document->runs)
            runs.push_back(Describe(*run));
        return runs;
    }

    // Declared before the manager, so it is constructed first and destroyed last.
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
};

// Angle and brace brackets both open tags, and tag names ignore case. "{<}", "{>}" and "<}>" stand
// for literal brackets. Whitespace made only of line breaks and indentation between tags is
// dropped, while a lone space or text after a newline stays. r tags keep their content verbatim. A
// tag cut off after a space at the end is dropped, but one with no space stays as text.
TEST_F(HtmlParse, TagsEscapesRawTextAndWhitespace) {
    struct Case {
        const wchar_t* text;
        std::vector<std::string> runs;
    } cases[] = {
        {L"a<b>b</b>c", {"0:a", "0:b b", "0:c"}},
        {L"a{b}b{/b}c", {"0:a", "0:b b", "0:c"}},
        {L"<B>x</B><strong>y</strong>", {"0:x b", "0:y b"}},
        {L"<{>", {"0:{"}},
        {L"{<}b{>}<}>", {"0:<b>}"}},
        {L"<1 and {x", {"0:<1 and {x"}},
        {L"<b>x</b>\r\n    <i>y</i>", {"0:x b", "0:y i"}},
        {L"<b>x</b> <i>y</i>", {"0:x b", "0: ", "0:y i"}},
        {L"<b>x</b>\n  tail", {"0:x b", "0:\n  tail"}},
        {L"<r><b>x</b></r>y", {"0:<b>x</b>y"}},
        {L"{r}<b>{/R}<u>z</u>", {"0:<b>", "0:z u"}},
        {L"<p>x</p>y", {"2: p10", "0:x p10", "0:y"}},
        {L"<p 4>x", {"2: p4", "0:x p4"}},
        {L"<n>a<br/>b", {"2:", "0:a", "2:", "0:b"}},
        {L"<x 5><y 20><z 7><h 9>", {"3:5", "4:20", "5:7", "6:9"}},
        {L"<v center>a<v top>b</v>c</v>d", {"0:a v1", "0:b v0", "0:c v1", "0:d"}},
        {L"<s>a</s><u>b</u><em>c</em><i >d</i>", {"0:a s", "0:b u", "0:c i", "0:d i"}},
        // Unclosed and unbalanced tags: stacks keep their bottom, nothing is lost.
        {L"<b>x", {"0:x b"}},
        {L"</b></i></p></v></a>x", {"0:x"}},
        {L"<b><i>x</i>y</b>z", {"0:x b i", "0:y b", "0:z"}},
        {L"ab<b x", {"0:ab"}},
        {L"ab<b", {"0:ab<b"}},
        {L"<q>x</q><font>y</font>", {"0:x", "0:y"}},
        {L"<a>x</a>y", {"0:x u a0", "0:y"}},
        {L"</a>x", {"0:x"}},
    };
    // A failing case is marked by the length of its text, since the wide string itself is not
    // streamed.
    for (const Case& c : cases)
        EXPECT_EQ(Runs(c.text), c.runs) << std::wstring(c.text).size();
}

// Six hex digits get opaque alpha, and eight are taken whole, so an alpha of 0x80 or 0xFF keeps
// its top bit. The '#' is optional. No usable digits gives opaque black, and nine digits are
// expected to give 0xFFFFFFFF.
TEST_F(HtmlParse, ColoursAreReadUnsigned) {
    struct Case {
        const wchar_t* text;
        uint32_t color;
    } cases[] = {
        {L"<c #16D998>x", 0xFF16D998},   {L"<c #80FF0000>x", 0x80FF0000},
        {L"<c #FFFF0000>x", 0xFFFF0000}, {L"<c FF00FF>x", 0xFFFF00FF},
        {L"<c #zz>x", 0xFF000000},       {L"<c #123456789>x", 0xFFFFFFFF},
        {L"<c>x", 0xFF000000},           {L"<font color=#FF00FF00>x", 0xFF00FF00},
    };
    for (const Case& c : cases) {
        const auto document = Parse(c.text);
        ASSERT_EQ(document->runs.size(), 1u);
        EXPECT_EQ(document->runs[0]->style.color, c.color) << std::wstring(c.text).size();
    }
    // Closing pops back to the text colour.
    const auto document = Parse(L"<c #FF0000>a</c>b");
    EXPECT_EQ(document->runs[1]->style.color, kText);
}

// Double-quoted, single-quoted and bare targets, and a link with none, each add one entry in tag
// order; the empty target still takes a slot.
TEST_F(HtmlParse, LinksKeepTheirTargetsInOrder) {
    const auto document = Parse(L"<a href=\"one\">x</a> <a href='two words'>y</a><a bare target>z</a><a>e</a>");
    ASSERT_EQ(document->links.size(), 4u);
    EXPECT_EQ(document->links[0], L"one");
    EXPECT_EQ(document->links[1], L"two words");
    EXPECT_EQ(document->links[2], L"bare target");
    EXPECT_EQ(document->links[3], L"");
    // The second link gets index 1 even though its tag names no href.
    EXPECT_EQ(Runs(L"<a href=\"one\">x</a> <a two>y</a>"), (std::vector<std::string>{"0:x u a0", "0: ", "0:y u a1"}));
    EXPECT_EQ(document->runs[0]->style.color, manager.GetLinkFontColor());
}

TEST_F(HtmlParse, FontsByIdAndByFace) {
    // Font 7 is 22 px, weight 700 and italic, so the id tag must switch size, bold and italic, and
    // closing it returns to 16 px.
    ASSERT_NE(manager.AddFontInfo(7, toolkit_test::kPrefixLatinFace, 22, 700, false, true, false), nullptr);
    const auto byId = Parse(L"<f 7>x</f>y");
    EXPECT_EQ(byId->runs[0]->style.size, 22);
    EXPECT_TRUE(byId->runs[0]->style.bold);
    EXPECT_TRUE(byId->runs[0]->style.italic);
    EXPECT_EQ(byId->runs[1]->style.size, 16);

    // A face tag creates one custom font; the repeat with lowercase style words must reuse it,
    // leaving the count one above its start.
    const int before = manager.GetCustomFontCount(false);
    const auto byFace = Parse(L"<f Tahoma 14 Bold Italic>x</f>");
    const Weft::HtmlStyle& style = byFace->runs[0]->style;
    EXPECT_EQ(style.face, L"Tahoma");
    EXPECT_EQ(style.size, 14);
    EXPECT_TRUE(style.bold && style.italic && !style.underline);
    const Weft::FontInfo* made = manager.FindFontInfoByFace(L"Tahoma", 14, true, false, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(manager.GetCustomFontCount(false), before + 1);
    Parse(L"<f Tahoma 14 bold italic>again</f>");
    EXPECT_EQ(manager.GetCustomFontCount(false), before + 1);
    EXPECT_EQ(Parse(L"<f Tahoma>x")->runs[0]->style.size, 10);
}

TEST_F(HtmlParse, ImagesLoadOrAreSkipped) {
    const auto document = Parse(
        L"a<i strip.png 4 2>b<i missing.png>c<img src='strip.png' width=10>"
        L"<i file='strip.png' 4 9><img src=''>");
    // Six runs: "a", the strip image, "b", "c" and two more images. The missing file and the empty
    // src leave no run.
    ASSERT_EQ(document->runs.size(), 6u);
    const auto& cell = static_cast<const Weft::HtmlImageRun&>(*document->runs[1]);
    EXPECT_EQ(cell.kind, Weft::kHtmlImage);
    EXPECT_EQ(cell.frameCount, 4);
    EXPECT_EQ(cell.frameIndex, 2);
    EXPECT_EQ(cell.width, 25);
    EXPECT_EQ(cell.height, 20);
    EXPECT_EQ(Describe(*document->runs[3]), "0:c");
    const auto& sized = static_cast<const Weft::HtmlImageRun&>(*document->runs[4]);
    EXPECT_EQ(sized.width, 10);
    EXPECT_EQ(sized.height, 20);
    const auto& pairs = static_cast<const Weft::HtmlImageRun&>(*document->runs[5]);
    EXPECT_EQ(pairs.frameIndex, 0);  // out of range
    EXPECT_EQ(pairs.width, 25);
}

// Text starting with '@' is looked up as a language key, and the stored text is parsed as markup;
// a bare '@' stays literal.
TEST_F(HtmlParse, TranslatesKeysAndRefusesNothingToParse) {
    Weft::SetLanguageText(L"rich", L"<b>bold</b>");
    EXPECT_EQ(Runs(L"@rich"), std::vector<std::string>{"0:bold b"});
    Weft::RemoveLanguageText(L"rich");
    EXPECT_EQ(Runs(L"@"), std::vector<std::string>{"0:@"});
    Weft::HtmlParser parser;
    // Null text or a null manager gives no document, while an empty string gives a document
    // without runs.
    EXPECT_EQ(parser.ParseHtmlText(nullptr, kFont, kText, &manager), nullptr);
    EXPECT_EQ(parser.ParseHtmlText(L"x", kFont, kText, nullptr), nullptr);
    EXPECT_TRUE(Parse(L"")->runs.empty());
}

// Each repetition adds two runs and one link; the colour and link tags are never closed, so their
// stacks grow through all 20000 repetitions.
TEST_F(HtmlParse, VeryLongMarkupParsesWhole) {
    std::wstring text;
    for (int i = 0; i < 20000; ++i)
        text += L"<b>x</b><c #FF0000><a t>y";
    const auto document = Parse(text.c_str());
    EXPECT_EQ(document->runs.size(), 40000u);
    EXPECT_EQ(document->links.size(), 20000u);
}

}  // namespace
