/*
 * Tests the style table. LoadStyleSheet parses a Styles document given as text or by file name and
 * keeps each named Style's Property attributes; GetStyle returns them by name, and SetStyle stores
 * a set directly.
 */
#include "toolkit/core/skin/style_sheet.h"

#include <gtest/gtest.h>

namespace {

using Weft::CWeftString;
using Weft::GetStyle;
using Weft::LoadStyleSheet;
using Weft::StyleAttributes;

std::wstring Attribute(const StyleAttributes& style, const wchar_t* name) {
    const auto found = style.find(CWeftString(name));
    return found == style.end() ? L"<none>" : std::wstring(found->second.GetData());
}

// Tag and name attribute names match in any case here. Later Property attributes override earlier
// ones, so b ends as 3, while non-Property children such as Other are ignored.
TEST(StyleSheet, PropertiesMergeWithTheLaterValueWinning) {
    ASSERT_TRUE(
        LoadStyleSheet(L"<styles><STYLE Name=\"merge\"><Property a=\"1\" b=\"2\"/><property b=\"3\" c=\"4\"/>"
                       L"<Other d=\"5\"/></STYLE></styles>"));
    const StyleAttributes style = GetStyle(L"merge");
    EXPECT_EQ(style.size(), 3u);
    EXPECT_EQ(Attribute(style, L"a"), L"1");
    EXPECT_EQ(Attribute(style, L"b"), L"3");
    EXPECT_EQ(Attribute(style, L"c"), L"4");
    EXPECT_EQ(Attribute(style, L"d"), L"<none>");
}

// The second style named twice has only c, so a and b are gone.
TEST(StyleSheet, SecondStyleOfANameReplacesTheFirstWhole) {
    ASSERT_TRUE(
        LoadStyleSheet(L"<Styles><Style name=\"twice\"><Property a=\"1\" b=\"2\"/></Style>"
                       L"<Style name=\"twice\"><Property c=\"3\"/></Style></Styles>"));
    const StyleAttributes style = GetStyle(L"twice");
    EXPECT_EQ(style.size(), 1u);
    EXPECT_EQ(Attribute(style, L"c"), L"3");
}

// An empty style, a Property without attributes and a nameless style all leave kept as it was; a
// null or empty name finds nothing.
TEST(StyleSheet, NamelessOrEmptyStylesChangeNothing) {
    ASSERT_TRUE(LoadStyleSheet(L"<Styles><Style name=\"kept\"><Property a=\"1\"/></Style></Styles>"));
    ASSERT_TRUE(
        LoadStyleSheet(L"<Styles><Style name=\"kept\"></Style><Style name=\"kept\"><Property/></Style>"
                       L"<Style><Property a=\"9\"/></Style></Styles>"));
    EXPECT_EQ(Attribute(GetStyle(L"kept"), L"a"), L"1");
    EXPECT_TRUE(GetStyle(L"").empty());
    EXPECT_TRUE(GetStyle(nullptr).empty());
    EXPECT_TRUE(GetStyle(L"never").empty());
}

// A root other than Styles, an unfinished tag, a file that does not exist and the numeric source 7
// all fail; a self-closed Styles is a valid, empty sheet.
TEST(StyleSheet, WrongRootOrBrokenDocumentFails) {
    EXPECT_FALSE(LoadStyleSheet(L"<Window><Style name=\"x\"><Property a=\"1\"/></Style></Window>"));
    EXPECT_TRUE(GetStyle(L"x").empty());
    EXPECT_FALSE(LoadStyleSheet(L"<Styles"));
    EXPECT_FALSE(LoadStyleSheet(L"no_such_style_file.xml"));
    EXPECT_FALSE(LoadStyleSheet(Weft::XmlSource(7u)));
    EXPECT_TRUE(LoadStyleSheet(L"<Styles/>"));
}

// An empty attribute set or an empty name stores nothing.
TEST(StyleSheet, SetStyleNeedsANameAndAttributes) {
    StyleAttributes attributes;
    Weft::SetStyle(L"manual", attributes);
    EXPECT_TRUE(GetStyle(L"manual").empty());
    attributes[CWeftString(L"bkcolor")] = L"#FF000000";
    Weft::SetStyle(L"", attributes);
    Weft::SetStyle(L"manual", attributes);
    EXPECT_EQ(Attribute(GetStyle(L"manual"), L"bkcolor"), L"#FF000000");
}

}  // namespace
