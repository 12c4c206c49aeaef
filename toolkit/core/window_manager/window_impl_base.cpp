#include "toolkit/core/window_manager/window_impl_base.h"

#include <windowsx.h>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"

namespace Weft {

namespace {

// Within this many pixels of an edge a point of the size box resizes along
// that edge alone.
constexpr int kEdgeBand = 4;
constexpr size_t kErrorTextLength = 1024;

// The work area of the monitor nearest the window, and that monitor's rectangle.
MONITORINFO MonitorOf(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info;
}

// What a handler of the base answers for a message it leaves to others.
LRESULT NotHandled(bool& handled) {
    handled = false;
    return 0;
}

SIZE SizeOf(const RECT& rect) {
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

HWND WindowImplBase::CreateDefault(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle) {
    return Create(parent, name, style, exStyle, 0, 0, 0, 0, nullptr);
}

void WindowImplBase::CenterWindow() {
    CHECK_ON_MAIN_THREAD();
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    const RECT work = MonitorOf(owner != nullptr ? owner : m_hWnd).rcWork;
    RECT reference = work;
    if (owner != nullptr && !::IsIconic(owner)) ::GetWindowRect(owner, &reference);
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    const SIZE size = SizeOf(window);
    int left = (reference.left + reference.right) / 2 - size.cx / 2;
    int top = (reference.top + reference.bottom) / 2 - size.cy / 2;
    if (left < work.left) {
        left = work.left;
    } else if (left + size.cx > work.right) {
        left = work.right - size.cx;
    }
    if (top < work.top) {
        top = work.top;
    } else if (top + size.cy > work.bottom) {
        top = work.bottom - size.cy;
    }
    ::SetWindowPos(m_hWnd, nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowImplBase::SetIcon(UINT resourceId) {
    CHECK_ON_MAIN_THREAD();
    const HINSTANCE instance = CWindowManagerUI::GetInstance();
    const auto load = [&](int metricX, int metricY) {
        return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                               ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY),
                                               LR_DEFAULTCOLOR));
    };
    const HICON large = load(SM_CXICON, SM_CYICON);
    ::SetClassLongPtrW(m_hWnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(large));
    ::SetClassLongPtrW(m_hWnd, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(large));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(load(SM_CXSMICON, SM_CYSMICON)));
}

void WindowImplBase::ShowWindow(bool show, bool takeFocus) {
    CWindowWnd::ShowWindow(show, takeFocus);
    // Windows draws the round corners only for a window with a sizing frame.
    if (m_pm.IsSystemRoundCorner()) {
        ::SetWindowLongW(m_hWnd, GWL_STYLE, ::GetWindowLongW(m_hWnd, GWL_STYLE) | WS_THICKFRAME);
    }
}

void WindowImplBase::Notify(NotifyMessage& msg) {
    NotifyPump(msg);
}

LRESULT WindowImplBase::MessageHandler(UINT message, WPARAM wParam, LPARAM /*lParam*/, bool& /*handled*/) {
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return ResponseDefaultKeyEvent(wParam);
    return 0;
}

CControlUI* WindowImplBase::CreateControl(const wchar_t* /*className*/) {
    return nullptr;
}

void WindowImplBase::InitWindow() {}

void WindowImplBase::OnClick(NotifyMessage& msg) {
    const CWeftString name = msg.pSender != nullptr ? msg.pSender->GetName() : CWeftString();
    if (name == L"closebtn") {
        Close(1);
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"maxbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"restorebtn") {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM key) {
    if (key != VK_ESCAPE) return 0;
    Close(1);
    return 1;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& handled) {
    if (::IsIconic(m_hWnd)) handled = false;
    return wParam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, bool& /*handled*/) {
    // The whole window is client area: the skin draws its frame.
    RECT* proposed =
        wParam != 0 ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if ((::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_THICKFRAME) != 0) {
        if (::IsZoomed(m_hWnd) || !m_pm.IsSystemRoundCorner()) return 0;
        // One pixel of frame at the sides and bottom keeps the system's round corners.
        proposed->left += 1;
        proposed->right -= 1;
        proposed->bottom -= 1;
        return 0;
    }
    if (!::IsZoomed(m_hWnd)) return 0;
    const MONITORINFO monitor = MonitorOf(m_hWnd);
    const SIZE work = SizeOf(monitor.rcWork);
    proposed->right = proposed->left + work.cx;
    proposed->bottom = proposed->top + work.cy;
    return WVR_REDRAW;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool& /*handled*/) {
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& /*handled*/) {
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &point);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (!::IsZoomed(m_hWnd)) {
        const RECT& box = m_pm.GetSizeBox();
        if (box.left == 0 && point.x == -1) return HTCLIENT;
        const bool leftBand = point.x < client.left + box.left;
        const bool rightBand = point.x > client.right - box.right;
        if (point.y < client.top + box.top) {
            if (leftBand) return HTTOPLEFT;
            if (rightBand) return HTTOPRIGHT;
            if (point.y < client.top + kEdgeBand) return HTTOP;
        } else if (point.y > client.bottom - box.bottom) {
            if (leftBand) return HTBOTTOMLEFT;
            if (rightBand) return HTBOTTOMRIGHT;
            if (point.y > client.bottom - kEdgeBand) return HTBOTTOM;
        }
        if (leftBand && point.x < client.left + kEdgeBand) return HTLEFT;
        if (rightBand && point.x > client.right - kEdgeBand) return HTRIGHT;
    }
    const RECT& caption = m_pm.GetCaptionRect();
    if (point.x < client.left + caption.left || point.x >= client.right - caption.right || point.y < caption.top ||
        point.y >= caption.bottom) {
        return HTCLIENT;
    }
    CControlUI* control = m_pm.FindControlAt(point);
    return control != nullptr && !m_pm.IsCaptionExcluded(control->GetControlClass()) ? HTCAPTION : HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const MONITORINFO monitor = MonitorOf(m_hWnd);
    RECT work = monitor.rcWork;
    ::OffsetRect(&work, -monitor.rcMonitor.left, -monitor.rcMonitor.top);
    info->ptMaxPosition = {work.left, work.top};
    info->ptMaxTrackSize = {work.right - work.left, work.bottom - work.top};
    info->ptMinTrackSize = {m_pm.GetMinInfo().cx, m_pm.GetMinInfo().cy};
    if (m_dpiMode == kDpiFixedSize && m_sizeRemembered) {
        info->ptMinTrackSize = info->ptMaxTrackSize = {m_rememberedWidth, m_rememberedHeight};
    }
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

void WindowImplBase::RememberSize() {
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    const SIZE size = SizeOf(window);
    if (size.cx <= 0 || size.cy <= 0) return;
    m_rememberedWidth = size.cx;
    m_rememberedHeight = size.cy;
    m_sizeRemembered = true;
}

LRESULT WindowImplBase::OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    if (m_dpiMode == kDpiOff || suggested == nullptr) {
        handled = false;
        return 0;
    }
    SIZE size = SizeOf(*suggested);
    if (m_dpiMode == kDpiFixedSize) {
        if (!m_sizeRemembered) RememberSize();
        size = {m_rememberedWidth, m_rememberedHeight};
    }
    ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_pm.GetDpiAwareness() == 1) m_pm.OnDpiChanged(LOWORD(wParam), HIWORD(wParam));
    m_pm.NeedUpdate();
    m_pm.InvalidateAll();
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (m_dpiMode == kDpiFixedSize && !m_sizeRemembered && wParam == SIZE_RESTORED && LOWORD(lParam) > 200 &&
        HIWORD(lParam) > 150) {
        RememberSize();
    }
    const SIZE corner = m_pm.GetRoundCorner();
    if (!::IsIconic(m_hWnd) && (corner.cx != 0 || corner.cy != 0)) {
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        const SIZE size = SizeOf(window);
        // The window owns the region once it is set.
        ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner.cx, corner.cy), TRUE);
    }
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& /*handled*/) {
    // Only the exact command: with any of its low four bits set it is the
    // system's own variant and goes to default processing.
    if (wParam == SC_CLOSE) {
        SendMessage(WM_CLOSE);
        return 0;
    }
    const bool wasZoomed = ::IsZoomed(m_hWnd) != FALSE;
    const LRESULT result = CallWindowProc(message, wParam, lParam);
    if (wasZoomed == (::IsZoomed(m_hWnd) != FALSE)) return result;
    CControlUI* maximize = m_pm.FindSharedName(L"maxbtn");
    if (maximize == nullptr) maximize = m_pm.FindSharedName(L"maxbtnxx");
    CControlUI* restore = m_pm.FindSharedName(L"restorebtn");
    if (restore == nullptr) restore = m_pm.FindSharedName(L"restorebtnxx");
    if (maximize != nullptr && restore != nullptr) {
        maximize->SetVisible(wasZoomed);
        restore->SetVisible(!wasZoomed);
    }
    return result;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& /*handled*/) {
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (style & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // Wine activates a window on this call unless told not to; one that must never be activated is not.
    const bool noActivate = (::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
    ::SetWindowPos(m_hWnd, nullptr, client.left, client.top, client.right - client.left, client.bottom - client.top,
                   SWP_FRAMECHANGED | (noActivate ? SWP_NOACTIVATE | SWP_NOZORDER : 0));
    m_pm.Init(m_hWnd, nullptr);
    m_pm.AddPreMessageFilter(this);
    CLayoutBuilder builder;
    const CWeftString skinFile = GetSkinFile();
    CControlUI* root = builder.Create(XmlSource(skinFile.GetData()), nullptr, this, &m_pm, nullptr);
    if (root == nullptr) {
        wchar_t message[kErrorTextLength] = {};
        wchar_t location[kErrorTextLength] = {};
        builder.GetErrorMessage(message, kErrorTextLength - 1);
        builder.GetErrorLocation(location, kErrorTextLength - 1);
        ULOG(L"the layout %s cannot be built: %s at %s", skinFile.GetData(), message, location);
        // A window without its controls is of no use; the log line must reach its file first.
        utility::ulog::shutdown();
        ::ExitProcess(1);
    }
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
    return NotHandled(handled);
}

LONG WindowImplBase::GetStyle() {
    return ::GetWindowLongW(m_hWnd, GWL_STYLE) & ~WS_CAPTION;
}

const wchar_t* WindowImplBase::GetSuperClassName() const {
    return nullptr;
}

UINT WindowImplBase::GetClassStyle() const {
    return CS_DBLCLKS;
}

const NotifyTable* WindowImplBase::GetNotifyTable() const {
    static constexpr NotifyEntry entries[] = {
        OnNotifyRecord<&WindowImplBase::OnClick>(L"click", L""),
        NotifyEntry{},
    };
    static const NotifyTable table = {CNotifyPump::GetNotifyTable(), entries};
    return &table;
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    using Handler = LRESULT (WindowImplBase::*)(UINT, WPARAM, LPARAM, bool&);
    Handler handler = nullptr;
    switch (message) {
        case WM_CREATE:
            handler = &WindowImplBase::OnCreate;
            break;
        case WM_DESTROY:
            handler = &WindowImplBase::OnDestroy;
            break;
        case WM_SIZE:
            handler = &WindowImplBase::OnSize;
            break;
        case WM_SETFOCUS:
            handler = &WindowImplBase::OnSetFocus;
            break;
        case WM_KILLFOCUS:
            handler = &WindowImplBase::OnKillFocus;
            break;
        case WM_CLOSE:
            handler = &WindowImplBase::OnClose;
            break;
        case WM_GETMINMAXINFO:
            handler = &WindowImplBase::OnGetMinMaxInfo;
            break;
        case WM_NCCALCSIZE:
            handler = &WindowImplBase::OnNcCalcSize;
            break;
        case WM_NCHITTEST:
            handler = &WindowImplBase::OnNcHitTest;
            break;
        case WM_NCPAINT:
            handler = &WindowImplBase::OnNcPaint;
            break;
        case WM_NCACTIVATE:
            handler = &WindowImplBase::OnNcActivate;
            break;
        case WM_KEYDOWN:
            handler = &WindowImplBase::OnKeyDown;
            break;
        case WM_CHAR:
            handler = &WindowImplBase::OnChar;
            break;
        case WM_SYSCOMMAND:
            handler = &WindowImplBase::OnSysCommand;
            break;
        case WM_MOUSEMOVE:
            handler = &WindowImplBase::OnMouseMove;
            break;
        case WM_LBUTTONDOWN:
            handler = &WindowImplBase::OnLButtonDown;
            break;
        case WM_LBUTTONUP:
            handler = &WindowImplBase::OnLButtonUp;
            break;
        case WM_MOUSEWHEEL:
            handler = &WindowImplBase::OnMouseWheel;
            break;
        case WM_MOUSEHOVER:
            handler = &WindowImplBase::OnMouseHover;
            break;
        case WM_DPICHANGED:
            handler = &WindowImplBase::OnDpiChanged;
            break;
        case WM_ERASEBKGND: {
            RECT client = {};
            ::GetClientRect(m_hWnd, &client);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            return 1;
        }
        default:
            break;
    }
    bool handled = true;
    if (handler != nullptr) {
        const LRESULT result = (this->*handler)(message, wParam, lParam, handled);
        if (handled) return result;
    }
    handled = true;
    const LRESULT custom = HandleCustomMessage(message, wParam, lParam, handled);
    if (handled) return custom;
    LRESULT result = 0;
    if (m_pm.MessageHandler(message, wParam, lParam, result)) return result;
    return CallWindowProc(message, wParam, lParam);
}

void WindowImplBase::OnFinalMessage(HWND /*window*/) {
    m_pm.RemovePreMessageFilter(this);
    m_pm.RemoveNotifier(this);
    m_pm.ForgetControl(m_pm.GetRoot());
}

}  // namespace Weft
