/*
 * Tests the wide-text XML reader CXmlMarkup and its node handle CXmlNode. Dump walks a parsed tree
 * into Name(attr=value)[children] text and checks on the way that each child reports its parent,
 * so a single string comparison covers a whole tree. Parameterised cases cover documents that must
 * parse and documents that must fail with a given message and the text where parsing stopped.
 * Other tests cover siblings at document level, the attribute limit, fixed-length copies, an empty
 * node handle, loading from bytes in several encodings, the nesting limit and reloading.
 */
#include "toolkit/core/skin/xml_markup.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using Weft::CXmlMarkup;
using Weft::CXmlNode;

// Name(attr=value,...)[children] for a compact view of a tree.
std::wstring Dump(const CXmlNode& node) {
    std::wstring out = node.GetName();
    if (node.HasAttributes()) {
        out += L"(";
        for (int i = 0; i < node.GetAttributeCount(); ++i) {
            if (i > 0) out += L",";
            out += std::wstring(node.GetAttributeName(i)) + L"=" + node.GetAttributeValue(i);
        }
        out += L")";
    }
    if (node.HasChildren()) {
        out += L"[";
        for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
            // The parent check compares names only; a mismatch puts !parent! into the dump, so it
            // shows in the compared text.
            if (child.GetParent().GetName() != std::wstring(node.GetName())) out += L"!parent!";
            out += Dump(child);
            if (child.HasNextSibling()) out += L",";
        }
        out += L"]";
    }
    return out;
}

// document is the input, and tree is the expected Dump output.
struct TreeCase {
    const wchar_t* document;
    const wchar_t* tree;
};

class XmlTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(XmlTree, DocumentParsesToTree) {
    CXmlMarkup markup;
    ASSERT_TRUE(markup.LoadText(GetParam().document)) << markup.GetLastErrorMessage();
    ASSERT_TRUE(markup.GetRoot().IsValid());
    EXPECT_EQ(Dump(markup.GetRoot()), GetParam().tree);
}

// These cases show what the parser tolerates. An unclosed outer element still parses, spaces
// around '=' are allowed, and the prolog and comments are skipped. The five standard entities
// decode in one pass only (&amp;lt; stays &lt;), and a stray & or < in a value stays literal. A
// missing space between attributes is accepted, element text does not show in Dump, and ':' and
// '_' are legal in names.
INSTANTIATE_TEST_SUITE_P(
    Documents,
    XmlTree,
    ::testing::Values(
        TreeCase{L"<Window><Button/></Window>", L"Window[Button]"},
        TreeCase{L"<Window><Button /></Window>", L"Window[Button]"},
        TreeCase{L"<Window><Button/>", L"Window[Button]"},
        TreeCase{L"<?xml version=\"1.0\"?>\n<!-- skin -->\n<Window a=\"1\" b = \"2\"><!-- c --><Button/></Window>",
                 L"Window(a=1,b=2)[Button]"},
        TreeCase{L"<a x=\"&lt;\"/>", L"a(x=<)"},
        TreeCase{L"<a x=\"&amp;lt;\"/>", L"a(x=&lt;)"},
        TreeCase{L"<a x=\"a&b &c\"/>", L"a(x=a&b &c)"},
        TreeCase{L"<a x=\"1<2\"/>", L"a(x=1<2)"},
        TreeCase{L"<a x=\"&quot;&apos;&gt;&amp;\"/>", L"a(x=\"'>&)"},
        TreeCase{L"<a x=\"&amp;&amp;\" y=\"2\"z=\"3\"/>", L"a(x=&&,y=2,z=3)"},
        TreeCase{L"<a x=\"1\">\"quoted\" text</a>", L"a(x=1)"},
        TreeCase{L"<a><b><c/></b><d e=\"\"/></a>", L"a[b[c],d(e=)]"},
        TreeCase{L"<ns:a_1 attr_2=\"v\"/>", L"ns:a_1(attr_2=v)"}));

// Empty text, blank text, and text with only a prolog and a comment all load as valid but have no
// root.
TEST(XmlMarkup, EmptyDocumentsLoadWithoutRoot) {
    for (const wchar_t* document : {L"", L"   ", L"<?xml version=\"1.0\"?><!-- only a comment -->"}) {
        CXmlMarkup markup;
        EXPECT_TRUE(markup.LoadText(document)) << document;
        EXPECT_TRUE(markup.IsValid());
        EXPECT_FALSE(markup.GetRoot().IsValid());
    }
}

// Entities in text are decoded, and an element without text gives an empty string rather than
// null. The root has no parent, and a second top-level element is its next sibling. FindChild
// matches case-sensitively.
TEST(XmlMarkup, TextContentAndSiblingsAtDocumentLevel) {
    CXmlMarkup markup(L"<a>x &amp; y<b/></a><c>tail</c>");
    ASSERT_TRUE(markup.IsValid()) << markup.GetLastErrorMessage();
    const CXmlNode a = markup.GetRoot();
    EXPECT_STREQ(a.GetText(), L"x & y");
    EXPECT_STREQ(a.GetFirstChild().GetName(), L"b");
    EXPECT_STREQ(a.GetFirstChild().GetText(), L"");
    EXPECT_FALSE(a.GetParent().IsValid());
    const CXmlNode c = a.GetNextSibling();
    EXPECT_STREQ(c.GetName(), L"c");
    EXPECT_STREQ(c.GetText(), L"tail");
    EXPECT_FALSE(c.HasNextSibling());
    EXPECT_STREQ(a.FindChild(L"b").GetName(), L"b");
    EXPECT_FALSE(a.FindChild(L"B").IsValid());
}

// An unclosed root still loads as valid and keeps its name and its text.
TEST(XmlMarkup, UnclosedElementsKeepTheirNamesAndText) {
    CXmlMarkup markup(L"<Window>text");
    ASSERT_TRUE(markup.IsValid());
    EXPECT_STREQ(markup.GetRoot().GetName(), L"Window");
    EXPECT_STREQ(markup.GetRoot().GetText(), L"text");
}

// The document has 65 attributes, a0..a64, plus name; only the first 64 are kept, so a64 and name
// are dropped. Lookups past the end, or at index 64 or -1, give empty strings rather than null,
// and names match case-sensitively.
TEST(XmlMarkup, AttributeLookupsAreExactAndLimitedTo64) {
    std::wstring document = L"<a";
    for (int i = 0; i < 65; ++i)
        document += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
    document += L" name=\"n\"/>";
    CXmlMarkup markup(document.c_str());
    ASSERT_TRUE(markup.IsValid()) << markup.GetLastErrorMessage();
    const CXmlNode node = markup.GetRoot();
    EXPECT_EQ(node.GetAttributeCount(), 64);
    EXPECT_STREQ(node.FindAttribute(L"a63"), L"63");
    EXPECT_STREQ(node.FindAttribute(L"a64"), L"");
    EXPECT_FALSE(node.HasAttribute(L"name"));
    EXPECT_STREQ(node.GetAttributeName(64), L"");
    EXPECT_STREQ(node.GetAttributeValue(-1), L"");

    CXmlMarkup named(L"<a name=\"x\"/>");
    EXPECT_STREQ(named.GetRoot().FindAttribute(L"Name"), L"");
    EXPECT_STREQ(named.GetRoot().FindAttribute(L"name"), L"x");
}

// CopyAttribute with length 3 writes exactly 3 units and no terminator (abc, then Z).
// CopyAttributeValue for index 1 (short=ab) with length 4 pads with nulls up to 4 units. A missing
// name or an out-of-range index returns false.
TEST(XmlMarkup, CopiesHaveFixedLengthSemantics) {
    CXmlMarkup markup(L"<a long=\"abcdef\" short=\"ab\"/>");
    const CXmlNode node = markup.GetRoot();
    wchar_t buffer[6];
    wmemset(buffer, L'Z', 6);
    EXPECT_TRUE(node.CopyAttribute(L"long", buffer, 3));
    EXPECT_EQ(std::wstring(buffer, 6), L"abcZZZ");
    wmemset(buffer, L'Z', 6);
    EXPECT_TRUE(node.CopyAttributeValue(1, buffer, 4));
    EXPECT_EQ(std::wstring(buffer, 6), std::wstring(L"ab\0\0ZZ", 6));
    EXPECT_FALSE(node.CopyAttribute(L"missing", buffer, 4));
    EXPECT_FALSE(node.CopyAttributeValue(2, buffer, 4));
}

// A default-built node returns null for every string and zero or false for every count and test.
TEST(XmlMarkup, InvalidNodeAnswersNothing) {
    const CXmlNode node;
    EXPECT_FALSE(node.IsValid());
    EXPECT_EQ(node.GetName(), nullptr);
    EXPECT_EQ(node.GetText(), nullptr);
    EXPECT_EQ(node.FindAttribute(L"a"), nullptr);
    EXPECT_EQ(node.GetAttributeCount(), 0);
    EXPECT_FALSE(node.HasChildren());
    EXPECT_FALSE(node.GetFirstChild().IsValid());
    EXPECT_FALSE(node.GetParent().IsValid());
    wchar_t buffer[4];
    EXPECT_FALSE(node.CopyAttribute(L"a", buffer, 3));
}

// kUtf8 skips a leading UTF-8 byte order mark and decodes the attribute bytes to the wide unit the
// test expects. kUtf16WithMark reads text marked FF FE or FE FF; without a mark the load fails and
// leaves the markup invalid. Zero bytes load as UTF-8 with no root.
TEST(XmlMarkupBytes, EncodingsAndByteOrderMarks) {
    const char utf8[] = "\xEF\xBB\xBF<a t=\"\xE5\x8A\xA0\"/>";
    CXmlMarkup markup;
    ASSERT_TRUE(markup.LoadFromBytes(utf8, sizeof(utf8) - 1, CXmlMarkup::kUtf8));
    EXPECT_STREQ(markup.GetRoot().FindAttribute(L"t"), L"\x52A0");

    const unsigned char little[] = {0xFF, 0xFE, '<', 0, 'b', 0, '/', 0, '>', 0};
    ASSERT_TRUE(markup.LoadFromBytes(little, sizeof(little), CXmlMarkup::kUtf16WithMark));
    EXPECT_STREQ(markup.GetRoot().GetName(), L"b");

    const unsigned char big[] = {0xFE, 0xFF, 0, '<', 0, 'c', 0, '/', 0, '>'};
    ASSERT_TRUE(markup.LoadFromBytes(big, sizeof(big), CXmlMarkup::kUtf16WithMark));
    EXPECT_STREQ(markup.GetRoot().GetName(), L"c");

    const unsigned char unmarked[] = {'<', 0, 'd', 0, '/', 0, '>', 0};
    EXPECT_FALSE(markup.LoadFromBytes(unmarked, sizeof(unmarked), CXmlMarkup::kUtf16WithMark));
    EXPECT_FALSE(markup.IsValid());

    EXPECT_TRUE(markup.LoadFromBytes("", 0, CXmlMarkup::kUtf8));
    EXPECT_FALSE(markup.GetRoot().IsValid());
}

// location is the text where the parser stopped, cut to the length of the location buffer.
struct ErrorCase {
    const wchar_t* document;
    const wchar_t* message;
    const wchar_t* location;
};

class XmlError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XmlError, FailureNamesMessageAndLocation) {
    CXmlMarkup markup;
    EXPECT_FALSE(markup.LoadText(GetParam().document));
    EXPECT_FALSE(markup.IsValid());
    EXPECT_FALSE(markup.GetRoot().IsValid());
    EXPECT_STREQ(markup.GetLastErrorMessage(), GetParam().message);
    EXPECT_STREQ(markup.GetLastErrorLocation(), GetParam().location);
}

// Text after a child element fails at that text as "Expected start tag", and single-quoted values
// and '-' in names are rejected. A closing tag with a wrong name, or with anything before its '>',
// is unmatched. The last case shows the location cut to its first 49 units.
INSTANTIATE_TEST_SUITE_P(
    Documents,
    XmlError,
    ::testing::Values(ErrorCase{L"<Window><A><B/></Window>", L"Unmatched closing tag", L"Window>"},
                      ErrorCase{L"<Window><A><B/>", L"Expected start tag", L""},
                      ErrorCase{L"<Window><A>text<B/>more</A></Window>", L"Expected start tag", L"more</A></Window>"},
                      ErrorCase{L"<Window><!-- c -->text</Window>", L"Expected start tag", L"text</Window>"},
                      ErrorCase{L"hello", L"Expected start tag", L"hello"},
                      ErrorCase{L"<Window", L"Error parsing element name", L""},
                      ErrorCase{L"<Window a='1'/>", L"Expected attribute value", L"1'/>"},
                      ErrorCase{L"<Window a=", L"Expected attribute value", L""},
                      ErrorCase{L"<Window my-attr=\"1\"/>", L"Error while parsing attributes", L"-attr=\"1\"/>"},
                      ErrorCase{L"<my-element/>", L"Error while parsing attributes", L"/>"},
                      ErrorCase{L"<Window a=\"1", L"Error while parsing attribute string", L""},
                      ErrorCase{L"<Window a=\"1\" /x>", L"Expected start-tag closing", L"/x>"},
                      ErrorCase{L"<Window a=\"1\" ?>", L"Error while parsing attributes", L"?>"},
                      ErrorCase{L"<Window><A><B>text", L"Expected end-tag start", L""},
                      ErrorCase{L"<Window></Windox>", L"Unmatched closing tag", L"Windox>"},
                      ErrorCase{L"<Window></Window x>", L"Unmatched closing tag", L">"},
                      ErrorCase{L"<Window></Window", L"Unmatched closing tag", L""},
                      ErrorCase{L"<a></a>extra text that runs on for much longer than the location buffer holds",
                                L"Expected start tag", L"extra text that runs on for much longer than the "}));

// Elements `depth` deep, each named by its level's last digit, with a comment inside the innermost.
std::wstring Nested(int depth) {
    // For depth 3 this builds <e1><e2><e3><!-- innermost --></e3></e2></e1>. Names use a single
    // digit, so every opening tag is exactly 4 units long.
    std::wstring document;
    for (int level = 1; level <= depth; ++level)
        document += L"<e" + std::to_wstring(level % 10) + L">";
    document += L"<!-- innermost -->";
    for (int level = depth; level >= 1; --level)
        document += L"</e" + std::to_wstring(level % 10) + L">";
    return document;
}

// Exactly kMaxDepth levels load, and walking first children back down counts every one of them.
TEST(XmlMarkup, ElementsNestDownToTheLimit) {
    CXmlMarkup markup;
    ASSERT_TRUE(markup.LoadText(Nested(CXmlMarkup::kMaxDepth).c_str())) << markup.GetLastErrorMessage();
    int depth = 0;
    for (CXmlNode node = markup.GetRoot(); node.IsValid(); node = node.GetFirstChild())
        ++depth;
    EXPECT_EQ(depth, CXmlMarkup::kMaxDepth);

    // One level more, or far more than a thread's stack would take, is a load error
    // that names the first element too deep.
    for (const int depth : {CXmlMarkup::kMaxDepth + 1, 100000}) {
        EXPECT_FALSE(markup.LoadText(Nested(depth).c_str())) << depth;
        EXPECT_FALSE(markup.IsValid());
        EXPECT_STREQ(markup.GetLastErrorMessage(), L"Elements nested too deeply");
        // The first element that is too deep begins at unit 4*kMaxDepth; the +1 skips its '<', and
        // the expected location is that text cut to kErrorLocationUnits - 1 units.
        const std::wstring location = Nested(depth).substr(4 * CXmlMarkup::kMaxDepth + 1);
        EXPECT_EQ(markup.GetLastErrorLocation(), location.substr(0, CXmlMarkup::kErrorLocationUnits - 1)) << depth;
    }
}

// A successful load clears the last error message, and Release drops the document so the markup is
// no longer valid.
TEST(XmlMarkup, ReloadReplacesTheDocumentAndKeepsErrorsOfTheLastFailure) {
    CXmlMarkup markup;
    EXPECT_FALSE(markup.LoadText(L"<a"));
    EXPECT_TRUE(markup.LoadText(L"<b/>"));
    EXPECT_STREQ(markup.GetLastErrorMessage(), L"");
    EXPECT_STREQ(markup.GetRoot().GetName(), L"b");
    markup.Release();
    EXPECT_FALSE(markup.IsValid());
}

}  // namespace
