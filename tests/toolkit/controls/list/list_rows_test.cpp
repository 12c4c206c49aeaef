/*
 * Unit tests for the list control's row handling. A NotifyLog records each notification as
 * "type@sender/wParam,lParam", and every test compares the exact notifications sent, in order. The
 * ListRows fixture builds a named, keyboard-enabled list on a window manager, registers the log
 * and unregisters it in its destructor. AddRows appends label rows named and titled "r0", "r1", …,
 * and ExpectIndexesInOrder checks each row's stored index against its position. Tests drive the
 * list through direct calls and ControlEvents built in code, not window messages, and read row
 * backgrounds from a PixelSurface.
 */
#include "toolkit/controls/list/list_rows.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/controls/list/combo.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/controls/list/list_element.h"
#include "toolkit/controls/list/list_header.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::CControlUI;
using Weft::CListLabelElementUI;
using Weft::CListUI;

// wParam and lParam are cast to int, so an index of -1 prints as "-1" and not as a large unsigned
// number.
std::wstring Describe(const Weft::NotifyMessage& msg) {
    return std::wstring(msg.sType.GetData()) + L"@" + msg.pSender->GetName().GetData() + L"/" +
           std::to_wstring(static_cast<int>(msg.wParam)) + L"," + std::to_wstring(static_cast<int>(msg.lParam));
}

// "type@sender/wParam,lParam" of the rows' and owners' notifications.
struct NotifyLog : Weft::INotifyUI {
    void Notify(Weft::NotifyMessage& msg) override {
        // Window setup, timer and focus traffic is dropped so the lines hold only selection,
        // activation and similar notifications, in the order sent.
        for (const wchar_t* own : {L"windowinit", L"timer", L"setfocus", L"killfocus"}) {
            if (msg.sType == own) return;
        }
        lines.push_back(Describe(msg));
    }
    std::vector<std::wstring> lines;
};

// A list of rows "r0".."r{n-1}" on a window manager that delivers notifications.
class ListRows : public ::testing::Test {
protected:
    // The list is attached before the log is added, so notifications raised while attaching never
    // reach the log.
    ListRows() {
        list = new CListUI;
        list->SetName(L"list");
        list->SetAttribute(L"keyboard", L"true");
        manager.AttachDialog(list);
        manager.AddNotifier(&log);
    }
    // Members are destroyed after this body in reverse order, so the log dies before the manager;
    // unregistering it here keeps the manager from calling a destroyed notifier.
    ~ListRows() override { manager.RemoveNotifier(&log); }

    std::vector<CControlUI*> AddRows(int count) {
        std::vector<CControlUI*> rows;
        for (int i = 0; i < count; ++i) {
            auto* row = new CListLabelElementUI;
            row->SetName((L"r" + std::to_wstring(i)).c_str());
            // Each row's text equals its name, which lets the sort case below order rows by name.
            row->SetText(row->GetName());
            list->Add(row);
            rows.push_back(row);
        }
        return rows;
    }
    // Every row's index equals its position.
    void ExpectIndexesInOrder() {
        for (int i = 0; i < list->GetCount(); ++i)
            EXPECT_EQ(Weft::AsListItem(list->GetItemAtIndex(i))->GetIndex(), i);
    }
    // The event goes straight to the list's DoEvent with no window message, so only the list's own
    // key handling runs.
    void Key(WPARAM key) {
        Weft::ControlEvent event;
        event.Type = Weft::kEventKeyDown;
        event.chKey = static_cast<uint16_t>(key);
        list->DoEvent(event);
    }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, false};
    NotifyLog log;
    CListUI* list = nullptr;
};

TEST_F(ListRows, ChildrenGoWhereTheirKindBelongs) {
    auto* header = new Weft::CListHeaderUI;
    auto* first = new Weft::CListHeaderItemUI;
    header->Add(first);
    list->Add(header);
    // The list's first child slot holds the header, so the item index reported for both the header
    // and its item is 0.
    EXPECT_EQ(list->GetHeader(), header) << "an empty header gives way to a new one";
    EXPECT_EQ(list->CContainerUI::GetItemAtIndex(0), header);
    // A header item added to the list lands in the header, which is why the header then counts 2
    // items and the list counts only the rows.
    list->Add(new Weft::CListHeaderItemUI);
    AddRows(2);
    EXPECT_EQ(header->GetCount(), 2);
    EXPECT_EQ(list->GetCount(), 2) << "only rows count";
    EXPECT_EQ(list->GetItemIndex(header), 0);
    EXPECT_EQ(list->GetItemIndex(first), 0);
    EXPECT_EQ(list->GetListInfo()->columnCount, 2);
    // With 72 header items, the column count stops at kMaxColumns.
    for (int i = 0; i < 70; ++i)
        list->Add(new Weft::CListHeaderItemUI);
    for (int i = 0; i < header->GetCount(); ++i)
        header->GetItemAtIndex(i)->SetAttribute(L"width", L"100");
    EXPECT_EQ(list->GetListInfo()->columnCount, Weft::ListInfo::kMaxColumns);
    list->SetAttribute(L"header", L"hidden");
    // The list is 6400 wide; column 63 of 100-pixel columns starting at x = 0 ends at 64 × 100 =
    // 6400.
    list->SetPos({0, 0, 6400, 400});
    EXPECT_EQ(list->GetListInfo()->columns[63].right, 64 * 100) << "a hidden header still gives the columns";
}

// Each case rebuilds five rows, makes row 2 current, applies one change, then checks that the
// current index still points at the same control and that every index matches its position.
TEST_F(ListRows, TheCurrentRowStaysWithItsControl) {
    struct Case {
        const char* what;
        void (*change)(CListUI* list, std::vector<CControlUI*>& rows);
    } cases[] = {
        {"insert above", [](CListUI* l, std::vector<CControlUI*>&) { l->AddAt(new CListLabelElementUI, 0); }},
        {"insert below", [](CListUI* l, std::vector<CControlUI*>&) { l->AddAt(new CListLabelElementUI, 4); }},
        {"remove above", [](CListUI* l, std::vector<CControlUI*>& r) { l->Remove(r[0], false); }},
        {"move it", [](CListUI* l, std::vector<CControlUI*>& r) { l->SetItemIndex(r[2], 4); }},
        {"move across it", [](CListUI* l, std::vector<CControlUI*>& r) { l->SetItemIndex(r[4], 0); }},
        {"move a run", [](CListUI* l, std::vector<CControlUI*>& r) { l->MoveItemRun(r[0], 2, 3); }},
        {"sort backwards",
         [](CListUI* l, std::vector<CControlUI*>&) {
             l->SortItems(
                 [](UINT_PTR a, UINT_PTR b, UINT_PTR) {
                     // Comparing b against a orders the texts descending: r4, r3, r2, r1, r0,
                     // which leaves r2 at index 2.
                     return reinterpret_cast<CControlUI*>(b)->GetText().Compare(
                         reinterpret_cast<CControlUI*>(a)->GetText());
                 },
                 0);
         }},
    };
    for (const Case& c : cases) {
        list->RemoveAll();
        std::vector<CControlUI*> rows = AddRows(5);
        ASSERT_TRUE(list->SelectItem(2, false, false));
        c.change(list, rows);
        EXPECT_EQ(list->GetItemAtIndex(list->GetCurSel()), rows[2]) << c.what;
        EXPECT_TRUE(Weft::AsListItem(rows[2])->IsSelected()) << c.what;
        ExpectIndexesInOrder();
    }
}

// Rows r0..r3 with r1 disabled. Removing the current r2 skips r1 and selects r0, and the
// notification reads new index 0, old -1. Removing r0 then leaves [r1, r3] with nothing selectable
// before, so r3 at index 1 is chosen ("1,-1").
TEST_F(ListRows, RemovingTheCurrentRowSelectsTheNearestBeforeIt) {
    std::vector<CControlUI*> rows = AddRows(4);
    rows[1]->SetEnabled(false);
    list->SelectItem(2, false, false);
    list->Remove(rows[2], false);
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemselect@list/0,-1"})) << "row 1 is disabled";
    log.lines.clear();
    list->Remove(rows[0], false);
    EXPECT_EQ(list->GetItemAtIndex(list->GetCurSel()), rows[3]) << "nothing before: the first selectable row";
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemselect@list/1,-1"}));
}

TEST_F(ListRows, BadRequestsAnswerFalseAndChangeNothingElse) {
    std::vector<CControlUI*> rows = AddRows(3);
    rows[1]->SetVisible(false);
    rows[2]->SetEnabled(false);
    // The stranger never joins the list, so the test deletes it itself at the end.
    auto* stranger = new CListLabelElementUI;
    EXPECT_FALSE(list->SelectItem(99));
    EXPECT_FALSE(list->SelectItem(1)) << "hidden";
    EXPECT_FALSE(list->SelectItem(2)) << "disabled";
    EXPECT_FALSE(list->SortItems(nullptr, 0));
    EXPECT_FALSE(list->Remove(stranger, false));
    EXPECT_FALSE(list->RemoveAt(7, false));
    EXPECT_FALSE(list->MoveItemRun(rows[0], -1, 1));
    EXPECT_FALSE(list->MoveItemRun(rows[0], 2, 2));
    EXPECT_FALSE(list->SetItemIndex(stranger, 0));
    // Besides each false answer, nothing else may change: no selection, three rows, indexes intact
    // and no notification.
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetCount(), 3);
    ExpectIndexesInOrder();
    EXPECT_TRUE(log.lines.empty());
    delete stranger;
}

// Each step sends one key and checks the resulting current row and notifications. In itemselect,
// wParam is the new index and lParam the previous one, e.g. End from row 0 gives "3,0". Keys at an
// end or an unhandled 'A' send nothing. Return activates the current row, sent from the row
// itself.
TEST_F(ListRows, KeysMoveTheSelectionAndStopAtTheEnds) {
    AddRows(4);
    struct Step {
        WPARAM key;
        int curSel;
        std::vector<std::wstring> sent;
    } steps[] = {
        {VK_DOWN, 0, {L"itemselect@list/0,-1"}},
        {VK_UP, 0, {}},
        {VK_END, 3, {L"itemselect@list/3,0"}},
        {VK_DOWN, 3, {}},
        {VK_HOME, 0, {L"itemselect@list/0,3"}},
        {VK_RETURN, 0, {L"itemactivate@r0/0,0"}},
        {'A', 0, {}},
    };
    for (const Step& s : steps) {
        log.lines.clear();
        Key(s.key);
        EXPECT_EQ(list->GetCurSel(), s.curSel) << s.key;
        EXPECT_EQ(log.lines, s.sent) << s.key;
    }
}

TEST_F(ListRows, KeysOnAListThatTakesNoKeysGoToItsParent) {
    // The keys the list leaves reach the container it sits in.
    struct KeyParent : toolkit_test::TestContainer {
        // Records key-downs only and does not pass any event on, so the test sees exactly what the
        // list forwarded.
        void DoEvent(Weft::ControlEvent& event) override {
            if (event.Type == Weft::kEventKeyDown) keys.push_back(event.chKey);
        }
        std::vector<WPARAM> keys;
    };
    KeyParent parent;
    auto* inner = new CListUI;
    parent.Add(inner);
    for (int i = 0; i < 2; ++i)
        inner->Add(new CListLabelElementUI);
    // Both runs, keyboard on but the list disabled, and keyboard off but enabled, must leave the
    // selection at -1 and pass VK_DOWN to the parent.
    for (const bool keyboard : {true, false}) {
        inner->SetAttribute(L"keyboard", keyboard ? L"true" : L"false");
        inner->SetEnabled(!keyboard);
        parent.keys.clear();
        Weft::ControlEvent event;
        event.Type = Weft::kEventKeyDown;
        event.chKey = VK_DOWN;
        inner->DoEvent(event);
        EXPECT_EQ(inner->GetCurSel(), -1) << keyboard;
        EXPECT_EQ(parent.keys, std::vector<WPARAM>{VK_DOWN}) << keyboard;
    }
}

// ScrollToShow returns the scroll change that shows the row in the band 0..100. Past the bottom, a
// row is aligned to the bottom (90..110 gives 10). Above the top, it is aligned to the top (-15).
// A row 150 tall gives 40, so its bottom 140 lands on 100.
TEST(ListScrolling, ARowIsBroughtIntoTheBandBottomFirst) {
    struct Case {
        const char* what;
        RECT row;
        int dy;
    } cases[] = {
        {"inside", {0, 20, 100, 40}, 0},
        {"ending exactly at the bottom: brought to the top", {0, 80, 100, 100}, 80},
        {"past the bottom", {0, 90, 100, 110}, 10},
        {"above the top", {0, -15, 100, 5}, -15},
        {"taller than the band: its end shows", {0, -10, 100, 140}, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Weft::ListRows::ScrollToShow(c.row, 0, 100), c.dy) << c.what;
}

TEST_F(ListRows, SelectingARowTallerThanTheBodyShowsItsEnd) {
    list->SetAttribute(L"header", L"hidden");
    list->SetAttribute(L"vscrollbar", L"true");
    list->SetAttribute(L"itemheight", L"20");
    const std::vector<CControlUI*> rows = AddRows(6);
    rows[1]->SetAttribute(L"height", L"150");
    list->SetPos({0, 0, 100, 100});
    // Row 0 spans 0..20 and row 1 spans 20..170; a scroll of 30 puts row 1 at -10..140, the
    // taller-than-band case traced above.
    list->SetScrollPos({0, 30});
    ASSERT_EQ(rows[1]->GetPos().top, -10);
    ASSERT_TRUE(list->SelectItem(1));
    // Selecting row 1 scrolls by 40 more, from 30 to 70, and moves its bottom to the body's bottom
    // edge at 100.
    EXPECT_EQ(list->GetScrollPos().cy, 70);
    EXPECT_EQ(rows[1]->GetPos().bottom, 100);
}

TEST_F(ListRows, TheSelectedAttributeSelectsWhateverItsValue) {
    // Every value, including "false" and the empty string, must select both a plain row and a
    // container row, and the list's current index follows the row just added.
    for (const wchar_t* value : {L"true", L"false", L"1", L""}) {
        list->RemoveAll();
        auto* row = new CListLabelElementUI;
        list->Add(row);
        row->SetAttribute(L"selected", value);
        EXPECT_TRUE(row->IsSelected()) << std::wstring(value).size();
        EXPECT_EQ(list->GetCurSel(), 0);
        auto* box = new Weft::CListContainerElementUI;
        list->Add(box);
        box->SetAttribute(L"selected", value);
        EXPECT_TRUE(box->IsSelected()) << std::wstring(value).size();
        EXPECT_EQ(list->GetCurSel(), 1);
    }
}

TEST_F(ListRows, HidingTheSelectedRowLeavesNoSelectionQuietly) {
    std::vector<CControlUI*> rows = AddRows(2);
    list->SelectItem(1, false, false);
    rows[1]->SetVisible(false);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(Weft::AsListItem(rows[1])->IsSelected());
    EXPECT_EQ(log.lines, std::vector<std::wstring>{});
}

// Row backgrounds: plain rows let hot win over selected (also a zero colour),
// container rows let selected win when it is not zero; the alternate rows of a
// list (parity 1) and of a combo box (parity 0) get no background.
TEST_F(ListRows, RowBackgroundsFollowTheFamilyAndTheParity) {
    // The three colours differ, so the pixel read below shows which rule chose the background.
    constexpr uint32_t kBk = 0xFF00FF00;
    constexpr uint32_t kHot = 0xFF0000FF;
    constexpr uint32_t kSelected = 0xFFFF0000;
    Weft::CComboUI combo;
    for (Weft::ListInfo* info : {list->GetListInfo(), combo.GetListInfo()}) {
        info->bkColor = kBk;
        info->hotBkColor = kHot;
        info->selectedBkColor = kSelected;
        info->alternateBk = true;
    }
    struct Case {
        const char* what;
        bool container;
        bool inCombo;
        int drawIndex;
        bool selectedAndHot;
        uint32_t hotColor;
        uint32_t expected;
    } cases[] = {
        {"list row 0", false, false, 0, false, kHot, kBk},
        {"list row 1", false, false, 1, false, kHot, 0xFFFFFF},
        {"combo row 0", false, true, 0, false, kHot, 0xFFFFFF},
        {"combo row 1", false, true, 1, false, kHot, kBk},
        {"plain selected and hot", false, false, 0, true, kHot, kHot},
        {"plain selected and hot, no hot colour", false, false, 0, true, 0, 0xFFFFFF},
        {"container selected and hot", true, false, 0, true, kHot, kSelected},
    };
    for (const Case& c : cases) {
        CControlUI* owner = c.inCombo ? static_cast<CControlUI*>(&combo) : list;
        // Each case sets its own hot colour. A zero value checks that a plain row still gives hot
        // precedence over selected, and paints nothing.
        Weft::AsListOwner(owner)->GetListInfo()->hotBkColor = c.hotColor;
        toolkit_test::PixelSurface surface(20, 20);
        ::PatBlt(surface.dc(), 0, 0, 20, 20, WHITENESS);
        const RECT rect = {0, 0, 20, 20};
        auto state = Weft::ControlEvent();
        state.Type = Weft::kEventMouseEnter;
        // A mouse-enter at (5,5), inside the 20 × 20 row, is what makes the row hot in the
        // selected-and-hot cases.
        state.ptMouse = {5, 5};
        // One generic lambda serves both row classes, so both get the same owner, position, draw
        // index and state before DrawItemBk.
        const auto paint = [&](auto& row) {
            row.SetOwner(owner);
            row.SetPos(rect);
            row.SetDrawIndex(c.drawIndex);
            if (c.selectedAndHot) {
                row.Select(true, false);
                row.DoEvent(state);
            }
            row.DrawItemBk(surface.dc(), rect);
        };
        if (c.container) {
            Weft::CListContainerElementUI row;
            paint(row);
        } else {
            CListLabelElementUI row;
            paint(row);
        }
        ::GdiFlush();
        // Only the RGB bits are compared, since the alpha written through GDI need not match the
        // colour's alpha byte.
        EXPECT_EQ(surface.At(10, 10) & 0xFFFFFF, c.expected & 0xFFFFFF) << c.what;
    }
}

TEST_F(ListRows, AComboSelectsTheLastRowForAnIndexPastTheEnd) {
    auto* combo = new Weft::CComboUI;
    combo->SetName(L"combo");
    list->Add(combo);
    for (int i = 0; i < 3; ++i) {
        auto* row = new CListLabelElementUI;
        row->SetText((L"c" + std::to_wstring(i)).c_str());
        combo->Add(row);
    }
    log.lines.clear();
    // Index 10 is past the last of three rows, so row 2 is selected and the box text follows it.
    EXPECT_TRUE(combo->SelectItem(10, false, true));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), L"c2");
    combo->SelectNearest(0, false);
    // Selecting row 0 after row 2 logs the previous index 2 as lParam.
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemselect@combo/2,-1", L"itemselect@combo/0,2"}));
    // Removing the current row 0 picks the next selectable row, c1, which now sits at index 0.
    combo->RemoveAt(0, false);
    EXPECT_EQ(combo->GetCurSel(), 0) << "the first selectable row after the removed one";
    EXPECT_EQ(combo->GetText(), L"c1");
    EXPECT_FALSE(combo->SelectItem(-1));
    EXPECT_FALSE(combo->ExpandItem(0));
}

}  // namespace
