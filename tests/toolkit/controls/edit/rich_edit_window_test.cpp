/*
 * Tests the rich edit control in a window built from kSkin. The checks cover its painting on
 * Direct2D and on GDI, the text and notifications that typing and Enter produce under its flags,
 * its vertical bar and Ctrl-wheel zoom, and text ranges, lines, fonts and host creation at their
 * edges. RichEditWindowBase builds the window and finds both edits; RichEditWindow always uses
 * Direct2D, while RichEditPaint takes the backend from its test parameter. Ctrl is faked in the
 * thread's keyboard state, and the destructor releases it so a failing test cannot leave it down
 * for the next.
 */
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/toolkit/controls/skin_window.h"
#include "toolkit/controls/edit/rich_edit.h"
#include "toolkit/controls/edit/rich_edit_host.h"
#include "toolkit/controls/layout/scroll_bar.h"

namespace {

using toolkit_test::PixelSurface;
using Lines = std::vector<std::string>;

// Client size of the skin window and of its captures.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A rich edit with black text, a plain one whose bar comes and goes with its
// text, and a button to click elsewhere.
const wchar_t kSkin[] =
    L"<Window>"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L" <RichEdit name=\"rich\" float=\"true\" pos=\"10,10,300,90\" textcolor=\"#FF000000\" text=\"start\"/>"
    L" <RichEdit name=\"bar\" float=\"true\" pos=\"10,100,300,150\" rich=\"false\" vscrollbar=\"true\""
    L"  textcolor=\"#FF000000\"/>"
    L" <Button name=\"other\" float=\"true\" pos=\"10,160,60,190\" bkcolor=\"#FF00FF00\"/>"
    L"</VerticalLayout>"
    L"</Window>";

// Pixels much darker than the white background inside `area`.
int DarkPixels(const PixelSurface& surface, const RECT& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (toolkit_test::G(surface.At(x, y)) < 100) ++count;
        }
    }
    return count;
}

// The thread's own Ctrl key, as GetKeyState reads it.
void PressControl(bool down) {
    // Reads the whole state first, so only Ctrl changes; 0x80, the high bit, is how GetKeyState
    // reports a key as down. SetKeyboardState changes the calling thread's state, not the physical
    // keyboard.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

class RichEditWindowBase : public ::testing::Test {
protected:
    // The flag chooses between Direct2D (true) and GDI painting for the whole window.
    explicit RichEditWindowBase(bool direct2D) : window{kSkin, kWidth, kHeight, direct2D} {
        rich = window.Find<Weft::CRichEditUI>(L"rich");
        bar = window.Find<Weft::CRichEditUI>(L"bar");
    }
    ~RichEditWindowBase() override { PressControl(false); }

    // Typing reaches the control that has the window's focus.
    void Focus() { window.Click(150, 50); }
    // Sends WM_CHAR to the window rather than to the control; the window passes it on to whichever
    // control has the focus.
    void Type(const wchar_t* text) {
        for (const wchar_t* c = text; *c != L'\0'; ++c)
            window.Send(WM_CHAR, *c, 1);
    }

    toolkit_test::SkinWindow window;
    Weft::CRichEditUI* rich = nullptr;
    Weft::CRichEditUI* bar = nullptr;
};

class RichEditWindow : public RichEditWindowBase {
protected:
    RichEditWindow() : RichEditWindowBase(true) {}
};

// The same window painted on Direct2D (true) and on GDI.
class RichEditPaint : public RichEditWindowBase, public ::testing::WithParamInterface<bool> {
protected:
    RichEditPaint() : RichEditWindowBase(GetParam()) {}
};

TEST_P(RichEditPaint, TheInitialTextIsDrawnAndTypedTextIsReadBack) {
    ASSERT_NE(rich->GetHost(), nullptr);
    EXPECT_STREQ(rich->GetText(), L"start");
    const RECT area = {10, 10, 300, 90};
    const auto shot = window.CaptureScreen(GetParam() ? L"rich_edit_direct2d" : L"rich_edit_gdi",
                                           [&](const PixelSurface& s) { return DarkPixels(s, area) > 20; });
    EXPECT_GT(DarkPixels(*shot, area), 20);
    // The 8-pixel strip above the control, at y 10, must stay free of ink.
    EXPECT_EQ(DarkPixels(*shot, {0, 0, 320, 8}), 0);

    Focus();
    ASSERT_TRUE(rich->IsFocused());
    // (-1,-1) puts the caret at the end, so typing appends to "start".
    rich->SetSel(-1, -1);
    // Without ENM_CHANGE in the mask, no textchanged notifications arrive.
    rich->SetEventMask(ENM_CHANGE);
    window.notes.lines.clear();
    Type(L"Hi");
    EXPECT_STREQ(rich->GetText(), L"startHi");
    EXPECT_EQ(window.notes.lines, (Lines{"textchanged:rich", "textchanged:rich"}));
}

TEST_F(RichEditWindow, EnterGoesToTheTextOrBecomesReturnAsTheFlagsSay) {
    const struct {
        bool wantReturn;
        bool wantCtrlReturn;
        bool control;
        bool returnSent;
    } cases[] = {
        {true, true, false, false}, {true, true, true, false},   {false, true, false, true},
        {false, true, true, true},  {true, false, false, false}, {true, false, true, true},
    };
    // Tracing the cases: the text takes Enter only when wantReturn is set and, with Ctrl down,
    // wantCtrlReturn is set as well. Otherwise "return" is sent and "ab" stays unchanged. For
    // example, {true,false,true} sends it because Ctrl is down and wantCtrlReturn is off.
    Focus();
    for (const auto& c : cases) {
        rich->SetWantReturn(c.wantReturn);
        rich->SetWantCtrlReturn(c.wantCtrlReturn);
        rich->SetText(L"ab");
        rich->SetSel(-1, -1);
        window.notes.lines.clear();
        // Ctrl is set before the synchronous Send and cleared after it, so it is down exactly
        // while the key is handled.
        PressControl(c.control);
        window.Send(WM_KEYDOWN, VK_RETURN, 1);
        PressControl(false);
        const std::string what =
            std::to_string(c.wantReturn) + std::to_string(c.wantCtrlReturn) + std::to_string(c.control);
        EXPECT_EQ(window.notes.lines, c.returnSent ? Lines{"return:rich"} : Lines{}) << what;
        EXPECT_EQ(rich->GetText() == L"ab", c.returnSent) << what;
    }
}

TEST_F(RichEditWindow, TheVerticalBarShowsWhileTheTextOverflowsAndGoesWhenItFits) {
    Weft::CScrollBarUI* vertical = bar->GetVScrollBar();
    ASSERT_NE(vertical, nullptr);
    bar->SetText(L"1\r2\r3\r4\r5\r6\r7\r8\r9");
    // Each check follows two layout passes, so a change in the bar's visibility made during the
    // first pass has settled.
    window.Layout();
    window.Layout();
    EXPECT_TRUE(vertical->IsVisible());
    bar->SetText(L"1");
    window.Layout();
    window.Layout();
    EXPECT_FALSE(vertical->IsVisible());
}

TEST_F(RichEditWindow, ControlWheelZoomsTheTextAndIsConsumed) {
    bar->SetText(L"1\r2\r3\r4\r5\r6\r7\r8\r9");
    window.Layout();
    Weft::CScrollBarUI* vertical = bar->GetVScrollBar();
    ASSERT_TRUE(vertical->IsVisible());
    // (150,125) lies on the plain edit (10..300 by 100..150), converted to screen coordinates as
    // WM_MOUSEWHEEL expects.
    POINT screen = {150, 125};
    ::ClientToScreen(window.hwnd(), &screen);
    const LPARAM at = MAKELPARAM(screen.x, screen.y);
    PressControl(true);
    window.Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), at);
    PressControl(false);
    // With Ctrl, the wheel does not scroll; the scroll position stays 0 while the zoom ratio moves
    // away from 1:1.
    EXPECT_EQ(vertical->GetScrollPos(), 0);
    int numerator = 0;
    int denominator = 0;
    bar->GetZoom(numerator, denominator);
    EXPECT_NE(numerator, denominator);
    // Without Ctrl the wheel scrolls the text through the bar.
    window.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), at);
    EXPECT_GT(vertical->GetScrollPos(), 0);
}

TEST_F(RichEditWindow, TextRangesAndLinesStayInsideTheirBuffers) {
    rich->SetText(L"abcdef");
    const struct {
        long start;
        long end;
        const wchar_t* text;
    } ranges[] = {{2, -1, L"cdef"}, {5, 2, L""}, {0, 1000, L"abcdef"}, {1, 3, L"bc"}};
    for (const auto& r : ranges)
        EXPECT_STREQ(rich->GetTextRange(r.start, r.end), r.text) << r.start << ".." << r.end;
    // The count travels in the buffer's first unit: 65538 would read as 2. A line keeps its end mark.
    const struct {
        int maxChars;
        const wchar_t* text;
    } lines[] = {{0, L"a"}, {3, L"abc"}, {65538, L"abcdef\r"}};
    for (const auto& l : lines)
        EXPECT_STREQ(rich->GetLine(0, l.maxChars), l.text) << l.maxChars;
}

TEST_F(RichEditWindow, AFontByFaceKeepsItsTerminatorItsBoldAndNeedsTheEngine) {
    // CHARFORMAT's face name holds 32 units including the terminator, so only the first 31 letters
    // fit.
    const wchar_t longFace[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";  // 32 units
    rich->SetFont(longFace, 12, true, false, false);
    const CHARFORMATW* format = nullptr;
    rich->GetHost()->TxGetCharFormat(&format);
    // Read as CHARFORMAT2W to reach wWeight.
    const auto* format2 = reinterpret_cast<const CHARFORMAT2W*>(format);
    EXPECT_EQ(std::wstring(format2->szFaceName), std::wstring(longFace, 31));
    EXPECT_EQ(format2->wWeight, FW_BOLD);
    EXPECT_NE(format2->dwEffects & CFE_BOLD, 0u);

    // Asked before the engine exists, the font is dropped: the engine starts with its own.
    auto* late = new Weft::CRichEditUI;
    // This edit has no host yet, so this call has no lasting effect, as the italic check after it
    // shows.
    late->SetFont(L"Tahoma", 20, false, false, true);
    static_cast<Weft::CContainerUI*>(window.manager().GetRoot())->Add(late);
    ASSERT_NE(late->GetHost(), nullptr);
    late->GetHost()->TxGetCharFormat(&format);
    EXPECT_EQ(format->dwEffects & CFE_ITALIC, 0u);
    // The same call made once the host exists does take effect.
    late->SetFont(L"Tahoma", 20, false, false, true);
    late->GetHost()->TxGetCharFormat(&format);
    EXPECT_STREQ(format->szFaceName, L"Tahoma");
    EXPECT_NE(format->dwEffects & CFE_ITALIC, 0u);
}

TEST_F(RichEditWindow, AHostWhoseEngineCannotBeMadeIsDeletedWithoutTouchingIt) {
    CREATESTRUCTW record = {};
    record.style = ES_MULTILINE;
    record.lpszName = L"text";
    for (const wchar_t* library : {L"tarnvex-no-such-engine.dll", L"kernel32.dll"}) {
        // Set to a non-null value so the check below proves that a failed CreateHost writes
        // nullptr.
        Weft::CTxtWinHost* host = reinterpret_cast<Weft::CTxtWinHost*>(1);
        // Covers a library that cannot be loaded and one that loads but is not the text engine;
        // both fail the same way.
        EXPECT_EQ(Weft::CreateHost(rich, &record, &host, library), E_FAIL) << toolkit_test::Narrow(library);
        EXPECT_EQ(host, nullptr);
    }
    // A null out-pointer is rejected with E_POINTER.
    EXPECT_EQ(Weft::CreateHost(rich, &record, nullptr), E_POINTER);
    Weft::CTxtWinHost* host = nullptr;
    // With the default library the host is created; Release balances the reference this test
    // received.
    ASSERT_EQ(Weft::CreateHost(rich, &record, &host), S_OK);
    host->Release();
}

// Runs every RichEditPaint test once on Direct2D and once on GDI, naming each run after its
// backend.
INSTANTIATE_TEST_SUITE_P(Backends,
                         RichEditPaint,
                         ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Direct2D" : "Gdi"; });

}  // namespace
