/*
 * Drives a tree view built from a skin through a real test window and checks how its nested nodes
 * become one flat, ordered list of rows. The checks cover insertion at anchors, folder clicks that
 * hide subtrees, check boxes, and removal. The fixture builds the skin for each test, adds a
 * notifier that keeps only item activate and double-click messages, and paints until the window
 * settles. Clicks are sent as window messages to the middle of a node's folder button or check
 * box, so each click relies on the layout after the previous one. Rows are read back as the names
 * of the visible items in tree order, and screen captures check the yellow row background.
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
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/list/tree_view.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::PixelSurface;
using Weft::CTreeNodeUI;

// Client size of the test window, and also the size of every capture.
constexpr int kWidth = 300;
constexpr int kHeight = 200;
// Row height used to pick sample points, e.g. the middle of the fifth row (b) is at 4 * 18 + 9 =
// 81.
constexpr int kRow = 18;

// Rows, 18 high from the top, in this order: a, a1, a1x, a2, b. Each row shows its indentation,
// an 18-wide folder button, an 18-wide check box and the text.
const wchar_t kSkin[] =
    L"<Window><VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L"<TreeView name=\"tree\" visiblecheckbtn=\"true\" itembkcolor=\"#FFFFFF00\" itemhotbkcolor=\"#FFFFFF00\""
    L" itemselectedbkcolor=\"#FFFFFF00\">"
    L" <TreeNode name=\"a\" text=\"A\">"
    L"  <TreeNode name=\"a1\" text=\"A1\"><TreeNode name=\"a1x\" text=\"A1x\"/></TreeNode>"
    L"  <TreeNode name=\"a2\" text=\"A2\"/>"
    L" </TreeNode>"
    L" <TreeNode name=\"b\" text=\"B\"/>"
    L"</TreeView></VerticalLayout></Window>";

// Keeps only itemactivate and itemdbclick messages, each as "type@sender", so a test can compare
// exact sequences such as "itemactivate@a".
struct NotifyLog : Weft::INotifyUI {
    void Notify(Weft::NotifyMessage& msg) override {
        if (msg.sType != L"itemactivate" && msg.sType != L"itemdbclick") return;
        lines.push_back(std::wstring(msg.sType.GetData()) + L"@" + msg.pSender->GetName().GetData());
    }
    std::vector<std::wstring> lines;
};

class TreeWindow : public ::testing::Test {
protected:
    // The canvas link, the stock classes, the cursor position and the default font are all set
    // before the builder creates the controls. The first layout then gives every node a position
    // before any test clicks.
    TreeWindow() {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        ::SetCursorPos(1270, 790);
        manager.SetDefaultFont(toolkit_test::kPrefixLatinFace, 12, false, false, false, false);
        Weft::CLayoutBuilder builder;
        // The builder makes the control tree from kSkin, and the manager takes it as the window's
        // root.
        manager.AttachDialog(builder.Create(kSkin, nullptr, nullptr, &manager));
        manager.AddNotifier(&log);
        // Looked up once by name, since every test works on the same tree.
        tree = static_cast<Weft::CTreeViewUI*>(manager.FindSubControlByName(nullptr, L"tree"));
        Layout();
    }
    ~TreeWindow() override { manager.RemoveNotifier(&log); }

    CTreeNodeUI* Node(const wchar_t* name) {
        return static_cast<CTreeNodeUI*>(manager.FindSubControlByName(nullptr, name));
    }
    // ASSERT inside a helper ends only this helper, but a failed paint still marks the test as
    // failed.
    void Layout() { ASSERT_TRUE(window.PaintAll()); }
    // Lays out first, so the picture shows the tree after the latest change. It is also kept under
    // `name`.
    std::unique_ptr<PixelSurface> Capture(const wchar_t* name) {
        Layout();
        return toolkit_test::CaptureClient(window.hwnd(), kWidth, kHeight, name);
    }
    // Only the button-up message carries no key flags. Every other message says the left button is
    // held.
    void Send(UINT message, int x, int y) {
        window.Send(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }
    // The layout after the release lets the next Middle read rows that the click has moved.
    void Click(int x, int y) {
        Send(WM_LBUTTONDOWN, x, y);
        Send(WM_LBUTTONUP, x, y);
        Layout();
    }
    // The middle of a node's folder button or check box, from where the node is now.
    POINT Middle(CTreeNodeUI* node, Weft::CControlUI* part) {
        const RECT& r = part->GetPos();
        (void)node;
        // Centre of the part as it is placed now. For example, a part spanning 18..36 gives 27.
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void ClickPart(CTreeNodeUI* node, Weft::CControlUI* part) {
        const POINT p = Middle(node, part);
        Click(p.x, p.y);
    }
    // Every node is an item of the tree, nested or not. Collapsed descendants stay items but are
    // hidden, so only visible ones are listed.
    std::vector<std::wstring> VisibleRows() {
        std::vector<std::wstring> rows;
        for (int i = 0; i < tree->GetCount(); ++i) {
            if (tree->GetItemAtIndex(i)->IsVisible()) rows.push_back(tree->GetItemAtIndex(i)->GetName().GetData());
        }
        return rows;
    }
    // Drops the top byte so colours compare as 0xRRGGBB.
    static uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    // Declared after the manager it takes by reference, so it is built after the manager and
    // destroyed before it.
    toolkit_test::TestWindow window{manager, true, kWidth, kHeight};
    NotifyLog log;
    Weft::CTreeViewUI* tree = nullptr;
};

using Rows = std::vector<std::wstring>;

TEST_F(TreeWindow, EveryNodeIsARowAfterItsParentsEarlierDescendants) {
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"a1", L"a1x", L"a2", L"b"}));
    EXPECT_EQ(Node(L"a1x")->GetTreeLevel(), 2);
    // Indentation is 16 per level plus 2: level 2 gives 34.
    EXPECT_EQ(Node(L"a1x")->GetDottedLine()->GetFixedWidth(), 16 * 2 + 2);
    EXPECT_EQ(Node(L"a2")->GetNodeIndex(), 1);
    EXPECT_EQ(Node(L"a")->GetLastNode(), Node(L"a2"));
    auto* late = new CTreeNodeUI;
    late->SetName(L"a3");
    // A new child of a goes after a2, a's last descendant, and so before b.
    ASSERT_TRUE(Node(L"a")->AddChildNode(late));
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"a1", L"a1x", L"a2", L"a3", L"b"})) << "after a's last descendant";
    auto* deep = new CTreeNodeUI;
    ASSERT_TRUE(Node(L"a1x")->AddChildNode(deep));
    // 16 * 3 + 2 = 50.
    EXPECT_EQ(deep->GetDottedLine()->GetFixedWidth(), 50) << "level 3";
    // a1x has no other descendants, so deep lands right after it: a = 0, a1 = 1, a1x = 2, deep =
    // 3.
    EXPECT_EQ(tree->GetItemIndex(deep), 3);
}

TEST_F(TreeWindow, ANodeAddedAtAnAnchorRowComesBeforeItWithItsSubtree) {
    auto* node = new CTreeNodeUI;
    node->SetName(L"c");
    auto* child = new CTreeNodeUI;
    child->SetName(L"c1");
    ASSERT_TRUE(node->AddChildNode(child));
    // c and its child c1 both go in front of the anchor a2.
    ASSERT_TRUE(tree->AddAt(node, Node(L"a2")));
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"a1", L"a1x", L"c", L"c1", L"a2", L"b"}));
    EXPECT_EQ(node->GetTreeView(), tree);

    // Anchors that are no row of the tree: nothing is inserted.
    std::unique_ptr<CTreeNodeUI> stray(new CTreeNodeUI);
    // A node that was never added to this tree; nullptr fails the same way.
    CTreeNodeUI outside;
    for (Weft::CControlUI* anchor : {static_cast<Weft::CControlUI*>(&outside), static_cast<Weft::CControlUI*>(nullptr)})
        EXPECT_FALSE(tree->AddAt(stray.get(), anchor));
    EXPECT_EQ(tree->GetItemIndex(stray.get()), -1);
    // Five skin rows plus c and c1; the failed adds changed nothing.
    EXPECT_EQ(tree->GetCount(), 7);
}

TEST_F(TreeWindow, FolderClicksAndDoubleClicksHideAndShowSubtrees) {
    const auto open = Capture(L"tree_open");
    // x = 200 lies in the text area, which shows the yellow item colour.
    EXPECT_EQ(Rgb(open->At(200, 4 * kRow + 9)), 0xFFFF00u) << "row b";
    ClickPart(Node(L"a1"), Node(L"a1")->GetFolderButton());
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"a1", L"a2", L"b"}));
    ClickPart(Node(L"a"), Node(L"a")->GetFolderButton());
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"b"}));
    const auto collapsed = Capture(L"tree_collapsed");
    // With a collapsed, b is the second row, at y = 27.
    EXPECT_EQ(Rgb(collapsed->At(200, 1 * kRow + 9)), 0xFFFF00u) << "b moved up";
    // The fourth row at y = 63 now shows the white layout background.
    EXPECT_EQ(Rgb(collapsed->At(200, 3 * kRow + 9)), 0xFFFFFFu) << "no row left there";
    ClickPart(Node(L"a"), Node(L"a")->GetFolderButton());
    // Expanding a again shows a1 but not a1x, because a1 keeps its own collapsed state.
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"a1", L"a2", L"b"})) << "a1 stays collapsed";

    log.lines.clear();
    // Taken from a's current top, so it still holds if rows have moved.
    const int y = Node(L"a")->GetPos().top + kRow / 2;
    // The press, release, double-click and release sequence Windows sends for a double click, well
    // right of the folder button.
    Send(WM_LBUTTONDOWN, 200, y);
    Send(WM_LBUTTONUP, 200, y);
    Send(WM_LBUTTONDBLCLK, 200, y);
    Send(WM_LBUTTONUP, 200, y);
    Layout();
    // The first press activates a, and the double click sends itemdbclick.
    EXPECT_EQ(log.lines, (Rows{L"itemactivate@a", L"itemdbclick@a"}));
    // The double click collapsed a, just as a folder click does.
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"b"}));
    EXPECT_TRUE(Node(L"a")->GetFolderButton()->IsSelected()) << "a selected folder button means collapsed";
}

TEST_F(TreeWindow, ACheckReachesEveryDescendantAndNeverAParent) {
    // Checking a checks every descendant but not its sibling b.
    ClickPart(Node(L"a"), Node(L"a")->GetCheckBox());
    for (const wchar_t* name : {L"a", L"a1", L"a1x", L"a2"})
        EXPECT_TRUE(Node(name)->IsCheckBoxSelected()) << name;
    EXPECT_FALSE(Node(L"b")->IsCheckBoxSelected());
    // Unchecking a leaf leaves its checked ancestors as they are.
    ClickPart(Node(L"a1x"), Node(L"a1x")->GetCheckBox());
    EXPECT_FALSE(Node(L"a1x")->IsCheckBoxSelected());
    EXPECT_TRUE(Node(L"a1")->IsCheckBoxSelected());
    EXPECT_TRUE(Node(L"a")->IsCheckBoxSelected());
}

TEST_F(TreeWindow, RemovingANodeTakesItsSubtreeAndLeavesItsParent) {
    CTreeNodeUI* a = Node(L"a");
    // a1 goes together with its child a1x.
    ASSERT_TRUE(a->RemoveChildNode(Node(L"a1")));
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"a2", L"b"}));
    EXPECT_EQ(a->GetChildCount(), 1);
    // b is a top-level node, so a refuses to remove it.
    EXPECT_FALSE(a->RemoveChildNode(Node(L"b"))) << "not a child of a";

    auto* grandchild = new CTreeNodeUI;
    ASSERT_TRUE(Node(L"a2")->AddChildNode(grandchild));
    // Removing a2 through the tree also removes its grandchild's row.
    ASSERT_TRUE(tree->Remove(Node(L"a2"), false));
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"b"})) << "the grandchild's row went too";
    EXPECT_FALSE(a->HasChildren()) << "the parent forgot the node";
    // With no children, a is its own last node.
    EXPECT_EQ(a->GetLastNode(), a);
    auto* again = new CTreeNodeUI;
    again->SetName(L"again");
    ASSERT_TRUE(a->AddChildNode(again));
    EXPECT_EQ(VisibleRows(), (Rows{L"a", L"again", L"b"}));
    // Row 0 is a, so a and its new child both go, and only b remains.
    ASSERT_TRUE(tree->RemoveAt(0, true));
    EXPECT_EQ(VisibleRows(), (Rows{L"b"}));
    // The tree must still paint after these removals.
    Layout();
}

}  // namespace
