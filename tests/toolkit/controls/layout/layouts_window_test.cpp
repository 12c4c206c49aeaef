/*
 * Builds a skin of tile, tab, scrolling, resizable and snapshot-backed layouts into a shown window
 * and checks where they draw and how they answer wheel, button, drag and timer input. The
 * LayoutsWindow fixture installs the canvas link, registers the stock controls, builds the skin
 * into its manager, subscribes NotifyLog and pumps messages until the window has painted. It then
 * keeps the scroller's vertical bar for the tests. Input is sent straight to the window, so
 * timer-driven behaviour is stepped by hand through Tick. Capture pumps to a finished paint and
 * copies the client area into a PixelSurface saved as a PNG.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/controls/layout/tab_layout.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/controls/layout/trans_bk_container.h"
#include "toolkit/controls/layout/vertical_layout.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::PixelSurface;
using Weft::CControlUI;

// Client size of the test window and of every capture; the skin's fixed rows take 340 of the 420
// in height, and the trans-bk container takes the rest.
constexpr int kWidth = 400;
constexpr int kHeight = 420;

// Rows 0-99: a tile layout of five cells 50 x 40 beside a tab layout.
// Rows 100-199: a scrolling vertical layout of three 100-high rows, a float
// child and a bar with a black thumb and a down button. Rows 200-279: a
// layout with both bars around a 600 x 200 child. Rows 280-339: a layout
// whose bottom separator resizes it at once. The rest: a trans-bk container,
// white until it has a snapshot.
const wchar_t kSkin[] =
    L"<Window>"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L" <HorizontalLayout height=\"100\">"
    L"  <TileLayout name=\"tile\" width=\"200\" itemsize=\"50,40\" bkcolor=\"#FFFFFFFF\">"
    L"   <Control bkcolor=\"#FFFF0000\"/><Control bkcolor=\"#FF00FF00\"/><Control bkcolor=\"#FF0000FF\"/>"
    L"   <Control bkcolor=\"#FF00FF00\"/><Control bkcolor=\"#FFFF0000\"/>"
    L"  </TileLayout>"
    L"  <TabLayout name=\"tabs\" width=\"100\">"
    L"   <Control bkcolor=\"#FFFFFF00\"/><Control bkcolor=\"#FF00FFFF\"/>"
    L"  </TabLayout>"
    L"  <Control/>"
    L" </HorizontalLayout>"
    L" <VerticalLayout name=\"scroller\" height=\"100\" vscrollbar=\"true\""
    L"  vscrollbarstyle=\"thumbcolor=&quot;#FF000000&quot; showbutton2=&quot;true&quot; width=&quot;10&quot;\">"
    L"  <Control name=\"row0\" height=\"100\" bkcolor=\"#FFFF0000\"/>"
    L"  <Control name=\"row1\" height=\"100\" bkcolor=\"#FF00FF00\"/>"
    L"  <Control name=\"row2\" height=\"100\" bkcolor=\"#FF0000FF\"/>"
    L"  <Control name=\"float\" float=\"true\" pos=\"300,10,320,30\" bkcolor=\"#FF808080\"/>"
    L" </VerticalLayout>"
    L" <VerticalLayout name=\"both\" height=\"80\" vscrollbar=\"true\" hscrollbar=\"true\">"
    L"  <Control name=\"wide\" width=\"600\" height=\"200\" bkcolor=\"#FF00FF00\"/>"
    L" </VerticalLayout>"
    L" <VerticalLayout name=\"sized\" height=\"60\" sepheight=\"4\" sepimm=\"true\" bkcolor=\"#FF0000FF\">"
    L"  <Control/>"
    L" </VerticalLayout>"
    L" <TransBkContainer name=\"trans\"/>"
    L"</VerticalLayout>"
    L"</Window>";

// The notifications of the layouts, as "type@sender/wParam,lParam".
struct NotifyLog : Weft::INotifyUI {
    void Notify(Weft::NotifyMessage& msg) override {
        // Only scroll and tabselect pass, so other traffic cannot disturb the exact lists the
        // tests compare.
        if (msg.sType != L"scroll" && msg.sType != L"tabselect") return;
        // A sender without a name leaves the part after @ empty, as in scroll@/.
        lines.push_back(std::wstring(msg.sType.GetData()) + L"@" + msg.pSender->GetName().GetData() + L"/" +
                        std::to_wstring(msg.wParam) + L"," + std::to_wstring(msg.lParam));
    }
    std::vector<std::wstring> lines;
};

// The skin above, built into a shown window through the stock classes.
class LayoutsWindow : public ::testing::Test {
protected:
    LayoutsWindow() {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        // Far from the window, so the system's own mouse messages stay out.
        ::SetCursorPos(1270, 790);
        // The skin is built only after the canvas link and stock classes are in place, then
        // attached as the root before the notifier and the first layout.
        Weft::CLayoutBuilder builder;
        CControlUI* root = builder.Create(kSkin, nullptr, nullptr, &manager);
        manager.AttachDialog(root);
        manager.AddNotifier(&notes);
        // One full layout before Find, so the scroller and its bar are already placed when the
        // tests start.
        Layout();
        scroller = Find<Weft::CVerticalLayoutUI>(L"scroller");
        bar = scroller->GetVScrollBar();
    }
    // Removed here because notes, declared after manager, is destroyed before it.
    ~LayoutsWindow() override { manager.RemoveNotifier(&notes); }

    template <typename Control>
    Control* Find(const wchar_t* name) {
        // The cast is unchecked: the caller must name the control's real class.
        return static_cast<Control*>(manager.FindSubControlByName(nullptr, name));
    }
    void Layout() {
        // Forces a full update and repaint, then waits for a new paint, no pending update and no
        // invalid area left, so positions and pixels are final.
        manager.NeedUpdate();
        manager.InvalidateAll();
        const int before = window.paints();
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] {
            return window.paints() > before && !manager.IsUpdateNeeded() &&
                   !::GetUpdateRect(window.hwnd(), nullptr, FALSE);
        }));
    }
    // What the window shows, saved as a PNG.
    std::unique_ptr<PixelSurface> Capture(const wchar_t* name) {
        // Laid out first so the copy shows a finished frame.
        Layout();
        auto surface = std::make_unique<PixelSurface>(kWidth, kHeight);
        const HDC dc = ::GetDC(window.hwnd());
        ::BitBlt(surface->dc(), 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window.hwnd(), dc);
        ::GdiFlush();
        surface->SavePng(name);
        return surface;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return window.Send(message, wParam, lParam); }
    LPARAM ScreenPoint(int x, int y) { return window.ScreenPoint(x, y); }
    void Wheel(int x, int y, int notches) {
        // One message per notch, each a single downward WHEEL_DELTA; WM_MOUSEWHEEL carries screen
        // coordinates, hence ScreenPoint.
        for (int i = 0; i < notches; ++i)
            Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), ScreenPoint(x, y));
    }
    // A tick of the bar's control timer, as the window hands it over.
    void Tick() {
        // Delivered straight to the bar, so the test decides when each tick happens instead of a
        // system timer.
        Weft::ControlEvent event;
        event.Type = Weft::kEventTimer;
        event.pSender = bar;
        event.wParam = Weft::CScrollBarUI::kTimerId;
        bar->Event(event);
    }
    // The step the tests expect from one wheel notch or one button press: the default font's
    // height plus 8.
    int LineStep() { return manager.GetDefaultFontInfo()->metrics.tmHeight + 8; }

    // Member order matters: the main-thread scope exists before the manager, and the manager
    // before the window that takes it.
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, true, kWidth, kHeight};
    NotifyLog notes;
    Weft::CVerticalLayoutUI* scroller = nullptr;
    Weft::CScrollBarUI* bar = nullptr;
};

uint32_t Rgb(uint32_t pixel) {
    // Drops the alpha byte, so probes compare colour only.
    return pixel & 0x00FFFFFF;
}

TEST_F(LayoutsWindow, SkinLaysOutAndPaintsInPlace) {
    auto tabs = Find<Weft::CTabLayoutUI>(L"tabs");
    const auto before = Capture(L"layouts_window");
    struct Probe {
        const char* where;
        int x, y;
        uint32_t rgb;
    } probes[] = {
        {"tile cell 0 at 0,0", 1, 1, 0xFF0000},
        {"tile cell 1 at 50,0", 51, 1, 0x00FF00},
        {"tile cell 2 at 100,0", 101, 1, 0x0000FF},
        {"tile cell 3 at 150,0", 151, 1, 0x00FF00},
        {"tile cell 4 at 0,40", 1, 41, 0xFF0000},
        {"no cell 5 at 50,40", 51, 41, 0xFFFFFF},
        {"first tab page", 250, 50, 0xFFFF00},
        {"first scrolled row", 10, 110, 0xFF0000},
        {"second row below the view top", 10, 199, 0xFF0000},
        {"the float child", 310, 120, 0x808080},
        {"the black thumb", 395, 101, 0x000000},
        {"the wide child", 10, 210, 0x00FF00},
        {"the resizable layout", 10, 300, 0x0000FF},
        {"white below", 10, 400, 0xFFFFFF},
    };
    // The tile is 200 wide with cells 50 wide, so four fit a row; the fifth wraps to 0,40, leaving
    // 50,40 white. The tabs span x 200 to 300. The scroller's rows start at y 100 with only row0
    // in view, and its 10-wide bar fills x 390 to 400.
    for (const Probe& p : probes)
        EXPECT_EQ(Rgb(before->At(p.x, p.y)), p.rgb) << p.where;

    ASSERT_TRUE(tabs->SelectItem(1));
    // Selecting a page sends exactly one tabselect, with wParam 1 and lParam 0.
    EXPECT_EQ(notes.lines, std::vector<std::wstring>{L"tabselect@tabs/1,0"});
    const auto after = Capture(L"layouts_window_tab");
    EXPECT_EQ(Rgb(after->At(250, 50)), 0x00FFFFu);
}

TEST_F(LayoutsWindow, WheelScrollsThreeLinesAndTheFloatChildStays) {
    CControlUI* row0 = Find<CControlUI>(L"row0");
    CControlUI* floating = Find<CControlUI>(L"float");
    const RECT floatBefore = floating->GetPos();
    const int rowTop = row0->GetPos().top;
    ASSERT_TRUE(bar->IsVisible());
    // Three rows of 100 in a 100-high view: range 200.
    EXPECT_EQ(bar->GetScrollRange(), 200);

    Wheel(50, 150, 3);
    const int moved = 3 * LineStep();
    EXPECT_EQ(bar->GetScrollPos(), moved);
    EXPECT_EQ(row0->GetPos().top, rowTop - moved);
    EXPECT_EQ(floating->GetPos().top, floatBefore.top);
    // Track 100 less the 10-high button, thumb 100 x 90 / 300 = 30.
    const RECT& thumb = bar->GetThumbRect();
    // The thumb travels the 60 left beside it in proportion to the position over the range of 200.
    EXPECT_EQ(thumb.top - bar->GetPos().top, (90 - 30) * moved / 200);

    // The three positions reach handlers as one queued "scroll".
    notes.lines.clear();
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return !notes.lines.empty(); }));
    EXPECT_EQ(notes.lines,
              std::vector<std::wstring>{L"scroll@/" + std::to_wstring(moved) + L"," + std::to_wstring(2 * LineStep())});

    const auto surface = Capture(L"layouts_window_scrolled");
    // row1 begins at y 200 in the window and moves up with the scroll; the float child keeps its
    // place.
    EXPECT_EQ(Rgb(surface->At(10, 201 - moved)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface->At(310, 120)), 0x808080u);
}

TEST_F(LayoutsWindow, WheelOverTheHorizontalBarScrollsSideways) {
    auto* both = Find<Weft::CVerticalLayoutUI>(L"both");
    ASSERT_TRUE(both->GetHScrollBar()->IsVisible());
    ASSERT_TRUE(both->GetVScrollBar()->IsVisible());
    const RECT hbar = both->GetHScrollBar()->GetPos();
    Wheel((hbar.left + hbar.right) / 2, (hbar.top + hbar.bottom) / 2, 1);
    // Over the horizontal bar, a notch moves sideways by 8 and leaves the vertical position alone;
    // over the content, it moves down one line step and keeps the 8.
    EXPECT_EQ(both->GetScrollPos().cx, 8);
    EXPECT_EQ(both->GetScrollPos().cy, 0);
    Wheel(20, 220, 1);
    EXPECT_EQ(both->GetScrollPos().cx, 8);
    EXPECT_EQ(both->GetScrollPos().cy, LineStep());
}

TEST_F(LayoutsWindow, AHeldBarButtonRepeatsFromTheSixthTickUntilRelease) {
    const RECT button = bar->GetButton2Rect();
    const POINT at = {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    // Messages are sent, not posted: no real timer tick is handled in between.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // The press alone scrolls one line at once.
    EXPECT_EQ(bar->GetScrollPos(), LineStep());
    EXPECT_FALSE(manager.SetTimer(bar, Weft::CScrollBarUI::kTimerId, Weft::CScrollBarUI::kTimerElapse));
    // Ticks one to five change nothing; from the sixth, each tick adds one line step.
    for (int tick = 1; tick <= 5; ++tick)
        Tick();
    EXPECT_EQ(bar->GetScrollPos(), LineStep());
    Tick();
    EXPECT_EQ(bar->GetScrollPos(), 2 * LineStep());
    Tick();
    EXPECT_EQ(bar->GetScrollPos(), 3 * LineStep());
    Send(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_FALSE(manager.KillTimer(bar, Weft::CScrollBarUI::kTimerId));
    // After release, further ticks move nothing.
    for (int tick = 1; tick <= 5; ++tick)
        Tick();
    EXPECT_EQ(bar->GetScrollPos(), 3 * LineStep());
}

TEST_F(LayoutsWindow, ASeparatorDragResizesTheLayout) {
    auto* sized = Find<Weft::CVerticalLayoutUI>(L"sized");
    const RECT before = sized->GetPos();
    ASSERT_EQ(before.bottom - before.top, 60);
    const int x = 50;
    // Pressed 2 pixels above the bottom edge, inside the 4-high separator.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, before.bottom - 2));
    // Not yet 4 pixels past the edge: nothing moves.
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, before.bottom + 2));
    EXPECT_EQ(sized->GetFixedHeight(), 60);
    // With sepimm set, the fixed height follows the drag before the button is released.
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, before.bottom + 10));
    EXPECT_EQ(sized->GetFixedHeight(), 68);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(x, before.bottom + 10));
    Layout();
    EXPECT_EQ(sized->GetPos().bottom - sized->GetPos().top, 68);
}

TEST_F(LayoutsWindow, ATransBkContainerShowsItsSnapshotInADirect2DWindow) {
    ASSERT_TRUE(manager.IsD2DEnabled());
    auto* trans = Find<Weft::CTransBkContainerUI>(L"trans");
    const RECT top = {0, 0, kWidth, 80};
    // Snapshots the top 80 rows, the tile and tab row. Drawn at the container's own top, the same
    // cells and tab page appear shifted down by its y.
    ASSERT_TRUE(trans->CaptureBackground(window.hwnd(), &top));
    trans->Invalidate();
    const auto surface = Capture(L"layouts_window_trans_bk");
    const int y = trans->GetPos().top;
    EXPECT_EQ(Rgb(surface->At(1, y + 1)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface->At(51, y + 1)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface->At(1, y + 41)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface->At(250, y + 50)), 0xFFFF00u);
    trans->FreeSnapshot();
    trans->Invalidate();
    // Once the snapshot is freed, the container shows white again.
    EXPECT_EQ(Rgb(Capture(L"layouts_window_trans_bk_freed")->At(1, y + 1)), 0xFFFFFFu);
}

TEST_F(LayoutsWindow, TheThumbDragMovesThePositionOnTicksOnly) {
    const RECT thumb = bar->GetThumbRect();
    const int x = (thumb.left + thumb.right) / 2;
    const int y = (thumb.top + thumb.bottom) / 2;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 30));
    // Moving the pointer alone leaves the position; the next tick applies the drag.
    EXPECT_EQ(bar->GetScrollPos(), 0);
    Tick();
    // 30 pixels of a 60-pixel span (100 less the 30 thumb and the 10 button) over range 200.
    EXPECT_EQ(bar->GetScrollPos(), 100);
    // row0 sits at y 100 in the window, so scrolled by 100 it is at 0.
    EXPECT_EQ(Find<CControlUI>(L"row0")->GetPos().top, 0);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y + 30));
}

// Counts its instances and writes its name into a shared list when initialised.
class Tracked : public Weft::CContainerUI {
public:
    Tracked(const wchar_t* name, std::vector<std::wstring>& inits, int& live) : inits_(inits), live_(live) {
        SetName(name);
        ++live_;
    }
    ~Tracked() override { --live_; }
    // Logs the order in which instances are initialised.
    void DoInit() override { inits_.push_back(GetName().GetData()); }

private:
    // Both references point at the test's locals, which must outlive every instance.
    std::vector<std::wstring>& inits_;
    int& live_;
};

TEST_F(LayoutsWindow, ChildrenInitialiseFirstAndDieLateOnlyWhileTheirContainerLives) {
    std::vector<std::wstring> inits;
    int live = 0;
    auto* box = new Tracked(L"box", inits, live);
    auto* first = new Tracked(L"first", inits, live);
    auto* second = new Tracked(L"second", inits, live);
    box->Add(first);
    box->Add(second);
    auto* root = static_cast<Weft::CContainerUI*>(manager.GetRoot());
    ASSERT_TRUE(root->Add(box));
    // Children added before the box joins the live tree are initialised first, in order, and the
    // box after them.
    EXPECT_EQ(inits, (std::vector<std::wstring>{L"first", L"second", L"box"}));

    // A removed child waits for the end of the current message.
    ASSERT_TRUE(box->Remove(first, false));
    // The removed child still counts as live here; it is destroyed only once the pump runs.
    EXPECT_EQ(live, 3);
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return live == 2; }));
    // Without its container nothing is left to wait for.
    ASSERT_TRUE(root->Remove(box, true));
    // Removed with true, the box is not deleted by the root; Delete then destroys it with its
    // remaining child at once.
    box->Delete();
    EXPECT_EQ(live, 0);
}

}  // namespace
