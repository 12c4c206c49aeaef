#include "foundation/win/desktop_shell.h"

#include <windows.h>

#include <exdisp.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <wrl/client.h>

#include "foundation/log/log.h"

namespace utility {

namespace {

using Microsoft::WRL::ComPtr;

// The desktop's shell view, as the shell documents reaching it: the desktop window of the shell
// windows, its top-level browser, the active view's background object, and its application.
ComPtr<IShellDispatch2> desktopShellDispatch() {
    ComPtr<IShellWindows> windows;
    if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows))))
        return nullptr;
    VARIANT location = {};
    VARIANT root = {};
    LONG window = 0;
    ComPtr<IDispatch> desktop;
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &desktop) != S_OK ||
        desktop == nullptr)
        return nullptr;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(desktop.As(&services)) || FAILED(services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser))) ||
        FAILED(browser->QueryActiveShellView(&view)) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background))) ||
        FAILED(background.As(&folderView)) || FAILED(folderView->get_Application(&application)) ||
        FAILED(application.As(&shell)))
        return nullptr;
    return shell;
}

}  // namespace

DesktopShellAnswer openThroughDesktopShell(const std::wstring& file, const std::wstring& parameters) {
    const ComPtr<IShellDispatch2> shell = desktopShellDispatch();
    if (shell == nullptr) return DesktopShellAnswer::Unavailable;
    BSTR name = ::SysAllocStringLen(file.data(), static_cast<UINT>(file.size()));
    if (name == nullptr) return DesktopShellAnswer::Refused;
    VARIANT arguments = {};
    if (!parameters.empty()) {
        arguments.vt = VT_BSTR;
        arguments.bstrVal = ::SysAllocStringLen(parameters.data(), static_cast<UINT>(parameters.size()));
        if (arguments.bstrVal == nullptr) {
            ::SysFreeString(name);
            return DesktopShellAnswer::Refused;
        }
    }
    VARIANT none = {};
    VARIANT show = {};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    const HRESULT result = shell->ShellExecute(name, arguments, none, none, show);
    ::SysFreeString(name);
    ::VariantClear(&arguments);
    if (SUCCEEDED(result)) return DesktopShellAnswer::Started;
    ULOG(L"openThroughDesktopShell: the shell refused, hr=0x%08lx", static_cast<unsigned long>(result));
    return DesktopShellAnswer::Refused;
}

bool openUnelevated(const std::wstring& target, const DesktopShell& shell) {
    switch (shell(target, std::wstring())) {
        case DesktopShellAnswer::Started:
            return true;
        case DesktopShellAnswer::Refused:
            return false;
        case DesktopShellAnswer::Unavailable:
            break;
    }
    // Starting it from here would give it the administrator token.
    ULOG(L"openUnelevated: no desktop shell answers; not starting %ls", target.c_str());
    return false;
}

}  // namespace utility
