/*
 * Ties one window handle to one object. Create registers a window class, or a superclass copying
 * an existing class, and passes the object as creation data; Subclass instead swaps the procedure
 * of an existing window. WindowProc finds the object through the window's user data and
 * ControlProc through a window property. Both hand over to Route, which sends messages to
 * HandleMessage and, on WM_NCDESTROY, unlinks handle and object before OnFinalMessage.
 * m_OldWndProc holds whatever procedure messages fall back to, and ShowModal runs its own message
 * loop with the owner disabled.
 */
#include "toolkit/core/window_manager/window_wnd.h"

#include "foundation/task/main_thread.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Where superclassed windows keep their object: their class's own user data
// belongs to the class they copy.
constexpr wchar_t kObjectProperty[] = L"WndX";

// Used for WindowProc's windows on WM_NCDESTROY, so a later lookup of the handle's user data finds
// no object.
void ForgetUserData(HWND window) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

void ForgetProperty(HWND window) {
    ::SetPropW(window, kObjectProperty, nullptr);
}

}  // namespace

// Null by default, so Create registers a class of its own through RegisterWindowClass.
const wchar_t* CWindowWnd::GetSuperClassName() const {
    return nullptr;
}

UINT CWindowWnd::GetClassStyle() const {
    return 0;
}

// Unhandled messages go on to the previous procedure, which is DefWindowProcW for a class of its
// own.
LRESULT CWindowWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(message, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND /*window*/) {}

LRESULT CWindowWnd::CallWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(m_OldWndProc, m_hWnd, message, wParam, lParam);
}

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSW windowClass = {};
    windowClass.style = GetClassStyle();
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = CWindowManagerUI::GetInstance();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = GetWindowClassName();
    // ERROR_CLASS_ALREADY_EXISTS counts as success, so a second window of the same class reuses
    // the first registration.
    return ::RegisterClassW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    // The class is looked up first among the system classes (null instance), then among this
    // module's; if neither knows it, nothing is registered.
    if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &windowClass) &&
        !::GetClassInfoExW(CWindowManagerUI::GetInstance(), GetSuperClassName(), &windowClass)) {
        return false;
    }
    // The copied class's procedure becomes the fallback for CallWindowProc and ControlProc takes
    // its place; every other field, extra bytes included, stays as the copied class had it.
    m_OldWndProc = windowClass.lpfnWndProc;
    windowClass.lpfnWndProc = ControlProc;
    windowClass.hInstance = CWindowManagerUI::GetInstance();
    windowClass.lpszClassName = GetWindowClassName();
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent,
                        const wchar_t* name,
                        DWORD style,
                        DWORD exStyle,
                        int x,
                        int y,
                        int cx,
                        int cy,
                        HMENU menu) {
    CHECK_ON_MAIN_THREAD();
    const bool registered = GetSuperClassName() != nullptr ? RegisterSuperclass() : RegisterWindowClass();
    if (!registered) return nullptr;
    // this travels as lpCreateParams and is picked up on WM_NCCREATE, which already sets m_hWnd;
    // the assignment here keeps the handle, or null when creation failed.
    m_hWnd = ::CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                               CWindowManagerUI::GetInstance(), this);
    return m_hWnd;
}

HWND CWindowWnd::CreateAt(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT& rect, HMENU menu) {
    // Converts the rectangle to a size: {10, 20, 110, 70} gives x 10, y 20, cx 100, cy 50.
    return Create(parent, name, style, exStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                  menu);
}

HWND CWindowWnd::Subclass(HWND window) {
    CHECK_ON_MAIN_THREAD();
    const auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(static_cast<WNDPROC>(WindowProc))));
    // SetWindowLongPtrW returns the procedure it replaced, or 0 when it failed, in which case no
    // member is set.
    if (old == nullptr) return nullptr;
    m_OldWndProc = old;
    m_bSubclassed = true;
    // The object then goes into the window's user data, replacing what it held, so WindowProc
    // finds it for the window's next message.
    m_hWnd = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_hWnd;
}

void CWindowWnd::Unsubclass() {
    CHECK_ON_MAIN_THREAD();
    // Does nothing for a destroyed window or one this object never subclassed.
    if (!::IsWindow(m_hWnd) || !m_bSubclassed) return;
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
    // From here on CallWindowProc falls through to DefWindowProcW.
    m_OldWndProc = ::DefWindowProcW;
    m_bSubclassed = false;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    // Without takeFocus the window shows with SW_SHOWNOACTIVATE, so activation stays where it is.
    if (!::IsWindow(m_hWnd)) return;
    ::ShowWindow(m_hWnd, !show ? SW_HIDE : (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE));
}

UINT CWindowWnd::ShowModal() {
    CHECK_ON_MAIN_THREAD();
    // With no owner, nothing is disabled or refocused.
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    if (owner != nullptr) ::EnableWindow(owner, FALSE);
    UINT result = 0;
    bool quit = false;
    int quitCode = 0;
    MSG msg = {};
    while (::IsWindow(m_hWnd)) {
        // GetMessageW returns 0 for WM_QUIT and -1 on error; either ends the loop, and the code is
        // kept to be posted again.
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // Only a posted WM_CLOSE, as Close sends, comes out of GetMessageW; its wParam becomes the
        // answer, and the owner is enabled again before the window goes, so focus can return to
        // it.
        if (msg.hwnd == m_hWnd && msg.message == WM_CLOSE) {
            result = static_cast<UINT>(msg.wParam);
            if (owner != nullptr) {
                ::EnableWindow(owner, TRUE);
                ::SetFocus(owner);
            }
        }
        // Messages the window manager takes for itself are neither translated nor dispatched.
        if (CWindowManagerUI::TranslateMessage(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // Runs also when the window was destroyed without a WM_CLOSE or the loop ended on WM_QUIT.
    if (owner != nullptr) {
        ::EnableWindow(owner, TRUE);
        ::SetFocus(owner);
    }
    // The loop that runs after this one must still see the quit request.
    if (quit) ::PostQuitMessage(quitCode);
    return result;
}

void CWindowWnd::Close(UINT result) {
    if (::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, result, 0);
}

// GetClientRect's left and top are 0, so right and bottom are the client size. A 300 x 200 client
// area in a 316 x 239 window leaves a 16 x 39 frame; cx 400 with cy -1 then gives a 416 x 239
// window.
void CWindowWnd::ResizeClient(int cx, int cy) {
    RECT client = {};
    RECT window = {};
    if (!::GetClientRect(m_hWnd, &client) || !::GetWindowRect(m_hWnd, &window)) return;
    // The frame is whatever the window keeps around its client area: the skinned
    // windows answer WM_NCCALCSIZE themselves, so no style tells it.
    const int width = (cx != -1 ? cx : client.right) + (window.right - window.left) - client.right;
    const int height = (cy != -1 ? cy : client.bottom) + (window.bottom - window.top) - client.bottom;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::ResizeClientScaled(int cx, int cy) {
    // -1 passes unscaled, so it still means keep the current size.
    ResizeClient(cx != -1 ? ScaleValue(cx) : cx, cy != -1 ? ScaleValue(cy) : cy);
}

LRESULT CWindowWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWindowWnd::Route(CWindowWnd* self,
                          HWND window,
                          UINT message,
                          WPARAM wParam,
                          LPARAM lParam,
                          void (*forget)(HWND)) {
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO among them), or those of a window created
    // without an object, go to DefWindowProcW.
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message != WM_NCDESTROY) return self->HandleMessage(message, wParam, lParam);
    // WM_NCDESTROY skips HandleMessage and goes straight to the previous procedure. Then the
    // handle is unlinked, a subclass undone and m_hWnd cleared; OnFinalMessage runs last, and
    // Route does not touch self after it.
    const LRESULT result = ::CallWindowProcW(self->m_OldWndProc, window, message, wParam, lParam);
    forget(window);
    if (self->m_bSubclassed) self->Unsubclass();
    self->m_hWnd = nullptr;
    self->OnFinalMessage(window);
    return result;
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (message == WM_NCCREATE) {
        // The object Create passed to CreateWindowExW.
        self = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (self != nullptr) {
            self->m_hWnd = window;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        // For a subclassed window this is the pointer Subclass stored.
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    return Route(self, window, message, wParam, lParam, ForgetUserData);
}

LRESULT CALLBACK CWindowWnd::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (self != nullptr) {
            self->m_hWnd = window;
            ::SetPropW(window, kObjectProperty, self);
        }
    } else {
        // Read back from the property set on WM_NCCREATE.
        self = static_cast<CWindowWnd*>(::GetPropW(window, kObjectProperty));
    }
    return Route(self, window, message, wParam, lParam, ForgetProperty);
}

}  // namespace Weft
