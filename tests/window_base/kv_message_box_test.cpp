/*
 * UI tests for KvMessageBox shown as an overlay dialog inside a test window. They cover which
 * buttons a mask shows and their widths, label overrides, drawn pixels, layout bounds, the result
 * each way of closing gives, height growth and its cap at both scales, and stacking through
 * OverlayDialogManager. The fixture owns a main-thread scope, the window and a results vector that
 * every Show callback appends to. Tests show boxes, read controls found by name inside the top
 * dialog, then close them by click, Escape or CloseTop.
 */
#include "window_base/kv_message_box.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "window_base/text_height.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using toolkit_test::PixelSurface;

// Far more lines than the tallest box holds.
std::wstring LongText() {
    // 80 repetitions of the sentence, enough to reach the box's height cap.
    std::wstring text;
    for (int i = 0; i < 80; ++i)
        text += L"很长的说明文字会折成许多行。";
    return text;
}

class MessageBoxDialog : public ::testing::Test {
protected:
    // The top dialog: the last child of the overlay container.
    Weft::CControlUI* Top() {
        // Dialogs are children of the overlay's "Container", newest last. An empty stack gives
        // null.
        auto* container = static_cast<Weft::CContainerUI*>(window.OverlayRoot()->QueryInterfaceByName(L"Container"));
        return container->GetCount() > 0 ? container->GetItemAtIndex(container->GetCount() - 1) : nullptr;
    }
    // The search is limited to the top dialog, so same-named controls in a covered box are never
    // found.
    Weft::CControlUI* Find(const wchar_t* name) { return window.GetManager().FindSubControlByName(Top(), name); }
    // Repaints after showing so layout has run before tests read positions and sizes.
    std::shared_ptr<KvMessageBox> Shown(int buttons, const std::wstring& text = L"") {
        auto box = KvMessageBox::Create();
        box->SetTitle(L"Title");
        box->SetText(text);
        box->SetButtons(buttons);
        box->Show(true, [this](MessageBoxResult result) { results.push_back(result); });
        window.Repaint();
        return box;
    }
    void ClickCentre(const wchar_t* name) { window.ClickCentre(Find(name)); }

    // Declared before the window so the thread scope is built first and outlives it.
    tarnvex::test::ScopedMainThread mainThread;
    OverlayTestWindow window;
    std::vector<int> results;
};

// Bit 1 shows OK and bit 2 shows Cancel, with the spacer only when both are shown. A lone button
// takes 312 = 150 + 12 + 150, both widths plus the gap measured in a later test. With mask 0 both
// stay at 150.
TEST_F(MessageBoxDialog, TheMaskDecidesTheButtonsAndALoneButtonFillsTheRow) {
    struct Case {
        int mask;
        bool ok, cancel, spacer;
        int okWidth, cancelWidth;
    } cases[] = {
        {1, true, false, false, 312, 150},
        {2, false, true, false, 150, 312},
        {3, true, true, true, 150, 150},
        {0, false, false, false, 150, 150},
    };
    for (const Case& c : cases) {
        Shown(c.mask, L"One line");
        EXPECT_EQ(Find(L"mb_ok")->IsVisible(), c.ok) << c.mask;
        EXPECT_EQ(Find(L"mb_cancel")->IsVisible(), c.cancel) << c.mask;
        EXPECT_EQ(Find(L"mb_spacer")->IsVisible(), c.spacer) << c.mask;
        EXPECT_EQ(Find(L"mb_ok")->GetFixedWidth(), c.okWidth) << c.mask;
        EXPECT_EQ(Find(L"mb_cancel")->GetFixedWidth(), c.cancelWidth) << c.mask;
        EXPECT_TRUE(Find(L"mb_close")->IsVisible()) << c.mask;
        EXPECT_FALSE(Find(L"mb_bottom")->IsVisible()) << c.mask;
        // Closes each case's box so the next Shown finds only its own dialog on top.
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    }
}

// An empty string keeps the skin's own label, and any other string replaces it.
TEST_F(MessageBoxDialog, ButtonTextsReplaceTheSkinsOnlyWhenGiven) {
    const struct {
        const wchar_t* ok;
        const wchar_t* cancel;
        const wchar_t* okShown;
        const wchar_t* cancelShown;
    } cases[] = {
        {L"", L"", L"确定", L"取消"},
        {L"确认退出", L"", L"确认退出", L"取消"},
        {L"", L"再想想", L"确定", L"再想想"},
        {L"手动设置", L"以后再说", L"手动设置", L"以后再说"},
    };
    for (const auto& c : cases) {
        auto box = KvMessageBox::Create();
        box->SetButtons(3);
        box->SetOkText(c.ok);
        box->SetCancelText(c.cancel);
        box->Show(true, [this](MessageBoxResult result) { results.push_back(result); });
        window.Repaint();
        EXPECT_EQ(std::wstring(Find(L"mb_ok")->GetText().GetData()), c.okShown);
        EXPECT_EQ(std::wstring(Find(L"mb_cancel")->GetText().GetData()), c.cancelShown);
        // Clicking Cancel closes each box, so each case reads a fresh top dialog.
        ClickCentre(L"mb_cancel");
    }
    EXPECT_EQ(results, std::vector<int>(4, kMessageBoxCancel)) << "the text changes nothing of what the button does";
}

// Masking with 0xFFFFFF drops the alpha byte. Sampling 8 pixels in from a button's left edge at
// mid-height reads the fill beside the centred label, and ok.right + 6 lands inside the 12-pixel
// gap.
TEST_F(MessageBoxDialog, BothButtonsAreDrawnInTheirStylesWithTheGapBetween) {
    Shown(3, L"One line");
    PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window.Capture(surface, L"message_box_two_buttons");
    const RECT ok = Find(L"mb_ok")->GetPos();
    const RECT cancel = Find(L"mb_cancel")->GetPos();
    const int middle = (ok.top + ok.bottom) / 2;
    // Left of the centred labels.
    EXPECT_EQ(surface.At(ok.left + 8, middle) & 0xFFFFFF, 0x16D998u);
    EXPECT_EQ(surface.At(cancel.left + 8, middle) & 0xFFFFFF, 0x2B2E34u);
    EXPECT_EQ(surface.At(ok.right + 6, middle) & 0xFFFFFF, 0x1E2127u);
    EXPECT_EQ(cancel.left - ok.right, 12);
    EXPECT_EQ(ok.right - ok.left, 150);
}

// For an empty body, one line and text past the cap, both buttons must have height and end at
// least 24 pixels above the box's bottom.
TEST_F(MessageBoxDialog, TheButtonsLieInsideTheBoxWhateverTheBody) {
    for (const std::wstring& text : {std::wstring(), std::wstring(L"退出后将停止加速"), LongText()}) {
        Shown(3, text);
        const RECT box = Top()->GetPos();
        for (const wchar_t* name : {L"mb_ok", L"mb_cancel"}) {
            const RECT button = Find(name)->GetPos();
            EXPECT_GT(button.bottom, button.top) << text.size() << ' ' << name;
            EXPECT_GE(button.top, box.top) << text.size() << ' ' << name;
            EXPECT_LE(button.bottom, box.bottom - 24) << text.size() << ' ' << name;
        }
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    }
}

// Escape on a box with no buttons counts as Cancel. After four closes the manager's stack is
// empty.
TEST_F(MessageBoxDialog, EachWayOfClosingGivesItsResult) {
    Shown(3, L"One line");
    ClickCentre(L"mb_ok");
    Shown(3, L"One line");
    ClickCentre(L"mb_cancel");
    Shown(3, L"One line");
    ClickCentre(L"mb_close");
    Shown(0, L"One line");
    window.PressEscape();
    EXPECT_EQ(results, (std::vector<int>{kMessageBoxOk, kMessageBoxCancel, kMessageBoxClose, kMessageBoxCancel}));
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
}

// The skin's sizes: 164 for everything but the body, a 44-high body when there is no text, width
// 360, and a total capped at 600, leaving 436 for the body.
TEST_F(MessageBoxDialog, TheBoxGrowsWithItsTextUpToItsLimitAtEveryScale) {
    // Loading the box's skin must not overwrite the main window's initial size.
    const SIZE initSize = window.GetManager().GetInitSize();
    Shown(1);
    // The box's skin leaves the main window's size as it was.
    EXPECT_EQ(window.GetManager().GetInitSize().cx, initSize.cx);
    EXPECT_EQ(window.GetManager().GetInitSize().cy, initSize.cy);
    // An empty body keeps the skin's body area, and the box holds it.
    EXPECT_EQ(Top()->GetFixedHeight(), 164 + 44);
    EXPECT_EQ(Find(L"mb_content")->GetFixedHeight(), 44);
    EXPECT_EQ(Top()->GetFixedWidth(), 360);

    Shown(1, L"退出后将停止加速");
    const int line = Find(L"mb_content")->GetFixedHeight();
    EXPECT_GT(line, 10);
    EXPECT_LT(line, 44);
    EXPECT_EQ(Top()->GetFixedHeight(), 164 + line);

    Shown(1, LongText());
    EXPECT_EQ(Top()->GetFixedHeight(), 600);
    EXPECT_EQ(Find(L"mb_content")->GetFixedHeight(), 600 - 164);

    // At scale 1.5 the control stores a scaled height. ToSkinUnits brings it back, and rounding
    // may shift it by one from the unscaled line.
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(1.5f);
    window.GetManager().RebuildAllFonts();
    const auto scaled = KvMessageBox::Create();
    scaled->SetText(L"退出后将停止加速");
    scaled->Show(true, [](MessageBoxResult) {});
    // The control holds it scaled.
    const int scaledLine = ToSkinUnits(Find(L"mb_content")->GetFixedHeight());
    // Scaling is global, so it and the fonts are put back at 1.0 before the check, leaving later
    // tests unaffected.
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
    window.GetManager().RebuildAllFonts();
    EXPECT_NEAR(scaledLine, line, 1);
}

// The second box hides the first. Closing it brings the first back with its own title and text,
// and only the second's Cancel is recorded because the first stays open.
TEST_F(MessageBoxDialog, ASecondBoxCoversTheFirstWhichReturnsWithItsOwnTexts) {
    auto first = KvMessageBox::Create();
    first->SetTitle(L"First");
    first->SetText(L"first text");
    first->Show(true, [this](MessageBoxResult result) { results.push_back(result); });
    Weft::CControlUI* firstRoot = Top();
    Shown(3, L"second text");
    EXPECT_FALSE(firstRoot->IsVisible());
    EXPECT_EQ(std::wstring(Find(L"mb_text")->GetText().GetData()), L"second text");
    ClickCentre(L"mb_cancel");
    window.Repaint();
    ASSERT_EQ(Top(), firstRoot);
    EXPECT_TRUE(firstRoot->IsVisible());
    EXPECT_EQ(std::wstring(Find(L"mb_title")->GetText().GetData()), L"First");
    EXPECT_EQ(std::wstring(Find(L"mb_text")->GetText().GetData()), L"first text");
    EXPECT_EQ(results, std::vector<int>{kMessageBoxCancel});
}

// The pushed dialog's close callback opens the box. Afterwards the container holds one child, so
// the closed dialog is gone and only the box remains, with the overlay root still visible.
TEST_F(MessageBoxDialog, ABoxOpenedFromACloseCallbackIsAloneOnTheLayer) {
    OverlayDialogManager& stack = OverlayDialogManager::GetInstance();
    auto box = KvMessageBox::Create();
    box->SetText(L"from the callback");
    auto* dialog = new Weft::CContainerUI;
    dialog->SetFixedWidthRaw(580);
    dialog->SetFixedHeightRaw(420);
    stack.Push(
        dialog, true, [&](OverlayResult) { box->Show(true, [](MessageBoxResult) {}); }, nullptr);
    stack.CloseTop(kOverlayConfirm);
    window.Repaint();
    auto* container = static_cast<Weft::CContainerUI*>(window.OverlayRoot()->QueryInterfaceByName(L"Container"));
    EXPECT_EQ(container->GetCount(), 1);
    EXPECT_TRUE(Top()->IsVisible());
    EXPECT_TRUE(window.OverlayRoot()->IsVisible());
    EXPECT_EQ(std::wstring(Find(L"mb_text")->GetText().GetData()), L"from the callback");
    stack.CloseTop(kOverlayCancel);
}

}  // namespace
