/*
 * Tests a window manager's notification delivery, focus changes, control lookup by name and class,
 * native-window registration and the pool of window timer ids it hands to controls. Each fixture
 * builds a small tree of controls, attaches it as the manager's root and watches the outcome
 * through a Log registered as a notifier. Queued notifications only arrive once TestWindow::Pump
 * drains the message queue, so tests send, check that nothing arrived yet, then pump. The timer
 * tests never wait for real ticks: they call HandleTimer with window timer ids directly, as
 * WM_TIMER would.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::CControlUI;
using Weft::NotifyMessage;

// Writes every notification and focus event it sees, in order.
struct Log : Weft::INotifyUI {
    // Each line reads "who:type@sender/wParam", with "@null" when the message carries no sender,
    // so tests can compare whole delivery sequences as string vectors.
    void Notify(NotifyMessage& msg) override {
        lines.push_back(who + ":" + Text(msg.sType) + (msg.pSender ? "@" + Text(msg.pSender->GetName()) : "@null") +
                        "/" + std::to_string(msg.wParam));
        // Timer notifications are also grouped by sender, keeping each wParam, so a test can check
        // which of its own timer ids a control was ticked with.
        if (msg.sType == L"timer") ticks[msg.pSender].push_back(static_cast<UINT>(msg.wParam));
    }
    // Narrows each wide character to one byte by truncation, which is only faithful for ASCII
    // names; the argument must not be null.
    static std::string Text(const wchar_t* text) {
        std::string out;
        for (; *text != L'\0'; ++text)
            out += static_cast<char>(*text);
        return out;
    }
    // Prefix for every line, so two logs registered on one manager can be told apart.
    std::string who = "notifier";
    std::vector<std::string> lines;
    // Keyed by the sender pointer; a timer message without a sender is filed under nullptr.
    std::map<CControlUI*, std::vector<UINT>> ticks;
};

// A control that logs the focus events it receives and its notifications.
class LoggedControl : public CControlUI {
public:
    // Hooks OnOwnNotify into the control's own OnNotify, so every notification sent for this
    // control is logged as "delegate:type" next to the notifier lines.
    LoggedControl(Log& log, const wchar_t* name) : log_(log) {
        SetName(name);
        OnNotify += Weft::CDelegate<LoggedControl, LoggedControl>(this, &LoggedControl::OnOwnNotify);
    }
    // Focus events are logged before the base class handles them, which puts "event:" lines ahead
    // of the notifications that handling produces.
    void DoEvent(Weft::ControlEvent& event) override {
        if (event.Type == Weft::kEventKillFocus) log_.lines.push_back("event:kill@" + Log::Text(GetName()));
        if (event.Type == Weft::kEventSetFocus) log_.lines.push_back("event:set@" + Log::Text(GetName()));
        CControlUI::DoEvent(event);
    }

private:
    // Returns true after logging; the tests only check that the line appears, in order with the
    // notifier lines.
    bool OnOwnNotify(void* param) {
        auto* msg = static_cast<NotifyMessage*>(param);
        log_.lines.push_back("delegate:" + Log::Text(msg->sType));
        return true;
    }
    Log& log_;
};

// Each test starts with root holding first and second, attached to the manager, with log
// registered as a notifier.
class WindowControls : public ::testing::Test {
protected:
    // window is built from manager, so manager must be declared before it; log is a later member,
    // but the constructor body runs only after every member exists.
    WindowControls() : window(manager, false) {
        manager.AddNotifier(&log);
        root = new toolkit_test::TestContainer;
        root->SetName(L"root");
        first = new LoggedControl(log, L"first");
        second = new LoggedControl(log, L"second");
        root->Add(first);
        root->Add(second);
        manager.AttachDialog(root);
    }
    // Members are destroyed in reverse order, log before window and manager, so the notifier is
    // unregistered here to keep the manager from holding a pointer to a destroyed Log.
    ~WindowControls() override { manager.RemoveNotifier(&log); }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window;
    Log log;
    toolkit_test::TestContainer* root = nullptr;
    LoggedControl* first = nullptr;
    LoggedControl* second = nullptr;
};

// A second notifier, added after log, shows that notifiers receive a message in the order they
// were added, after the sender's delegate.
TEST_F(WindowControls, DelegatesThenNotifiersInOrder) {
    Log later;
    later.who = "later";
    manager.AddNotifier(&later);
    // Not queued, so delivery completes before SendNotify returns.
    manager.SendNotify(first, L"click", 7, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"delegate:click", "notifier:click@first/7"}));
    EXPECT_EQ(later.lines, (std::vector<std::string>{"later:click@first/7"}));
    manager.RemoveNotifier(&later);
}

// With repeats disallowed, two queued "textchanged" messages from one sender collapse into one
// carrying the last wParam, 2; with repeats allowed both arrive, 1 then 2.
TEST_F(WindowControls, QueuedNotificationsCoalesceUnlessRepeatsAreAllowed) {
    struct Case {
        bool repeat;
        std::vector<std::string> expected;
    } cases[] = {{false, {"delegate:textchanged", "notifier:textchanged@first/2"}},
                 {true,
                  {"delegate:textchanged", "notifier:textchanged@first/1", "delegate:textchanged",
                   "notifier:textchanged@first/2"}}};
    // The log is cleared each round; each case must leave the queue empty, which its Pump does.
    for (const Case& c : cases) {
        log.lines.clear();
        manager.SendNotify(first, L"textchanged", 1, 0, true, c.repeat);
        manager.SendNotify(first, L"textchanged", 2, 0, true, c.repeat);
        // Queued messages are not delivered until the message queue is pumped.
        EXPECT_TRUE(log.lines.empty());
        toolkit_test::TestWindow::Pump();
        EXPECT_EQ(log.lines, c.expected) << "repeat " << c.repeat;
    }
}

// A queued message whose sender left the tree still reaches the notifiers, with a null sender and
// without a delegate call, and does not block the messages queued after it.
TEST_F(WindowControls, QueuedNotificationOfADeletedSenderIsDeliveredWithoutASender) {
    manager.SendNotify(first, L"textchanged", 1, 0, true, false);
    manager.SendNotify(second, L"textchanged", 2, 0, true, false);
    // The queue holds messages from two different senders, so coalescing does not merge them.
    root->Remove(first, false);
    toolkit_test::TestWindow::Pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"notifier:textchanged@null/1", "delegate:textchanged",
                                                   "notifier:textchanged@second/2"}));
}

// Records the system-key and timer events it receives.
class SystemKeyControl : public CControlUI {
public:
    void DoEvent(Weft::ControlEvent& event) override {
        // Events are copied into the vector, so the test can read them after DoEvent returns.
        if (event.Type == Weft::kEventSysKey || event.Type == Weft::kEventTimer) events.push_back(event);
        CControlUI::DoEvent(event);
    }
    std::vector<Weft::ControlEvent> events;
};

// The manager builds wKeyState from the keyboard state of the moment, both for a WM_SYSKEYDOWN it
// forwards to the focused control and for a timer event.
TEST_F(WindowControls, ASystemKeyAndATimerCarryTheKeysAndButtonsDownNow) {
    auto* focused = new SystemKeyControl;
    root->Add(focused);
    manager.SetFocus(focused, false);
    ASSERT_EQ(manager.GetFocus(), focused);
    // The thread's real keyboard state is saved and written back after the loop, so later tests do
    // not see forced keys.
    BYTE saved[256] = {};
    ::GetKeyboardState(saved);
    struct Case {
        std::vector<int> down;
        WORD state;
    } cases[] = {{{}, 0},
                 {{VK_SHIFT, VK_MENU}, MK_SHIFT | 0x20},
                 {{VK_LBUTTON, VK_RBUTTON, VK_CONTROL}, MK_LBUTTON | MK_RBUTTON | MK_CONTROL}};
    // Each case forces a set of keys down, then checks the system-key event and a timer event
    // against the same expected mask.
    for (const Case& c : cases) {
        // A high bit of 0x80 in a keyboard-state entry marks that key as down; every other key
        // stays up.
        BYTE keys[256] = {};
        for (int key : c.down)
            keys[key] = 0x80;
        ::SetKeyboardState(keys);
        focused->events.clear();
        LRESULT result = 0;
        // PreMessageHandler is expected to return false for a system key, leaving the message
        // unhandled while the focused control still receives a kEventSysKey event.
        EXPECT_FALSE(manager.PreMessageHandler(WM_SYSKEYDOWN, 'F', 0x20210001, result));
        ASSERT_EQ(focused->events.size(), 1u);
        const Weft::ControlEvent& event = focused->events.front();
        EXPECT_EQ(event.wKeyState, c.state) << c.state;
        EXPECT_EQ(event.chKey, L'F');
        // The event carries the character in chKey and leaves wParam and lParam zero rather than
        // copying the raw message values.
        EXPECT_EQ(event.wParam, 0u);
        EXPECT_EQ(event.lParam, 0);

        focused->events.clear();
        // A 1 ms timer is set, then real messages are pumped until its event arrives; the timer is
        // killed before checking, so it cannot tick into the next case.
        ASSERT_TRUE(manager.SetTimer(focused, 7, 1));
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return !focused->events.empty(); }));
        manager.KillTimer(focused, 7);
        ASSERT_FALSE(focused->events.empty());
        EXPECT_EQ(focused->events.front().Type, Weft::kEventTimer);
        EXPECT_EQ(focused->events.front().wParam, 7u);
        EXPECT_EQ(focused->events.front().wKeyState, c.state) << c.state;
    }
    ::SetKeyboardState(saved);
}

// Runs without a fixture: the static plugin list and HSL values are read before any manager
// exists.
TEST(WindowManagerSettings, PluginsHslAndThePaintFlag) {
    tarnvex::test::ScopedMainThread mainThread;
    EXPECT_TRUE(Weft::CWindowManagerUI::GetPlugins().empty());
    short hue = 0;
    short saturation = 0;
    short lightness = 0;
    // The test expects GetHSL to return false while still writing 180, 100 and 100 through its
    // pointers.
    EXPECT_FALSE(Weft::CWindowManagerUI::GetHSL(&hue, &saturation, &lightness));
    EXPECT_EQ(hue, 180);
    EXPECT_EQ(saturation, 100);
    EXPECT_EQ(lightness, 100);
    Weft::CWindowManagerUI manager;
    EXPECT_FALSE(manager.IsInPaint());
    manager.SetInPaint(true);
    EXPECT_TRUE(manager.IsInPaint());
    manager.SetInPaint(false);
    EXPECT_FALSE(manager.IsInPaint());
    EXPECT_EQ(manager.GetOffscreenBitmap(), nullptr);
}

// A removed subtree handed to delayed cleanup must release focus and names at once, not when the
// cleanup runs.
TEST_F(WindowControls, ATreeLeftForTheCleanUpTakesItsFocusedChildAlong) {
    auto* branch = new toolkit_test::TestContainer;
    auto* leaf = new LoggedControl(log, L"leaf");
    branch->Add(leaf);
    root->Add(branch);
    manager.SetFocus(leaf, false);
    // The second argument is true here, unlike the removals elsewhere, and the subtree is then
    // queued for delayed cleanup.
    root->Remove(branch, true);
    manager.AddDelayedCleanup(branch);
    // Focus on leaf is cleared as soon as its subtree is queued, and its name is unregistered at
    // the same time.
    EXPECT_EQ(manager.GetFocus(), nullptr);
    EXPECT_EQ(manager.FindSharedName(L"leaf"), nullptr);
    toolkit_test::TestWindow::Pump();
    log.lines.clear();
    // After the cleanup has run, focusing first logs no "event:kill@leaf", so the manager no
    // longer points at the cleaned-up leaf.
    manager.SetFocus(first, false);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"event:set@first", "delegate:setfocus", "notifier:setfocus@first/0"}));
}

// Attaching a new root discards queued notifications and the names of the old tree, and registers
// the new root's name.
TEST_F(WindowControls, AttachingANewRootDropsTheQueueAndNames) {
    manager.SendNotify(first, L"textchanged", 1, 0, true, false);
    EXPECT_EQ(manager.FindSharedName(L"first"), first);
    auto* other = new toolkit_test::TestContainer;
    other->SetName(L"other");
    manager.AttachDialog(other);
    EXPECT_EQ(manager.FindSharedName(L"first"), nullptr);
    EXPECT_EQ(manager.FindSharedName(L"other"), other);
    toolkit_test::TestWindow::Pump();
    // The "textchanged" queued for first is never delivered, even after a pump.
    EXPECT_TRUE(log.lines.empty());
}

// The full focus protocol, traced through the log: set, no-op on the same control, move, and a
// refused move to a disabled control.
TEST_F(WindowControls, FocusEventsAndNotificationsInOrder) {
    manager.SetFocus(first, false);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"event:set@first", "delegate:setfocus", "notifier:setfocus@first/0"}));
    log.lines.clear();
    // Focusing the control that already has focus sends no events and no notifications.
    manager.SetFocus(first, false);
    EXPECT_TRUE(log.lines.empty());
    manager.SetFocus(second, false);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"event:kill@first", "delegate:killfocus", "notifier:killfocus@first/0",
                                        "event:set@second", "delegate:setfocus", "notifier:setfocus@second/0"}));
    EXPECT_FALSE(first->IsFocused());
    EXPECT_TRUE(second->IsFocused());
    log.lines.clear();
    // A disabled control cannot take focus: the old focus is killed and the manager ends with no
    // focused control.
    first->SetEnabled(false);
    manager.SetFocus(first, false);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"event:kill@second", "delegate:killfocus", "notifier:killfocus@second/0"}));
    EXPECT_EQ(manager.GetFocus(), nullptr);
}

// Lookups search the whole tree when the parent is null.
TEST_F(WindowControls, NamesFindAndRename) {
    // Name lookup ignores case: "SECOND" finds second.
    EXPECT_EQ(manager.FindSubControlByName(nullptr, L"SECOND"), second);
    // The class "*" matches any control, and index 0 picks the first match in tree order, which is
    // first.
    EXPECT_EQ(manager.FindSubControlByClass(nullptr, L"*", 0), first);
    EXPECT_EQ(manager.FindSubControlByClass(nullptr, L"Control", 5), nullptr);
    // Both LoggedControls match the class "Control", giving two results; index 5 above lies past
    // the end and gives null.
    EXPECT_EQ(manager.FindSubControlsByClass(nullptr, L"Control")->GetSize(), 2);
    // Renaming to a name already in use fails and leaves the control's name as it was.
    EXPECT_FALSE(manager.RenameControl(first, L"second"));
    EXPECT_EQ(std::wstring(first->GetName()), L"first");
    EXPECT_TRUE(manager.RenameControl(first, L"renamed"));
    EXPECT_EQ(manager.FindSharedName(L"renamed"), first);
    EXPECT_EQ(manager.FindSharedName(L"first"), nullptr);
}

// A native window can be registered once, to one non-null control, until it is removed or a new
// root is attached.
TEST_F(WindowControls, NativeWindowsOncePerWindowUntilANewRoot) {
    const HWND child = window.hwnd();
    // A null control is refused.
    EXPECT_FALSE(manager.AddNativeWindow(nullptr, child));
    EXPECT_TRUE(manager.AddNativeWindow(first, child));
    // The same HWND under a second control is refused, and the count stays at one.
    EXPECT_FALSE(manager.AddNativeWindow(second, child));
    EXPECT_EQ(manager.GetNativeWindowCount(), 1);
    EXPECT_TRUE(manager.RemoveNativeWindow(child));
    EXPECT_FALSE(manager.RemoveNativeWindow(child));
    EXPECT_TRUE(manager.AddNativeWindow(first, child));
    // Attaching a new root clears every registered native window.
    manager.AttachDialog(new toolkit_test::TestContainer);
    EXPECT_EQ(manager.GetNativeWindowCount(), 0);
}

// A bare root with no names, and log counting the ticks each control receives; controls come from
// NewControl.
class WindowTimers : public ::testing::Test {
protected:
    WindowTimers() : window(manager, false) {
        manager.AddNotifier(&log);
        root = new toolkit_test::TestContainer;
        manager.AttachDialog(root);
    }
    ~WindowTimers() override { manager.RemoveNotifier(&log); }

    // Each control goes straight into root, since a timer belongs to a control in the attached
    // tree.
    CControlUI* NewControl() {
        auto* control = new CControlUI;
        root->Add(control);
        return control;
    }
    // Hands every window timer id to the manager once, as WM_TIMER would.
    void TickAll() {
        // Ids 0 to 254 are every window timer id the IdsRunFromSeventeen test finds in use; each
        // call may deliver a tick for whichever control holds that id.
        for (UINT id = 0; id < 255; ++id)
            manager.HandleTimer(id, 0);
    }

    // Long enough that no real tick arrives during a test.
    static constexpr UINT kElapse = 3600 * 1000;
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window;
    Log log;
    toolkit_test::TestContainer* root = nullptr;
};

// A control's timer id, 5, is separate from the window timer id it runs on; the first timer set
// here is expected on window id 17.
TEST_F(WindowTimers, RunningTimerIsKeptAndAKilledOneRestartsOnItsId) {
    CControlUI* control = NewControl();
    EXPECT_TRUE(manager.SetTimer(control, 5, kElapse));
    // A second SetTimer for a running id fails and does not replace its elapse.
    EXPECT_FALSE(manager.SetTimer(control, 5, 10));
    // The tick is delivered as a "timer" notification whose wParam is the control's own id, 5, not
    // 17.
    manager.HandleTimer(17, 0);
    EXPECT_EQ(log.ticks[control], (std::vector<UINT>{5}));
    EXPECT_TRUE(manager.KillTimer(control, 5));
    EXPECT_FALSE(manager.KillTimer(control, 5));
    // After KillTimer no tick arrives for window id 17 and the control still has one tick.
    manager.HandleTimer(17, 0);
    EXPECT_EQ(log.ticks[control].size(), 1u);
    // Setting id 5 again after the kill succeeds and runs on window id 17 once more.
    EXPECT_TRUE(manager.SetTimer(control, 5, kElapse));
    manager.HandleTimer(17, 0);
    EXPECT_EQ(log.ticks[control], (std::vector<UINT>{5, 5}));
}

// Traced from the test: 239 timers take window ids 17 to 254 and then 0, 16 more fill 1 to 16, and
// the pool of 255 ids is then full.
TEST_F(WindowTimers, IdsRunFromSeventeenAndWrapToZero) {
    std::vector<CControlUI*> controls;
    // Every control uses its own id 1; the window ids differ because each is a different control.
    for (int i = 0; i < 239; ++i) {
        controls.push_back(NewControl());
        ASSERT_TRUE(manager.SetTimer(controls.back(), 1, kElapse)) << i;
    }
    manager.HandleTimer(17, 0);
    // Window id 0 reaches the last of the 239 timers, which shows the wrap from 254 back to 0.
    manager.HandleTimer(0, 0);
    EXPECT_EQ(log.ticks[controls.front()].size(), 1u);
    EXPECT_EQ(log.ticks[controls.back()].size(), 1u);
    // The 16 ids below 17 are still free after the wrap.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(manager.SetTimer(NewControl(), 1, kElapse)) << i;
    // With 255 window timers in use the next SetTimer fails.
    EXPECT_FALSE(manager.SetTimer(NewControl(), 1, kElapse));
}

// 200 live timers leave 55 free window ids, so 500 passing timers can only all succeed if each
// removal from the tree frees its id for reuse.
TEST_F(WindowTimers, EveryLiveTimerGetsOnlyItsOwnTicksAfterManyComeAndGo) {
    std::vector<CControlUI*> live;
    for (UINT i = 0; i < 200; ++i) {
        live.push_back(NewControl());
        ASSERT_TRUE(manager.SetTimer(live.back(), 1000 + i, kElapse));
    }
    // Each passing control takes an id and leaves the tree at once, without killing its timer.
    for (int i = 0; i < 500; ++i) {
        CControlUI* passing = NewControl();
        ASSERT_TRUE(manager.SetTimer(passing, 1, kElapse)) << i;
        root->Remove(passing, false);
    }
    // Every live control must get exactly one tick, carrying its own id 1000 + i, with no tick
    // from a recycled id aimed at a removed control.
    TickAll();
    for (UINT i = 0; i < 200; ++i)
        EXPECT_EQ(log.ticks[live[i]], (std::vector<UINT>{1000 + i})) << i;
}

}  // namespace
