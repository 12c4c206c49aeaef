/*
 * Drives a list and a combo box built from an XML skin inside a real test window. The tests send
 * genuine mouse, key and wheel messages and read painted pixels back. The ListWindow fixture
 * installs the canvas link and stock controls, builds the skin into the manager, registers a
 * NotifyLog, finds both controls by name and paints once. Mouse, Click, Key and Wheel then feed
 * messages to the window or to the combo's pop-up, and Capture repaints before it grabs the client
 * area. Combo tests open the pop-up with OpenCombo and pump with WaitClosed until it is gone.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/list/combo.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/controls/list/list_element.h"
#include "toolkit/controls/list/list_header.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::PixelSurface;
using Weft::CControlUI;

constexpr int kWidth = 400;
constexpr int kHeight = 420;
// Where the test window's client area starts on the screen.
constexpr int kScreenX = 40;
constexpr int kScreenY = 40;

// A combo box at (10,5)-(160,35) with ten rows of 20 pixels; below it a list at (0,40)-(220,340):
// a header of two 100-pixel columns 20 high, then twenty text rows of 20 with a 2-pixel blue line
// under each (row i from y = 60 + 22 i).
std::wstring Skin() {
    std::wstring skin =
        L"<Window><VerticalLayout bkcolor=\"#FFFFFFFF\">"
        L"<HorizontalLayout height=\"40\" inset=\"10,5,0,5\">"
        L"<Combo name=\"combo\" width=\"150\" keyboard=\"true\" itemheight=\"20\" itemaltbk=\"true\""
        L" itembkcolor=\"#FF00FFFF\">";
    for (int i = 0; i < 10; ++i)
        skin += L"<ListLabelElement name=\"c" + std::to_wstring(i) + L"\" text=\"c" + std::to_wstring(i) + L"\"/>";
    skin +=
        L"</Combo><Control/></HorizontalLayout>"
        L"<HorizontalLayout height=\"300\">"
        L"<List name=\"list\" width=\"220\" keyboard=\"true\" vscrollbar=\"true\" itemaltbk=\"true\""
        L" itemhlinesize=\"2\" itemhlinecolor=\"#FF0000FF\" itembkcolor=\"#FFFFFF00\" itemhotbkcolor=\"#FF00FF00\""
        L" itemselectedbkcolor=\"#FFFF0000\" itemheight=\"20\">"
        L"<ListHeader height=\"20\"><ListHeaderItem name=\"h0\" text=\"A\" width=\"100\"/>"
        L"<ListHeaderItem name=\"h1\" text=\"B\" width=\"100\"/></ListHeader>";
    for (int i = 0; i < 20; ++i) {
        skin += L"<ListTextElement name=\"r" + std::to_wstring(i) + L"\" text=\"row " + std::to_wstring(i) +
                L"\" keyboard=\"true\"/>";
    }
    skin += L"</List><Control/></HorizontalLayout><Control/></VerticalLayout></Window>";
    return skin;
}

// The centre of row i's 20 pixels, e.g. row 2 starts at 60 + 44 = 104, so its middle is 114.
int RowMiddle(int row) {
    return 60 + 22 * row + 10;
}

struct NotifyLog : Weft::INotifyUI {
    void Notify(Weft::NotifyMessage& msg) override {
        // "scroll" is also dropped here, because wheel and selection changes in these tests scroll
        // the list.
        for (const wchar_t* own : {L"windowinit", L"timer", L"setfocus", L"killfocus", L"scroll"}) {
            if (msg.sType == own) return;
        }
        lines.push_back(std::wstring(msg.sType.GetData()) + L"@" + msg.pSender->GetName().GetData() + L"/" +
                        std::to_wstring(static_cast<int>(msg.wParam)) + L"," +
                        std::to_wstring(static_cast<int>(msg.lParam)));
    }
    std::vector<std::wstring> lines;
};

// Counts the rows that are destroyed.
struct CountedRow : Weft::CListLabelElementUI {
    explicit CountedRow(int* destroyed) : destroyed_(destroyed) {}
    // Each destruction adds one to the shared counter, so a row deleted twice shows up as a count
    // above the number of rows.
    ~CountedRow() override { ++*destroyed_; }
    int* destroyed_;
};

class ListWindow : public ::testing::Test {
protected:
    ListWindow() {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        ::SetCursorPos(1270, 790);
        // The font is set before the skin is built, so the controls are created after it is in
        // place.
        manager.SetDefaultFont(toolkit_test::kPrefixLatinFace, 14, false, false, false, false);
        Weft::CLayoutBuilder builder;
        manager.AttachDialog(builder.Create(Skin().c_str(), nullptr, nullptr, &manager));
        manager.AddNotifier(&log);
        list = Find<Weft::CListUI>(L"list");
        combo = Find<Weft::CComboUI>(L"combo");
        Layout();
    }
    ~ListWindow() override { manager.RemoveNotifier(&log); }

    template <typename Control>
    Control* Find(const wchar_t* name) {
        // The cast does no type check; the named control must really be of the requested type.
        return static_cast<Control*>(manager.FindSubControlByName(nullptr, name));
    }
    // A fatal assertion inside a helper only returns from the helper; the calling test keeps
    // running.
    void Layout() { ASSERT_TRUE(window.PaintAll()); }
    std::unique_ptr<PixelSurface> Capture(const wchar_t* name) {
        Layout();
        return toolkit_test::CaptureClient(window.hwnd(), kWidth, kHeight, name);
    }
    void Mouse(UINT message, int x, int y) {
        // Left-button messages and moves carry MK_LBUTTON, so a move after a press reads as a
        // drag. A right press carries MK_RBUTTON; releases carry none.
        const WPARAM keys = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_MOUSEMOVE
                                ? MK_LBUTTON
                                : (message == WM_RBUTTONDOWN ? MK_RBUTTON : 0);
        window.Send(message, keys, MAKELPARAM(x, y));
    }
    void Click(int x, int y) {
        Mouse(WM_LBUTTONDOWN, x, y);
        Mouse(WM_LBUTTONUP, x, y);
    }
    void Key(HWND target, WPARAM key) { ::SendMessageW(target, WM_KEYDOWN, key, 0); }
    // WM_MOUSEWHEEL takes screen coordinates, so client points are offset by the window's screen
    // origin. Toward the user is a negative delta.
    void Wheel(HWND target, int x, int y, bool towardUser) {
        ::SendMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, towardUser ? -WHEEL_DELTA : WHEEL_DELTA),
                       MAKELPARAM(kScreenX + x, kScreenY + y));
    }
    // The pop-up, open, laid out and painted. Nothing is pumped before the checks: the pop-up
    // closes whenever it loses the focus, and other test programs' windows on the same desktop
    // take it when the desktop's window manager gets to them.
    HWND OpenCombo() {
        if (!combo->Activate()) return nullptr;
        const HWND popup = combo->GetDropWindow()->GetHWND();
        ::RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return popup;
    }
    bool WaitClosed() {
        return tarnvex::test::PumpMessagesUntil([&] { return combo->GetDropWindow() == nullptr; });
    }
    static uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, true, kWidth, kHeight};
    NotifyLog log;
    Weft::CListUI* list = nullptr;
    Weft::CComboUI* combo = nullptr;
};

TEST_F(ListWindow, RowsPaintAlternateColoursLinesSelectionAndHot) {
    const auto plain = Capture(L"list_rows");
    EXPECT_EQ(Rgb(plain->At(150, RowMiddle(0))), 0xFFFF00u) << "row 0";
    EXPECT_EQ(Rgb(plain->At(150, RowMiddle(1))), 0xFFFFFFu) << "row 1, the alternate";
    // Row 0 covers y 60..79 and its 2-pixel line covers 80..81, so row 1 begins at 82.
    EXPECT_EQ(Rgb(plain->At(150, 80)), 0x0000FFu) << "line under row 0";
    EXPECT_EQ(Rgb(plain->At(150, 81)), 0x0000FFu) << "line under row 0";
    EXPECT_EQ(Rgb(plain->At(150, 82)), 0xFFFFFFu) << "row 1 starts";

    Click(150, RowMiddle(2));
    // This move carries MK_LBUTTON after the click on row 2; row 4 under the pointer becomes hot
    // while row 2 keeps the selection.
    Mouse(WM_MOUSEMOVE, 150, RowMiddle(4));
    const auto states = Capture(L"list_selected_hot");
    EXPECT_EQ(Rgb(states->At(150, RowMiddle(2))), 0xFF0000u) << "selected";
    EXPECT_EQ(Rgb(states->At(150, RowMiddle(4))), 0x00FF00u) << "hot";
    EXPECT_EQ(Rgb(states->At(150, RowMiddle(3))), 0xFFFFFFu) << "neither";
}

TEST_F(ListWindow, ClicksSelectAndActivateThroughRealMessages) {
    struct Case {
        const char* what;
        std::vector<std::pair<UINT, int>> messages;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"click", {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONUP, 2}}, {L"itemclick@r2/0,0", L"itemselect@list/2,-1"}},
        {"right click", {{WM_RBUTTONDOWN, 5}, {WM_RBUTTONUP, 5}}, {L"itemclick@r5/0,0", L"itemselect@list/5,2"}},
        {"double click",
         {{WM_LBUTTONDOWN, 1}, {WM_LBUTTONUP, 1}, {WM_LBUTTONDBLCLK, 1}, {WM_LBUTTONUP, 1}},
         {L"itemclick@r1/0,0", L"itemselect@list/1,5", L"itemactivate@r1/0,0"}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        for (const auto& [message, row] : c.messages)
            Mouse(message, 150, RowMiddle(row));
        EXPECT_EQ(log.lines, c.expected) << c.what;
    }
    log.lines.clear();
    // Return sent to the window activates the row the double click left current, r1.
    Key(window.hwnd(), VK_RETURN);
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemactivate@r1/0,0"}));
}

TEST_F(ListWindow, KeysStopAtTheEndsAndTheWheelScrollsOrSelects) {
    Click(150, RowMiddle(0));
    log.lines.clear();
    Key(window.hwnd(), VK_UP);
    EXPECT_TRUE(log.lines.empty()) << "up on the first row";
    Key(window.hwnd(), VK_DOWN);
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemselect@list/1,0"}));
    // Row 19 is made current, and a layout follows so the key sees the scrolled rows.
    list->SelectItem(19, true, false);
    Layout();
    log.lines.clear();
    Key(window.hwnd(), VK_DOWN);
    EXPECT_TRUE(log.lines.empty()) << "down on the last row";

    list->SetScrollPos({0, 0});
    Layout();
    Wheel(window.hwnd(), 150, RowMiddle(3), true);
    EXPECT_GT(list->GetScrollPos().cy, 0) << "the wheel scrolls";
    EXPECT_EQ(list->GetCurSel(), 19);
    // Without scroll select, the wheel above only scrolled and left row 19 current; with it, a
    // wheel step away from the user selects row 18.
    list->SetScrollSelect(true);
    log.lines.clear();
    Wheel(window.hwnd(), 150, RowMiddle(3), false);
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemselect@list/18,19"})) << "with scrollselect";
}

TEST_F(ListWindow, AHeaderSeparatorKeepsTheMinimumWidth) {
    auto* h0 = Find<Weft::CListHeaderItemUI>(L"h0");
    ASSERT_EQ(h0->GetPos().right, 100);
    // x 98 sits just left of h0's right edge at 100, and y 50 lies in the header band 40..60.
    Mouse(WM_LBUTTONDOWN, 98, 50);
    Mouse(WM_MOUSEMOVE, 8, 50);
    Layout();
    EXPECT_EQ(h0->GetWidth(), 100) << "10 pixels is below the minimum of 16";
    Mouse(WM_MOUSEMOVE, 78, 50);
    Mouse(WM_LBUTTONUP, 78, 50);
    Layout();
    // Releasing at 78 moves the edge 20 pixels left of the press point: 100 - 20 = 80.
    EXPECT_EQ(h0->GetWidth(), 80);
    EXPECT_EQ(list->GetListInfo()->columns[0].right, 80) << "the column follows its header item";
}

TEST_F(ListWindow, ARowWithoutTextTakesNoWidth) {
    auto* row = Find<Weft::CListLabelElementUI>(L"c0");
    ASSERT_NE(row, nullptr);
    EXPECT_GT(row->EstimateSize({400, 200}).cx, 0);
    row->SetText(L"");
    // Not the 9999 pixels it is measured in.
    EXPECT_EQ(row->EstimateSize({400, 200}).cx, 0);
}

TEST_F(ListWindow, AClickOnTheComboSendsDropdown) {
    log.lines.clear();
    // (50, 20) lies inside the combo box at (10,5)-(160,35); WaitClosed afterwards waits for the
    // pop-up the click may open to go away.
    Click(50, 20);
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"dropdown@combo/0,0"}));
    WaitClosed();
}

TEST_F(ListWindow, TheComboOpensBelowTheBoxAndPaintsItsRows) {
    const HWND popup = OpenCombo();
    ASSERT_NE(popup, nullptr);
    RECT placed = {};
    ::GetWindowRect(popup, &placed);
    // No selection: directly below the box, 150 high (ten rows of 20 + 4 need more).
    const RECT expected = {kScreenX + 10, kScreenY + 35, kScreenX + 160, kScreenY + 35 + 150};
    EXPECT_TRUE(::EqualRect(&placed, &expected))
        << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom;
    // What the pop-up painted, read from its own window (other test windows may cover it on the screen).
    PixelSurface shown(150, 150);
    const HDC dc = ::GetDC(popup);
    ::BitBlt(shown.dc(), 0, 0, 150, 150, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(popup, dc);
    ::GdiFlush();
    shown.SavePng(L"combo_open");
    // Inset 1: row 0 from y 1, row 1 from y 21; a combo box leaves row 0 without background.
    EXPECT_EQ(Rgb(shown.At(60, 31)), 0x00FFFFu) << "row 1";
    EXPECT_NE(Rgb(shown.At(60, 11)), 0x00FFFFu) << "row 0";
}

TEST_F(ListWindow, TheOpenComboTakesArrowsReturnEscapeAndTheWheel) {
    combo->SelectItem(3, false, false);
    HWND popup = OpenCombo();
    ASSERT_NE(popup, nullptr);
    log.lines.clear();
    // Each Down moves one row and logs "new,previous": 3 to 4, then 4 to 5.
    Key(popup, VK_DOWN);
    Key(popup, VK_DOWN);
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemselect@combo/4,3", L"itemselect@combo/5,4"}));
    EXPECT_NE(combo->GetDropWindow(), nullptr) << "arrows keep it open";
    log.lines.clear();
    Key(popup, VK_ESCAPE);
    // Escape restores the selection held when the pop-up opened, 3, with 5 as the previous index.
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"itemselect@combo/3,5"}));
    EXPECT_TRUE(WaitClosed()) << "escape closes";

    popup = OpenCombo();
    ASSERT_NE(popup, nullptr);
    Key(popup, VK_DOWN);
    Key(popup, VK_RETURN);
    EXPECT_TRUE(WaitClosed()) << "return closes";
    EXPECT_EQ(combo->GetCurSel(), 4);

    log.lines.clear();
    // The wheel over the closed box, sent to the main window at the box's position, must leave the
    // selection and the log unchanged.
    Wheel(window.hwnd(), 50, 20, true);
    EXPECT_EQ(combo->GetCurSel(), 4) << "the wheel over the closed box";
    EXPECT_TRUE(log.lines.empty());

    combo->SelectItem(0, false, false);
    popup = OpenCombo();
    ASSERT_NE(popup, nullptr);
    Weft::CComboBodyUI* body = combo->GetDropWindow()->GetBody();
    const int before = body->GetScrollPos().cy;
    Wheel(popup, 50, 100, true);
    // One wheel step toward the user scrolls the pop-up's body 16 pixels down.
    EXPECT_EQ(body->GetScrollPos().cy, before + 16);
    Key(popup, VK_RETURN);
    EXPECT_TRUE(WaitClosed());
}

TEST_F(ListWindow, DestroyingTheComboClosesItsPopupAndDeletesEachRowOnce) {
    int destroyed = 0;
    combo->RemoveAll();
    for (int i = 0; i < 3; ++i)
        combo->Add(new CountedRow(&destroyed));
    const HWND popup = OpenCombo();
    ASSERT_NE(popup, nullptr);
    auto* parent = static_cast<Weft::CContainerUI*>(combo->GetParent());
    // Removing the combo from its parent must close the open pop-up and delete the three rows.
    parent->Remove(combo, false);
    tarnvex::test::PumpMessagesUntil([&] { return destroyed == 3; });
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(::IsWindow(popup));
    // Pumping a while longer shows that no later message deletes a row a second time.
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
