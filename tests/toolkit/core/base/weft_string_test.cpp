/*
 * Checks CWeftString, a wide string that keeps up to 62 units inside the object and uses a heap
 * block from 63 units on. The tests follow the switch between the two stores in both directions,
 * reuse of the heap block, appends including self-append, and independent copies. They also cover
 * slicing with out-of-range arguments, search, replacement, ordinal and case-insensitive
 * comparison, case change and formatting.
 */
#include "toolkit/core/base/weft_string.h"

#include <limits.h>
#include <wchar.h>

#include <string>

#include <gtest/gtest.h>

namespace {

using Weft::CWeftString;

// Inline storage is detected by the text pointer lying within the object's own bytes.
bool IsInline(const CWeftString& s) {
    const char* text = reinterpret_cast<const char*>(s.GetData());
    const char* self = reinterpret_cast<const char*>(&s);
    return text >= self && text < self + sizeof(s);
}

std::wstring Repeat(wchar_t ch, int count) {
    return std::wstring(static_cast<size_t>(count), ch);
}

// 62 is the last inline length and 63 the first one on the heap.
TEST(WeftStringStorage, InlineUpTo62UnitsHeapFrom63) {
    struct Case {
        int length;
        bool inlineStorage;
    } cases[] = {{0, true}, {1, true}, {62, true}, {63, false}, {200, false}};
    for (const Case& c : cases) {
        const std::wstring text = Repeat(L'x', c.length);
        const CWeftString s(text.c_str());
        EXPECT_EQ(IsInline(s), c.inlineStorage) << c.length;
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(text, s.GetData());
    }
}

TEST(WeftStringStorage, ShortTextReturnsToInlineBuffer) {
    CWeftString s(Repeat(L'a', 63).c_str());
    ASSERT_FALSE(IsInline(s));
    // Assigning short text after long text goes back to the inline buffer instead of keeping the
    // heap block.
    s = L"0123456789";
    EXPECT_TRUE(IsInline(s));
    EXPECT_EQ(s, L"0123456789");
}

TEST(WeftStringStorage, ShorterLongTextReusesTheHeapBlock) {
    CWeftString s(Repeat(L'a', 100).c_str());
    const wchar_t* block = s.GetData();
    // A shorter text that still needs the heap (70 after 100 units) is written into the existing
    // block, so the pointer stays the same.
    s = Repeat(L'b', 70).c_str();
    EXPECT_EQ(s.GetData(), block);
    EXPECT_EQ(std::wstring(s.GetData()), Repeat(L'b', 70));
}

TEST(WeftStringStorage, AppendCrossesToTheHeapAndKeepsText) {
    CWeftString s(Repeat(L'a', 60).c_str());
    // 60 + 3 = 63 units crosses the inline limit, so the append must move the text to the heap
    // without losing any of it.
    s += L"bcd";
    EXPECT_FALSE(IsInline(s));
    EXPECT_EQ(std::wstring(s.GetData()), Repeat(L'a', 60) + L"bcd");
    // Self-append reads its source while growing; the result must be the text twice, 126 units.
    s += s;
    EXPECT_EQ(s.GetLength(), 126);
    EXPECT_EQ(std::wstring(s.GetData()), Repeat(L'a', 60) + L"bcd" + Repeat(L'a', 60) + L"bcd");
    CWeftString small(L"ab");
    small += L'c';
    // Appending a null pointer adds nothing and keeps the string inline.
    small += static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(IsInline(small));
    EXPECT_EQ(small, L"abc");
}

TEST(WeftStringStorage, CopiesAreIndependent) {
    CWeftString a(Repeat(L'a', 80).c_str());
    CWeftString b(a);
    b.SetAt(0, L'z');
    EXPECT_EQ(a.GetAt(0), L'a');
    // A copy gets its own block, so writing to it leaves the original alone; self-assignment keeps
    // the length.
    EXPECT_NE(a.GetData(), b.GetData());
    a = a;
    EXPECT_EQ(a.GetLength(), 80);
}

TEST(WeftStringConstruction, FromTextLengthCharAndAnsi) {
    EXPECT_EQ(CWeftString(L"abcdef", 3), L"abc");
    // A length of -1 reads up to the terminator; a null source gives an empty string whatever
    // length is passed.
    EXPECT_EQ(CWeftString(L"abcdef", -1), L"abcdef");
    EXPECT_TRUE(CWeftString(static_cast<const wchar_t*>(nullptr), 5).IsEmpty());
    EXPECT_EQ(CWeftString(L'q'), L"q");
    CWeftString s;
    // Narrow text is widened on assignment and on append; a null narrow pointer empties the
    // string.
    s = "plain ansi";
    EXPECT_EQ(s, L"plain ansi");
    s += " more";
    EXPECT_EQ(s, L"plain ansi more");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = L'x';
    EXPECT_EQ(s, L"x");
    EXPECT_EQ(CWeftString(L"ab") + L"cd", L"abcd");
    EXPECT_EQ(CWeftString(L"ab") + static_cast<const wchar_t*>(nullptr), L"ab");
}

TEST(WeftStringSlices, LeftMidRight) {
    const CWeftString s(L"abcdef");
    struct Case {
        CWeftString actual;
        const wchar_t* expected;
    } cases[] = {
        {s.Mid(2, -1), L"cdef"},
        {s.Mid(4, 10), L"ef"},
        {s.Mid(6, 1), L""},
        {s.Mid(0, 2), L"ab"},
        {s.Left(-3), L""},
        {s.Left(99), L"abcdef"},
        {s.Left(2), L"ab"},
        {s.Right(2), L"ef"},
        {s.Right(99), L"abcdef"},
        {s.Right(0), L""},
        // Outside the callers' rules: kept inside the text.
        {s.Mid(2, INT_MAX), L"cdef"},
        {s.Right(-1), L""},
        // A position from a failed search starts at the beginning.
        {s.Mid(s.Find(L"x")), L"abcdef"},
        {s.Mid(-2, 3), L"abc"},
        {s.Mid(INT_MIN, 1), L"a"},
        {s.Mid(7), L""},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    }
}

TEST(WeftStringSearch, FindAndReverseFind) {
    const CWeftString s(L"abcdef");
    // An empty needle is found at the start position, even at the end (6); a start that is past
    // the end or negative gives -1.
    EXPECT_EQ(s.Find(L"", 0), 0);
    EXPECT_EQ(s.Find(L"", 6), 6);
    EXPECT_EQ(s.Find(L"cd", 0), 2);
    EXPECT_EQ(s.Find(L"cd", 3), -1);
    EXPECT_EQ(s.Find(L"x", 7), -1);
    EXPECT_EQ(s.Find(L"a", -1), -1);
    EXPECT_EQ(s.Find(L'f', 6), -1);
    EXPECT_EQ(s.Find(L'f', 5), 5);
    EXPECT_EQ(s.Find(L'c'), 2);
    EXPECT_EQ(CWeftString().Find(L'c', 0), -1);
    // ReverseFind returns the index of the last match, 3 in "a/b/c".
    EXPECT_EQ(CWeftString(L"a/b/c").ReverseFind(L'/'), 3);
    EXPECT_EQ(s.ReverseFind(L'z'), -1);
}

// Replace scans left to right and resumes after each inserted text, so "a" to "aa" in "aXa" makes
// exactly two replacements; the return value is the count.
TEST(WeftStringReplace, LeftToRightWithoutRescanningInsertedText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* expected;
        int count;
    } cases[] = {
        {L"aXa", L"a", L"aa", L"aaXaa", 2},
        {L"img\\a\\b.png", L"\\", L"/", L"img/a/b.png", 2},
        {L"one<n>two", L"<n>", L"\r\n", L"one\r\ntwo", 1},
        {L"say \"hi\"", L"\"", L"&quot;", L"say &quot;hi&quot;", 2},
        {L"nothing", L"z", L"y", L"nothing", 0},
        {L"aaa", L"a", L"", L"", 3},
    };
    for (const Case& c : cases) {
        CWeftString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_EQ(s, c.expected) << c.text;
    }
}

TEST(WeftStringCompare, OrdinalByUnsignedUnits) {
    const CWeftString abc(L"abc");
    EXPECT_TRUE(abc == L"abc");
    EXPECT_TRUE(abc != L"abd");
    EXPECT_TRUE(abc < L"abd");
    // Comparison is ordinal over unsigned units: a prefix sorts first, 0xFFFF sorts after "a", and
    // a null pointer compares as the empty string.
    EXPECT_TRUE(abc > L"ab");  // a prefix orders first
    EXPECT_TRUE(abc <= L"abc");
    EXPECT_TRUE(abc >= L"abc");
    EXPECT_TRUE(CWeftString(L"\xFFFF") > L"a");
    EXPECT_TRUE(CWeftString(L"") < L"a");
    EXPECT_TRUE(CWeftString(L"") == static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(abc.CompareNoCase(L"ABC"), 0);
    EXPECT_LT(abc.CompareNoCase(L"ABD"), 0);
    // Compare is case-sensitive, so "abc" and "ABC" differ even though CompareNoCase calls them
    // equal.
    EXPECT_NE(abc.Compare(L"ABC"), 0);
}

// Folds ASCII itself and leaves the rest to the runtime: the order must stay the runtime's.
TEST(WeftStringCompare, NoCaseOrdersAsTheRuntime) {
    const struct {
        const wchar_t* left;
        const wchar_t* right;
    } cases[] = {
        {L"abc", L"ABC"},       {L"abc", L"ABD"}, {L"ab", L"ABC"},
        {L"abc", L"AB"},        {L"", L""},       {L"", L"a"},
        {L"a_b", L"A_B"},       {L"_", L"A"},     {L"[", L"z"},
        {L"Zebra", L"apple"},   {L"@", L"`"},     {L"name1", L"NAME2"},
        {L"x\xE4y", L"X\xC4Y"}, {L"\xC4", L"a"},  {L"a\xE9", L"A\xE8"},
        {L"\x4E2D", L"\x6587"},
    };
    // Only signs are compared, since the two routines may return different magnitudes.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(sign(CWeftString(c.left).CompareNoCase(c.right)), sign(_wcsicmp(c.left, c.right)));
        // Both argument orders are checked, so a folding that differs by side would show.
        EXPECT_EQ(sign(CWeftString(c.right).CompareNoCase(c.left)), sign(_wcsicmp(c.right, c.left)));
    }
    EXPECT_EQ(CWeftString(L"").CompareNoCase(nullptr), 0);
    // A null right side counts as empty, so any non-empty string sorts after it.
    EXPECT_GT(CWeftString(L"a").CompareNoCase(nullptr), 0);
}

TEST(WeftStringCase, LowerAndUpper) {
    CWeftString s(L"MiXeD 12");
    s.MakeLower();
    EXPECT_EQ(s, L"mixed 12");
    s.MakeUpper();
    EXPECT_EQ(s, L"MIXED 12");
}

TEST(WeftStringFormat, AnyLengthAndSmall) {
    CWeftString s;
    const std::wstring wide = Repeat(L'w', 300);
    // Format returns the written length, 300 + 1 + 2 = 303, and handles output of any size.
    EXPECT_EQ(s.Format(L"%s-%d", wide.c_str(), 42), 303);
    EXPECT_EQ(std::wstring(s.GetData()), wide + L"-42");
    s.SmallFormat(L"%d,%d", -5, 7);
    EXPECT_EQ(s, L"-5,7");
    // SmallFormat still yields all 100 units of this output.
    s.SmallFormat(L"%s", Repeat(L'y', 100).c_str());
    EXPECT_EQ(s.GetLength(), 100);
}

}  // namespace
