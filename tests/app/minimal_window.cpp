// The baseline of the program's benchmark: a plain Win32 window of the main window's size
// that paints the main window's title-bar and page colours, and hides on a click.
#include <windows.h>

namespace {

constexpr COLORREF kTitleBar = RGB(0x1B, 0x1D, 0x22);
constexpr COLORREF kPage = RGB(0x14, 0x16, 0x1A);
constexpr int kTitleHeight = 56;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint = {};
            const HDC dc = ::BeginPaint(window, &paint);
            RECT client = {};
            ::GetClientRect(window, &client);
            RECT title = client;
            title.bottom = kTitleHeight;
            RECT page = client;
            page.top = kTitleHeight;
            const HBRUSH titleBrush = ::CreateSolidBrush(kTitleBar);
            const HBRUSH pageBrush = ::CreateSolidBrush(kPage);
            ::FillRect(dc, &title, titleBrush);
            ::FillRect(dc, &page, pageBrush);
            ::DeleteObject(titleBrush);
            ::DeleteObject(pageBrush);
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_LBUTTONUP:
            ::ShowWindow(window, SW_HIDE);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TarnvexMinimalWindow";
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"minimal", WS_POPUP, 100, 50, 1080, 692,
                                          nullptr, nullptr, instance, nullptr);
    ::ShowWindow(window, SW_SHOW);
    MSG msg = {};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
