/*
 * Checks the layout arithmetic of the toolkit's linear, tile and tab layouts, its scroll bars and
 * the container's child list, mostly as tables of cases where each case builds fresh controls,
 * places them with SetPos and reads back positions, ranges or indices. Every test holds a
 * ScopedMainThread for its whole run. Stack builds a linear layout along either axis from Child
 * descriptions and returns each child's start and extent. ScopedDpi switches DPI scaling on around
 * one case and off again when it ends, so each later case starts unscaled.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/controls/layout/tab_layout.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/controls/layout/vertical_layout.h"
#include "toolkit/core/graphics/dpi_scaling.h"

namespace {

using Weft::CControlUI;

// Children of a given extent along a layout's axis; 0 leaves it adjustable.
struct Child {
    int size;
    // Given for the vertical axis, with top as the leading edge; the first test rotates it before
    // a horizontal run so one table serves both axes.
    RECT padding;
};

// DPI scaling switched on at `scale` for the scope; controls made inside it scale.
class ScopedDpi {
public:
    // Scaling is switched on only above 1.0, so a scale of 1.0 leaves new controls unscaled, while
    // the scale value is set either way.
    explicit ScopedDpi(float scale) {
        Weft::SetDpiScaling(scale > 1.0f);
        Weft::SetDpiScale(scale);
    }
    // Restores the unscaled state so the next case or test begins at 1.0, whatever this case set.
    ~ScopedDpi() {
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }
};

// A linear layout of `length` along its axis with the children, laid out;
// returns each child's start and extent along the axis.
std::vector<std::pair<int, int>> Stack(bool horizontal, int length, const std::vector<Child>& children, int gap = 0) {
    // Both orientations are driven through the CContainerUI base, so the rest of the helper is the
    // same for each axis.
    Weft::CContainerUI* layout = horizontal ? static_cast<Weft::CContainerUI*>(new Weft::CHorizontalLayoutUI)
                                            : static_cast<Weft::CContainerUI*>(new Weft::CVerticalLayoutUI);
    layout->SetChildPadding(gap);
    for (const Child& c : children) {
        auto* child = new CControlUI;
        if (horizontal) {
            // Only the extent along the axis is set. At 150 % the table expects a size of 50 to
            // lay out as 75, so the stored size is scaled at layout time.
            child->SetFixedWidthRaw(c.size);
        } else {
            child->SetFixedHeightRaw(c.size);
        }
        child->SetPadding(c.padding);
        layout->Add(child);
    }
    // The rectangle passed to SetPos is not scaled for the caller, so the length is scaled here
    // while scaling is on: at 1.5 the 300 of the table becomes 450, where the last expected span
    // (337 + 113) ends.
    const int scaled = Weft::IsDpiScaling() ? Weft::ScaleValue(length) : length;
    // The cross extent of 40 is arbitrary; only positions along the axis are returned.
    layout->SetPos(horizontal ? RECT{0, 0, scaled, 40} : RECT{0, 0, 40, scaled});
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < layout->GetCount(); ++i) {
        const RECT& r = layout->GetItemAtIndex(i)->GetPos();
        spans.emplace_back(horizontal ? r.left : r.top, horizontal ? r.right - r.left : r.bottom - r.top);
    }
    delete layout;
    return spans;
}

TEST(LinearLayouts, FreeSpaceIsSharedAlongEitherAxis) {
    tarnvex::test::ScopedMainThread mainThread;
    // Worked: 300 less 50 and 100 leaves 150, split 75 each by two adjustable children. 100 left
    // over three gives 33, 33 and the remainder 34 to the last. At 150 %, 450 less 75 and 150
    // leaves 225, split 112 and 113. With a leading padding of 5, the first child starts at 5 and
    // gets 97 of the free 195 (300 − 100 − 5), while the last gets 93 and ends at 295.
    struct Case {
        const char* what;
        float scale;
        int length;
        std::vector<Child> children;
        int gap;
        // Expected start and extent of each child, in pixels after any scaling.
        std::vector<std::pair<int, int>> spans;
    } cases[] = {
        {"two adjustables share 150",
         1.0f,
         300,
         {{50, {}}, {100, {}}, {0, {}}, {0, {}}},
         0,
         {{0, 50}, {50, 100}, {150, 75}, {225, 75}}},
        {"the last of three takes the rest",
         1.0f,
         300,
         {{100, {}}, {100, {}}, {0, {}}, {0, {}}, {0, {}}},
         0,
         {{0, 100}, {100, 100}, {200, 33}, {233, 33}, {266, 34}}},
        {"a padding moves the child and stays counted",
         1.0f,
         300,
         {{0, {0, 5, 0, 0}}, {100, {}}, {0, {}}},
         0,
         {{5, 97}, {102, 100}, {202, 93}}},
        // The gaps stay counted in what the last adjustable child leaves free.
        {"a child padding of 10 between three",
         1.0f,
         300,
         {{50, {}}, {50, {}}, {0, {}}},
         10,
         {{0, 50}, {60, 50}, {120, 160}}},
        {"the same shares at 150 %",
         1.5f,
         300,
         {{50, {}}, {100, {}}, {0, {}}, {0, {}}},
         0,
         {{0, 75}, {75, 150}, {225, 112}, {337, 113}}},
    };
    for (const Case& c : cases) {
        // Every case runs along both axes with the same numbers, vertical first.
        for (const bool horizontal : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (horizontal ? " (horizontal)" : " (vertical)"));
            // Declared before Stack so the controls are created while scaling is on, and released
            // before the next axis so each run starts from the same state.
            const ScopedDpi dpi(c.scale);
            std::vector<Child> children = c.children;
            if (horizontal) {
                // Swaps the axes of the padding so the vertical top becomes the horizontal left: a
                // top padding of 5 becomes a left padding of 5, keeping it on the leading edge.
                for (Child& child : children)
                    child.padding = {child.padding.top, child.padding.left, child.padding.bottom, child.padding.right};
            }
            EXPECT_EQ(Stack(horizontal, c.length, children, c.gap), c.spans);
        }
    }
}

TEST(LinearLayouts, ChildAlignmentAcrossTheStack) {
    tarnvex::test::ScopedMainThread mainThread;
    struct Case {
        const wchar_t* align;
        int left;
    } cases[] = {{L"left", 6}, {L"center", 35}, {L"right", 64}};
    for (const Case& c : cases) {
        Weft::CVerticalLayoutUI layout;
        layout.SetAttribute(L"childalign", c.align);
        auto* child = new CControlUI;
        child->SetFixedWidthRaw(30);
        child->SetFixedHeightRaw(10);
        child->SetPadding({6, 0, 6, 0});
        layout.Add(child);
        layout.SetPos({0, 0, 100, 100});
        // Centring ignores the child's left and right padding.
        EXPECT_EQ(child->GetPos().left, c.left) << c.align;
    }
}

// A layout whose separator rectangle the test can read.
template <typename Layout>
struct ThumbProbe : Layout {
    using Layout::GetThumbRect;
};

TEST(LinearLayouts, OnlyAVerticalLayoutKeepsItsSeparatorInsideItself) {
    tarnvex::test::ScopedMainThread mainThread;
    struct Case {
        bool horizontal;
        const wchar_t* sep;
        RECT expected;
    } cases[] = {
        // 40 x 3 vertical, 3 x 40 horizontal, each thinner than its separator of 8.
        {false, L"8", {0, 0, 40, 3}},
        {false, L"-8", {0, 0, 40, 3}},
        {true, L"8", {-5, 0, 3, 40}},
        {true, L"-8", {0, 0, 8, 40}},
    };
    for (const Case& c : cases) {
        ThumbProbe<Weft::CVerticalLayoutUI> vertical;
        ThumbProbe<Weft::CHorizontalLayoutUI> horizontal;
        RECT thumb = {};
        // The layout is 3 wide against a separator of 8. A positive width puts the separator at
        // the right edge, reaching left past 0 (3 − 8 = −5). A negative one puts it at the left
        // edge, reaching past the right to 8. Neither is clipped, unlike the vertical cases, which
        // stay at 40 x 3.
        if (c.horizontal) {
            horizontal.SetAttribute(L"sepwidth", c.sep);
            horizontal.SetPos({0, 0, 3, 40});
            thumb = horizontal.GetThumbRect(false);
        } else {
            vertical.SetAttribute(L"sepheight", c.sep);
            vertical.SetPos({0, 0, 40, 3});
            thumb = vertical.GetThumbRect(false);
        }
        EXPECT_TRUE(::EqualRect(&thumb, &c.expected))
            << c.horizontal << " " << thumb.left << "," << thumb.top << "," << thumb.right << "," << thumb.bottom;
    }
}

// One tile case: columns 0 is the automatic count taken from the width, lefts are the expected
// left edges in child order, and laidOutColumns is the count the layout reports after SetPos.
struct TileCase {
    const char* what;
    float scale;
    int width;
    SIZE item;
    int padding;
    int columns;
    int children;
    std::vector<int> lefts;
    int laidOutColumns;
};

TEST(TileLayout, ColumnsAndGapsAsATable) {
    tarnvex::test::ScopedMainThread mainThread;
    // Worked: five cells of 168 with gaps of 20 need 5 × 168 + 4 × 20 = 920 of 928, so five fit
    // and step by 188. With no gap, the 88 left over (928 − 840) is shared by the four gaps, 22
    // each, a step of 190. At 150 % the layout is 1392 wide with cells of 252 and gaps of 30, a
    // step of 282. A fixed 999 columns is reported as laid out although four children fill one
    // row, stepping 234 = 230 + 4.
    const TileCase cases[] = {
        {"automatic with a gap of 20", 1.0f, 928, {168, 324}, 20, 0, 5, {0, 188, 376, 564, 752}, 5},
        {"automatic without gap shares the rest", 1.0f, 928, {168, 324}, 0, 0, 5, {0, 190, 380, 570, 760}, 5},
        {"narrower than a cell", 1.0f, 100, {168, 324}, 0, 0, 2, {0, 0}, 1},
        {"999 columns, one row", 1.0f, 2000, {230, 100}, 4, 999, 4, {0, 234, 468, 702}, 999},
        {"automatic at 150 %", 1.5f, 928, {168, 324}, 20, 0, 5, {0, 282, 564, 846, 1128}, 5},
        {"an item width of 0 gives one column", 1.0f, 928, {0, 80}, 0, 0, 3, {0, 0, 0}, 1},
        // Taken as set; dividing by it would give no column at all.
        {"a negative item width gives one column", 1.0f, 100, {-200, 80}, 0, 0, 3, {0, 0, 0}, 1},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedDpi dpi(c.scale);
        Weft::CTileLayoutUI tile;
        tile.SetItemSize(c.item);
        tile.SetChildPadding(c.padding);
        tile.SetColumns(c.columns);
        for (int i = 0; i < c.children; ++i)
            tile.Add(new CControlUI);
        // The width is scaled by hand, as in Stack, since SetPos takes the rectangle unscaled.
        const int width = c.scale > 1.0f ? Weft::ScaleValue(c.width) : c.width;
        tile.SetPos({0, 0, width, 2000});
        std::vector<int> lefts;
        for (int i = 0; i < c.children; ++i)
            lefts.push_back(tile.GetItemAtIndex(i)->GetPos().left);
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(tile.GetLaidOutColumns(), c.laidOutColumns);
    }
}

// The extents a tile layout needs, read from its scroll bars' ranges.
TEST(TileLayout, NeededSizeFeedsTheScrollBars) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CTileLayoutUI tile;
    // Horizontal bar only: the first flag is the vertical bar, as the second layout below shows
    // through GetVScrollBar.
    tile.EnableScrollBars(false, true);
    tile.SetItemSize({230, 100});
    tile.SetChildPadding(4);
    tile.SetColumns(999);
    for (int i = 0; i < 4; ++i)
        tile.Add(new CControlUI);
    // The range is the needed width less the view: 932 − 900 = 32.
    tile.SetPos({0, 0, 900, 300});
    // 3 x 4 + 4 x 230 = 932 wide.
    EXPECT_EQ(tile.GetHScrollBar()->GetScrollRange(), 32);

    Weft::CTileLayoutUI rows;
    rows.EnableScrollBars(true, false);
    rows.SetItemSize({100, 100});
    // Seven cells in three columns need three rows, with the vertical child padding only between
    // rows.
    rows.SetColumns(3);
    rows.SetChildVPadding(12);
    for (int i = 0; i < 7; ++i)
        rows.Add(new CControlUI);
    rows.SetPos({0, 0, 300, 200});
    EXPECT_EQ(rows.GetLaidOutRows(), 3);
    // 3 x 100 + 2 x 12 = 324 high.
    EXPECT_EQ(rows.GetVScrollBar()->GetScrollRange(), 124);

    // The attached control sits after the cells and adds its height to what the layout needs.
    auto* footer = new CControlUI;
    footer->SetFixedHeightRaw(112);
    rows.SetAttachedControl(footer);
    // A control that is already a cell is refused as the attached control, and the footer set
    // before stays.
    rows.SetAttachedControl(rows.GetItemAtIndex(0));
    EXPECT_EQ(rows.GetAttachedControl(), footer);
    // Laid out again so the footer gets its place below the 324 of cells; the range grows to 324 +
    // 112 − 200 = 236.
    rows.SetPos({0, 0, 300, 200});
    EXPECT_EQ(footer->GetPos().top, 324);
    EXPECT_EQ(rows.GetVScrollBar()->GetScrollRange(), 236);
    // The footer scrolls with the cells.
    rows.SetScrollPos({0, 100});
    EXPECT_EQ(footer->GetPos().top, 224);
    EXPECT_EQ(rows.GetItemAtIndex(0)->GetPos().top, -100);
}

TEST(TileLayout, PaddingIsTakenTwiceAndAlignmentPlacesInTheCell) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CTileLayoutUI tile;
    tile.SetItemSize({230, 100});
    auto* padded = new CControlUI;
    padded->SetPadding({6, 0, 6, 0});
    tile.Add(padded);
    // One cell of 230 with 6 of left and right padding: the child starts at 6 and is 206 wide, 230
    // less 24, which is twice the 12 that the two paddings add up to.
    tile.SetPos({0, 0, 230, 100});
    EXPECT_EQ(padded->GetPos().left, 6);
    EXPECT_EQ(padded->GetPos().right - padded->GetPos().left, 206);

    Weft::CTileLayoutUI centred;
    centred.SetItemSize({100, 100});
    centred.SetAttribute(L"childalign", L"center");
    centred.SetAttribute(L"childvalign", L"bottom");
    auto* small = new CControlUI;
    // The max sizes keep the child smaller than its 100 x 100 cell, so alignment has room to act:
    // centred, it starts at (100 − 40) / 2 = 30, and bottom-aligned at 100 − 20 = 80.
    small->SetMaxWidth(40);
    small->SetMaxHeight(20);
    centred.Add(small);
    centred.SetPos({0, 0, 100, 100});
    EXPECT_EQ(small->GetPos().left, 30);
    EXPECT_EQ(small->GetPos().top, 80);
}

TEST(TileLayout, BadAttributeValuesKeepWorkingSettings) {
    tarnvex::test::ScopedMainThread mainThread;
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        SIZE item;
        int columns;
    } cases[] = {
        {L"itemsize", L"0,80", {0, 80}, 0},    {L"itemsize", L"-5,-5", {-5, -5}, 0}, {L"itemsize", L"wide", {0, 0}, 0},
        {L"itemsize", L"100", {80, 80}, 0},    {L"columns", L"-1", {80, 80}, 0},     {L"columns", L"many", {80, 80}, 0},
        {L"childvpadding", L"x", {80, 80}, 0}, {L"columns", L"3", {80, 80}, 3},
    };
    // Each case applies one attribute to a fresh tile. An untouched item size reads 80 x 80 with
    // columns 0. itemsize takes two numbers as given, even zero or negative, reads text as 0 x 0
    // and ignores a single number; a negative or textual columns leaves 0.
    for (const Case& c : cases) {
        Weft::CTileLayoutUI tile;
        tile.SetAttribute(c.name, c.value);
        EXPECT_EQ(tile.GetItemSize().cx, c.item.cx) << c.name << L"=" << c.value;
        EXPECT_EQ(tile.GetItemSize().cy, c.item.cy) << c.name << L"=" << c.value;
        EXPECT_EQ(tile.GetColumns(), c.columns) << c.name << L"=" << c.value;
        EXPECT_EQ(tile.GetChildVPadding(), 0);
        for (int i = 0; i < 3; ++i)
            tile.Add(new CControlUI);
        tile.SetPos({0, 0, 300, 300});
        // Whatever the item size, even 0 x 0 or negative, laying out three children gives at least
        // one column.
        EXPECT_GE(tile.GetLaidOutColumns(), 1);
    }
}

TEST(ScrollBar, PositionsRoundToTheUnitBeforeTheRangeClamp) {
    tarnvex::test::ScopedMainThread mainThread;
    struct Case {
        int unit;
        int range;
        int asked;
        int stored;
    } cases[] = {
        {10, 1000, 14, 10}, {10, 1000, 15, 20}, {10, 100, 104, 100}, {10, 100, 105, 100},
        {1, 100, -5, 0},    {1, 100, 250, 100}, {0, 100, 37, 37},
    };
    // Unit 10 rounds half up to the nearest unit before the clamp: 14 goes to 10, 15 to 20, and
    // 105 rounds to 110 before the range of 100 brings it back to 100. Unit 1 only clamps, −5 to 0
    // and 250 to 100, and unit 0 keeps 37 as asked.
    for (const Case& c : cases) {
        Weft::CScrollBarUI bar;
        bar.SetScrollUnit(c.unit);
        bar.SetScrollRange(c.range);
        bar.SetScrollPos(c.asked, true);
        EXPECT_EQ(bar.GetScrollPos(), c.stored) << c.unit << " " << c.asked;
    }
    // An empty string, a letter or a lone minus gives no number, so range and line size stay 0.
    for (const wchar_t* noNumber : {L"", L"x", L"-"}) {
        Weft::CScrollBarUI bar;
        bar.SetAttribute(L"range", noNumber);
        bar.SetAttribute(L"linesize", noNumber);
        EXPECT_EQ(bar.GetScrollRange(), 0) << noNumber;
        EXPECT_EQ(bar.GetLineSize(), 0) << noNumber;
    }
}

TEST(ScrollBar, ThumbLengthAndPlace) {
    tarnvex::test::ScopedMainThread mainThread;
    struct Case {
        const char* what;
        int length;
        bool buttons;
        int range;
        int position;
        RECT thumb;
    } cases[] = {
        {"range 300 at 150", 100, false, 300, 150, {0, 37, 4, 62}},
        {"range 0 fills the track", 100, false, 0, 0, {0, 0, 4, 100}},
        {"buttons take the ends", 100, true, 0, 0, {0, 4, 4, 96}},
        {"too short for a thumb", 4, false, 300, 0, {}},
        {"12 high with both buttons", 12, true, 300, 0, {}},
        {"13 high with both buttons", 13, true, 300, 0, {0, 4, 4, 8}},
    };
    // A 4-wide bar whose length is the track. With range 300 at position 150, the thumb is 25 long
    // and starts at 37, half of the 75 left, rounded down. Shown buttons take 4 at each end, so a
    // 12-long bar keeps a track of 4 and gets an empty thumb, while 13 keeps 5 and gets a thumb
    // from 4 to 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Weft::CScrollBarUI bar;
        bar.SetShowButton1(c.buttons);
        bar.SetShowButton2(c.buttons);
        bar.SetScrollRange(c.range);
        bar.SetScrollPos(c.position, false);
        bar.SetPos({0, 0, 4, c.length});
        // The thumb is read only after SetPos has given the bar its length.
        const RECT& t = bar.GetThumbRect();
        EXPECT_EQ(t.left, c.thumb.left);
        EXPECT_EQ(t.top, c.thumb.top);
        EXPECT_EQ(t.right, c.thumb.right);
        EXPECT_EQ(t.bottom, c.thumb.bottom);
    }
}

// Answers "IListItem" as list rows do.
class ListRow : public CControlUI {
public:
    // Answering IListItem is what makes this row a candidate for FindSelectable below; other names
    // go to the base.
    void* QueryInterfaceByName(const wchar_t* name) override {
        if (wcscmp(name, L"IListItem") == 0) return this;
        return CControlUI::QueryInterfaceByName(name);
    }
};

TEST(Container, FindSelectableSearchesBackThenForward) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CContainerUI list;
    for (int i = 0; i < 10; ++i)
        list.Add(i == 7 ? new ListRow : new CControlUI);
    // Only index 7 answers IListItem. With false from 5, nothing lies behind, so the search finds
    // 7 ahead. With true from 8, only 8 and 9 ahead are tried, giving −1. From 99, the backward
    // search still reaches 7.
    EXPECT_EQ(list.FindSelectable(5, false), 7);
    EXPECT_EQ(list.FindSelectable(8, true), -1);
    EXPECT_EQ(list.FindSelectable(99, false), 7);
    // A disabled row is not selectable, so no row is left.
    list.GetItemAtIndex(7)->SetEnabled(false);
    EXPECT_EQ(list.FindSelectable(0, true), -1);
    Weft::CContainerUI empty;
    EXPECT_EQ(empty.FindSelectable(0, true), -1);
}

// Names the children in order, to compare lists.
std::wstring Order(const Weft::CContainerUI& container) {
    // The names are single letters here, so the concatenation spells the order, such as acdb.
    std::wstring names;
    for (int i = 0; i < container.GetCount(); ++i)
        names += container.GetItemAtIndex(i)->GetName().GetData();
    return names;
}

TEST(Container, ChildListOperationsRefuseWithoutChange) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CContainerUI box;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) {
        auto* child = new CControlUI;
        child->SetName(name);
        box.Add(child);
    }
    CControlUI* b = box.GetItemAtIndex(1);
    // Never a child of box: every step offering it is refused, and its parent stays null.
    CControlUI stranger;
    struct Case {
        const char* what;
        std::function<bool()> step;
        bool result;
        const wchar_t* order;
    } cases[] = {
        {"an index past the end", [&] { return box.SetItemIndex(b, 4); }, false, L"abcd"},
        {"a negative index", [&] { return box.SetItemIndex(b, -1); }, false, L"abcd"},
        {"a control that is no child", [&] { return box.SetItemIndex(&stranger, 0); }, false, L"abcd"},
        {"the last position", [&] { return box.SetItemIndex(b, 3); }, true, L"acdb"},
        {"a run passing the end", [&] { return box.MoveItemRun(box.GetItemAtIndex(2), 2, 3); }, false, L"acdb"},
        {"a run onto its own place", [&] { return box.MoveItemRun(box.GetItemAtIndex(1), 2, 1); }, true, L"acdb"},
        {"a run of two to the front", [&] { return box.MoveItemRun(box.GetItemAtIndex(1), 2, 0); }, true, L"cdab"},
        {"removing a stranger", [&] { return box.Remove(&stranger, false); }, false, L"cdab"},
        {"adding past the end", [&] { return box.AddAt(&stranger, 9); }, false, L"cdab"},
        {"removing an index past the end", [&] { return box.RemoveAt(4, false); }, false, L"cdab"},
    };
    // The cases run in order on the same box, so each expected order is the one the step before
    // left. Moving b to 3 gives acdb, and moving the run c, d from index 1 to the front gives
    // cdab. The run from d at index 2 would need places 3 and 4 of four and is refused. Every
    // refused step returns false and keeps the order.
    for (const Case& c : cases) {
        EXPECT_EQ(c.step(), c.result) << c.what;
        EXPECT_EQ(Order(box), c.order) << c.what;
    }
    EXPECT_EQ(Order(box), L"cdab");
    EXPECT_EQ(b->GetParent(), &box);
    EXPECT_EQ(stranger.GetParent(), nullptr);

    // Kept alive when asked, and the container still lays out again.
    CControlUI* kept = box.GetItemAtIndex(0);
    // Laid out first, so the update flag read after the removal comes from the removal.
    box.SetPos({0, 0, 10, 10});
    EXPECT_TRUE(box.Remove(kept, true));
    EXPECT_TRUE(box.IsUpdateNeeded());
    EXPECT_EQ(Order(box), L"dab");
    // Removed with true, the child is kept alive, so the test frees it itself.
    delete kept;
}

TEST(Container, ScrollBarsComeAndGoWithTheContent) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CVerticalLayoutUI box;
    box.EnableScrollBars(true, false);
    auto* content = new CControlUI;
    content->SetFixedHeightRaw(110);
    auto* floating = new CControlUI;
    floating->SetFloat(true);
    floating->SetFixedXY({5, 5});
    floating->SetFixedWidthRaw(10);
    floating->SetFixedHeightRaw(10);
    box.Add(content);
    box.Add(floating);
    // The 110-high content in a 100-high view gives range 10 and shows the bar; the float child,
    // placed by its fixed position, does not add to the range.
    box.SetPos({0, 0, 50, 100});
    Weft::CScrollBarUI* bar = box.GetVScrollBar();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetScrollRange(), 10);

    // Scrolling by 8 moves the content to −8, while the float child stays at its fixed 5.
    box.SetScrollPos({0, 8});
    EXPECT_EQ(content->GetPos().top, -8);
    EXPECT_EQ(floating->GetPos().top, 5);

    // With the content shrunk to fit the view and laid out again, the bar is hidden, its position
    // reset to 0 and the content back at 0.
    content->SetFixedHeightRaw(60);
    box.SetPos({0, 0, 50, 100});
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(bar->GetScrollPos(), 0);
    EXPECT_EQ(content->GetPos().top, 0);
}

TEST(TabLayout, TheShownChildThroughInsertionsAndRemovals) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CTabLayoutUI tabs;
    CControlUI* pages[4];
    for (CControlUI*& page : pages) {
        page = new CControlUI;
        tabs.Add(page);
    }
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_TRUE(pages[0]->IsVisible());
    EXPECT_FALSE(pages[1]->IsVisible());
    EXPECT_TRUE(tabs.SelectItem(2));
    EXPECT_TRUE(pages[2]->IsVisible());
    EXPECT_FALSE(pages[0]->IsVisible());
    // selectedid 9 is past the four pages and leaves the selection; text with no number reads as 0
    // and selects the first page.
    tabs.SetAttribute(L"selectedid", L"9");
    EXPECT_EQ(tabs.GetCurSel(), 2) << "an index out of range";
    tabs.SetAttribute(L"selectedid", L"none");
    EXPECT_EQ(tabs.GetCurSel(), 0) << "no number reads as 0";
    tabs.SetAttribute(L"selectedid", L"2");
    EXPECT_EQ(tabs.GetCurSel(), 2);

    auto* before = new CControlUI;
    // Inserting before the shown page moves its index from 2 to 3, so the same page stays shown; a
    // page added after it stays hidden.
    tabs.AddAt(before, 1);
    EXPECT_EQ(tabs.GetCurSel(), 3);
    auto* after = new CControlUI;
    tabs.AddAt(after, 5);
    EXPECT_FALSE(after->IsVisible());
    // Removing the inserted page brings the index back to 2; removing the shown page falls back to
    // page 0 and shows it.
    EXPECT_TRUE(tabs.Remove(before, false));
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_TRUE(tabs.Remove(pages[2], false));
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_TRUE(pages[0]->IsVisible());
    // With no pages left, the selection is −1 and nothing can be selected.
    tabs.RemoveAll();
    EXPECT_EQ(tabs.GetCurSel(), -1);
    EXPECT_FALSE(tabs.SelectItem(0));
}

}  // namespace
