#include <windows.h>

#include "foundation/system/kv_utility_helper.h"
#include "foundation/win/proc_address.h"
#include "foundation/win/system_library.h"
#include "foundation/win/win_handle.h"

namespace {

// PROCESS_PER_MONITOR_DPI_AWARE.
constexpr int kPerMonitorAware = 2;
// Without per-monitor DPI only very wide screens are worth system DPI awareness.
constexpr int kWideScreenWidth = 2560;

using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using SetProcessDPIAwareFn = BOOL(WINAPI*)();

}  // namespace

void KvUtilityHelper::setDpiAwareness() {
    utility::UniqueModule shcore(utility::loadSystemLibrary(L"Shcore.dll"));
    if (shcore) {
        auto setAwareness = utility::procAddress<SetProcessDpiAwarenessFn>(shcore.get(), "SetProcessDpiAwareness");
        auto getDpi = utility::procAddress<GetDpiForMonitorFn>(shcore.get(), "GetDpiForMonitor");
        if (setAwareness != nullptr && getDpi != nullptr &&
            ::MonitorFromWindow(::GetDesktopWindow(), MONITOR_DEFAULTTOPRIMARY) != nullptr) {
            setAwareness(kPerMonitorAware);
        }
        return;
    }
    if (::GetSystemMetrics(SM_CXSCREEN) <= kWideScreenWidth) return;
    utility::UniqueModule user32(utility::loadSystemLibrary(L"user32.dll"));
    auto setDpiAware = utility::procAddress<SetProcessDPIAwareFn>(user32.get(), "SetProcessDPIAware");
    if (setDpiAware != nullptr) setDpiAware();
}
