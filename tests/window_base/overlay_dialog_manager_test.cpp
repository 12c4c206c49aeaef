/*
 * Exercises the overlay dialog stack singleton against a test window: where pushed dialogs are
 * placed, the dimmed and blocked host, Escape handling, closing by position or by root, when
 * callbacks run and how long their captured state lives, dialogs parsed from XML, and the deletion
 * of trees no container takes. Each fixture test builds a main-thread scope and a window around
 * the shared stack. Each test closes every dialog it opened, because the singleton outlives the
 * fixture.
 */
#include "window_base/overlay_dialog_manager.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/layout/vertical_layout.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using toolkit_test::PixelSurface;

// Counts the controls of its class that were deleted.
int deletedCounters = 0;
// Its destructor bumps deletedCounters, so a test can count how many of these controls a failed
// show or push really deleted. The last test resets the counter before it relies on it.
class CountingControl : public Weft::CControlUI {
public:
    ~CountingControl() override { ++deletedCounters; }
};

// Builds a bare dialog root with a fixed size and a background colour. The tests hand it to the
// stack and never delete it themselves.
Weft::CControlUI* dialogOf(int width, int height, uint32_t color = 0xFF1E2127) {
    auto* dialog = new Weft::CVerticalLayoutUI;
    dialog->SetFixedWidthRaw(width);
    dialog->SetFixedHeightRaw(height);
    dialog->SetBkColor(color);
    return dialog;
}

// Drops the alpha byte so a captured pixel compares with a plain 0xRRGGBB value.
uint32_t rgb(uint32_t pixel) {
    return pixel & 0xFFFFFF;
}

// Within 2 per channel: the dim is one blend of the host's colour.
bool closeTo(uint32_t pixel, uint32_t expected) {
    // Checks the blue, green and red bytes in turn and ignores the alpha byte.
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (a - b > 2 || b - a > 2) return false;
    }
    return true;
}

// Members are built in declaration order, so the main-thread scope exists before the window is
// made and outlives it on teardown.
class OverlayStack : public ::testing::Test {
protected:
    OverlayDialogManager& stack = OverlayDialogManager::GetInstance();
    tarnvex::test::ScopedMainThread mainThread;
    OverlayTestWindow window;
};

// The expected rectangles imply a 1080 by 692 container. A width of 580 gives (1080 - 580) / 2 =
// 250, and 565 gives 257.5, rounded down to 257. A width of 1200 would start at -60 but is clamped
// to 0, while its top is still (692 - 300) / 2 = 196.
TEST_F(OverlayStack, DialogsAreCentredInTheContainerRoundingDownAndNeverLeftOfIt) {
    struct Case {
        int width, height;
        RECT expected;
    } cases[] = {
        {580, 420, {250, 136, 830, 556}},
        {565, 420, {257, 136, 822, 556}},
        {1200, 300, {0, 196, 1200, 496}},
    };
    for (const Case& c : cases) {
        Weft::CControlUI* dialog = dialogOf(c.width, c.height);
        // Each case closes its dialog before the next one, so every push is measured as the only
        // entry.
        ASSERT_TRUE(stack.Push(dialog, true, nullptr, nullptr));
        window.Repaint();
        const RECT pos = dialog->GetPos();
        EXPECT_EQ(pos.left, c.expected.left) << c.width;
        EXPECT_EQ(pos.top, c.expected.top) << c.width;
        EXPECT_EQ(pos.right, c.expected.right) << c.width;
        EXPECT_EQ(pos.bottom, c.expected.bottom) << c.width;
        EXPECT_TRUE(dialog->IsFloat());
        stack.CloseTop(kOverlayCancel);
    }
}

TEST_F(OverlayStack, AnOpenDialogDimsTheHostAndTakesItsMouseUntilTheLastClose) {
    Weft::CControlUI* first = dialogOf(580, 420);
    stack.Push(first, true, nullptr, nullptr);
    stack.Push(dialogOf(360, 196, 0xFFFF0000), true, nullptr, nullptr);
    PixelSurface shown(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window.Capture(shown, L"overlay_stack_two_open");
    // 25 % black over the host's colour; the blur is asked for but Wine cannot draw it.
    EXPECT_TRUE(closeTo(shown.At(20, 20), 0x24548F)) << std::hex << shown.At(20, 20);
    EXPECT_TRUE(window.GetManager().HasVisibleBlur(window.OverlayRoot()));
    // Only the top dialog shows: the first one's area outside the second is dim host.
    EXPECT_EQ(rgb(shown.At(540, 400)), 0xFF0000u);
    // (260, 140) lies inside the hidden first dialog but outside the second, so it must read as
    // the dim: 75 % of 0x3070C0 gives 0x24, 0x54 and 0x90, within the tolerance of 0x24548F.
    EXPECT_TRUE(closeTo(shown.At(260, 140), 0x24548F)) << std::hex << shown.At(260, 140);
    EXPECT_FALSE(first->IsVisible());

    // (540, 345) lies over both dialogs, and the click must not reach the host while any dialog is
    // open.
    window.Click(540, 345);
    EXPECT_EQ(window.hostClicks(), 0);
    // The first returns re-centred, at the size it has now.
    first->SetFixedWidthRaw(400);
    stack.CloseTop(kOverlayCancel);
    window.Repaint();
    EXPECT_TRUE(first->IsVisible());
    // (1080 - 400) / 2 = 340.
    EXPECT_EQ(first->GetPos().left, 340);
    window.Click(540, 345);
    EXPECT_EQ(window.hostClicks(), 0);

    stack.CloseTop(kOverlayCancel);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_FALSE(window.OverlayRoot()->IsVisible());
    PixelSurface closed(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window.Capture(closed, L"overlay_stack_closed");
    // With the stack empty, the overlay is hidden, the host's own colour shows undimmed, and the
    // same click finally reaches the host.
    EXPECT_EQ(rgb(closed.At(20, 20)), 0x3070C0u);
    window.Click(540, 345);
    EXPECT_EQ(window.hostClicks(), 1);
}

TEST_F(OverlayStack, EscapeClosesOnlyAnEscapeClosableTopAndNeverReachesTheHost) {
    // With nothing open, Escape still does not reach the host, and HandleEscape reports the key as
    // not consumed.
    window.PressEscape();
    EXPECT_EQ(window.keysReached(), 0);
    EXPECT_FALSE(stack.HandleEscape());

    std::vector<int> results;
    stack.Push(
        dialogOf(300, 200), false, [&](OverlayResult r) { results.push_back(r); }, nullptr);
    // A dialog pushed as not Escape-closable ignores Escape: no callback runs and it stays open,
    // yet HandleEscape still reports the key as consumed.
    window.PressEscape();
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_TRUE(stack.HandleEscape());

    stack.Push(
        dialogOf(300, 200), true, [&](OverlayResult r) { results.push_back(r); }, nullptr);
    // Escape closes only the closable top, with kOverlayCancel. The non-closable dialog below then
    // becomes the top and is closed explicitly with kOverlayConfirm.
    window.PressEscape();
    EXPECT_EQ(results, std::vector<int>{kOverlayCancel});
    EXPECT_EQ(window.keysReached(), 0);
    stack.CloseTop(kOverlayConfirm);
    EXPECT_EQ(results, (std::vector<int>{kOverlayCancel, kOverlayConfirm}));
    // An empty stack drops a close.
    stack.CloseTop(kOverlayConfirm);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(OverlayStack, ACloseCallbackSeesTheFinalStackAndItsStateAlive) {
    auto state = std::make_shared<int>(7);
    std::weak_ptr<int> watched = state;
    Weft::CControlUI* replacement = nullptr;
    bool stateAliveInCallback = false;
    stack.Push(dialogOf(580, 420), true, nullptr, nullptr);
    Weft::CControlUI* second = dialogOf(360, 196);
    stack.Push(
        second, true,
        [&](OverlayResult) {
            // Runs after the second dialog has left the stack. The state moved into Push is still
            // held here and is released only once the callback returns.
            stateAliveInCallback = !watched.expired();
            // A box opened from the callback is the only thing shown on the layer.
            stack.CloseTop(kOverlayCancel);
            replacement = dialogOf(360, 196, 0xFF00FF00);
            stack.Push(replacement, true, nullptr, nullptr);
        },
        std::move(state));
    stack.CloseTop(kOverlayConfirm);
    EXPECT_TRUE(stateAliveInCallback);
    EXPECT_TRUE(watched.expired());
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(replacement->IsVisible());
    EXPECT_TRUE(window.OverlayRoot()->IsVisible());
    Weft::CContainerUI* container =
        static_cast<Weft::CContainerUI*>(window.OverlayRoot()->QueryInterfaceByName(L"Container"));
    // One child in the overlay's container: both earlier dialogs are gone and only the replacement
    // remains.
    EXPECT_EQ(container->GetCount(), 1);
    stack.CloseTop(kOverlayCancel);
}

TEST_F(OverlayStack, ADialogBelowTheTopClosesOnlyByItsRoot) {
    auto state = std::make_shared<int>(1);
    std::weak_ptr<int> watched = state;
    int calls = 0;
    bool stateAlive = false;
    Weft::CControlUI* below = dialogOf(580, 420);
    stack.Push(
        below, true,
        [&](OverlayResult r) {
            ++calls;
            stateAlive = !watched.expired();
            EXPECT_EQ(r, kOverlayConfirm);
        },
        std::move(state));
    Weft::CControlUI* top = dialogOf(360, 196);
    stack.Push(top, true, nullptr, nullptr);

    // CloseIfTop refuses an entry that is not the top, and a null root, without calling any
    // callback.
    EXPECT_FALSE(stack.CloseIfTop(below, kOverlayConfirm));
    EXPECT_FALSE(stack.CloseIfTop(nullptr, kOverlayConfirm));
    EXPECT_EQ(calls, 0);
    // Close finds the entry anywhere in the stack, calls its callback with the given result and
    // releases its state, leaving the top dialog shown. Closing the same root again fails.
    EXPECT_TRUE(stack.Close(below, kOverlayConfirm));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stateAlive);
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(top->IsVisible());
    EXPECT_FALSE(stack.Close(below, kOverlayConfirm));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stack.CloseIfTop(top, kOverlayCancel));
    EXPECT_TRUE(stack.IsEmpty());
}

// A dialog whose controls push a notice while they join the tree, as a web view does when
// its browser cannot start.
class NoticeOnInit : public Weft::CVerticalLayoutUI {
public:
    explicit NoticeOnInit(Weft::CControlUI* notice) : notice_(notice) {
        SetFixedWidthRaw(580);
        SetFixedHeightRaw(420);
    }
    // DoInit runs as the dialog joins the tree during its own Push, so the notice is pushed while
    // that push is still in progress.
    void DoInit() override { OverlayDialogManager::GetInstance().Push(notice_, true, nullptr, nullptr); }

private:
    Weft::CControlUI* notice_;
};

TEST_F(OverlayStack, ANoticePushedWhileADialogJoinsIsTheOnlyOneShown) {
    Weft::CControlUI* notice = dialogOf(360, 196);
    auto* dialog = new NoticeOnInit(notice);
    ASSERT_TRUE(stack.Push(dialog, true, nullptr, nullptr));
    window.Repaint();
    EXPECT_TRUE(notice->IsVisible());
    EXPECT_FALSE(dialog->IsVisible());
    // The notice is the visible top at (1080 - 360) / 2 = 360. After it closes, the dialog shows
    // at (1080 - 580) / 2 = 250.
    EXPECT_EQ(notice->GetPos().left, 360);

    stack.CloseTop(kOverlayConfirm);
    window.Repaint();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->GetPos().left, 250);
    stack.CloseTop(kOverlayCancel);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST_F(OverlayStack, ASkinDialogKeepsTheWindowsInitialSizeAndInitDropsEntriesUncalled) {
    const SIZE before = window.GetManager().GetInitSize();
    int calls = 0;
    // The Window element's size attribute must not change the host manager's initial size. The
    // 300-wide dialog centres at (1080 - 300) / 2 = 390.
    Weft::CControlUI* root = stack.ShowFromXml(
        L"<Window size=\"300,200\"><VerticalLayout width=\"300\" height=\"200\" bkcolor=\"#FF1E2127\" /></Window>",
        [&](OverlayResult) { ++calls; }, true, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(window.GetManager().GetInitSize().cx, before.cx);
    EXPECT_EQ(window.GetManager().GetInitSize().cy, before.cy);
    window.Repaint();
    EXPECT_EQ(root->GetPos().left, 390);

    // Unparsable XML yields null and adds no entry.
    EXPECT_EQ(stack.ShowFromXml(
                  L"<Window><Unclosed", [&](OverlayResult) { ++calls; }, true, nullptr),
              nullptr);
    // Re-initialising the stack drops the open entry without calling its callback, so calls stays
    // 0.
    stack.Init(&window.GetManager(), &window);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(OverlayStackWithoutContainer, ATreeNobodyOwnsIsDeletedAndItsCallbackDestroyedUncalled) {
    tarnvex::test::ScopedMainThread mainThread;
    // The factory resolves the CountingControl tag, and the false flag builds the window that, by
    // this test's name, leaves the stack without a container.
    OverlayTestWindow window(
        [](const wchar_t* className) -> Weft::CControlUI* {
            return wcscmp(className, L"CountingControl") == 0 ? new CountingControl : nullptr;
        },
        false);
    OverlayDialogManager& stack = OverlayDialogManager::GetInstance();
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watched = sentinel;
    bool called = false;
    deletedCounters = 0;
    // The callback captures its own copy of sentinel, so watched expires only if the stack
    // destroyed the callback.
    Weft::CControlUI* root = stack.ShowFromXml(
        L"<Window size=\"300,200\"><VerticalLayout width=\"300\" height=\"200\"><CountingControl />"
        L"<CountingControl /></VerticalLayout></Window>",
        [&called, sentinel](OverlayResult) { called = true; }, true, nullptr);
    // Dropping the local copy leaves the lambda's capture as the only owner.
    sentinel.reset();
    EXPECT_EQ(root, nullptr);
    // Both parsed CountingControl children were deleted along with the tree nobody took.
    EXPECT_EQ(deletedCounters, 2);
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(called);
    // A push that cannot place its control fails and deletes that control, raising the count to 3.
    EXPECT_FALSE(stack.Push(new CountingControl, true, nullptr, nullptr));
    EXPECT_EQ(deletedCounters, 3);
    EXPECT_TRUE(stack.IsEmpty());
}

}  // namespace
