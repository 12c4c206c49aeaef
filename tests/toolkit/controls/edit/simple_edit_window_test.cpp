/*
 * Checks what CSimpleEdit paints by building two edits from a skin and painting the real window.
 * It copies the window's client area into a PixelSurface and counts marker-coloured pixels inside
 * rectangles taken from the edits' own geometry. The skin gives the placeholder, caret, selection
 * and border distinct colours, so IsRed, IsBlue and IsGreen can tell them apart from the white
 * background. Tests press, type and send messages through the window, and stop the caret's blink
 * timer before a capture so the caret is drawn. One test also reads the input method's composition
 * window to see where the edit placed it.
 */
#include <windows.h>

#include <imm.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/edit/simple_edit.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::PixelSurface;
using Weft::CSimpleEdit;

constexpr int kWidth = 300;
constexpr int kHeight = 160;

// A single-line edit with a red placeholder at (10, 10)-(290, 40) and a
// multi-line edit at (10, 50)-(290, 130); blue carets, green selection fills.
const wchar_t kSkin[] =
    L"<Window>"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" childpadding=\"10\">"
    L" <CSimpleEdit name=\"single\" height=\"30\" tiptext=\"tiptext\" tipcolor=\"#FFFF0000\""
    L"  caretcolor=\"#FF0000FF\" selectedbkcolor=\"#FF00C000\" bordersize=\"1\" bordercolor=\"#FF808080\""
    L"  hotbordercolor=\"#FFFF00FF\"/>"
    L" <CSimpleEdit name=\"multi\" height=\"80\" multiline=\"true\" caretcolor=\"#FF0000FF\""
    L"  selectedbkcolor=\"#FF00C000\"/>"
    L" <Control/>"
    L"</VerticalLayout>"
    L"</Window>";

// Only near-pure red passes: the white background, the grey border and the blue and green markers
// all fail these thresholds.
bool IsRed(uint32_t p) {
    return toolkit_test::R(p) > 200 && toolkit_test::G(p) < 90 && toolkit_test::B(p) < 90;
}
bool IsBlue(uint32_t p) {
    return toolkit_test::B(p) > 200 && toolkit_test::R(p) < 90 && toolkit_test::G(p) < 90;
}
// Matches the skin's selectedbkcolor exactly in its low 24 bits, ignoring the top byte.
bool IsGreen(uint32_t p) {
    return (p & 0xFFFFFF) == 0x00C000;
}

class EditWindow : public ::testing::Test {
protected:
    EditWindow() {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        manager.SetDefaultFont(toolkit_test::kPrefixLatinFace, 16, false, false, false, false);
        // Far from the window, so the system's own mouse messages stay out.
        ::SetCursorPos(1270, 790);
        Weft::CLayoutBuilder builder;
        // The edits are found by the names the skin gives them, and the paint that follows leaves
        // the window laid out before a test begins.
        manager.AttachDialog(builder.Create(kSkin, nullptr, nullptr, &manager));
        single = static_cast<CSimpleEdit*>(manager.FindSubControlByName(nullptr, L"single"));
        multi = static_cast<CSimpleEdit*>(manager.FindSubControlByName(nullptr, L"multi"));
        EXPECT_TRUE(window.PaintAll());
    }

    // What the window shows once laid out and painted, also left as a PNG.
    std::unique_ptr<PixelSurface> Capture(const wchar_t* name) {
        EXPECT_TRUE(window.PaintAll());
        auto surface = std::make_unique<PixelSurface>(kWidth, kHeight);
        // Copies the window's client pixels 1:1 into the surface. GdiFlush then makes sure the
        // queued blit has finished before any pixel is read.
        const HDC dc = ::GetDC(window.hwnd());
        ::BitBlt(surface->dc(), 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window.hwnd(), dc);
        ::GdiFlush();
        surface->SavePng(name);
        return surface;
    }
    // Pixels of `rect` that pass `test`.
    static int Count(const PixelSurface& surface, const RECT& rect, bool (*test)(uint32_t)) {
        // Rows run from top to bottom - 1 and columns from left to right - 1, following the usual
        // half-open RECT.
        int count = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x)
                count += test(surface.At(x, y)) ? 1 : 0;
        }
        return count;
    }
    void Press(int x, int y) {
        window.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        window.Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void Type(const wchar_t* text) {
        for (; *text != L'\0'; ++text)
            window.Send(WM_CHAR, *text, 0);
    }
    // The caret stays shown for the picture: its blink timer is stopped.
    void HoldCaret(CSimpleEdit* edit) { edit->StopCaretTimer(); }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, true, kWidth, kHeight};
    CSimpleEdit* single = nullptr;
    CSimpleEdit* multi = nullptr;
};

TEST_F(EditWindow, ThePlaceholderShowsUntilTextAndTheCaretOnlyWithFocus) {
    const auto idle = Capture(L"simple_edit_placeholder");
    const RECT area = single->GetTextArea();
    EXPECT_GT(Count(*idle, area, IsRed), 10) << "placeholder in tipColor";
    EXPECT_EQ(Count(*idle, single->GetPos(), IsBlue), 0) << "no caret without focus";

    // A press 30 pixels into the empty text area, at y 25 inside the edit's 10 to 40 band, focuses
    // it, and the ASSERT below requires that.
    Press(area.left + 30, 25);
    ASSERT_TRUE(single->IsFocused());
    HoldCaret(single);
    const auto focused = Capture(L"simple_edit_placeholder_focused");
    EXPECT_GT(Count(*focused, area, IsRed), 10) << "the placeholder stays while empty";
    // This strip is three pixels wide around area.left, where an empty edit's caret stands.
    EXPECT_GT(Count(*focused, {area.left - 1, area.top, area.left + 2, area.bottom}, IsBlue), 10)
        << "caret in caretColor at the text start";

    Type(L"hello world");
    HoldCaret(single);
    const auto typed = Capture(L"simple_edit_typed");
    EXPECT_EQ(Count(*typed, area, IsRed), 0) << "text replaces the placeholder";
    // GetCaretX is measured along the text, so the scroll is subtracted and area.left is added to
    // get a window x.
    const int caretX = area.left + single->GetCaretX() - single->GetScrollX();
    EXPECT_GT(caretX, area.left + 20);
    EXPECT_GT(Count(*typed, {caretX - 1, area.top, caretX + 2, area.bottom}, IsBlue), 10) << "caret after the text";

    // The input method's composition window waits at the caret.
    const HIMC context = ::ImmGetContext(window.hwnd());
    ASSERT_NE(context, nullptr);
    // The edit is expected to leave the input method open, with its composition window set as a
    // point at the caret's window x and the text area's top.
    COMPOSITIONFORM composition = {};
    EXPECT_TRUE(::ImmGetCompositionWindow(context, &composition));
    EXPECT_TRUE(::ImmGetOpenStatus(context));
    ::ImmReleaseContext(window.hwnd(), context);
    EXPECT_EQ(composition.dwStyle, static_cast<DWORD>(CFS_POINT));
    EXPECT_EQ(composition.ptCurrentPos.x, caretX);
    EXPECT_EQ(composition.ptCurrentPos.y, area.top);
}

TEST_F(EditWindow, TheHotBorderColourShowsWhileThePointerIsOver) {
    const auto normal = Capture(L"simple_edit_border");
    // (10, 25) lies on the single edit's left border, inside its 10 to 40 band.
    EXPECT_EQ(normal->At(10, 25) & 0xFFFFFF, 0x808080u);
    window.Send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 25));
    const auto hot = Capture(L"simple_edit_border_hot");
    EXPECT_EQ(hot->At(10, 25) & 0xFFFFFF, 0xFF00FFu);
    // y 145 is below the multi-line edit, which ends at 130, so the pointer has left the single
    // edit and the border returns to grey.
    window.Send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 145));
    const auto left = Capture(L"simple_edit_border_left");
    EXPECT_EQ(left->At(10, 25) & 0xFFFFFF, 0x808080u);
}

TEST_F(EditWindow, ADoubleClickSelectsAWordOnTheSelectionFill) {
    // The clock never moves, so the two presses below are zero apart and count as a double click.
    single->SetClock([] { return uint64_t{1000}; });
    single->SetFocus();
    Type(L"hello world");
    single->SetSel(5, 5);
    const RECT area = single->GetTextArea();
    // With the caret after "hello", its x is the word's width, which bounds the fill checked
    // below.
    const int helloWidth = single->GetCaretX();
    ASSERT_GT(helloWidth, 10);
    // Two presses inside "hello", through the window.
    Press(area.left + 3, 25);
    Press(area.left + 3, 25);
    uint32_t start = 0;
    uint32_t end = 0;
    single->GetSel(start, end);
    ASSERT_EQ(std::make_pair(start, end), std::make_pair(0u, 5u));
    const auto selected = Capture(L"simple_edit_selection");
    const RECT fill = {area.left, area.top, area.left + helloWidth, area.bottom};
    EXPECT_TRUE(IsGreen(selected->At(area.left + helloWidth / 2, area.top + 1))) << "selection fill";
    EXPECT_GT(Count(*selected, fill, [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }), 5)
        << "selected text in selectedTextColor";
    EXPECT_EQ(Count(*selected, {area.left + helloWidth + 1, area.top, area.right, area.bottom}, IsGreen), 0)
        << "no fill past the selection";
    EXPECT_EQ(Count(*selected, single->GetPos(), IsBlue), 0) << "no caret over a selection";
}

TEST_F(EditWindow, ScrolledTextRunsOnIntoThePadding) {
    // 30 units of left and right padding leave room outside the text area. The long text then
    // scrolls by more than 40, so the selected start lies left of the area.
    single->SetAttribute(L"textpadding", L"30,0,30,0");
    single->SetFocus();
    const std::wstring text = L"a line far longer than the box can show at once";
    Type(text.c_str());
    ASSERT_GT(single->GetScrollX(), 40);
    single->SetSel(0, static_cast<int>(text.size()));
    const auto shown = Capture(L"simple_edit_scrolled");
    const RECT area = single->GetTextArea();
    // Inside the border, left of the text area: the selection's fill is not cut at the area.
    const RECT padding = {single->GetPos().left + 2, area.top + 2, area.left, area.bottom - 2};
    EXPECT_GT(Count(*shown, padding, IsGreen), 10);
}

TEST_F(EditWindow, MultiLineTextWrapsSelectsAndPlacesTheCaretOnItsLine) {
    // "second" runs from unit 11 to 17 on the second line.
    multi->SetText(L"first line\nsecond");
    multi->SetFocus();
    const RECT area = multi->GetTextArea();
    const int h = multi->GetLineHeight();
    ASSERT_EQ(multi->GetLines().size(), 2u);
    // "second" selected by Shift+Home from its end, as keys.
    {
        // Shift is set in the thread keyboard state only around the one VK_HOME keydown, so the
        // selection runs from the caret at 17 back to 11.
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[VK_SHIFT] = 0x80;
        ::SetKeyboardState(state);
        window.Send(WM_KEYDOWN, VK_HOME, 0);
        state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
    }
    uint32_t start = 0;
    uint32_t end = 0;
    multi->GetSel(start, end);
    ASSERT_EQ(std::make_pair(start, end), std::make_pair(11u, 17u));
    const auto selected = Capture(L"simple_edit_multi_selection");
    const RECT line0 = {area.left, area.top, area.right, area.top + h};
    const RECT line1 = {area.left, area.top + h, area.right, area.top + 2 * h};
    EXPECT_GT(Count(*selected, line0, [](uint32_t p) { return toolkit_test::G(p) < 100; }), 10) << "line 1 drawn";
    EXPECT_EQ(Count(*selected, line0, IsGreen), 0);
    EXPECT_GT(Count(*selected, line1, IsGreen), 50) << "the second line's selection";

    multi->SetSel(17, 17);
    HoldCaret(multi);
    const auto caret = Capture(L"simple_edit_multi_caret");
    const int x = area.left + multi->GetCaretX();
    // At the end of "second" the caret's y is one line height down, and its blue must fall only in
    // the second line's band.
    EXPECT_EQ(multi->GetCaretY(), h);
    EXPECT_GT(Count(*caret, {x - 1, area.top + h, x + 2, area.top + 2 * h}, IsBlue), h / 2) << "caret on line 2";
    EXPECT_EQ(Count(*caret, line0, IsBlue), 0);
}

}  // namespace
