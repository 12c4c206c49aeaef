/*
 * Checks the popup menu window: the placement rule that fits a 140 by 100 menu into a work area,
 * the item count and height chosen by the logged-in predicate, the name-and-index callback on an
 * item click, and closing on focus loss. The fixture installs the canvas link, stock controls and
 * skin path before any popup is opened. Every case pumps messages until the popup's window no
 * longer exists, because it is only gone once those messages have run.
 */
#include "app/main_frame/kv_menu_wnd.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

// The menu opens right and down from the point, flips left or up where it would cross the right or
// bottom edge, and is pushed in when the point lies before the left or top edge. Example: at
// (1000,100) the right side would be 1140, past 1024, so it flips to 860..1000; at (120,790) it
// flips up to 690..790.
TEST(KvMenuWndPlace, FlipsAtTheEdgesThenStaysInside) {
    const RECT work = {0, 0, 1024, 768};
    const SIZE size = {140, 100};
    struct Case {
        POINT at;
        RECT expected;
    };
    const Case cases[] = {
        {{100, 100}, {100, 100, 240, 200}},   {{1000, 100}, {860, 100, 1000, 200}}, {{100, 700}, {100, 600, 240, 700}},
        {{1000, 700}, {860, 600, 1000, 700}}, {{-50, -30}, {0, 0, 140, 100}},       {{100, 50}, {100, 50, 240, 150}},
        {{120, 790}, {120, 690, 260, 790}},
    };
    for (const Case& c : cases) {
        const RECT rect = KvMenuWnd::PlaceRect(c.at, size, work);
        // Each expectation is tagged with the point so that a failing case can be told apart.
        EXPECT_EQ(rect.left, c.expected.left) << c.at.x << "," << c.at.y;
        EXPECT_EQ(rect.top, c.expected.top) << c.at.x << "," << c.at.y;
        EXPECT_EQ(rect.right, c.expected.right) << c.at.x << "," << c.at.y;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.at.x << "," << c.at.y;
    }
}

class KvMenuWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        Weft::CWindowManagerUI::SetResourcePath(TARNVEX_SKIN_DIR);
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_, 0);
    }
    void TearDown() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    // Every item click is recorded in seen_ as its name and index; the predicate fixes the
    // logged-in state for this popup only.
    KvMenuWnd* Open(POINT at, bool loggedIn) {
        return KvMenuWnd::Popup(
            at.x, at.y,
            [this](const Weft::CWeftString& name, int index) {
                seen_.push_back({name.GetData(), index});
            },
            L"mainmenu.xml", [loggedIn] { return loggedIn; });
    }
    static RECT WindowRect(KvMenuWnd* menu) {
        RECT rect = {};
        ::GetWindowRect(menu->GetHWND(), &rect);
        return rect;
    }
    // Pumps messages until the window no longer exists; false means it outlived the pump's wait.
    static bool Gone(HWND window) {
        return tarnvex::test::PumpMessagesUntil([window] { return !::IsWindow(window); });
    }

    tarnvex::test::ScopedMainThread mainThread_;
    RECT work_ = {};
    std::vector<std::pair<std::wstring, int>> seen_;
};

TEST_F(KvMenuWndTest, LoggedOutShowsTwoItemsLoggedInFour) {
    KvMenuWnd* out = Open({work_.left + 10, work_.top + 10}, false);
    ASSERT_NE(out->GetMenuList(), nullptr);
    EXPECT_EQ(out->GetMenuList()->GetCount(), 2);
    RECT rect = WindowRect(out);
    // Height is 20 plus 42 per item, so two items give 104 and four give 188; the width stays 140.
    EXPECT_EQ(rect.bottom - rect.top, 20 + 2 * 42);
    EXPECT_EQ(rect.right - rect.left, 140);
    const HWND first = out->GetHWND();
    out->Close();
    ASSERT_TRUE(Gone(first));

    KvMenuWnd* in = Open({work_.left + 10, work_.top + 10}, true);
    EXPECT_EQ(in->GetMenuList()->GetCount(), 4);
    rect = WindowRect(in);
    EXPECT_EQ(rect.bottom - rect.top, 20 + 4 * 42);
    const HWND second = in->GetHWND();
    in->Close();
    ASSERT_TRUE(Gone(second));
}

TEST_F(KvMenuWndTest, NearTheWorkAreasEdgesItOpensTowardsTheInside) {
    // Near the bottom-right corner both flips happen, so the menu ends exactly at the point.
    KvMenuWnd* menu = Open({work_.right - 10, work_.bottom - 10}, true);
    const RECT rect = WindowRect(menu);
    EXPECT_EQ(rect.right, work_.right - 10);
    EXPECT_EQ(rect.bottom, work_.bottom - 10);
    const HWND window = menu->GetHWND();
    menu->Close();
    ASSERT_TRUE(Gone(window));

    // A point far above and left of the work area is pushed to its top-left corner.
    KvMenuWnd* outside = Open({work_.left - 300, work_.top - 300}, true);
    const RECT pushed = WindowRect(outside);
    EXPECT_EQ(pushed.left, work_.left);
    EXPECT_EQ(pushed.top, work_.top);
    const HWND other = outside->GetHWND();
    outside->Close();
    ASSERT_TRUE(Gone(other));
}

TEST_F(KvMenuWndTest, AClickReportsNameAndIndexThenTheWindowGoes) {
    KvMenuWnd* menu = Open({work_.left + 50, work_.top + 50}, true);
    const HWND window = menu->GetHWND();
    // Sends the list's itemclick notification for the second item directly, without a real mouse
    // click.
    menu->GetManager().SendNotify(menu->GetMenuList()->GetItemAtIndex(1), L"itemclick");
    EXPECT_EQ(seen_, (std::vector<std::pair<std::wstring, int>>{{L"menu_help_feedback", 1}}));
    EXPECT_TRUE(Gone(window));
}

TEST_F(KvMenuWndTest, FocusLossClosesItAndTwoPopupsAreIndependent) {
    KvMenuWnd* first = Open({work_.left + 50, work_.top + 50}, true);
    const HWND firstWindow = first->GetHWND();
    KvMenuWnd* second = Open({work_.left + 250, work_.top + 50}, true);
    ASSERT_NE(first, second);
    const HWND secondWindow = second->GetHWND();
    ASSERT_NE(firstWindow, secondWindow);
    // The second took the focus; where the window manager did not tell the first, this does.
    if (::IsWindow(firstWindow)) ::SendMessageW(firstWindow, WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(Gone(firstWindow));
    if (::IsWindow(secondWindow)) ::SendMessageW(secondWindow, WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(Gone(secondWindow));
    // Closing by focus loss must not call the item callback.
    EXPECT_TRUE(seen_.empty()) << "focus loss reports no item";
}

}  // namespace
