/*
 * Runs the thread's message loop and gives each message to the window managers before it is
 * dispatched: accelerator translators go first, then pre-message filters, then the handling of
 * Tab, system keys and Alt shortcuts. The Tab and shortcut searches walk the control tree with
 * FindControl, passing a small state struct through the void* argument to a callback that returns
 * the control it picks, or null to go on. A Tab move made while a layout is pending waits for that
 * layout instead.
 */
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// The state of one tab-order walk.
struct TabFinder {
    // The control that focus moves from; with null the walk picks the first tab stop it meets.
    CControlUI* current = nullptr;
    // The latest tab stop seen so far; when nothing comes after current, it ends as the last tab
    // stop of the whole tree, which backward wrapping uses.
    CControlUI* last = nullptr;
    bool forward = true;
    bool passed = false;
};

// Forward: the first tab stop after the current control (the first of all
// without one). Backward: the last tab stop before it.
CControlUI* NextTabStop(CControlUI* control, void* data) {
    auto* finder = static_cast<TabFinder*>(data);
    // The current control is recognised before the tab-stop test, so focus can move on from a
    // control that is not a tab stop itself.
    if (control == finder->current) {
        // Backward from the first tab stop, last is still null and the walk goes on: last then
        // ends at the final tab stop, which FocusNextTabStop picks.
        if (!finder->forward) return finder->last;
        finder->passed = true;
        return nullptr;
    }
    // Controls without the flag can be neither picked nor remembered as last.
    if ((control->GetControlFlags() & kFlagTabStop) == 0) return nullptr;
    finder->last = control;
    return finder->passed || finder->current == nullptr ? control : nullptr;
}

// key holds the upper-case form of the sought shortcut; found stays set once a visible control
// with that shortcut has been seen.
struct ShortcutFinder {
    wchar_t key = 0;
    bool found = false;
};

// The control after the one whose shortcut matches; a label passes its
// shortcut on to the next control of the walk.
CControlUI* ByShortcut(CControlUI* control, void* data) {
    auto* finder = static_cast<ShortcutFinder*>(data);
    // Hidden controls neither match nor get picked, so a hidden label cannot hand its shortcut on.
    if (!control->IsVisible()) return nullptr;
    // Both sides are upper case: Alt+a arrives as 'a', and FindShortcut is given 'A', which
    // matches a control whose shortcut is 'a' or 'A'.
    if (static_cast<wchar_t>(towupper(control->GetShortcut())) == finder->key) finder->found = true;
    if (wcsstr(control->GetControlClass(), L"Label") != nullptr) return nullptr;
    // A matching control that is not a label is picked on the same call that sets found.
    return finder->found ? control : nullptr;
}

// Tells whether the manager is still registered; a manager removed during an earlier handler is
// skipped.
bool IsLive(const CWindowManagerUI* manager) {
    const auto& managers = CWindowManagerUI::GetManagers();
    return std::find(managers.begin(), managers.end(), manager) != managers.end();
}

}  // namespace

// GetMessageW gives 0 for WM_QUIT and -1 on failure, so the loop ends on either.
void CWindowManagerUI::MessageLoop() {
    MSG msg = {};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Messages the managers consume are neither translated nor dispatched.
        if (TranslateMessage(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool CWindowManagerUI::TranslateAccelerators(MSG* msg) {
    // The loop works on a copy, so a translator may add or remove translators while it runs.
    const std::vector<ITranslateAccelerator*> translators = m_aTranslateAccelerators;
    for (ITranslateAccelerator* translator : translators) {
        // The first translator answering S_OK consumes the message; later ones never see it.
        if (translator->TranslateAccelerator(msg) == S_OK) return true;
    }
    return false;
}

bool CWindowManagerUI::TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return false;
    // Translators get this copy, so they cannot change what the pre-message handlers read from
    // msg.
    MSG copy = *msg;
    LRESULT result = 0;
    // Handlers may close windows: only managers still alive are asked.
    const std::vector<CWindowManagerUI*> managers = GetManagers();
    // A child window's message concerns every manager whose window is the child itself or one of
    // its ancestors.
    if ((::GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0) {
        for (auto it = managers.rbegin(); it != managers.rend(); ++it) {
            CWindowManagerUI* manager = *it;
            if (!IsLive(manager)) continue;
            // Each manager at most once, though the target may have many ancestors.
            bool concerned = manager->m_window == msg->hwnd;
            for (HWND ancestor = ::GetParent(msg->hwnd); !concerned && ancestor != nullptr;
                 ancestor = ::GetParent(ancestor)) {
                concerned = manager->m_window == ancestor;
            }
            if (!concerned) continue;
            if (manager->TranslateAccelerators(&copy)) return true;
            // The handler's answer is ignored here; every concerned manager gets the message.
            manager->PreMessageHandler(msg->message, msg->wParam, msg->lParam, result);
        }
        // The child window still gets its message.
        return false;
    }
    // A top-level window's message goes only to the manager that owns that window.
    for (CWindowManagerUI* manager : managers) {
        if (manager->m_window != msg->hwnd) continue;
        if (manager->TranslateAccelerators(&copy)) return true;
        // Keys the input method is composing belong to it.
        if (msg->wParam == VK_PROCESSKEY) return false;
        return manager->PreMessageHandler(msg->message, msg->wParam, msg->lParam, result);
    }
    return false;
}

// Returns true when the message is consumed; result then holds a filter's answer.
bool CWindowManagerUI::PreMessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    CHECK_ON_MAIN_THREAD();
    // Copied so a filter can remove itself or others while it runs.
    const std::vector<IMessageFilterUI*> filters = m_aPreMessageFilters;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT answer = filter->MessageHandler(message, wParam, lParam, handled);
        if (!handled) continue;
        result = answer;
        return true;
    }
    switch (message) {
        case WM_KEYDOWN:
            if (wParam != VK_TAB) return false;
            // A rich edit that wants Tab types it instead.
            if (m_pFocus != nullptr && m_pFocus->IsVisible() && m_pFocus->IsEnabled() &&
                wcsstr(m_pFocus->GetControlClass(), L"RichEdit") != nullptr && IsRichEditWantTab(m_pFocus)) {
                return false;
            }
            // GetKeyState is negative while Shift is down, so Shift+Tab moves backward.
            FocusNextTabStop(::GetKeyState(VK_SHIFT) >= 0);
            return true;
        case WM_SYSKEYDOWN:
            if (m_pFocus != nullptr) {
                SendEvent(m_pFocus, kEventSysKey, m_ptLastMousePos, 0, 0, CurrentKeyState(),
                          static_cast<wchar_t>(LOWORD(wParam)));
            }
            // Not consumed, so the message is still translated and dispatched.
            return false;
        case WM_SYSCHAR: {
            if (m_pRoot == nullptr) return false;
            // The shortcut search needs the root that FindShortcut walks.
            CControlUI* control = FindShortcut(static_cast<wchar_t>(towupper(static_cast<wint_t>(wParam))));
            if (control == nullptr) return false;
            control->SetFocus();
            control->Activate();
            return true;
        }
        default:
            return false;
    }
}

// Needs a non-null root; callers check it.
CControlUI* CWindowManagerUI::FindShortcut(wchar_t key) {
    ShortcutFinder finder;
    finder.key = key;
    return m_pRoot->FindControl(ByShortcut, &finder, kFindEnabled | kFindTopFirst | kFindMeFirst);
}

// Needs a non-null root. last receives the final value of TabFinder::last.
CControlUI* CWindowManagerUI::WalkTabOrder(CControlUI* current, bool forward, CControlUI** last) {
    TabFinder finder;
    finder.current = current;
    finder.forward = forward;
    CControlUI* found = m_pRoot->FindControl(NextTabStop, &finder, kFindVisible | kFindEnabled | kFindMeFirst);
    if (last != nullptr) *last = finder.last;
    return found;
}

void CWindowManagerUI::FocusNextTabStop(bool forward) {
    CHECK_ON_MAIN_THREAD();
    if (m_pRoot == nullptr) return;
    // Controls are placed by the next layout; the move waits for it.
    if (m_bUpdateNeeded && forward) {
        m_bFocusNeeded = true;
        ::InvalidateRect(m_window, nullptr, FALSE);
        return;
    }
    CControlUI* last = nullptr;
    CControlUI* next = WalkTabOrder(m_pFocus, forward, &last);
    // Past either end the walk wraps around.
    if (next == nullptr) next = forward ? WalkTabOrder(nullptr, true, nullptr) : last;
    // A move made here settles any move still owed.
    m_bFocusNeeded = false;
    if (next != nullptr) SetFocus(next, true);
}

}  // namespace Weft
