/*
 * Turns a window's Win32 messages into control events. MessageHandler tries UI Automation
 * handling, then the message filters, then the layered-window non-client cases, and finally the
 * HandleMessageTable switch, whose per-message handlers send ControlEvent records through
 * SendEvent. These handlers share the hover control, the click control that holds the capture, the
 * control that got the last key down, and the last mouse position. Because an event handler may
 * delete controls, the handlers read these members again after sending events. A true return means
 * the message is fully handled and result holds its answer.
 */
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Hover delay when there is no tooltip window; with one, its initial delay is used instead.
constexpr int kHoverTimeMs = 200;
// Reflected control messages go back to the child window that sent them.
constexpr UINT kReflectBase = 0x2000;
// kReflectBase plus WM_COMMAND, the reflected form of a command.
constexpr UINT kReflectedCommand = 0x2111;
// Key-state bit set when Alt is down.
constexpr WORD kKeyStateAlt = 0x20;

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so negative coordinates survive, as they do left of
// or above the window.
POINT PointOf(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

// GetKeyState reflects the keys as of the message being processed; a negative value means down.
WORD CWindowManagerUI::CurrentKeyState() {
    WORD state = 0;
    if (::GetKeyState(VK_LBUTTON) < 0) state |= MK_LBUTTON;
    if (::GetKeyState(VK_RBUTTON) < 0) state |= MK_RBUTTON;
    if (::GetKeyState(VK_SHIFT) < 0) state |= MK_SHIFT;
    if (::GetKeyState(VK_CONTROL) < 0) state |= MK_CONTROL;
    if (::GetKeyState(VK_MENU) < 0) state |= kKeyStateAlt;
    return state;
}

// sender defaults to the target; listeners are sent events with sender set to the control the
// event concerns.
void CWindowManagerUI::SendEvent(CControlUI* target,
                                 int kind,
                                 POINT point,
                                 WPARAM wParam,
                                 LPARAM lParam,
                                 WORD keyState,
                                 wchar_t key,
                                 CControlUI* sender) {
    ControlEvent event;
    event.Type = kind;
    event.pSender = sender != nullptr ? sender : target;
    event.dwTimestamp = ::GetTickCount64();
    event.ptMouse = point;
    event.chKey = key;
    event.wKeyState = keyState;
    event.wParam = wParam;
    event.lParam = lParam;
    target->Event(event);
}

// A control of another manager is not returned, and *foreign tells the caller; foreign must not be
// null.
CControlUI* CWindowManagerUI::OwnControlAt(POINT point, bool* foreign) {
    CControlUI* control = FindControlAt(point);
    *foreign = control != nullptr && control->GetManager() != this;
    return *foreign ? nullptr : control;
}

bool CWindowManagerUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    CHECK_ON_MAIN_THREAD();
    // Cleared first so every path that returns without setting it answers 0.
    result = 0;
    if (m_window == nullptr) return false;
    if (HandleUiaMessage(message, wParam, lParam, result)) return true;
    // A filter may remove itself while it runs.
    const std::vector<IMessageFilterUI*> filters = m_aMessageFilters;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT answer = filter->MessageHandler(message, wParam, lParam, handled);
        if (!handled) continue;
        // The position still follows the mouse, so later events of the
        // window report where it really is.
        switch (message) {
            // These messages carry client coordinates.
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK:
                m_ptLastMousePos = PointOf(lParam);
                break;
            // These carry screen coordinates, converted before they are stored.
            case WM_MOUSEWHEEL:
            case WM_CONTEXTMENU: {
                POINT point = PointOf(lParam);
                ::ScreenToClient(m_window, &point);
                m_ptLastMousePos = point;
                break;
            }
            default:
                break;
        }
        result = answer;
        return true;
    }
    // Handling these keeps the default frame from being computed or drawn for a layered window;
    // answering TRUE lets deactivation proceed.
    if (m_bLayered) {
        switch (message) {
            case WM_NCCALCSIZE:
            case WM_NCPAINT:
                return true;
            case WM_NCACTIVATE:
                // A minimized layered window leaves the message to the default handling.
                if (::IsIconic(m_window)) break;
                result = wParam == 0 ? TRUE : FALSE;
                return true;
            default:
                break;
        }
    }
    return HandleMessageTable(message, wParam, lParam, result);
}

bool CWindowManagerUI::HandleMessageTable(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // wParam selects the slot; an index past the end answers 0. Byte slots are answered in whole
    // KiB: 5000 bytes gives 4.
    if (message == MemoryUseMessage()) {
        const MemoryUse use = MeasureMemoryUse();
        const size_t item = wParam < use.size() ? use[wParam] : 0;
        result = static_cast<LRESULT>(IsMemoryCount(static_cast<MemoryItem>(wParam)) ? item : item / 1024);
        return true;
    }
    switch (message) {
        case WM_SIZE:
            HandleSize(wParam, lParam);
            return true;
        case WM_KILLFOCUS:
            HandleKillFocus(wParam);
            // Not consumed, so the default handling also runs.
            return false;
        case WM_SHOWWINDOW:
            // Its first paint when shown again makes what it draws with anew.
            if (wParam == FALSE) ReleaseWindowDeviceResources();
            return false;
        case WM_PAINT:
            HandlePaint();
            return true;
        case WM_CLOSE:
            HandleClose();
            return false;
        case WM_ERASEBKGND:
            // A nonzero answer tells the system the background is erased, so it is not cleared
            // before painting.
            result = 1;
            return true;
        case WM_SETCURSOR:
            return HandleSetCursor(wParam, lParam);
        case WM_MOUSEACTIVATE:
            // A click then does not activate the window, yet the click message itself still
            // arrives.
            if (!m_bNoActivate) return false;
            result = MA_NOACTIVATE;
            return true;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // A bound below 1 leaves the system's value in place.
            if (m_szMinWindow.cx >= 1) info->ptMinTrackSize.x = m_szMinWindow.cx;
            if (m_szMinWindow.cy >= 1) info->ptMinTrackSize.y = m_szMinWindow.cy;
            if (m_szMaxWindow.cx >= 1) info->ptMaxTrackSize.x = m_szMaxWindow.cx;
            if (m_szMaxWindow.cy >= 1) info->ptMaxTrackSize.y = m_szMaxWindow.cy;
            return false;
        }
        case WM_NOTIFY:
            // Reflected to the child that sent it; a zero lParam is consumed with result 0.
            if (lParam != 0) {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                result = ::SendMessageW(header->hwndFrom, WM_NOTIFY + kReflectBase, wParam, lParam);
            }
            return true;
        case WM_CONTEXTMENU:
            HandleContextMenu(lParam);
            return false;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            HandleKey(message, wParam, lParam);
            return false;
        case WM_COMMAND:
            // A zero lParam means the command came from a menu or an accelerator, not from a
            // control, so there is nothing to reflect it to.
            if (lParam == 0) return false;
            result = ::SendMessageW(reinterpret_cast<HWND>(lParam), kReflectedCommand, wParam, lParam);
            return true;
        case WM_TIMER:
            HandleTimer(wParam, lParam);
            return false;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
            if (lParam == 0) return false;
            // The child's answer to its reflected color message becomes the result.
            result = ::SendMessageW(reinterpret_cast<HWND>(lParam), message + kReflectBase, wParam, lParam);
            return true;
        case WM_MOUSEMOVE:
            if (m_pRoot != nullptr) HandleMouseMove(wParam, lParam);
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONUP:
            HandleButton(message, wParam, lParam);
            return false;
        case WM_MOUSEWHEEL:
            if (m_pRoot != nullptr) HandleWheel(wParam, lParam);
            return false;
        case WM_MOUSEHOVER:
            // Consumed only when HandleHover says so.
            return m_pRoot != nullptr && HandleHover(wParam, lParam);
        case WM_MOUSELEAVE:
            if (m_pRoot != nullptr) HandleMouseLeave();
            return false;
        case WM_PRINTCLIENT:
            if (m_pRoot != nullptr) HandlePrintClient(wParam, lParam);
            return false;
        case kCleanupMessage:
            HandleCleanup();
            return false;
        default:
            return false;
    }
}

// With no window receiving the focus, nothing is done.
void CWindowManagerUI::HandleKillFocus(WPARAM wParam) {
    if (wParam == 0) return;
    // The window's direct child on the way up from the window that has the focus.
    HWND child = ::GetFocus();
    // Climbs toward m_window; for an edit inside a panel inside the window, child ends as the
    // panel.
    HWND parent = child != nullptr ? ::GetParent(child) : nullptr;
    while (parent != nullptr && parent != m_window) {
        child = parent;
        parent = ::GetParent(parent);
    }
    // Null means the focused window is not inside this window.
    if (parent == nullptr) return;
    const auto found = std::find(m_aNativeWindow.begin(), m_aNativeWindow.end(), child);
    if (found == m_aNativeWindow.end()) return;
    // m_aNativeWindow and m_aNativeWindowControl are parallel: the same index links a native child
    // to its control.
    CControlUI* control = m_aNativeWindowControl[found - m_aNativeWindow.begin()];
    // false: the control becomes the focus here without taking the native focus from its window.
    if (control != m_pFocus) SetFocus(control, false);
}

// Ends the hover and any press with final events, drops the focus, and hands the keyboard focus to
// the parent or owner if this window is active.
void CWindowManagerUI::HandleClose() {
    const WORD keyState = CurrentKeyState();
    if (m_pEventHover != nullptr) SendEvent(m_pEventHover, kEventMouseLeave, m_ptLastMousePos, 0, 0, keyState);
    // The leave handler may have deleted the click control; the pointer then is null.
    if (m_pEventClick != nullptr) SendEvent(m_pEventClick, kEventButtonUp, m_ptLastMousePos, 0, 0, keyState);
    SetFocus(nullptr, true);
    if (::GetActiveWindow() == m_window) {
        const bool child = (::GetWindowLongW(m_window, GWL_STYLE) & WS_CHILD) != 0;
        const HWND next = child ? ::GetParent(m_window) : ::GetWindow(m_window, GW_OWNER);
        if (next != nullptr) ::SetFocus(next);
    }
    DestroyToolTip();
}

// While the mouse is captured, the message is consumed without an event, so the default handling
// does not change the cursor.
bool CWindowManagerUI::HandleSetCursor(WPARAM wParam, LPARAM lParam) {
    if (m_pRoot == nullptr || LOWORD(lParam) != HTCLIENT) return false;
    if (m_bMouseCapture) return true;
    // WM_SETCURSOR carries no coordinates, so the cursor is read.
    POINT point = {};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_window, &point);
    CControlUI* control = FindControlAt(point);
    // Controls without kFlagSetCursor leave the cursor to the default handling.
    if (control == nullptr || (control->GetControlFlags() & kFlagSetCursor) == 0) return false;
    SendEvent(control, kEventSetCursor, point, wParam, lParam, CurrentKeyState());
    return true;
}

void CWindowManagerUI::HandleContextMenu(LPARAM lParam) {
    if (m_pRoot == nullptr || m_bMouseCapture) return;
    POINT point = PointOf(lParam);
    ::ScreenToClient(m_window, &point);
    m_ptLastMousePos = point;
    // Only the control of the current press gets the event.
    if (m_pEventClick == nullptr) return;
    CControlUI* click = m_pEventClick;
    // lParam carries the control itself.
    SendEvent(click, kEventContextMenu, point, 0, reinterpret_cast<LPARAM>(click), CurrentKeyState());
    // HandleMessageTable has no case for the right-button release, so the press begun by
    // WM_RBUTTONDOWN ends here.
    m_pEventClick = nullptr;
}

void CWindowManagerUI::HandleKey(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pRoot == nullptr) return;
    const wchar_t key = static_cast<wchar_t>(LOWORD(wParam));
    // A key up goes to the control that got the key down, even if focus has moved since; the
    // member is cleared before the event so the handler may start anew.
    if (message == WM_KEYUP) {
        if (m_pEventKey == nullptr) return;
        CControlUI* target = m_pEventKey;
        m_pEventKey = nullptr;
        SendEvent(target, kEventKeyUp, m_ptLastMousePos, wParam, lParam, CurrentKeyState(), key);
        return;
    }
    if (m_pFocus == nullptr) return;
    // Characters do not change the key-up target.
    if (message == WM_KEYDOWN) m_pEventKey = m_pFocus;
    SendEvent(m_pFocus, message == WM_KEYDOWN ? kEventKeyDown : kEventChar, m_ptLastMousePos, wParam, lParam,
              CurrentKeyState(), key);
}

// Hover and leave reports are asked for once per round; HandleHover and HandleMouseLeave clear
// m_bMouseTracking to start the next.
void CWindowManagerUI::HandleMouseMove(WPARAM wParam, LPARAM lParam) {
    if (!m_bMouseTracking) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_window;
        // Taking the tooltip's initial delay makes the hover report come when the tip is due.
        track.dwHoverTime = m_hwndTooltip != nullptr
                                ? static_cast<DWORD>(::SendMessageW(m_hwndTooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                                : kHoverTimeMs;
        ::TrackMouseEvent(&track);
        m_bMouseTracking = true;
    }
    const POINT point = PointOf(lParam);
    m_ptLastMousePos = point;
    bool foreign = false;
    // Over another manager's control nothing is sent and the hover stays.
    OwnControlAt(point, &foreign);
    if (foreign) return;
    // While captured the hover does not change.
    if (!m_bMouseCapture) {
        CControlUI* control = OwnControlAt(point, &foreign);
        if (foreign) return;
        ChangeHover(control, wParam, lParam);
    }
    // The hover change may have deleted controls: look again.
    CControlUI* target = m_pEventClick != nullptr ? m_pEventClick : OwnControlAt(point, &foreign);
    if (target != nullptr) SendEvent(target, kEventMouseMove, point, wParam, lParam, CurrentKeyState());
}

// Leave goes to the input listeners first, then to the old hover control; enter goes to the new
// one.
void CWindowManagerUI::ChangeHover(CControlUI* control, WPARAM wParam, LPARAM lParam) {
    const WORD keyState = CurrentKeyState();
    if (control != m_pEventHover && m_pEventHover != nullptr) {
        CControlUI* old = m_pEventHover;
        // Copied so a listener may change the list.
        const std::vector<CControlUI*> listeners = m_aInputControls;
        for (CControlUI* listener : listeners)
            SendEvent(listener, kEventMouseLeave, m_ptLastMousePos, wParam, lParam, keyState, 0, old);
        // A listener may have deleted the old hover control; it is forgotten then.
        if (m_pEventHover == old) SendEvent(old, kEventMouseLeave, m_ptLastMousePos, wParam, lParam, keyState);
        m_pEventHover = nullptr;
        HideToolTip();
    }
    // The enter event is sent before the hover member is set.
    if (control != nullptr && control != m_pEventHover) {
        SendEvent(control, kEventMouseEnter, m_ptLastMousePos, wParam, lParam, keyState);
        m_pEventHover = control;
    }
}

void CWindowManagerUI::HandleButton(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point = PointOf(lParam);
    m_ptLastMousePos = point;
    // Taken from the message's MK flags, so Alt never appears here.
    const WORD keyState = LOWORD(wParam);
    // The release goes to the pressed control wherever it happens; capture is released and the
    // member cleared before the event.
    if (message == WM_LBUTTONUP) {
        if (m_pEventClick == nullptr) return;
        CControlUI* click = m_pEventClick;
        ReleaseCapture();
        m_pEventClick = nullptr;
        SendEvent(click, kEventButtonUp, point, wParam, lParam, keyState);
        return;
    }
    if (m_pRoot == nullptr) return;
    bool foreign = false;
    CControlUI* control = OwnControlAt(point, &foreign);
    if (control == nullptr) return;
    // Unless the window is no-activate, a press gives it the keyboard focus.
    if (!m_bNoActivate) ::SetFocus(m_window);
    switch (message) {
        case WM_LBUTTONDOWN:
            m_pEventClick = control;
            control->SetFocus();
            // Focus handlers may delete the control; the click pointer is null then.
            if (m_pEventClick != control) return;
            SetCapture();
            SendEvent(control, kEventButtonDown, point, wParam, lParam, keyState);
            break;
        case WM_LBUTTONDBLCLK:
            // Here the event is sent before the click member is set, with zero wParam and lParam.
            SetCapture();
            SendEvent(control, kEventDoubleClick, point, 0, 0, keyState);
            m_pEventClick = control;
            break;
        case WM_RBUTTONDOWN:
            m_pEventClick = control;
            control->SetFocus();
            if (m_pEventClick != control) return;
            // The right button takes no capture.
            SendEvent(control, kEventRButtonDown, point, wParam, lParam, keyState);
            break;
        default:
            break;
    }
}

void CWindowManagerUI::HandleWheel(WPARAM wParam, LPARAM lParam) {
    // Wheel messages carry screen coordinates.
    POINT point = PointOf(lParam);
    ::ScreenToClient(m_window, &point);
    m_ptLastMousePos = point;
    bool foreign = false;
    CControlUI* control = OwnControlAt(point, &foreign);
    if (control == nullptr) return;
    // A negative delta means rotation toward the user: -120 gives wParam 1, and 120 gives 0.
    const bool towardsUser = static_cast<short>(HIWORD(wParam)) < 0;
    SendEvent(control, kEventScrollWheel, point, towardsUser ? 1 : 0, lParam, CurrentKeyState());
    // The content moved under the mouse: the hover follows it.
    ::SendMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(m_ptLastMousePos.x, m_ptLastMousePos.y));
}

bool CWindowManagerUI::HandleHover(WPARAM wParam, LPARAM lParam) {
    // Cleared so the next move asks for hover reports again.
    m_bMouseTracking = false;
    // The leave report is still wanted. Asked for alone, it is checked at the system's hover
    // time instead of the short hover time given with the hover report: Wine polls the
    // pointer at that pace for as long as it rests on the window.
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_window;
    ::TrackMouseEvent(&track);
    // Client coordinates here, unlike the wheel.
    const POINT point = PointOf(lParam);
    CControlUI* control = FindControlAt(point);
    if (control == nullptr) return false;
    if (m_pEventHover != nullptr) {
        // The hover event goes to the hover control, which need not be the control under the
        // point.
        SendEvent(m_pEventHover, kEventMouseHover, point, wParam, lParam, CurrentKeyState());
        // The hover handler may have deleted the control under the point.
        control = FindControlAt(point);
        if (control == nullptr) return true;
    }
    CWeftString tip = control->GetToolTip();
    if (tip.IsEmpty()) return true;
    TranslateText(tip);
    // lpszText points into m_sToolTipText, so that string must stay unchanged while the tip can
    // show.
    m_sToolTipText = tip;
    m_ToolTip = {};
    m_ToolTip.cbSize = sizeof(m_ToolTip);
    // With TTF_IDISHWND, uId holds the window handle.
    m_ToolTip.uFlags = TTF_IDISHWND;
    m_ToolTip.hwnd = m_window;
    m_ToolTip.uId = reinterpret_cast<UINT_PTR>(m_window);
    m_ToolTip.hinst = GetInstance();
    m_ToolTip.lpszText = const_cast<wchar_t*>(m_sToolTipText.GetData());
    m_ToolTip.rect = control->GetPos();
    if (m_hwndTooltip == nullptr) {
        // The static initializer runs InitCommonControls once per process.
        static const bool commonControls = (::InitCommonControls(), true);
        (void)commonControls;
        m_hwndTooltip =
            ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, GetInstance(), nullptr);
        // On failure no tooltip is kept; the next hover tries again.
        if (m_hwndTooltip == nullptr) return true;
        ::SendMessageW(m_hwndTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_ToolTip));
    }
    ::SendMessageW(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
    ::SendMessageW(m_hwndTooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_ToolTip));
    ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_ToolTip));
    return true;
}

void CWindowManagerUI::HandleMouseLeave() {
    // Only a tracked round goes on; without it, just the tip is hidden.
    HideToolTip();
    if (!m_bMouseTracking) return;
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    RECT window = {};
    ::GetWindowRect(m_window, &window);
    // -1 becomes the point (-1, -1), outside the client area, so the move clears the hover.
    LPARAM move = -1;
    // Over a child window inside the client area the mouse has not left: the
    // hover follows the cursor instead of clearing.
    if (!::IsIconic(m_window) && ::GetActiveWindow() == m_window && ::PtInRect(&window, cursor) &&
        ::SendMessageW(m_window, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y)) == HTCLIENT) {
        ::ScreenToClient(m_window, &cursor);
        move = MAKELPARAM(cursor.x, cursor.y);
    }
    ::SendMessageW(m_window, WM_MOUSEMOVE, 0, move);
    // Cleared after the move: during it the member was still set, so HandleMouseMove did not ask
    // for reports again; the next real move does.
    m_bMouseTracking = false;
}

void CWindowManagerUI::HandlePrintClient(WPARAM wParam, LPARAM lParam) {
    const HDC dc = reinterpret_cast<HDC>(wParam);
    // SaveDC and RestoreDC undo the origin changes made for the children.
    const int saved = ::SaveDC(dc);
    RECT client = {};
    ::GetClientRect(m_window, &client);
    m_pRoot->Paint(dc, client, nullptr);
    if ((lParam & PRF_CHILDREN) != 0) {
        // PRF_NONCLIENT is added so each child also prints its frame.
        const LPARAM flags = lParam | PRF_NONCLIENT;
        // Only direct children are walked; each origin is moved so the child's (0, 0) lands at its
        // place in this window.
        for (HWND child = ::GetWindow(m_window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            const RECT rect = ScreenToClientRect(child);
            ::SetWindowOrgEx(dc, -rect.left, -rect.top, nullptr);
            ::SendMessageW(child, WM_PRINT, wParam, flags);
        }
    }
    ::RestoreDC(dc, saved);
}

// The tooltip window is kept for the next hover.
void CWindowManagerUI::HideToolTip() {
    if (m_hwndTooltip != nullptr) {
        ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_ToolTip));
    }
}

void CWindowManagerUI::DestroyToolTip() {
    if (m_hwndTooltip == nullptr) return;
    ::DestroyWindow(m_hwndTooltip);
    // Cleared so the next hover creates a window and adds the tool again.
    m_hwndTooltip = nullptr;
}

}  // namespace Weft
