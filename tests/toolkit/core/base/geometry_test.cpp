/*
 * Checks the Weft geometry wrappers CUIRect, CUISize and CUIPoint. The tests cover parsing
 * comma-separated text, printing it back through ToString, unpacking mouse coordinates from an
 * LPARAM, and adjusting rectangles. Results are compared field by field or as printed text.
 */
#include <gtest/gtest.h>

#include "toolkit/core/base/ui_geometry.h"

namespace {

using Weft::CUIPoint;
using Weft::CUIRect;
using Weft::CUISize;

// Parsing reads up to four signed integers split by any single separator character. Empty text and
// null text both give an all-zero rectangle, and trailing numbers that are absent stay 0, so "9,8"
// fills only left and top.
TEST(GeometryText, RectanglesParseFourNumbers) {
    struct Case {
        const wchar_t* text;
        RECT expected;
    } cases[] = {
        {L"1,2,30,40", {1, 2, 30, 40}},
        {L" -5,6,-7,8", {-5, 6, -7, 8}},
        {L"1 2 3 4", {1, 2, 3, 4}},  // any one separator character
        {L"", {0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0}},
        {L"9,8", {9, 8, 0, 0}},  // missing numbers stay 0
    };
    for (const Case& c : cases) {
        const CUIRect rc(c.text);
        EXPECT_EQ(rc.left, c.expected.left) << (c.text ? c.text : L"(null)");
        EXPECT_EQ(rc.top, c.expected.top);
        EXPECT_EQ(rc.right, c.expected.right);
        EXPECT_EQ(rc.bottom, c.expected.bottom);
    }
}

// Sizes and points share the two-number form, so each case is checked against both types; a single
// number such as "7" leaves the second field 0.
TEST(GeometryText, SizesAndPointsParseTwoNumbers) {
    struct Case {
        const wchar_t* text;
        long first;
        long second;
    } cases[] = {{L"10,20", 10, 20}, {L"", 0, 0}, {nullptr, 0, 0}, {L"-3,4", -3, 4}, {L"7", 7, 0}};
    for (const Case& c : cases) {
        const CUISize size(c.text);
        const CUIPoint point(c.text);
        EXPECT_EQ(size.cx, c.first);
        EXPECT_EQ(size.cy, c.second);
        EXPECT_EQ(point.x, c.first);
        EXPECT_EQ(point.y, c.second);
    }
}

TEST(GeometryText, ToStringRoundTrips) {
    EXPECT_EQ(CUIRect(1, 2, 30, 40).ToString(), L"1,2,30,40");
    EXPECT_EQ(CUIRect(-1, -2, -3, -4).ToString(), L"-1,-2,-3,-4");
    EXPECT_EQ(CUISize(1, 2).ToString(), L"1,2");
    EXPECT_EQ(CUIPoint(-8, 9).ToString(), L"-8,9");
    // Parsing the printed form of a rectangle with a negative field must give back the same text.
    const CUIRect parsed(CUIRect(5, -6, 70, 80).ToString());
    EXPECT_EQ(parsed.ToString(), L"5,-6,70,80");
}

TEST(GeometryPoint, MouseMessagePacking) {
    // The low word 0xFFFF is read as a signed 16-bit value, so x is -1 rather than 65535; the high
    // word gives y = 5.
    EXPECT_EQ(CUIPoint(static_cast<LPARAM>(0x0005FFFF)).x, -1);
    EXPECT_EQ(CUIPoint(static_cast<LPARAM>(0x0005FFFF)).y, 5);
    const CUIPoint negative(MAKELPARAM(10, -5));
    EXPECT_EQ(negative.x, 10);
    EXPECT_EQ(negative.y, -5);
}

TEST(GeometryRect, JoinUnionAndAdjustments) {
    CUIRect joined(10, 10, 20, 20);
    // Join counts an empty rectangle at the origin as well, pulling the corner from 10,10 to 0,0,
    // whereas Union below ignores it.
    joined.Join(CUIRect());  // an empty rectangle still counts
    EXPECT_EQ(joined.ToString(), L"0,0,20,20");

    CUIRect unioned(10, 10, 20, 20);
    unioned.Union(CUIRect());
    EXPECT_EQ(unioned.ToString(), L"10,10,20,20");
    // Union with 0,15,5,30 moves left to 0 and bottom to 30 and keeps top 10 and right 20.
    unioned.Union(CUIRect(0, 15, 5, 30));
    EXPECT_EQ(unioned.ToString(), L"0,10,20,30");

    CUIRect rc(10, 20, 30, 60);
    EXPECT_EQ(rc.GetWidth(), 20);
    EXPECT_EQ(rc.GetHeight(), 40);
    // Deflate moves each side inward, 10+2, 20+3, 30-2, 60-3, giving 12,23,28,57. Inflate undoes
    // that, and Offset by -10,5 then gives 0,25,20,65.
    rc.Deflate(2, 3);
    EXPECT_EQ(rc.ToString(), L"12,23,28,57");
    rc.Inflate(2, 3);
    rc.Offset(-10, 5);
    EXPECT_EQ(rc.ToString(), L"0,25,20,65");
    rc.ResetOffset();
    EXPECT_EQ(rc.ToString(), L"0,0,20,40");

    CUIRect inverted(30, 40, 10, 20);
    // Width is right minus left with no clamping, so an inverted rectangle reports -20 until
    // Normalize swaps the sides.
    EXPECT_EQ(inverted.GetWidth(), -20);
    inverted.Normalize();
    EXPECT_EQ(inverted.ToString(), L"10,20,30,40");
    EXPECT_FALSE(inverted.IsNull());
    inverted.Empty();
    EXPECT_TRUE(inverted.IsNull());
    // A size built from a RECT takes its width and height: 11-1 and 32-2 gives 10,30.
    EXPECT_EQ(CUISize(RECT{1, 2, 11, 32}).ToString(), L"10,30");
}

}  // namespace
