/*
 * Builds the test window and routes its messages to the toolkit's window manager. The constructor
 * passes this object through the creation parameters. Proc stores it at WM_NCCREATE, but it
 * forwards messages to the manager only after manager_.Init has made this window the manager's
 * paint window. PaintAll and the destructor rely on the shared message pump to let pending work
 * run.
 */
#include "tests/toolkit/core/test_window.h"

#include "tests/support/message_pump.h"

namespace toolkit_test {

namespace {

const wchar_t kClassName[] = L"TarnvexToolkitTestWindow";

}  // namespace

TestWindow::TestWindow(Weft::CWindowManagerUI& manager,
                       bool visible,
                       int width,
                       int height,
                       HWND parent,
                       DWORD extraStyle)
    : manager_(manager) {
    // The class is registered on every construction. Once it exists, later registrations fail, and
    // the result is ignored because they would name the same Proc.
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassExW(&windowClass);
    if (parent != nullptr) {
        hwnd_ = ::CreateWindowExW(0, kClassName, L"test", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent, nullptr,
                                  windowClass.hInstance, this);
    } else if (visible) {
        // Grows the client size to the outer size a WS_POPUP frame needs.
        RECT frame = {0, 0, width, height};
        ::AdjustWindowRectEx(&frame, WS_POPUP, FALSE, 0);
        hwnd_ = ::CreateWindowExW(0, kClassName, L"test", WS_POPUP | extraStyle, 40, 40, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, this);
    } else {
        // HWND_MESSAGE makes a message-only window, which is never shown.
        hwnd_ = ::CreateWindowExW(0, kClassName, L"test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                                  this);
    }
    // Until this call Proc hands every message to DefWindowProcW, since the manager's paint window
    // is not yet hwnd_.
    manager_.Init(hwnd_, L"test");
    if (visible && parent == nullptr) {
        ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        Pump();
    }
}

TestWindow::~TestWindow() {
    ::DestroyWindow(hwnd_);
    // Handles the messages queued by the destruction while the manager still exists.
    Pump();
}

bool TestWindow::PaintAll() {
    manager_.NeedUpdate();
    manager_.InvalidateAll();
    // Only a WM_PAINT counted after this point ends the wait, so an earlier paint cannot satisfy
    // it.
    const int before = paints_;
    return tarnvex::test::PumpMessagesUntil(
        [&] { return paints_ > before && !manager_.IsUpdateNeeded() && !::GetUpdateRect(hwnd_, nullptr, FALSE); });
}

void TestWindow::Pump() {
    tarnvex::test::PumpWaitingMessages();
}

LRESULT CALLBACK TestWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stores the object on the first message, before any other message needs it.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || self->manager_.GetPaintWindow() != hwnd) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Counted before the manager sees the message, whether or not it handles it.
    if (message == WM_PAINT) ++self->paints_;
    LRESULT result = 0;
    if (self->manager_.MessageHandler(message, wParam, lParam, result)) return result;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace toolkit_test
