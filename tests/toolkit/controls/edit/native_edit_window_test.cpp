/*
 * Tests the controls that hand editing to a native child window, the edit box and the date picker,
 * in a window built from kSkin. A click on a control opens its native window over it. Input typed
 * there comes back as text and notifications, and a click on "other" takes the focus away, closes
 * the native window and writes its value back into the control. OpenEditor and OpenPicker repeat
 * the opening click until the native window exists and holds the focus. Password detection and
 * FormatDate are checked without a window.
 */
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/toolkit/controls/skin_window.h"
#include "toolkit/controls/edit/date_time.h"
#include "toolkit/controls/edit/edit.h"
#include "toolkit/controls/edit/rich_edit.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/core/control/control_classes.h"

namespace {

using toolkit_test::B;
using toolkit_test::G;
using toolkit_test::PixelSurface;
using toolkit_test::R;
using Lines = std::vector<std::string>;

// Client size of the skin window and of its captures.
constexpr int kWidth = 320;
constexpr int kHeight = 160;

// An edit box with a blue native background, another with a placeholder, a
// date picker and a button to take the focus away.
const wchar_t kSkin[] =
    L"<Window>"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\">"
    L" <Edit name=\"edit\" float=\"true\" pos=\"10,10,210,40\" text=\"abc\" textcolor=\"#FFFFFFFF\""
    L"  nativebkcolor=\"#FF0000FF\" bkcolor=\"#FFFFFFFF\"/>"
    L" <Button name=\"other\" float=\"true\" pos=\"230,10,290,40\" bkcolor=\"#FF00FF00\"/>"
    L" <DateTime name=\"date\" float=\"true\" pos=\"10,60,210,90\"/>"
    L"</VerticalLayout>"
    L"</Window>";

// Every other field stays zero; the tests look only at the date.
SYSTEMTIME Date(WORD year, WORD month, WORD day) {
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    return time;
}

class NativeEditWindow : public ::testing::Test {
protected:
    NativeEditWindow() {
        // Both controls are looked up by name in the skin once, for every test.
        edit = window.Find<Weft::CEditUI>(L"edit");
        date = window.Find<Weft::CDateTimeUI>(L"date");
    }

    // A press on the edit box until its editor is open: another program's
    // window may take the focus, which closes the editor again.
    HWND OpenEditor() {
        // (100,25) lies inside the edit box (10..210 by 10..40). It clicks only while no editor
        // exists, so a retry never clicks into an open editor.
        tarnvex::test::PumpMessagesUntil([&] {
            if (edit->GetNativeWindow() == nullptr) window.Click(100, 25);
            return edit->GetNativeWindow() != nullptr && ::GetFocus() == edit->GetNativeWindow();
        });
        return edit->GetNativeWindow();
    }
    HWND OpenPicker() {
        tarnvex::test::PumpMessagesUntil([&] {
            // (100,75) lies inside the date picker (10..210 by 60..90).
            if (date->GetNativeWindow() == nullptr) window.Click(100, 75);
            return date->GetNativeWindow() != nullptr && ::GetFocus() == date->GetNativeWindow();
        });
        return date->GetNativeWindow();
    }
    // Real key strokes through the queue, as the message loop turns them into characters.
    static void Key(HWND target, WPARAM key) {
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    }

    toolkit_test::SkinWindow window{kSkin, kWidth, kHeight};
    Weft::CEditUI* edit = nullptr;
    Weft::CDateTimeUI* date = nullptr;
};

TEST_F(NativeEditWindow, FocusOpensTheEditorOverTheTextAreaInItsBackground) {
    const HWND editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    wchar_t className[32] = {};
    ::GetClassNameW(editor, className, 32);
    EXPECT_STREQ(className, L"EditWnd");
    wchar_t text[16] = {};
    ::GetWindowTextW(editor, text, 16);
    EXPECT_STREQ(text, L"abc");
    // The text area (padding 4,3,4,3) narrowed to one line of the font, centred, one pixel off the right.
    const int lineHeight = window.manager().GetFontInfo(-1)->metrics.tmHeight;
    // For example, with tmHeight 16: top = 13 + (24 - 16) / 2 = 17, so the expected rectangle is
    // 14,17,205,33.
    const int top = 13 + (24 - lineHeight) / 2;
    const RECT expected = {14, top, 205, top + lineHeight};
    const RECT placed = window.ChildRect(editor);
    EXPECT_TRUE(::EqualRect(&placed, &expected))
        << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom;
    // Only the editor counts as a native window; the closed date picker adds none.
    EXPECT_EQ(window.manager().GetNativeWindowCount(), 1);

    // Right of the text the editor shows its blue background; outside it the control's white.
    const int y = (expected.top + expected.bottom) / 2;
    // Waits until the editor has actually painted blue at x 190, which lies right of "abc".
    // (190,12) is inside the control but above the text area.
    const auto shot = window.CaptureScreen(L"edit_open", [&](const PixelSurface& s) { return B(s.At(190, y)) > 200; });
    EXPECT_EQ(shot->At(190, y) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shot->At(190, 12) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(NativeEditWindow, TypingComesBackEnterSendsReturnAndFocusElsewhereCloses) {
    const HWND editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    window.notes.lines.clear();
    ::SendMessageW(editor, WM_CHAR, L'x', 1);
    ::SendMessageW(editor, WM_CHAR, L'y', 1);
    EXPECT_EQ(window.notes.lines, (Lines{"textchanged:edit", "textchanged:edit"}));
    EXPECT_STREQ(edit->GetText(), L"abcxy");

    window.notes.lines.clear();
    // Return goes through the queue and becomes a "return" notification without changing the text.
    Key(editor, VK_RETURN);
    tarnvex::test::PumpMessagesUntil([&] { return !window.notes.lines.empty(); });
    EXPECT_EQ(window.notes.lines, (Lines{"return:edit"}));
    EXPECT_STREQ(edit->GetText(), L"abcxy");

    // A click on "other" closes the editor before the click returns, as the checks right after it
    // show.
    window.Click(250, 25);
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(edit->GetNativeWindow(), nullptr);
    EXPECT_EQ(window.manager().GetNativeWindowCount(), 0);
    // The control paints the text itself again.
    EXPECT_STREQ(edit->GetText(), L"abcxy");
}

TEST_F(NativeEditWindow, AControlDestroyedWithItsEditorOpenDestroysTheEditorFirst) {
    const HWND editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    auto* root = static_cast<Weft::CContainerUI*>(window.manager().GetRoot());
    // Removing the control while the editor is open must end with the editor's window destroyed
    // and none left counted.
    ASSERT_TRUE(root->Remove(edit, false));
    tarnvex::test::PumpMessagesUntil([&] { return !::IsWindow(editor); });
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(window.manager().GetNativeWindowCount(), 0);
}

TEST_F(NativeEditWindow, PasswordFieldsAreMarkedForUIAutomation) {
    const struct {
        const wchar_t* attributes;
        bool password;
    } cases[] = {{L"password=\"true\"", true}, {L"password=\"1\"", false}, {L"", false}};
    for (const auto& c : cases) {
        Weft::CEditUI native;
        native.ApplyAttributeList(c.attributes);
        Weft::CRichEditUI rich;
        rich.ApplyAttributeList(c.attributes);
        EXPECT_EQ(Weft::IsEditPasswordMode(&native), c.password) << toolkit_test::Narrow(c.attributes);
        EXPECT_EQ(Weft::IsEditPasswordMode(&rich), c.password) << toolkit_test::Narrow(c.attributes);
    }
}

// The year is padded with spaces to four places, while month and day get zeros to two, e.g. year 7
// becomes "   7".
TEST(DateTimeText, DatesAreWrittenYearMonthDayWithTheYearPaddedBySpaces) {
    const struct {
        SYSTEMTIME time;
        const wchar_t* text;
    } cases[] = {
        {Date(2024, 3, 5), L"2024-03-05"},
        {Date(999, 12, 31), L" 999-12-31"},
        {Date(7, 1, 2), L"   7-01-02"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Weft::CDateTimeUI::FormatDate(c.time), c.text) << toolkit_test::Narrow(c.text);
}

TEST_F(NativeEditWindow, ThePickersDateComesBackWhenTheFocusLeaves) {
    SYSTEMTIME today = {};
    ::GetLocalTime(&today);
    // Before any editing, the control shows today's date.
    EXPECT_STREQ(date->GetText(), Weft::CDateTimeUI::FormatDate(today));
    const HWND picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    wchar_t className[32] = {};
    ::GetClassNameW(picker, className, 32);
    EXPECT_STREQ(className, L"DateTimeWnd");
    const RECT placed = window.ChildRect(picker);
    // The picker covers the whole control rectangle, unlike the editor, which is narrowed to its
    // text area.
    const RECT expected = {10, 60, 210, 90};
    EXPECT_TRUE(::EqualRect(&placed, &expected));

    SYSTEMTIME chosen = Date(2024, 3, 5);
    // Stands in for a choice made in the picker.
    ASSERT_NE(::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&chosen)), 0);
    // Moving the focus away closes the picker and writes its date into the control's text.
    window.Click(250, 25);
    EXPECT_FALSE(::IsWindow(picker));
    EXPECT_STREQ(date->GetText(), L"2024-03-05");
    EXPECT_EQ(window.manager().GetNativeWindowCount(), 0);
}

TEST_F(NativeEditWindow, BackspaceEmptiesEscapeKeepsAndAnEmptyTextStartsFromToday) {
    date->SetText(L"2024-03-05");
    date->SetTime(Date(2024, 3, 5));
    HWND picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    SYSTEMTIME other = Date(2021, 6, 7);
    ::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&other));
    // Escape closes the picker without taking the 2021 date it held.
    Key(picker, VK_ESCAPE);
    tarnvex::test::PumpMessagesUntil([&] { return !::IsWindow(picker); });
    EXPECT_STREQ(date->GetText(), L"2024-03-05");

    window.Click(250, 25);
    picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    // Backspace closes it and leaves the text empty.
    Key(picker, VK_BACK);
    tarnvex::test::PumpMessagesUntil([&] { return !::IsWindow(picker); });
    EXPECT_STREQ(date->GetText(), L"");

    window.Click(250, 25);
    picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    // With empty text, the reopened picker starts at today's date.
    SYSTEMTIME shown = {};
    ::SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
    SYSTEMTIME today = {};
    ::GetLocalTime(&today);
    EXPECT_STREQ(Weft::CDateTimeUI::FormatDate(shown), Weft::CDateTimeUI::FormatDate(today));
}

}  // namespace
