/*
 * Tests WindowImplBase and CWindowWnd on real Win32 windows. The WindowBase fixture registers a
 * base class whose procedure records every WM_SYSCOMMAND that reaches default processing.
 * TestSkinWindow superclasses that base, builds kLayout and records WM_CLOSE and key-down messages
 * instead of closing. Open creates, places and shows such a window, then pumps until its manager
 * needs no update, and the fixture destroys and deletes every opened window at teardown. The cases
 * cover hit testing, caption buttons, Escape, the close system command, DPI modes, notify tables,
 * subclassing, modal loops, centring, client resizing, message names and, through a child process,
 * a layout that cannot be built.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/layout_doubles.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/message_names.h"
#include "toolkit/core/window_manager/window_impl_base.h"

namespace {

using Weft::CControlUI;
using Weft::NotifyMessage;
using Weft::WindowImplBase;

// Registered by the fixture and returned by TestSkinWindow::GetSuperClassName, so both must name
// the same class.
constexpr wchar_t kRecordingBase[] = L"TarnvexRecordingBase";

// What reached the class the test window copies: its default processing.
std::vector<WPARAM>& DefaultSysCommands() {
    // A function-local static because RecordingBaseProc is a plain callback with no object to hold
    // state; the fixture clears it at the start of each test.
    static std::vector<WPARAM> commands;
    return commands;
}

// Only WM_SYSCOMMAND is recorded; every message still goes on to DefWindowProcW, so the
// superclassed window otherwise behaves like a plain window.
LRESULT CALLBACK RecordingBaseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) DefaultSysCommands().push_back(wParam);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A 300 x 200 client with 4-pixel sizing bands on every side and a 40-pixel caption band at the
// top. restorebtn starts hidden so the maximise test can see it swap with maxbtn, and both
// CloseBtn and closebtn exist so a test can show which spelling acts as the close button.
constexpr wchar_t kLayout[] =
    L"<Window size=\"300,200\" sizebox=\"4,4,4,4\" caption=\"0,0,0,40\">"
    L"<Container name=\"root\">"
    L"<Label name=\"title\" pos=\"10,5,100,35\"/>"
    L"<Button name=\"restorebtn\" pos=\"140,5,170,35\" visible=\"false\"/>"
    L"<Button name=\"maxbtn\" pos=\"180,5,210,35\"/>"
    L"<Button name=\"CloseBtn\" pos=\"220,5,250,35\"/>"
    L"<Button name=\"closebtn\" pos=\"260,5,290,35\"/>"
    L"</Container></Window>";

// A skinned window over a recording base class that keeps itself open and
// notes the WM_CLOSE and key messages it gets.
class TestSkinWindow : public WindowImplBase {
public:
    // Keeps the pointer rather than a copy, so the markup must outlive the window; the default
    // kLayout is static.
    explicit TestSkinWindow(const wchar_t* layout = kLayout) : layout_(layout) {}

    std::vector<WPARAM> closes;
    std::vector<WPARAM> keys;
    std::vector<std::string> notes;

protected:
    const wchar_t* GetWindowClassName() const override { return L"TarnvexTestSkinWindow"; }
    const wchar_t* GetSuperClassName() const override { return kRecordingBase; }
    Weft::CWeftString GetSkinFolder() override { return L""; }
    Weft::CWeftString GetSkinFile() override { return layout_; }
    // Returns 0 without calling the base, so the window stays open. wParam tells the sources apart
    // in the tests below: 1 from the close button or Escape, 0 from SC_CLOSE.
    LRESULT OnClose(UINT, WPARAM wParam, LPARAM, bool&) override {
        closes.push_back(wParam);
        return 0;
    }
    // handled stays false, so the key is not marked as consumed here; the Escape test expects both
    // this record and the close.
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) override {
        keys.push_back(wParam);
        handled = false;
        return 0;
    }

private:
    const wchar_t* layout_;
};

// A window whose own table sits in front of the base's "click" line.
class TableWindow : public TestSkinWindow {
protected:
    // Static locals keep the returned pointer valid after the call. One exact line for title and
    // two click lines with an empty control name let the test show which line wins, and
    // NotifyEntry{} ends the list.
    const Weft::NotifyTable* GetNotifyTable() const override {
        static constexpr Weft::NotifyEntry entries[] = {
            Weft::OnNotifyRecord<&TableWindow::OnA>(L"click", L"title"),
            Weft::OnNotifyRecord<&TableWindow::OnAnyFirst>(L"click", L""),
            Weft::OnNotifyRecord<&TableWindow::OnAnyLast>(L"click", L""),
            Weft::OnNotifyParams<&TableWindow::OnParams>(L"valuechanged", L""),
            Weft::NotifyEntry{},
        };
        // The base's table is linked behind the own entries, which are searched first; the notify
        // test checks that a click on maxbtn stopped here and did not maximise.
        static const Weft::NotifyTable table = {WindowImplBase::GetNotifyTable(), entries};
        return &table;
    }

private:
    void OnA(NotifyMessage&) { notes.push_back("exact"); }
    void OnAnyFirst(NotifyMessage&) { notes.push_back("first empty"); }
    void OnAnyLast(NotifyMessage& msg) { notes.push_back("last empty " + std::to_string(msg.wParam)); }
    // Bound with OnNotifyParams, so it receives the message's wParam and lParam instead of the
    // NotifyMessage.
    void OnParams(WPARAM wParam, LPARAM lParam) {
        notes.push_back("params " + std::to_string(wParam) + "," + std::to_string(lParam));
    }
};

class WindowBase : public ::testing::Test {
protected:
    // RegisterClassW fails once the class exists from an earlier test; its result is not checked,
    // so the first registration stays in use.
    WindowBase() {
        Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        WNDCLASSW base = {};
        base.lpfnWndProc = RecordingBaseProc;
        base.hInstance = ::GetModuleHandleW(nullptr);
        base.lpszClassName = kRecordingBase;
        ::RegisterClassW(&base);
        DefaultSysCommands().clear();
    }
    // Runs before the members are destroyed, so windows go while the main-thread and layout-class
    // scopes still hold. Each window is destroyed before its object is deleted, and the pump then
    // handles what the destruction left behind, with no extra wait.
    ~WindowBase() override {
        for (WindowImplBase* window : windows_) {
            if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
            delete window;
        }
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
    }

    // The DPI mode is set before CreateDefault so the window is built with it. The pump waits for
    // the manager's first layout, so controls have their positions before a test hit tests or
    // clicks them.
    template <typename Window>
    Window* Open(unsigned dpiMode = WindowImplBase::kDpiOff) {
        auto* window = new Window();
        windows_.push_back(window);
        window->SetDpiMode(dpiMode);
        EXPECT_NE(window->CreateDefault(nullptr, L"skin", WS_POPUP, 0), nullptr);
        ::SetWindowPos(window->GetHWND(), nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        window->ShowWindow(true, false);
        Weft::CWindowManagerUI& manager = window->GetManager();
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return !manager.IsUpdateNeeded(); }));
        return window;
    }
    // WM_NCHITTEST takes screen coordinates, so the client point is converted first and the
    // message is sent straight to the window procedure.
    static LRESULT HitTest(WindowImplBase* window, int x, int y) {
        POINT point = {x, y};
        ::ClientToScreen(window->GetHWND(), &point);
        return ::SendMessageW(window->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    }
    // Sends the click notification through the manager to the control found by name, with no mouse
    // input involved.
    static void Click(WindowImplBase* window, const wchar_t* name) {
        Weft::CWindowManagerUI& manager = window->GetManager();
        manager.SendNotify(manager.FindSharedName(name), L"click");
    }
    // Posts the messages and runs the toolkit's loop until they are handled.
    static void RunLoop(HWND window, const std::vector<UINT>& keys) {
        // WM_QUIT is posted after the keys and is only retrieved once the posted messages ahead of
        // it are taken, so the loop handles every key and then returns.
        for (UINT key : keys)
            ::PostMessageW(window, WM_KEYDOWN, key, 0);
        ::PostQuitMessage(0);
        Weft::CWindowManagerUI::MessageLoop();
    }

    tarnvex::test::ScopedMainThread mainThread;
    toolkit_test::ScopedLayoutClasses classes;

private:
    // Filled by Open and emptied of windows by the destructor, which destroys and deletes each
    // one.
    std::vector<WindowImplBase*> windows_;
};

// With 4-pixel bands, x below 4 or at least 296 and y below 4 or at least 196 are sizing edges and
// corners. So (150,3) is HTTOP, while (150,5) falls in the 40-pixel caption. Inside the caption,
// closebtn at (270,20) answers HTCLIENT, while the title label at (50,20) stays HTCAPTION.
TEST_F(WindowBase, HitTestBandsAndCaption) {
    TestSkinWindow* window = Open<TestSkinWindow>();
    RECT client = {};
    ::GetClientRect(window->GetHWND(), &client);
    ASSERT_EQ(client.right, 300);
    ASSERT_EQ(client.bottom, 200);
    struct Case {
        POINT point;
        LRESULT expected;
    } cases[] = {
        {{1, 1}, HTTOPLEFT},    {{150, 1}, HTTOP},           {{150, 3}, HTTOP},      {{150, 5}, HTCAPTION},
        {{1, 100}, HTLEFT},     {{298, 100}, HTRIGHT},       {{298, 1}, HTTOPRIGHT}, {{1, 198}, HTBOTTOMLEFT},
        {{150, 198}, HTBOTTOM}, {{298, 198}, HTBOTTOMRIGHT}, {{270, 20}, HTCLIENT},  {{50, 20}, HTCAPTION},
        {{150, 100}, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTest(window, c.point.x, c.point.y), c.expected) << c.point.x << "," << c.point.y;

    // Under the old box (1,6) was HTLEFT. HTTOPLEFT shows that the new 8-pixel top band is read on
    // the next hit test, while the middle of the top edge at y 6 is still expected as caption.
    window->GetManager().SetSizeBox({4, 8, 4, 4});
    EXPECT_EQ(HitTest(window, 150, 6), HTCAPTION);
    EXPECT_EQ(HitTest(window, 1, 6), HTTOPLEFT);

    ::ShowWindow(window->GetHWND(), SW_MAXIMIZE);
    ASSERT_TRUE(::IsZoomed(window->GetHWND()));
    ::GetClientRect(window->GetHWND(), &client);
    // Maximised, the corner at (1,1) is caption rather than a sizing corner, and the far corner is
    // client.
    EXPECT_EQ(HitTest(window, 1, 1), HTCAPTION);
    EXPECT_EQ(HitTest(window, client.right - 1, client.bottom - 1), HTCLIENT);
}

// Both spellings are clicked, but only one close with wParam 1 is expected, so only the lowercase
// closebtn acts. The test pumps until the close arrives rather than checking at once.
TEST_F(WindowBase, CaptionButtonsByExactName) {
    TestSkinWindow* window = Open<TestSkinWindow>();
    Click(window, L"CloseBtn");
    Click(window, L"closebtn");
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return !window->closes.empty(); }));
    EXPECT_EQ(window->closes, (std::vector<WPARAM>{1}));

    CControlUI* maximize = window->GetManager().FindSharedName(L"maxbtn");
    CControlUI* restore = window->GetManager().FindSharedName(L"restorebtn");
    // maxbtn maximises the window, hides itself and shows restorebtn; restorebtn undoes all three.
    Click(window, L"maxbtn");
    EXPECT_TRUE(::IsZoomed(window->GetHWND()));
    EXPECT_FALSE(maximize->IsVisible());
    EXPECT_TRUE(restore->IsVisible());
    Click(window, L"restorebtn");
    EXPECT_FALSE(::IsZoomed(window->GetHWND()));
    EXPECT_TRUE(maximize->IsVisible());
    EXPECT_FALSE(restore->IsVisible());
}

// Return does not close. Escape closes with wParam 1, and OnKeyDown saw both keys in order.
TEST_F(WindowBase, EscapeClosesAndStillReachesTheWindow) {
    TestSkinWindow* window = Open<TestSkinWindow>();
    RunLoop(window->GetHWND(), {VK_RETURN});
    EXPECT_TRUE(window->closes.empty());
    RunLoop(window->GetHWND(), {VK_ESCAPE});
    EXPECT_EQ(window->closes, (std::vector<WPARAM>{1}));
    EXPECT_EQ(window->keys, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE}));
}

// SC_CLOSE becomes OnClose with wParam 0 and is kept from default processing. SC_CLOSE | 1 is not
// the exact value, so it falls through unchanged to the recording base procedure.
TEST_F(WindowBase, OnlyTheExactCloseCommandIsCaught) {
    TestSkinWindow* window = Open<TestSkinWindow>();
    ::SendMessageW(window->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(window->closes, (std::vector<WPARAM>{0}));
    EXPECT_TRUE(DefaultSysCommands().empty());
    ::SendMessageW(window->GetHWND(), WM_SYSCOMMAND, SC_CLOSE | 1, 0);
    EXPECT_EQ(DefaultSysCommands(), (std::vector<WPARAM>{SC_CLOSE | 1}));
}

// 144 DPI is 1.5 times 96, and the suggested rectangle is 450 x 300 (550 - 100 by 420 - 120).
// kDpiFollow takes it, while kDpiOff and kDpiFixedSize keep 300 x 200. Of the three modes, only
// kDpiFixedSize also pins the maximum track width and minimum track height to that size.
TEST_F(WindowBase, DpiModesAndTheRememberedSize) {
    struct Case {
        unsigned mode;
        SIZE expected;
    } cases[] = {{WindowImplBase::kDpiOff, {300, 200}},
                 {WindowImplBase::kDpiFollow, {450, 300}},
                 {WindowImplBase::kDpiFixedSize, {300, 200}}};
    for (const Case& c : cases) {
        // Each case opens its own window; the fixture destroys all three at the end.
        TestSkinWindow* window = Open<TestSkinWindow>(c.mode);
        RECT suggested = {100, 120, 550, 420};
        ::SendMessageW(window->GetHWND(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        RECT now = {};
        ::GetWindowRect(window->GetHWND(), &now);
        EXPECT_EQ(now.right - now.left, c.expected.cx) << c.mode;
        EXPECT_EQ(now.bottom - now.top, c.expected.cy) << c.mode;
        MINMAXINFO info = {};
        ::SendMessageW(window->GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        const bool fixed = c.mode == WindowImplBase::kDpiFixedSize;
        EXPECT_EQ(info.ptMaxTrackSize.x == 300 && info.ptMinTrackSize.y == 200, fixed) << c.mode;
    }
}

// The title click hits the exact line. The maxbtn click matches both empty-name lines and the last
// one wins, giving "last empty 2". valuechanged passes 3 and 4 to OnParams, and "Click" with a
// capital adds no note.
TEST_F(WindowBase, NotifyTablesTakeTheExactLineElseTheLastForAnyControl) {
    TableWindow* window = Open<TableWindow>();
    Weft::CWindowManagerUI& manager = window->GetManager();
    manager.SendNotify(manager.FindSharedName(L"title"), L"click", 1);
    manager.SendNotify(manager.FindSharedName(L"maxbtn"), L"click", 2);
    manager.SendNotify(manager.FindSharedName(L"title"), L"valuechanged", 3, 4);
    manager.SendNotify(manager.FindSharedName(L"title"), L"Click", 5);
    EXPECT_EQ(window->notes, (std::vector<std::string>{"exact", "last empty 2", "params 3,4"}));
    // The window's own line took the click: the base's did not maximise.
    EXPECT_FALSE(::IsZoomed(window->GetHWND()));
}

// Takes over an existing window and notes what it sees.
class Subclasser : public Weft::CWindowWnd {
public:
    int seen = 0;
    HWND finalWindow = nullptr;

protected:
    const wchar_t* GetWindowClassName() const override { return L"TarnvexUnusedClass"; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_APP + 5) ++seen;
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }
    // Records the handle passed as the window goes; checked after DestroyWindow.
    void OnFinalMessage(HWND window) override { finalWindow = window; }
};

// Subclass(nullptr) is refused with nullptr. While subclassed, HandleMessage counts WM_APP + 5 and
// forwards everything, so the static control still stores its text. After Unsubclass the second
// WM_APP + 5 is not counted. Once subclassed again, destroying the window reaches OnFinalMessage
// with its handle and clears GetHWND.
TEST_F(WindowBase, SubclassingRoutesUntilUndoneOrTheWindowGoes) {
    const HWND target = ::CreateWindowExW(0, L"STATIC", L"before", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    Subclasser subclasser;
    EXPECT_EQ(subclasser.Subclass(nullptr), nullptr);
    ASSERT_EQ(subclasser.Subclass(target), target);
    ::SendMessageW(target, WM_APP + 5, 0, 0);
    // The static control's own procedure still runs behind it.
    ::SetWindowTextW(target, L"after");
    wchar_t text[16] = {};
    ::GetWindowTextW(target, text, 16);
    EXPECT_STREQ(text, L"after");
    subclasser.Unsubclass();
    ::SendMessageW(target, WM_APP + 5, 0, 0);
    EXPECT_EQ(subclasser.seen, 1);

    ASSERT_EQ(subclasser.Subclass(target), target);
    ::DestroyWindow(target);
    EXPECT_EQ(subclasser.finalWindow, target);
    EXPECT_EQ(subclasser.GetHWND(), nullptr);
}

// A window that closes the usual way.
class ClosingWindow : public WindowImplBase {
protected:
    const wchar_t* GetWindowClassName() const override { return L"TarnvexClosingSkinWindow"; }
    Weft::CWeftString GetSkinFolder() override { return L""; }
    Weft::CWeftString GetSkinFile() override { return kLayout; }
};

// Close(5) is asked for before ShowModal starts. The modal loop still ends with 5, the window is
// gone and the owner is left enabled.
TEST_F(WindowBase, ModalLoopAnswersTheCloseCodeAndFreesTheOwner) {
    TestSkinWindow* owner = Open<TestSkinWindow>();
    ClosingWindow modal;
    ASSERT_NE(modal.CreateDefault(owner->GetHWND(), L"modal", WS_POPUP, 0), nullptr);
    modal.Close(5);
    EXPECT_EQ(modal.ShowModal(), 5u);
    EXPECT_FALSE(::IsWindow(modal.GetHWND()));
    EXPECT_TRUE(::IsWindowEnabled(owner->GetHWND()));
}

// The centred window is 300 x 200, like its owner. An owner at left + 200 gives the same spot. An
// owner at right - 100 would push the window 200 pixels past the right edge, so it is pulled to
// right - 300. An owner at left - 250, top - 150 is clamped to the work area's top-left corner.
TEST_F(WindowBase, CenteringOnTheOwnerStaysInsideTheWorkArea) {
    TestSkinWindow* owner = Open<TestSkinWindow>();
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(owner->GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    ClosingWindow centred;
    ASSERT_NE(centred.CreateDefault(owner->GetHWND(), L"centred", WS_POPUP, 0), nullptr);
    struct Case {
        POINT ownerAt;
        POINT expected;
    } cases[] = {
        {{work.left + 200, work.top + 100}, {work.left + 200, work.top + 100}},
        {{work.right - 100, work.top + 100}, {work.right - 300, work.top + 100}},
        {{work.left - 250, work.top - 150}, {work.left, work.top}},
    };
    for (const Case& c : cases) {
        ::SetWindowPos(owner->GetHWND(), nullptr, c.ownerAt.x, c.ownerAt.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        centred.CenterWindow();
        RECT now = {};
        ::GetWindowRect(centred.GetHWND(), &now);
        EXPECT_EQ(now.left, c.expected.x) << c.ownerAt.x;
        EXPECT_EQ(now.top, c.expected.y) << c.ownerAt.y;
    }
    ::DestroyWindow(centred.GetHWND());
}

// A plain framed window of the toolkit's own class.
class FramedWindow : public Weft::CWindowWnd {
protected:
    const wchar_t* GetWindowClassName() const override { return L"TarnvexFramedTestWindow"; }
};

// GetClientRect gives a rectangle at 0,0, so right and bottom are the width and height.
SIZE ClientSize(HWND window) {
    RECT client = {};
    ::GetClientRect(window, &client);
    return {client.right, client.bottom};
}

TEST_F(WindowBase, ResizingTheClientKeepsThePositionAndTheFrame) {
    FramedWindow framed;
    ASSERT_NE(framed.Create(nullptr, L"framed", WS_OVERLAPPEDWINDOW, 0, 40, 50, 300, 200), nullptr);
    TestSkinWindow* skinned = Open<TestSkinWindow>();
    for (HWND window : {framed.GetHWND(), skinned->GetHWND()}) {
        // Picks the object that owns the current handle; the static_cast gives both branches of
        // the conditional the same type.
        Weft::CWindowWnd& owner = window == framed.GetHWND() ? static_cast<Weft::CWindowWnd&>(framed) : *skinned;
        RECT before = {};
        ::GetWindowRect(window, &before);
        // The frame is the window size minus the client size, measured once per window before any
        // resize, and each resize must keep it.
        const SIZE frame = {before.right - before.left - ClientSize(window).cx,
                            before.bottom - before.top - ClientSize(window).cy};
        // -1 keeps that side's current size, so widths run 250, 250, 180 and heights 150, 120,
        // 120. ResizeClientScaled(100, -1) gives 150 under the 1.5 scale, while ResizeClient
        // ignores scaling.
        struct Case {
            void (*resize)(Weft::CWindowWnd&);
            SIZE client;
        } cases[] = {
            {[](Weft::CWindowWnd& w) { w.ResizeClient(250, 150); }, {250, 150}},
            {[](Weft::CWindowWnd& w) { w.ResizeClient(-1, 120); }, {250, 120}},
            {[](Weft::CWindowWnd& w) { w.ResizeClient(180, -1); }, {180, 120}},
            {[](Weft::CWindowWnd& w) { w.ResizeClientScaled(100, -1); }, {150, 120}},
        };
        for (const Case& c : cases) {
            // Scaling is on at 1.5 only around the resize call and is reset at once, so the checks
            // and later tests see 1.0.
            Weft::SetDpiScaling(true);
            Weft::SetDpiScale(1.5f);
            c.resize(owner);
            Weft::SetDpiScaling(false);
            Weft::SetDpiScale(1.0f);
            const SIZE client = ClientSize(window);
            EXPECT_EQ(client.cx, c.client.cx) << c.client.cx;
            EXPECT_EQ(client.cy, c.client.cy) << c.client.cy;
            RECT now = {};
            ::GetWindowRect(window, &now);
            EXPECT_EQ(now.left, before.left);
            EXPECT_EQ(now.top, before.top);
            EXPECT_EQ(now.right - now.left - client.cx, frame.cx);
            EXPECT_EQ(now.bottom - now.top - client.cy, frame.cy);
        }
    }
    ::DestroyWindow(framed.GetHWND());
}

// Named messages return their name. Any other value gives 0x and at least four uppercase hex
// digits, more when needed, as 0x12345 shows, and WM_GETTEXT is among the unnamed. The loop counts
// every value below 0x10000 whose name does not start with 0x.
TEST(WindowMessageNames, FiftyThreeCommonMessagesByNameOthersAsNumbers) {
    struct Case {
        UINT message;
        const wchar_t* name;
    } cases[] = {{WM_SETCURSOR, L"WM_SETCURSOR"}, {WM_GETTEXTLENGTH, L"WM_GETTEXTLENGTH"},
                 {WM_PAINT, L"WM_PAINT"},         {WM_NCDESTROY, L"WM_NCDESTROY"},
                 {WM_GETTEXT, L"0x000D"},         {WM_USER, L"0x0400"},
                 {WM_APP + 1, L"0x8001"},         {0x12345, L"0x12345"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(Weft::GetWindowMessageName(c.message)), c.name) << c.message;
    int named = 0;
    for (UINT message = 0; message < 0x10000; ++message) {
        if (Weft::GetWindowMessageName(message).Left(2) != L"0x") ++named;
    }
    EXPECT_EQ(named, 53);
}

// The child program is looked for next to this test's executable and writes its log to the given
// path; exit code 1 shows the window ended it. The same markup is then built here to get the
// builder's own error text, which must appear in the log along with the cannot-be-built phrase.
TEST_F(WindowBase, ALayoutThatCannotBeBuiltEndsTheProcessWithItsError) {
    tarnvex::test::TempFolder folder;
    const std::wstring log = folder.path() + L"\\child.log";
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program(self);
    program = program.substr(0, program.rfind(L'\\') + 1) + L"toolkit_window_base_child.exe";
    tarnvex::test::ChildProcess child(program, {log});
    ASSERT_TRUE(child.started()) << child.startError();
    EXPECT_EQ(child.WaitForExit(), 1u);

    Weft::CLayoutBuilder builder;
    ASSERT_EQ(builder.Create(L"<Window><Broken"), nullptr);
    wchar_t message[1024] = {};
    builder.GetErrorMessage(message, 1023);
    const std::string text = tarnvex::test::ReadFileBytes(log);
    EXPECT_NE(text.find("cannot be built"), std::string::npos) << text;
    std::string expected;
    // Each character is cut to its low byte so it can be searched for in the byte log.
    for (const wchar_t* c = message; *c != L'\0'; ++c)
        expected += static_cast<char>(*c);
    EXPECT_FALSE(expected.empty());
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

}  // namespace
