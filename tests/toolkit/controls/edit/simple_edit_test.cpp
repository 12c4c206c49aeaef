/*
 * Drives a CSimpleEdit through a real window with key, character, mouse and wheel messages, then
 * reads back its text, selection, caret, scroll and notifications. The EditInput fixture places
 * one edit in a TestContainer attached to a window manager. It records notifications as single
 * letters in a NotifyLog and replaces the edit's clock with the fixture's `now`, so tests choose
 * the time between presses. Reset swaps in a fresh focused edit and clears the log, so each row of
 * a table-driven test starts clean. HeldKeys patches the thread's keyboard state so modifier
 * checks see Ctrl or Shift down, and the clipboard helpers read and write Unicode text directly.
 */
#include "toolkit/controls/edit/simple_edit.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using Weft::CSimpleEdit;
using Line = CSimpleEdit::LineRecord;

// Modifier keys held for the thread while the object lives, as GetKeyState reads them.
class HeldKeys {
public:
    // The high bit 0x80 in the thread's key-state array is what reads as "down". The destructor
    // writes 0 back, so a modifier never leaks into the next key, even if the scope is left early.
    explicit HeldKeys(std::initializer_list<int> keys) : keys_(keys) { Set(0x80); }
    ~HeldKeys() { Set(0); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    // The whole 256-entry array is read first, so only the listed keys change and every other key
    // keeps its current state.
    void Set(BYTE value) {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        for (const int key : keys_)
            state[key] = value;
        ::SetKeyboardState(state);
    }
    std::vector<int> keys_;
};

std::wstring ClipboardText() {
    std::wstring text;
    // Returns a marker instead of an empty string, so a clipboard that could not be opened does
    // not pass for one that holds no text.
    if (!::OpenClipboard(nullptr)) return L"<not open>";
    if (const HANDLE memory = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const wchar_t*>(::GlobalLock(memory))) {
            text = data;
            ::GlobalUnlock(memory);
        }
    }
    ::CloseClipboard();
    return text;
}

void SetClipboardText(HWND owner, const std::wstring& text) {
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    // The byte count includes the terminating null that CF_UNICODETEXT needs: "cd" takes 3 units,
    // which is 6 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    // No free follows, because once SetClipboardData accepts the handle the system owns the
    // memory.
    memcpy(::GlobalLock(memory), text.c_str(), bytes);
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

// "textchanged" and "return" of the edits, one letter each ("t", "r").
struct NotifyLog : Weft::INotifyUI {
    void Notify(Weft::NotifyMessage& msg) override {
        if (msg.sType == L"textchanged") events += "t";
        if (msg.sType == L"return") events += "r";
        // Reset clears the log after focusing, so an "f" appears only for focus changes that a
        // test makes itself.
        if (msg.sType == L"setfocus") events += "f";
    }
    std::string events;
};

// One edit of 200 x 30 at (10, 10) in a shown window, driven by window messages.
class EditInput : public ::testing::Test {
protected:
    EditInput() {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        manager.SetDefaultFont(toolkit_test::kPrefixLatinFace, 16, false, false, false, false);
        ::SetCursorPos(1270, 790);
        root = new toolkit_test::TestContainer;
        edit = new CSimpleEdit;
        edit->ApplyAttributeList(L"pos=\"10,10,210,40\"");
        root->Add(edit);
        manager.AttachDialog(root);
        root->SetPos({0, 0, 300, 200}, false);
        manager.AddNotifier(&log);
        // The edit reads time only from `now`, and tests add to it between presses, so
        // double-click timing never depends on the real clock.
        edit->SetClock([this] { return now; });
    }
    // The log is destroyed before the manager, so it is unhooked here first to leave no dangling
    // notifier.
    ~EditInput() override { manager.RemoveNotifier(&log); }

    // A fresh edit with these attributes and text, focused, caret at the end.
    void Reset(const wchar_t* attributes, const wchar_t* text = L"") {
        root->Remove(edit, false);
        edit = new CSimpleEdit;
        edit->ApplyAttributeList(L"pos=\"10,10,210,40\"");
        // Row attributes are applied after the position, so they build on it. root->SetPos then
        // lays the new edit out before its text and focus are set.
        edit->ApplyAttributeList(attributes);
        root->Add(edit);
        root->SetPos({0, 0, 300, 200}, false);
        edit->SetClock([this] { return now; });
        edit->SetText(text);
        edit->SetFocus();
        // SetText and SetFocus both notify, and clearing here keeps those letters out of what each
        // test expects.
        log.events.clear();
    }
    // Only WM_KEYDOWN is sent, with no WM_CHAR, so Key exercises the edit's key handling alone.
    void Key(WPARAM key) { window.Send(WM_KEYDOWN, key, 0); }
    // `letter` goes out as a virtual-key code, which for 'A' to 'Z' equals the uppercase
    // character. Control is held for this one key only.
    void Ctrl(wchar_t letter) {
        const HeldKeys ctrl{VK_CONTROL};
        Key(letter);
    }
    void Type(const std::wstring& text) {
        for (const wchar_t unit : text)
            window.Send(WM_CHAR, unit, 0);
    }
    // Down and up happen at one point with `now` unchanged, so two calls in a row fall inside any
    // double-click gap.
    void Press(int x, int y) {
        window.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        window.Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // A client x inside the unit at `pos` of a single-line edit, nearer its left edge.
    int XOf(uint32_t pos) {
        // Moving the selection here is a side effect, and the press that follows replaces it.
        edit->SetSel(static_cast<int>(pos), static_cast<int>(pos));
        // GetCaretX is an offset inside the text area, so area.left turns it into a client x, and
        // +1 steps just past the unit's left boundary.
        return edit->GetTextArea().left + edit->GetCaretX() + 1;
    }
    std::wstring Text() const { return edit->GetText().GetData(); }
    std::pair<uint32_t, uint32_t> Sel() const {
        uint32_t start = 0;
        uint32_t end = 0;
        edit->GetSel(start, end);
        return {start, end};
    }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, true, 300, 200};
    NotifyLog log;
    toolkit_test::TestContainer* root = nullptr;
    CSimpleEdit* edit = nullptr;
    uint64_t now = 100000;
};

TEST_F(EditInput, FiltersAndMaxCharDecideWhatTypingKeeps) {
    // Each row gives the attributes, the initial text, the selection before input, the characters
    // typed, and the expected text and letters. An empty `typed` calls ReplaceSel(L"XYZ") instead.
    // In the second row, maxchar 4 with "b" of "abc" selected leaves room for two units, so "XY"
    // replaces "b" and "Z" is dropped. In the numberonly row, '1', '.' and '-' each add a "t",
    // while 'a' is refused without one.
    struct Case {
        const wchar_t* attributes;
        const wchar_t* initial;
        int selStart;
        int selEnd;
        std::wstring typed;
        const wchar_t* expected;
        const char* events;
    } cases[] = {
        {L"maxchar=\"3\"", L"abc", 3, 3, L"d", L"abc", ""},
        {L"maxchar=\"4\"", L"abc", 1, 2, L"", L"aXYc", "t"},  // ReplaceSel below keeps what fits
        {L"integeronly=\"true\"", L"", 0, 0, L"-5", L"-5", "tt"},
        {L"integeronly=\"true\"", L"5", 0, 0, L"-", L"5", ""},
        {L"numberonly=\"true\"", L"", 0, 0, L"1a.-", L"1.-", "ttt"},
        {L"alphaonly=\"true\"", L"", 0, 0, L"a1B", L"aB", "tt"},
        {L"digitonly=\"1\"", L"", 0, 0, L"-12", L"12", "tt"},
        // 'å' is unit 229, the input method's key code: typed as a character it is a letter.
        {L"", L"", 0, 0, L"\x00E5\t\x007F", L"\x00E5", "t"},
        {L"readonly=\"true\"", L"ab", 2, 2, L"c\b", L"ab", ""},
    };
    for (const Case& c : cases) {
        Reset(c.attributes, c.initial);
        edit->SetSel(c.selStart, c.selEnd);
        if (c.typed.empty()) {
            edit->ReplaceSel(L"XYZ");
        } else {
            Type(c.typed);
        }
        EXPECT_EQ(Text(), c.expected) << c.attributes << " typed " << c.typed.size();
        EXPECT_EQ(log.events, c.events) << c.attributes;
    }
}

TEST_F(EditInput, TheInputFilterSeesEveryKindAndMayRewrite) {
    struct Seen {
        std::wstring before;
        uint32_t start;
        uint32_t end;
        int kind;
    };
    std::vector<Seen> seen;
    Reset(L"multiline=\"true\"");
    // The filter receives the candidate by reference, along with the edit's text and replace range
    // from before the change. It uppercases the candidate in place and refuses any candidate that
    // holds '!'.
    edit->SetInputFilter([&](std::wstring& candidate, const CSimpleEdit::EditFilterContext& context) {
        seen.push_back({*context.currentText, context.replaceStart, context.replaceEnd, context.kind});
        for (wchar_t& unit : candidate)
            unit = static_cast<wchar_t>(towupper(unit));
        return candidate.find(L'!') == std::wstring::npos;
    });
    Type(L"ab");
    EXPECT_EQ(Text(), L"AB");
    EXPECT_EQ(edit->GetCaret(), 2u) << "after the rewritten units";
    Key(VK_RETURN);
    SetClipboardText(window.hwnd(), L"cd");
    Ctrl(L'V');
    edit->SetSel(0, 1);
    edit->ReplaceSel(L"x");
    // SetText also passes through the filter, which is why "yz" reads back as "YZ".
    edit->SetText(L"yz");
    EXPECT_EQ(Text(), L"YZ");
    Type(L"!");
    EXPECT_EQ(Text(), L"YZ") << "the filter refused";
    // Each kind follows the source of the change: 0 for the typed units and Enter, 1 for the
    // paste, and 3 for ReplaceSel and for SetText, whose range covers the whole old text (0 to 5).
    // Each accepted change adds one "t" and the refused "!" adds none, which gives six.
    const std::vector<std::tuple<std::wstring, uint32_t, uint32_t, int>> expected = {
        {L"", 0, 0, 0},       {L"A", 1, 1, 0},      {L"AB", 2, 2, 0}, {L"AB\n", 3, 3, 1},
        {L"AB\nCD", 0, 1, 3}, {L"XB\nCD", 0, 5, 3}, {L"YZ", 2, 2, 0},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(std::tie(seen[i].before, seen[i].start, seen[i].end, seen[i].kind), expected[i]) << i;
    }
    EXPECT_EQ(log.events, "tttttt");
}

TEST_F(EditInput, HistoryKeepsFiftyUndosAndANewEditEmptiesRedo) {
    Reset(L"");
    std::wstring typed;
    // The letters cycle from a to z, so the 51 units are a full alphabet followed by "a" to "y".
    // Only the first three letters matter below.
    for (int i = 0; i < 51; ++i)
        typed += static_cast<wchar_t>(L'a' + i % 26);
    Type(typed);
    // Each typed unit is one record and fifty are kept, so the 51st undo finds nothing left and
    // the first "a" stays.
    for (int i = 0; i < 51; ++i)
        Ctrl(L'Z');
    EXPECT_EQ(Text(), L"a") << "the oldest record was dropped";
    Ctrl(L'Y');
    EXPECT_EQ(Text(), L"ab");
    {
        const HeldKeys shift{VK_SHIFT};
        Ctrl(L'Z');
    }
    EXPECT_EQ(Text(), L"abc") << "Ctrl+Shift+Z redoes";
    Type(L"!");
    Ctrl(L'Y');
    EXPECT_EQ(Text(), L"abc!") << "the new edit emptied redo";
    // SetText records nothing: undo goes back past it to the typed history.
    edit->SetText(L"other");
    Ctrl(L'Z');
    EXPECT_EQ(Text(), L"abc");
}

TEST_F(EditInput, SetTextLeavesCaretAndSelectionAtTheEnd) {
    Reset(L"", L"abc");
    edit->SetSel(0, 1);
    // SetText drops the old (0,1) selection, and afterwards start and end both sit at the new
    // length, 3.
    edit->SetText(L"xyz");
    EXPECT_EQ(Sel(), std::make_pair(3u, 3u));
    Type(L"!");
    EXPECT_EQ(Text(), L"xyz!") << "typing goes where the caret shows";
    log.events.clear();
    edit->SetText(L"xyz!");
    EXPECT_EQ(log.events, "t") << "an equal text still notifies";
}

TEST_F(EditInput, AReadOnlyEditRefusesEveryChangeButStillReturns) {
    Reset(L"");
    Type(L"ab");
    edit->SetReadOnly(true);
    edit->SetSel(0, 1);
    SetClipboardText(window.hwnd(), L"pasted");
    log.events.clear();
    // Cut, paste, Delete, a typed 'c' with Backspace, and ReplaceSel must each leave "ab" and the
    // (0,1) selection untouched.
    for (const wchar_t key : {L'X', L'V'})
        Ctrl(key);
    Key(VK_DELETE);
    Type(L"c\b");
    edit->ReplaceSel(L"r");
    EXPECT_EQ(Text(), L"ab");
    EXPECT_EQ(Sel(), std::make_pair(0u, 1u));
    Key(VK_RETURN);
    EXPECT_EQ(log.events, "r") << "single-line Enter returns even read-only";
    // The history holds only what the edit allowed: read-only does not guard it.
    log.events.clear();
    Ctrl(L'Z');
    EXPECT_EQ(Text(), L"a");
    Ctrl(L'Y');
    EXPECT_EQ(Text(), L"ab");
    EXPECT_EQ(log.events, "tt");
    // Across plain Enter and Shift+Enter in a read-only multi-line edit, no newline and exactly
    // one "r" are expected.
    Reset(L"multiline=\"true\" readonly=\"true\"", L"ab");
    Key(VK_RETURN);
    EXPECT_EQ(Text(), L"ab");
    {
        const HeldKeys shift{VK_SHIFT};
        Key(VK_RETURN);
    }
    EXPECT_EQ(log.events, "r");
}

TEST_F(EditInput, EnterInsertsOrReturnsByWantReturnAndModifiers) {
    // In a multi-line edit plain Enter inserts "\n", while Shift or Ctrl returns instead.
    // wantreturn="false" makes plain Enter return, and enternewline="false" makes Shift+Enter
    // insert. A single-line edit returns.
    struct Case {
        const wchar_t* attributes;
        int modifier;
        const wchar_t* expected;
        const char* events;
    } cases[] = {
        {L"multiline=\"true\"", 0, L"a\n", "t"},
        {L"multiline=\"true\"", VK_SHIFT, L"a", "r"},
        {L"multiline=\"true\"", VK_CONTROL, L"a", "r"},
        {L"multiline=\"true\" wantreturn=\"false\"", 0, L"a", "r"},
        {L"multiline=\"true\" enternewline=\"false\"", VK_SHIFT, L"a\n", "t"},
        {L"", 0, L"a", "r"},
    };
    for (const Case& c : cases) {
        Reset(c.attributes, L"a");
        if (c.modifier != 0) {
            // The modifier is held only inside this branch, so it is released before the next
            // row's Reset.
            const HeldKeys held{c.modifier};
            Key(VK_RETURN);
        } else {
            Key(VK_RETURN);
        }
        EXPECT_EQ(Text(), c.expected) << c.attributes << " " << c.modifier;
        EXPECT_EQ(log.events, c.events) << c.attributes << " " << c.modifier;
    }
}

TEST_F(EditInput, ClipboardCommands) {
    // A pasted text beyond 1024 units is cut.
    Reset(L"");
    // 2000 units are pasted into an edit without maxchar, and the paste keeps 1024 of them.
    SetClipboardText(window.hwnd(), std::wstring(2000, L'x'));
    Ctrl(L'V');
    EXPECT_EQ(Text().size(), 1024u);

    // Copy and cut take the selection; the password mode keeps it from the clipboard.
    Reset(L"", L"secret");
    // The selection (1,4) of "secret" is "ecr", so the cut leaves "s" followed by "et".
    edit->SetSel(1, 4);
    Ctrl(L'C');
    EXPECT_EQ(ClipboardText(), L"ecr");
    Ctrl(L'X');
    EXPECT_EQ(ClipboardText(), L"ecr");
    EXPECT_EQ(Text(), L"set");
    Reset(L"password=\"true\"", L"secret");
    SetClipboardText(window.hwnd(), L"before");
    // In password mode copy and cut change neither the clipboard nor the text. So "before"
    // survives, and the paste then replaces the whole selection with it.
    edit->SetSel(0, 6);
    Ctrl(L'C');
    Ctrl(L'X');
    EXPECT_EQ(ClipboardText(), L"before");
    EXPECT_EQ(Text(), L"secret");
    Ctrl(L'V');
    EXPECT_EQ(Text(), L"before") << "pasting works in password mode";

    // Pasting over a selection deletes it first, as a change of its own, even when the
    // text is then refused; each change is one record and one notification.
    Reset(L"digitonly=\"true\"", L"12345");
    // "23" is selected and "abc" is pasted into a digit-only edit. The deletion alone applies,
    // leaving "145" with the caret at 1 and one "t", and the letters are refused.
    edit->SetSel(1, 3);
    SetClipboardText(window.hwnd(), L"abc");
    Ctrl(L'V');
    EXPECT_EQ(Text(), L"145");
    EXPECT_EQ(Sel(), std::make_pair(1u, 1u));
    EXPECT_EQ(log.events, "t");
    Ctrl(L'Z');
    log.events.clear();
    // The undo restored "12345" with (1,3) selected, so pasting "9" deletes "23" and inserts "9"
    // at 1. That gives "1945" as two records, which the two undos below remove in turn.
    SetClipboardText(window.hwnd(), L"9");
    Ctrl(L'V');
    EXPECT_EQ(Text(), L"1945");
    EXPECT_EQ(log.events, "tt") << "the deletion, then the insertion";
    Ctrl(L'Z');
    EXPECT_EQ(Text(), L"145");
    Ctrl(L'Z');
    EXPECT_EQ(Text(), L"12345");
    EXPECT_EQ(Sel(), std::make_pair(1u, 3u));
}

TEST_F(EditInput, ThePasswordModeHidesTheValueFromAutomation) {
    Reset(L"password=\"true\"", L"secret");
    // In password mode GetValue and the automation value are empty, while GetText still returns
    // the real text. The display text has one '*' per unit.
    EXPECT_EQ(edit->GetValue(), L"");
    EXPECT_EQ(edit->GetText(), L"secret");
    EXPECT_EQ(Weft::GetAutomationValue(edit), L"");
    EXPECT_TRUE(Weft::IsEditPasswordMode(edit));
    EXPECT_EQ(edit->GetDisplayText(), L"******");
    Reset(L"readonly=\"true\"", L"open");
    EXPECT_EQ(Weft::GetAutomationValue(edit), L"open");
    EXPECT_TRUE(Weft::IsEditReadOnly(edit));
    EXPECT_FALSE(Weft::IsEditPasswordMode(edit));
    Weft::SetAutomationValue(edit, L"set");
    EXPECT_EQ(Text(), L"set") << "SetValue ignores read-only, as SetText does";
}

TEST_F(EditInput, DoubleClicksComeFromTwoPressesOnTheClock) {
    // `at` is the unit whose x is pressed, and `gap` is added to the clock between the two
    // presses. A gap of 299 still pairs them and 300 does not.
    struct Case {
        const wchar_t* attributes;
        uint32_t at;
        uint64_t gap;
        std::pair<uint32_t, uint32_t> expected;
    } cases[] = {
        {L"", 5, 299, {0, 5}},  // the space right after "hello" selects it
        {L"", 1, 299, {0, 5}},
        {L"", 5, 300, {5, 5}},    // too slow: a second single click
        {L"", 11, 100, {0, 11}},  // after the last character: everything
        {L"password=\"true\"", 1, 100, {0, 11}},
    };
    for (const Case& c : cases) {
        Reset(c.attributes, L"hello world");
        const int x = XOf(c.at);
        Press(x, 25);
        now += c.gap;
        Press(x, 25);
        EXPECT_EQ(Sel(), c.expected) << c.attributes << " at " << c.at << " after " << c.gap;
        // Moves the clock well past the gap, so one row's second press cannot pair with the next
        // row's first.
        now += 1000;
    }
    // A third quick press is a single click again; a double-click message changes nothing.
    Reset(L"", L"hello world");
    const int x = XOf(1);
    Press(x, 25);
    Press(x, 25);
    Press(x, 25);
    EXPECT_EQ(Sel(), std::make_pair(1u, 1u));
    window.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 25));
    window.Send(WM_LBUTTONUP, 0, MAKELPARAM(x, 25));
    EXPECT_EQ(Sel(), std::make_pair(1u, 1u));
}

TEST_F(EditInput, SelectionsClampAndNeverSplitASurrogatePair) {
    // "a", U+1F600 as two units, "b".
    Reset(L"",
          L"a\xD83D\xDE00"
          L"b");
    // The units are 'a' at 0, the pair at 1 and 2, and 'b' at 3, for a length of 4. A bound inside
    // the pair widens outward: (2,2) becomes (1,3) and (0,2) becomes (0,3). An end of -1 reaches
    // the text's end, so (3,-1) gives (3,4), and (-5,999) collapses to (4,4).
    struct Case {
        int start;
        int end;
        std::pair<uint32_t, uint32_t> expected;
    } cases[] = {
        {2, 2, {1, 3}}, {0, 2, {0, 3}}, {-5, 999, {4, 4}}, {3, -1, {3, 4}}, {1, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        edit->SetSel(c.start, c.end);
        EXPECT_EQ(Sel(), c.expected) << c.start << "," << c.end;
    }
    edit->SetSel(1, 1);
    Key(VK_RIGHT);
    EXPECT_EQ(edit->GetCaret(), 3u) << "Right steps over the pair";
    Type(L"\b");
    EXPECT_EQ(Text(), L"ab") << "Backspace takes the pair";
}

TEST_F(EditInput, MultiLineLayoutAndVerticalKeys) {
    Reset(L"multiline=\"true\" linespacing=\"20,16\"", L"ab\n");
    const int h = edit->GetLineHeight();
    EXPECT_EQ(h, 20);
    // A line record holds its start, its length, a top that steps by h, and the height h. The
    // newline belongs to the line it ends, so text ending in "\n" gets an empty last line starting
    // at 3.
    EXPECT_EQ(edit->GetLines(), (std::vector<Line>{{0, 3, 0, h}, {3, 0, h, h}}));
    edit->SetText(L"");
    // Empty text still has one line.
    EXPECT_EQ(edit->GetLines(), (std::vector<Line>{{0, 0, 0, h}}));
    edit->SetText(L"\n\nx");
    EXPECT_EQ(edit->GetLines(), (std::vector<Line>{{0, 1, 0, h}, {1, 1, h, h}, {2, 1, 2 * h, h}}));
    // A word wider than the area breaks inside the word.
    edit->SetText(std::wstring(60, L'W').c_str());
    const auto& wrapped = edit->GetLines();
    ASSERT_GT(wrapped.size(), 1u);
    uint32_t total = 0;
    // Wrapped lines tile the text: each starts where the previous one ended and none is empty, so
    // the lengths add up to 60.
    for (const Line& line : wrapped) {
        EXPECT_EQ(line.start, total);
        EXPECT_GE(line.length, 1u);
        total += line.length;
    }
    EXPECT_EQ(total, 60u);

    // Up and Down keep the x of the first move; the first and last lines stop there.
    edit->SetText(L"abcdef\nab\nabcdef");
    edit->SetSel(5, 5);
    Key(VK_UP);
    EXPECT_EQ(edit->GetCaret(), 5u) << "Up on the first line";
    Key(VK_DOWN);
    EXPECT_EQ(edit->GetCaret(), 9u) << "the end of the shorter line";
    Key(VK_DOWN);
    EXPECT_EQ(edit->GetCaret(), 15u) << "back at column 5";
    Key(VK_DOWN);
    EXPECT_EQ(edit->GetCaret(), 15u) << "Down on the last line";
    {
        const HeldKeys shift{VK_SHIFT};
        Key(VK_UP);
    }
    EXPECT_EQ(Sel(), std::make_pair(9u, 15u)) << "Shift extends";
    Key(VK_HOME);
    EXPECT_EQ(edit->GetCaret(), 7u) << "Home goes to the line's start";
    {
        const HeldKeys ctrl{VK_CONTROL};
        Key(VK_END);
    }
    EXPECT_EQ(edit->GetCaret(), 16u) << "Ctrl+End goes to the text's end";
}

TEST_F(EditInput, TheWheelScrollsAMultiLineEditOneLineAtATime) {
    Reset(L"multiline=\"true\" linespacing=\"20,16\"", L"1\n2\n3\n4");
    edit->SetSel(0, 0);
    const auto wheel = [&](int delta) {
        // WM_MOUSEWHEEL carries screen coordinates, so the client point (50, 25) inside the edit
        // is converted first.
        window.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, delta), window.ScreenPoint(50, 25));
        return edit->GetScrollY();
    };
    // Four lines of 20 in an area 22 high: at most 80 - 22 down.
    EXPECT_EQ(wheel(-WHEEL_DELTA), 20);
    EXPECT_EQ(wheel(-3 * WHEEL_DELTA), 40) << "one line whatever the delta";
    // 40 plus 20 would pass the limit of 58, so scrolling stops there and a further wheel step
    // down changes nothing.
    EXPECT_EQ(wheel(-WHEEL_DELTA), 58);
    EXPECT_EQ(wheel(-WHEEL_DELTA), 58);
    EXPECT_EQ(wheel(WHEEL_DELTA), 38);
    // A single-line edit does not scroll on the wheel.
    Reset(L"", L"single");
    EXPECT_EQ(wheel(-WHEEL_DELTA), 0);
}

TEST_F(EditInput, BadPatternsAndWholeTextMatches) {
    // A pattern that does not compile, or an empty one, enforces nothing. Otherwise a unit is kept
    // only if the whole text would still match, so "[0-9]" stops after one digit and "[a-c]+"
    // refuses the 'd'.
    struct Case {
        const wchar_t* pattern;
        std::wstring typed;
        const wchar_t* expected;
    } cases[] = {
        {L"[", L"a1", L"a1"},  // does not compile: nothing enforced
        {L"", L"a1", L"a1"},        {L"[0-9]*", L"1a2", L"12"},
        {L"[0-9]", L"12", L"1"},  // the whole text must match, not a part of it
        {L"[a-c]+", L"abd", L"ab"},
    };
    for (const Case& c : cases) {
        Reset(L"");
        edit->SetInputPattern(c.pattern);
        Type(c.typed);
        EXPECT_EQ(Text(), c.expected) << c.pattern;
    }
    Reset(L"maxchar=\"2\"", L"abc");
    EXPECT_EQ(Text(), L"ab") << "SetText cuts to maxchar";
    edit->SetInputPattern(L"[a-z]*");
    edit->SetSel(0, 2);
    // The selection covers all of "ab", so each candidate stands for the whole new text and is
    // checked against maxchar 2 and the pattern. The empty text matches "[a-z]*".
    EXPECT_TRUE(edit->IsTextAcceptable(L"qq"));
    EXPECT_TRUE(edit->IsTextAcceptable(L""));
    EXPECT_FALSE(edit->IsTextAcceptable(L"qqq")) << "past maxchar";
    EXPECT_FALSE(edit->IsTextAcceptable(L"9")) << "against the pattern";
}

TEST_F(EditInput, FocusSendsTheEditsOwnAndTheWindowsNotificationsAndDisablingDropsIt) {
    // The edit's focus notifications, one letter each ("f", "k").
    struct FocusLog : Weft::INotifyUI {
        void Notify(Weft::NotifyMessage& msg) override {
            if (msg.pSender != edit) return;
            if (msg.sType == L"setfocus") events += "f";
            if (msg.sType == L"killfocus") events += "k";
        }
        Weft::CControlUI* edit = nullptr;
        std::string events;
    } focus;
    manager.AddNotifier(&focus);
    Reset(L"autoselall=\"true\"", L"all");
    // focus.edit is still null during Reset, so the focus letters from Reset's own SetFocus are
    // filtered out.
    focus.edit = edit;
    root->SetFocus();
    EXPECT_EQ(focus.events, "kk") << "the edit's own, then the window manager's";
    edit->SetSel(1, 1);
    focus.events.clear();
    edit->SetFocus();
    EXPECT_EQ(focus.events, "ff");
    EXPECT_EQ(Sel(), std::make_pair(0u, 3u)) << "autoselall";
    manager.RemoveNotifier(&focus);
    // Disabling takes focus from the edit, so the typed 'x' is not inserted and the text stays
    // "all".
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->IsFocused());
    Type(L"x");
    EXPECT_EQ(Text(), L"all");
}

}  // namespace
