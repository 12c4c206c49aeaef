#include "foundation/win/screen.h"

#include "foundation/win/proc_address.h"
#include "foundation/win/system_library.h"
#include "foundation/win/win_handle.h"

namespace utility {

namespace {

// MONITOR_DPI_TYPE's MDT_EFFECTIVE_DPI.
constexpr int kEffectiveDpi = 0;
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

}  // namespace

void bringWindowToFront(HWND window) {
    if (::IsIconic(window)) ::SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        ::ShowWindow(window, SW_SHOW);
        return;
    }
    ::SetForegroundWindow(window);
    ::BringWindowToTop(window);
    const UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
    ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

void getMonitorDpi(HWND window, UINT* x, UINT* y) {
    UniqueModule shcore(loadSystemLibrary(L"Shcore.dll"));
    auto getDpiForMonitor = procAddress<GetDpiForMonitorFn>(shcore.get(), "GetDpiForMonitor");
    if (getDpiForMonitor == nullptr) return;
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (SUCCEEDED(
            getDpiForMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &dpiX, &dpiY))) {
        *x = dpiX;
        *y = dpiY;
    }
}

float getDpiScale(HWND window) {
    UINT x = 0;
    UINT y = 0;
    getMonitorDpi(window, &x, &y);
    return static_cast<float>(x) / 96.0f;
}

void getMonitorSize(HWND window, int* width, int* height) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
    *width = info.rcMonitor.right - info.rcMonitor.left;
    *height = info.rcMonitor.bottom - info.rcMonitor.top;
}

float getMonitorScale(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) return 1.0f;
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!::EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return 1.0f;
    const int logicalWidth = info.rcMonitor.right - info.rcMonitor.left;
    if (logicalWidth <= 0) return 1.0f;
    return static_cast<float>(mode.dmPelsWidth) / static_cast<float>(logicalWidth);
}

}  // namespace utility
