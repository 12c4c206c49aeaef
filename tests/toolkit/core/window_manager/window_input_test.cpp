/*
 * Tests how CWindowManagerUI turns window messages into control events, focus moves and tooltips.
 * The WindowInput fixture shows a 300 x 200 TestWindow whose root holds InputControl A at x 10..60
 * and B at x 100..150, both at y 10..40, and waits for a paint to lay them out. Every InputControl
 * writes the events it receives into one shared EventLog, filtered by the kinds a test sets, as
 * lines the tests compare whole. Mouse messages are sent straight to the window, while keys such
 * as Tab and Alt shortcuts are posted and run through the toolkit's MessageLoop. RecordingFilter
 * watches messages, and ScopedShift fakes a held Shift key.
 */
#include <windowsx.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/shared_pointer.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::CControlUI;

// Keeps the low byte of each character and gives an empty string for null.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != L'\0'; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Record looks kinds up with at(), which throws for a missing key, so every kind a test watches
// needs an entry here.
const std::map<int, std::string>& KindNames() {
    static const std::map<int, std::string> names = {
        {Weft::kEventKeyDown, "keydown"},      {Weft::kEventSysKey, "syskey"},
        {Weft::kEventMouseMove, "move"},       {Weft::kEventMouseLeave, "leave"},
        {Weft::kEventMouseEnter, "enter"},     {Weft::kEventMouseHover, "hover"},
        {Weft::kEventButtonDown, "down"},      {Weft::kEventButtonUp, "up"},
        {Weft::kEventDoubleClick, "dblclick"}, {Weft::kEventScrollWheel, "wheel"},
        {Weft::kEventKillFocus, "killfocus"},  {Weft::kEventSetFocus, "setfocus"},
        {Weft::kEventSetCursor, "setcursor"},  {Weft::kEventContextMenu, "menu"},
        {Weft::kEventRButtonDown, "rdown"},
    };
    return names;
}

// Lines "receiver:kind@sender/wParam,lParam" for the event kinds a test watches.
struct EventLog {
    // Unwatched kinds are dropped. Parameters print as decimal, so a client point packed by
    // MAKELPARAM(20, 20) appears as 1310740 (20 + 20 x 65536) and (120, 20) as 1310840.
    void Record(CControlUI* receiver, const Weft::ControlEvent& event) {
        if (kinds.count(event.Type) == 0) return;
        lines.push_back(Narrow(receiver->GetName()) + ":" + KindNames().at(event.Type) + "@" +
                        Narrow(event.pSender != nullptr ? event.pSender->GetName().GetData() : L"null") + "/" +
                        std::to_string(event.wParam) + "," + std::to_string(event.lParam));
    }
    // Set by each test before the messages it checks; left empty, nothing is logged.
    std::set<int> kinds;
    std::vector<std::string> lines;
};

// A control with chosen flags and class that logs the events it receives.
class InputControl : public CControlUI {
public:
    // Position and size are fixed from pos in client pixels. flags and className are returned by
    // the overrides below, which is how tests make tab stops, cursor requests, a RichEdit and a
    // Label.
    InputControl(EventLog& log, const wchar_t* name, RECT pos, UINT flags = 0, const wchar_t* className = L"Control")
        : log_(log), flags_(flags), className_(className) {
        SetName(name);
        SetFixedXY({pos.left, pos.top});
        SetFixedWidthRaw(pos.right - pos.left);
        SetFixedHeightRaw(pos.bottom - pos.top);
    }
    UINT GetControlFlags() const override { return flags_; }
    const wchar_t* GetControlClass() const override { return className_; }
    // Logs first, then runs onEvent, then the base handling; the deletion test relies on the
    // listener's line coming before its hook removes A.
    void DoEvent(Weft::ControlEvent& event) override {
        log_.Record(this, event);
        if (onEvent) onEvent(event);
        CControlUI::DoEvent(event);
    }
    // Runs after the event is logged; it may delete controls.
    std::function<void(const Weft::ControlEvent&)> onEvent;
    // Notes the activation as its own line, then lets the base give the result.
    bool Activate() override {
        log_.lines.push_back("activate:" + Narrow(GetName()));
        return CControlUI::Activate();
    }

private:
    EventLog& log_;
    UINT flags_;
    const wchar_t* className_;
};

// Records the messages it sees and handles the ones it is told to.
struct RecordingFilter : Weft::IMessageFilterUI {
    // Records lParam only for the watched message and claims only the messages in handles. A
    // claimed message returns 77, so a test can tell the filter answered.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (message == watched) seen.push_back(lParam);
        handled = handles.count(message) != 0;
        (void)wParam;
        return handled ? 77 : 0;
    }
    std::set<UINT> handles;
    UINT watched = 0;
    std::vector<LPARAM> seen;
};

// The thread's keyboard state with Shift held or not, put back afterwards.
class ScopedShift {
public:
    // Saves the thread's whole key state, then changes only Shift, where 0x80 marks a key as down.
    // The destructor writes the saved state back for the next case.
    explicit ScopedShift(bool down) {
        ::GetKeyboardState(saved_);
        BYTE state[256];
        ::GetKeyboardState(state);
        state[VK_SHIFT] = down ? 0x80 : 0;
        ::SetKeyboardState(state);
    }
    ~ScopedShift() { ::SetKeyboardState(saved_); }
    ScopedShift(const ScopedShift&) = delete;
    ScopedShift& operator=(const ScopedShift&) = delete;

private:
    BYTE saved_[256] = {};
};

// A shown 300 x 200 window whose root holds controls A and B side by side.
class WindowInput : public ::testing::Test {
protected:
    // manager is declared before window, so it exists when the window is built on it.
    WindowInput() : window(manager, true, 300, 200) {
        // Far from the window, so the system's own mouse messages stay out.
        ::SetCursorPos(1270, 790);
        root = new toolkit_test::TestContainer;
        root->SetName(L"root");
        a = Add(L"A", {10, 10, 60, 40});
        b = Add(L"B", {100, 10, 150, 40});
        manager.AttachDialog(root);
        Layout();
    }

    // Only adds to the root; callers run Layout afterwards so the control gets its place.
    InputControl* Add(const wchar_t* name, RECT pos, UINT flags = 0, const wchar_t* className = L"Control") {
        auto* control = new InputControl(log, name, pos, flags, className);
        root->Add(control);
        return control;
    }
    // Lets the window paint, which lays the tree out.
    void Layout() {
        manager.NeedUpdate();
        manager.InvalidateAll();
        const int before = window.paints();
        // Done only once a new paint has happened, no layout is due and no region is left, since a
        // paint can ask for another one.
        tarnvex::test::PumpMessagesUntil([&] {
            return window.paints() > before && !manager.IsUpdateNeeded() &&
                   !::GetUpdateRect(window.hwnd(), nullptr, FALSE);
        });
    }
    // Sends straight to the window procedure, outside any message loop, and returns its result.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return window.Send(message, wParam, lParam); }
    LPARAM ScreenPoint(int x, int y) { return window.ScreenPoint(x, y); }
    // Posts the messages, then runs the toolkit's message loop until they are handled.
    void RunLoop(const std::vector<MSG>& messages) {
        for (const MSG& msg : messages)
            ::PostMessageW(window.hwnd(), msg.message, msg.wParam, msg.lParam);
        ::PostQuitMessage(0);
        Weft::CWindowManagerUI::MessageLoop();
    }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window;
    EventLog log;
    toolkit_test::TestContainer* root = nullptr;
    InputControl* a = nullptr;
    InputControl* b = nullptr;
};

// Each case lets the filter claim the message, so Send returns 77 and no control event is logged,
// yet GetMousePos still follows the point. Wheel and context-menu points go in as screen
// coordinates and read back as client ones. Removing the filter succeeds once; the second call
// finds nothing.
TEST_F(WindowInput, AHandlingFilterStillMovesTheMousePosition) {
    RecordingFilter filter;
    manager.AddMessageFilter(&filter);
    log.kinds = {Weft::kEventButtonDown, Weft::kEventMouseMove, Weft::kEventScrollWheel};
    struct Case {
        UINT message;
        LPARAM lParam;
        POINT expected;
    } cases[] = {
        {WM_MOUSEMOVE, MAKELPARAM(11, 12), {11, 12}},   {WM_LBUTTONDOWN, MAKELPARAM(20, 30), {20, 30}},
        {WM_LBUTTONUP, MAKELPARAM(21, 31), {21, 31}},   {WM_LBUTTONDBLCLK, MAKELPARAM(22, 32), {22, 32}},
        {WM_MOUSEWHEEL, ScreenPoint(23, 33), {23, 33}}, {WM_CONTEXTMENU, ScreenPoint(24, 34), {24, 34}},
    };
    for (const Case& c : cases) {
        filter.handles = {c.message};
        EXPECT_EQ(Send(c.message, 0, c.lParam), 77);
        EXPECT_EQ(manager.GetMousePos().x, c.expected.x) << c.message;
        EXPECT_EQ(manager.GetMousePos().y, c.expected.y) << c.message;
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(manager.RemoveMessageFilter(&filter));
    EXPECT_FALSE(manager.RemoveMessageFilter(&filter));
}

// The registered listener is outside the tree, yet it hears A's leave first, before A itself, and
// B's enter follows. A button down on B captures the mouse. Moves over A or empty space then give
// no enter or leave until the button up frees the capture.
TEST_F(WindowInput, HoverMovesLeaveListenersFirstAndNotWhileCaptured) {
    InputControl listener(log, L"listener", {0, 0, 0, 0});
    manager.RegisterInputControl(&listener);
    log.kinds = {Weft::kEventMouseLeave, Weft::kEventMouseEnter};
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"A:enter@A/0,1310740"}));
    log.lines.clear();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(120, 20));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"listener:leave@A/0,1310840", "A:leave@A/0,1310840", "B:enter@B/0,1310840"}));

    log.lines.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 20));
    EXPECT_TRUE(manager.IsCaptured());
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 100));
    EXPECT_TRUE(log.lines.empty());
    Send(WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
    EXPECT_FALSE(manager.IsCaptured());
    manager.UnregisterInputControl(&listener);
}

// The listener removes A while handling A's leave, so A's own leave is not logged and B still gets
// its enter.
TEST_F(WindowInput, ControlsDeletedByEventHandlersAreNotReachedAfterwards) {
    InputControl listener(log, L"listener", {0, 0, 0, 0});
    manager.RegisterInputControl(&listener);
    log.kinds = {Weft::kEventMouseLeave, Weft::kEventMouseEnter, Weft::kEventButtonDown};
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    // The listener deletes the control the mouse leaves before that control hears of it.
    listener.onEvent = [&](const Weft::ControlEvent& event) {
        if (event.Type == Weft::kEventMouseLeave && event.pSender == a) root->Remove(a, false);
    };
    log.lines.clear();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(120, 20));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"listener:leave@A/0,1310840", "B:enter@B/0,1310840"}));
    manager.UnregisterInputControl(&listener);

    // A control deleted when it takes the focus gets no button down.
    struct DeleteOnFocus : Weft::INotifyUI {
        void Notify(Weft::NotifyMessage& msg) override {
            if (msg.sType == L"setfocus") parent->Remove(msg.pSender, false);
        }
        toolkit_test::TestContainer* parent = nullptr;
    } deleter;
    deleter.parent = root;
    manager.AddNotifier(&deleter);
    log.lines.clear();
    // B takes the focus on the button down and the notifier removes it there. The manager then
    // sends B no down event, does not capture and keeps no focus.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 20));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(manager.IsCaptured());
    EXPECT_EQ(manager.GetFocus(), nullptr);
    manager.RemoveNotifier(&deleter);
}

// Answers the reflected notifications of its parent with numbers of its own.
LRESULT CALLBACK ReflectingChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case 0x2111:
            return 11;
        case WM_NOTIFY + 0x2000:
            return 22;
        case WM_CTLCOLOREDIT + 0x2000:
            return 33;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// Each notification names the child, as lParam or as the NMHDR sender, and gets the child's answer
// to the offset message: 11, 22 and 33. A WM_COMMAND with lParam 0 names no window and returns 0.
TEST_F(WindowInput, ChildNotificationsGoBackToTheirChildAndItsFocusToItsControl) {
    WNDCLASSW reflecting = {};
    reflecting.lpfnWndProc = ReflectingChildProc;
    reflecting.hInstance = ::GetModuleHandleW(nullptr);
    reflecting.lpszClassName = L"TarnvexReflectingChild";
    ::RegisterClassW(&reflecting);
    const HWND child = ::CreateWindowExW(0, L"TarnvexReflectingChild", L"", WS_CHILD | WS_VISIBLE, 200, 100, 40, 40,
                                         window.hwnd(), nullptr, reflecting.hInstance, nullptr);
    const LPARAM from = reinterpret_cast<LPARAM>(child);
    NMHDR header = {child, 1, 0};
    EXPECT_EQ(Send(WM_COMMAND, 1, from), 11);
    EXPECT_EQ(Send(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 22);
    EXPECT_EQ(Send(WM_CTLCOLOREDIT, 0, from), 33);
    EXPECT_EQ(Send(WM_COMMAND, 1, 0), 0);

    // The child hosted by B takes the keyboard focus: B becomes the focus control.
    ASSERT_TRUE(manager.AddNativeWindow(b, child));
    log.kinds = {Weft::kEventSetFocus};
    ::SetFocus(window.hwnd());
    ::SetFocus(child);
    // The parent is focused first, so the move to the child is a change of focus, which the
    // manager maps to B with one setfocus event.
    EXPECT_EQ(manager.GetFocus(), b);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"B:setfocus@B/0,0"}));
    ::DestroyWindow(child);
}

// A is hovered with a tooltip, pressed and focused before the close. The manager answers WM_CLOSE
// with false, but first sends A a leave, a button up and a kill focus, all with zero parameters,
// and then drops both the focus and the tooltip window.
TEST_F(WindowInput, CloseEndsHoverClickFocusAndTooltip) {
    a->SetToolTip(L"tip");
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    Send(WM_MOUSEHOVER, 0, MAKELPARAM(20, 20));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    ASSERT_NE(manager.GetToolTipWindow(), nullptr);
    ASSERT_EQ(manager.GetFocus(), a);
    log.kinds = {Weft::kEventMouseLeave, Weft::kEventButtonUp, Weft::kEventKillFocus};
    LRESULT result = 0;
    // Not handled: the window goes on to close as usual.
    EXPECT_FALSE(manager.MessageHandler(WM_CLOSE, 0, 0, result));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"A:leave@A/0,0", "A:up@A/0,0", "A:killfocus@A/0,0"}));
    EXPECT_EQ(manager.GetFocus(), nullptr);
    EXPECT_EQ(manager.GetToolTipWindow(), nullptr);
    manager.ReleaseCapture();
}

// The system polls a pointer that rests on the window for as long as a report is asked for,
// at the pace of the time given: once the hover came, the leave report alone stays asked for,
// at the system's own hover time.
TEST_F(WindowInput, OnceTheHoverCameOnlyTheLeaveReportStaysAskedFor) {
    const LPARAM screen = ScreenPoint(20, 20);
    // The pointer has to rest over A on the window for the system to keep a tracking request.
    ASSERT_TRUE(::SetCursorPos(GET_X_LPARAM(screen), GET_Y_LPARAM(screen)));
    // TME_QUERY fills in the request that is active now; its flags count only when that request is
    // for this window.
    const auto asked = [&] {
        TRACKMOUSEEVENT query = {sizeof(query), TME_QUERY, nullptr, 0};
        ::TrackMouseEvent(&query);
        return query.hwndTrack == window.hwnd() ? query.dwFlags & (TME_HOVER | TME_LEAVE) : 0;
    };
    const struct {
        const char* what;
        UINT message;
        DWORD asked;
    } steps[] = {
        {"a move asks for both", WM_MOUSEMOVE, TME_HOVER | TME_LEAVE},
        {"the hover leaves the leave report alone", WM_MOUSEHOVER, TME_LEAVE},
        {"the next move asks for the hover again", WM_MOUSEMOVE, TME_HOVER | TME_LEAVE},
    };
    for (const auto& step : steps) {
        Send(step.message, 0, MAKELPARAM(20, 20));
        EXPECT_EQ(asked(), step.asked) << step.what;
    }
    ::SetCursorPos(1270, 790);
}

// The down carries MK_LBUTTON (1) and the client point, while the double click is logged with 0,0.
// The right button down on B carries MK_RBUTTON (2), and the first context menu reaches B with B's
// own pointer as lParam.
TEST_F(WindowInput, ButtonsAndDoubleClickInWindowsOrder) {
    log.kinds = {Weft::kEventButtonDown, Weft::kEventButtonUp, Weft::kEventDoubleClick, Weft::kEventRButtonDown,
                 Weft::kEventContextMenu};
    const LPARAM at = MAKELPARAM(20, 20);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    Send(WM_LBUTTONUP, 0, at);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    Send(WM_LBUTTONUP, 0, at);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(120, 20));
    Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window.hwnd()), ScreenPoint(121, 21));
    // Without a click control the context menu reaches nobody.
    Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window.hwnd()), ScreenPoint(121, 21));
    const std::string bPointer = std::to_string(reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"A:down@A/1,1310740", "A:up@A/0,1310740", "A:dblclick@A/0,0",
                                        "A:up@A/0,1310740", "B:rdown@B/2,1310840", "B:menu@B/0," + bPointer}));
    EXPECT_FALSE(manager.IsCaptured());
}

// A negative delta gives wParam 1 and a positive one 0, and the event's lParam is the screen point
// as sent. After each wheel, a WM_MOUSEMOVE with the client point (30,25) passes the filter.
// (400,400) lies outside the 300 x 200 client, so nothing is under it.
TEST_F(WindowInput, WheelGivesTheDirectionAndAMouseMoveAfterIt) {
    RecordingFilter filter;
    filter.watched = WM_MOUSEMOVE;
    manager.AddMessageFilter(&filter);
    log.kinds = {Weft::kEventScrollWheel};
    struct Case {
        short delta;
        const char* expected;
    } cases[] = {{-WHEEL_DELTA, "A:wheel@A/1,"}, {WHEEL_DELTA, "A:wheel@A/0,"}};
    for (const Case& c : cases) {
        log.lines.clear();
        filter.seen.clear();
        const LPARAM screen = ScreenPoint(30, 25);
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), screen);
        EXPECT_EQ(log.lines, (std::vector<std::string>{c.expected + std::to_string(screen)}));
        EXPECT_EQ(filter.seen, (std::vector<LPARAM>{MAKELPARAM(30, 25)}));
    }
    // Nothing under the point: no event and no mouse move.
    filter.seen.clear();
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), ScreenPoint(400, 400));
    EXPECT_TRUE(filter.seen.empty());
    manager.RemoveMessageFilter(&filter);
}

TEST_F(WindowInput, SetCursorReachesOnlyControlsThatAskForIt) {
    Add(L"C", {200, 100, 250, 150}, Weft::kFlagSetCursor);
    Layout();
    log.kinds = {Weft::kEventSetCursor};
    // Counts are a running total. C asks for the cursor and adds its line, while A without
    // kFlagSetCursor and the empty spot at (5,150) add none.
    struct Case {
        POINT cursor;
        size_t lines;
    } cases[] = {{{220, 120}, 1}, {{20, 20}, 1}, {{5, 150}, 1}};
    for (const Case& c : cases) {
        POINT screen = c.cursor;
        ::ClientToScreen(window.hwnd(), &screen);
        // The window reads the pointer: a try counts only if it stayed where it was put.
        const size_t before = log.lines.size();
        for (int attempt = 0; attempt < 20; ++attempt) {
            // A failed try drops whatever it logged, so only the last try counts.
            log.lines.resize(before);
            if (!tarnvex::test::PlacePointer(screen)) continue;
            Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window.hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            if (tarnvex::test::PointerAt(screen)) break;
        }
        EXPECT_EQ(log.lines.size(), c.lines) << c.cursor.x;
    }
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front().rfind("C:setcursor@C/", 0), 0u);
}

// C and E are the only tab stops. Forward from C gives E, and from E it wraps to C. Shift reverses
// the walk, and with no focus either direction lands on C.
TEST_F(WindowInput, TabWalksTheTabStopsAndWraps) {
    auto* c = Add(L"C", {200, 10, 250, 40}, Weft::kFlagTabStop);
    auto* d = Add(L"D", {200, 100, 250, 150});
    auto* e = Add(L"E", {10, 100, 60, 150}, Weft::kFlagTabStop);
    Layout();
    log.kinds = {Weft::kEventKillFocus, Weft::kEventSetFocus};
    const MSG tab = {window.hwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    struct Case {
        CControlUI* from;
        bool shift;
        CControlUI* to;
    } cases[] = {{c, false, e}, {e, false, c}, {c, true, e}, {e, true, c}, {nullptr, false, c}, {nullptr, true, c}};
    for (const Case& k : cases) {
        manager.SetFocus(k.from, false);
        // Declared inside the loop so Shift is put back after each case.
        ScopedShift shift(k.shift);
        RunLoop({tab});
        EXPECT_EQ(manager.GetFocus(), k.to) << (k.from ? Narrow(k.from->GetName()) : "none") << " shift " << k.shift;
    }
    // One tab stop that has the focus keeps it, without events.
    e->SetVisible(false);
    Layout();
    manager.SetFocus(c, false);
    log.lines.clear();
    RunLoop({tab});
    EXPECT_EQ(manager.GetFocus(), c);
    EXPECT_TRUE(log.lines.empty());
    (void)d;
}

// wantsTab is static so the capture-free lambda can read it. When the rich edit wants Tab, it
// keeps the focus and gets the key as a keydown with wParam 9 (VK_TAB). Otherwise the focus moves
// on and R logs nothing.
TEST_F(WindowInput, ARichEditThatWantsTabKeepsTheKey) {
    auto* edit = Add(L"R", {200, 10, 250, 40}, Weft::kFlagTabStop, L"RichEdit");
    Add(L"C", {200, 100, 250, 150}, Weft::kFlagTabStop);
    Layout();
    static bool wantsTab = false;
    Weft::ControlClassOperations operations;
    operations.richEditWantsTab = [](CControlUI*) { return wantsTab; };
    Weft::SetControlClassOperations(operations);
    log.kinds = {Weft::kEventKeyDown};
    const MSG tab = {window.hwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    for (bool wants : {true, false}) {
        wantsTab = wants;
        log.lines.clear();
        manager.SetFocus(edit, false);
        RunLoop({tab});
        EXPECT_EQ(manager.GetFocus() == edit, wants);
        EXPECT_EQ(log.lines, wants ? std::vector<std::string>{"R:keydown@R/9,0"} : std::vector<std::string>{});
    }
    // Clears the operations so later tests see no rich-edit hook.
    Weft::SetControlClassOperations({});
}

// After the new root's first layout, the first tab stop holds the focus. SetFocusNeeded(third)
// moves the focus at once to second, the stop before third, and the next layout moves it on to
// third. Second's arrival logs no setfocus, only its later kill.
TEST_F(WindowInput, TheFirstTabStopGetsTheFocusAfterTheFirstLayouts) {
    auto* fresh = new toolkit_test::TestContainer;
    auto* first = new InputControl(log, L"first", {10, 10, 60, 40}, Weft::kFlagTabStop);
    auto* second = new InputControl(log, L"second", {100, 10, 150, 40}, Weft::kFlagTabStop);
    auto* third = new InputControl(log, L"third", {200, 10, 250, 40}, Weft::kFlagTabStop);
    fresh->Add(first);
    fresh->Add(second);
    fresh->Add(third);
    manager.AttachDialog(fresh);
    manager.InvalidateAll();
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return manager.GetFocus() == first; }));

    // A control that needs the focus gets it after the next layout: the
    // focus waits on the tab stop before it and moves on from there.
    log.kinds = {Weft::kEventKillFocus, Weft::kEventSetFocus};
    log.lines.clear();
    manager.SetFocusNeeded(third);
    EXPECT_EQ(manager.GetFocus(), second);
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return manager.GetFocus() == third; }));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"first:killfocus@first/0,0", "second:killfocus@second/0,0",
                                                   "third:setfocus@third/0,0"}));
}

// The waiting focus move comes first in a paint: while a layout is due it waits again,
// and the paint that lays out asks for the next one, in which the focus moves.
TEST_F(WindowInput, TheFocusThatWaitsForALayoutMovesInThePaintAfterIt) {
    auto* fresh = new toolkit_test::TestContainer;
    auto* first = new InputControl(log, L"first", {10, 10, 60, 40}, Weft::kFlagTabStop);
    auto* second = new InputControl(log, L"second", {100, 10, 150, 40}, Weft::kFlagTabStop);
    fresh->Add(first);
    fresh->Add(second);
    // In turn: each asks for a focus move that waits for the next layout.
    struct Case {
        const char* name;
        std::function<void()> ask;
        CControlUI* waiting;
        CControlUI* focused;
    } cases[] = {
        {"a new root", [&] { manager.AttachDialog(fresh); }, nullptr, first},
        {"a control that needs the focus", [&] { manager.SetFocusNeeded(second); }, first, second},
    };
    for (const Case& c : cases) {
        c.ask();
        manager.InvalidateAll();
        const int before = window.paints();
        ::UpdateWindow(window.hwnd());
        EXPECT_EQ(window.paints(), before + 1) << c.name;
        EXPECT_FALSE(manager.IsUpdateNeeded()) << c.name;
        EXPECT_EQ(manager.GetFocus(), c.waiting) << c.name;
        EXPECT_TRUE(::GetUpdateRect(window.hwnd(), nullptr, FALSE)) << c.name;
        ::UpdateWindow(window.hwnd());
        EXPECT_EQ(window.paints(), before + 2) << c.name;
        EXPECT_EQ(manager.GetFocus(), c.focused) << c.name;
        EXPECT_FALSE(::GetUpdateRect(window.hwnd(), nullptr, FALSE)) << c.name;
    }
}

TEST_F(WindowInput, AltShortcutOfALabelActivatesTheNextControlOfTheWalk) {
    // The walk goes from the topmost child down: C, then the label, then B.
    Add(L"label", {200, 10, 250, 40}, 0, L"Label")->SetShortcut(L'n');
    Add(L"C", {200, 100, 250, 150}, Weft::kFlagTabStop)->SetShortcut(L'x');
    Layout();
    log.kinds = {Weft::kEventSetFocus};
    // Children were added as A, B, label, C, and the walk starts at the last one: C, label, B.
    // Alt+n names the label, and B after it is focused and activated. The uppercase X matches C's
    // x, and q matches nothing.
    struct Case {
        WPARAM key;
        std::vector<std::string> expected;
    } cases[] = {
        {L'n', {"B:setfocus@B/0,0", "activate:B"}},
        {L'X', {"C:setfocus@C/0,0", "activate:C"}},
        {L'q', {}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        RunLoop({{window.hwnd(), WM_SYSCHAR, c.key, 0, 0, {}}});
        EXPECT_EQ(log.lines, c.expected) << static_cast<char>(c.key);
    }
}

// A hover over tipped at (220,120) logs lParam 7864540 (220 + 120 x 65536). The tooltip window is
// created on the first hover, and the same handle serves the second.
TEST_F(WindowInput, TooltipWindowIsMadeOnceAndKeepsItsText) {
    auto* tipped = Add(L"tipped", {200, 100, 250, 150});
    tipped->SetToolTip(L"hello<n>world");
    Layout();
    log.kinds = {Weft::kEventMouseHover};
    EXPECT_EQ(manager.GetToolTipWindow(), nullptr);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(220, 120));
    EXPECT_EQ(Send(WM_MOUSEHOVER, 0, MAKELPARAM(220, 120)), 0);
    const HWND tooltip = manager.GetToolTipWindow();
    ASSERT_NE(tooltip, nullptr);
    Send(WM_MOUSEHOVER, 0, MAKELPARAM(220, 120));
    EXPECT_EQ(manager.GetToolTipWindow(), tooltip);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"tipped:hover@tipped/0,7864540", "tipped:hover@tipped/0,7864540"}));

    // Removing the control leaves the tooltip's text in place. The tool is keyed by the window's
    // own handle, and the <n> in the tip comes back as a CR LF pair.
    root->Remove(tipped, false);
    wchar_t text[80] = {};
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = window.hwnd();
    info.uId = reinterpret_cast<UINT_PTR>(window.hwnd());
    info.lpszText = text;
    ::SendMessageW(tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, L"hello\r\nworld");
    // Over no control the hover is not handled.
    LRESULT result = 0;
    EXPECT_FALSE(manager.MessageHandler(WM_MOUSEHOVER, 0, MAKELPARAM(400, 400), result));
}

}  // namespace

namespace {

// A skinned child window two levels below a shown top-level window.
TEST(ChildWindowInput, TabMovesTheFocusOnceWhateverTheAncestors) {
    tarnvex::test::ScopedMainThread mainThread;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Two static windows, a popup and a visible child, sit above the skinned leaf; the popup is
    // shown without activation once the leaf exists.
    const HWND top =
        ::CreateWindowExW(0, L"STATIC", L"top", WS_POPUP, 40, 40, 300, 200, nullptr, nullptr, instance, nullptr);
    const HWND middle = ::CreateWindowExW(0, L"STATIC", L"middle", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, top, nullptr,
                                          instance, nullptr);
    {
        // The manager and leaf live in this block, so they are gone before top is destroyed.
        Weft::CWindowManagerUI manager;
        toolkit_test::TestWindow leaf(manager, true, 300, 200, middle);
        ::ShowWindow(top, SW_SHOWNOACTIVATE);
        EventLog log;
        auto* root = new toolkit_test::TestContainer;
        auto* first = new InputControl(log, L"first", {10, 10, 60, 40}, Weft::kFlagTabStop);
        auto* second = new InputControl(log, L"second", {100, 10, 150, 40}, Weft::kFlagTabStop);
        root->Add(first);
        root->Add(second);
        root->Add(new InputControl(log, L"third", {200, 10, 250, 40}, Weft::kFlagTabStop));
        manager.AttachDialog(root);
        manager.InvalidateAll();
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return manager.GetFocus() == first; }));
        const MSG tab = {leaf.hwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        // The child window still gets its message.
        EXPECT_FALSE(Weft::CWindowManagerUI::TranslateMessage(&tab));
        // The focus is on second, not third: one step for one Tab.
        EXPECT_EQ(manager.GetFocus(), second);
    }
    ::DestroyWindow(top);
}

}  // namespace
