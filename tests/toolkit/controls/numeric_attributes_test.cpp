/*
 * Checks that numeric attributes of the stock controls read their text the same way. A value that
 * is not a number sets 0, and a pair is read as two numbers with room needed for the second. The
 * first test runs a table of cases, each with a factory for a fresh control, an attribute, a value
 * that reads back non-zero, and a reader for it. The second test sets each pair attribute to 7,9
 * first, so a value that is ignored shows up as 7,9.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/basic/progress.h"
#include "toolkit/controls/basic/slider.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/controls/layout/tab_layout.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/controls/layout/vertical_layout.h"
#include "toolkit/controls/list/combo.h"
#include "toolkit/controls/list/list.h"

namespace {

using Weft::CControlUI;

// A control made anew, an attribute of it, a number that changes what it reads
// back, and how it is read back.
struct NumericAttribute {
    // Builds a fresh control for each case, so no setting carries over from another row.
    std::function<std::unique_ptr<CControlUI>()> make;
    const wchar_t* name;
    const wchar_t* number;
    std::function<int(CControlUI&)> read;
};

// The reader casts back to T, which holds because the same T also built the control.
template <class T, class Read>
NumericAttribute Attribute(const wchar_t* name, const wchar_t* number, Read read) {
    return {[] { return std::unique_ptr<CControlUI>(new T); }, name, number,
            [read](CControlUI& control) { return read(static_cast<T&>(control)); }};
}

// Gives the tab layout three children so that index 2 exists to be selected.
std::unique_ptr<CControlUI> TabsOfThree() {
    auto tabs = std::make_unique<Weft::CTabLayoutUI>();
    for (int i = 0; i < 3; ++i)
        tabs->Add(new CControlUI);
    return tabs;
}

// A value that is no number sets 0, as a number would, instead of leaving the
// setting it found.
TEST(NumericAttributes, ATextThatIsNoNumberReadsAsZero) {
    tarnvex::test::ScopedMainThread mainThread;
    using namespace Weft;
    // itemsize and dropboxsize appear twice, once for each half of the pair, so both halves must
    // reset.
    const NumericAttribute attributes[] = {
        Attribute<CContainerUI>(L"childpadding", L"6", [](CContainerUI& c) { return c.GetChildPadding(); }),
        Attribute<CVerticalLayoutUI>(L"sepheight", L"4", [](CVerticalLayoutUI& c) { return c.GetSepHeight(); }),
        Attribute<CHorizontalLayoutUI>(L"sepwidth", L"-4", [](CHorizontalLayoutUI& c) { return c.GetSepWidth(); }),
        {TabsOfThree, L"selectedid", L"2", [](CControlUI& c) { return static_cast<CTabLayoutUI&>(c).GetCurSel(); }},
        Attribute<CTileLayoutUI>(L"itemsize", L"100,40", [](CTileLayoutUI& c) { return c.GetItemSize().cx; }),
        Attribute<CTileLayoutUI>(L"itemsize", L"100,40", [](CTileLayoutUI& c) { return c.GetItemSize().cy; }),
        Attribute<CTileLayoutUI>(L"columns", L"3", [](CTileLayoutUI& c) { return c.GetColumns(); }),
        Attribute<CTileLayoutUI>(L"childvpadding", L"5", [](CTileLayoutUI& c) { return c.GetChildVPadding(); }),
        Attribute<CScrollBarUI>(L"linesize", L"12", [](CScrollBarUI& c) { return c.GetLineSize(); }),
        Attribute<CScrollBarUI>(L"range", L"50", [](CScrollBarUI& c) { return c.GetScrollRange(); }),
        Attribute<CScrollBarUI>(L"value", L"30", [](CScrollBarUI& c) { return c.GetScrollPos(); }),
        Attribute<CScrollBarUI>(L"scrollunit", L"10", [](CScrollBarUI& c) { return c.GetScrollUnit(); }),
        Attribute<CListUI>(L"itemheight", L"24", [](CListUI& c) { return c.GetListInfo()->itemHeight; }),
        Attribute<CComboUI>(L"itemheight", L"24", [](CComboUI& c) { return c.GetListInfo()->itemHeight; }),
        Attribute<CComboUI>(L"dropboxsize", L"200,90", [](CComboUI& c) { return c.GetDropBoxSize().cx; }),
        Attribute<CComboUI>(L"dropboxsize", L"200,90", [](CComboUI& c) { return c.GetDropBoxSize().cy; }),
        Attribute<CProgressUI>(L"min", L"-10", [](CProgressUI& c) { return c.GetMinValue(); }),
        Attribute<CProgressUI>(L"max", L"60", [](CProgressUI& c) { return c.GetMaxValue(); }),
        Attribute<CProgressUI>(L"value", L"35", [](CProgressUI& c) { return c.GetValue(); }),
        Attribute<CSliderUI>(L"step", L"5", [](CSliderUI& c) { return c.GetChangeStep(); }),
    };
    for (const NumericAttribute& a : attributes) {
        const std::unique_ptr<CControlUI> control = a.make();
        // Control class and attribute name, used to label failures.
        const std::wstring where = std::wstring(control->GetControlClass()) + L" " + a.name;
        control->SetAttribute(a.name, a.number);
        // A value that didn't change the reading would make the zero check below prove nothing, so
        // this stops the test.
        ASSERT_NE(a.read(*control), 0) << where << L"=\"" << a.number << L"\"";
        control->SetAttribute(a.name, L"abc");
        EXPECT_EQ(a.read(*control), 0) << where << L"=\"abc\"";
    }
}

// Only a text that ends after its first number is no pair: the second number
// would start past its end.
TEST(NumericAttributes, APairNeedsRoomForItsSecondNumber) {
    tarnvex::test::ScopedMainThread mainThread;
    struct Case {
        const wchar_t* value;
        SIZE read;
    } cases[] = {
        {L"100,40", {100, 40}}, {L"abc", {0, 0}}, {L"x40", {0, 40}},
        {L"100,", {100, 0}},    {L"100", {7, 9}}, {L"", {7, 9}},
    };
    // Fresh controls for each case, preset to 7,9 so an unchanged pair can be seen.
    for (const Case& c : cases) {
        Weft::CTileLayoutUI tile;
        Weft::CComboUI combo;
        tile.SetAttribute(L"itemsize", L"7,9");
        combo.SetAttribute(L"dropboxsize", L"7,9");
        tile.SetAttribute(L"itemsize", c.value);
        combo.SetAttribute(L"dropboxsize", c.value);
        // The tile item size and the combo drop box size must give the same result.
        for (const SIZE read : {tile.GetItemSize(), combo.GetDropBoxSize()}) {
            EXPECT_EQ(read.cx, c.read.cx) << c.value;
            EXPECT_EQ(read.cy, c.read.cy) << c.value;
        }
    }
}

}  // namespace
