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
#include "foundation/win/shell_execute.h"
#include "foundation/win/win_handle.h"

namespace utility {

namespace {

using Microsoft::WRL::ComPtr;

// The desktop's shell view, as the shell documents reaching it: the desktop window of the shell
// windows, its top-level browser, the active view's background object, and its application.
ComPtr<IDispatch> desktopShellApplication() {
    ComPtr<IShellWindows> windows;
    // Only a shell already running may answer: COM must not start a server under this
    // program's identity to serve the request.
    if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_DISABLE_AAA,
                                  IID_PPV_ARGS(&windows))))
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
    if (FAILED(desktop.As(&services)) || FAILED(services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser))) ||
        FAILED(browser->QueryActiveShellView(&view)) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background))) ||
        FAILED(background.As(&folderView)) || FAILED(folderView->get_Application(&application)))
        return nullptr;
    return application;
}

DWORD runningShellWindowProcess() {
    const HWND window = ::GetShellWindow();
    DWORD processId = 0;
    if (window != nullptr) ::GetWindowThreadProcessId(window, &processId);
    return processId;
}

// Why this process may not open a target itself; null where it may.
const wchar_t* whyThisProcessMayNotOpen(TokenElevationKind token) {
    switch (token) {
        case TokenElevationKind::Default:
        case TokenElevationKind::Limited:
            return nullptr;
        case TokenElevationKind::Full:
            // The user's desktop runs with this token's limited twin, so a moment without a
            // shell of it is one another process of the user may have made, and what would run
            // here with full rights is theirs to pick.
            return L"this process holds the elevated half of a split token";
        case TokenElevationKind::Unknown:
            break;
    }
    return L"this process's token cannot be read";
}

}  // namespace

ProcessElevation processElevation(DWORD processId) {
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    UniqueHandle token;
    const ProcessElevation elevation = process && ::OpenProcessToken(process.get(), TOKEN_QUERY, token.receive())
                                           ? tokenElevation(token.get())
                                           : ProcessElevation::Unknown;
    if (elevation == ProcessElevation::Unknown) {
        ULOG(L"processElevation: the token of process %lu cannot be read, error %lu",
             static_cast<unsigned long>(processId), ::GetLastError());
    }
    return elevation;
}

DesktopShellParts DesktopShellParts::system() {
    return {runningShellWindowProcess, processElevation, desktopShellApplication};
}

DesktopShellAnswer openThroughDesktopShellParts(const DesktopShellParts& parts,
                                                const std::wstring& file,
                                                const std::wstring& parameters) {
    // Whatever an elevated shell starts runs with full rights, as it would from here.
    const DWORD processId = parts.shellWindowProcess();
    if (processId == 0) {
        ULOG(L"openThroughDesktopShell: no desktop shell window runs");
        return DesktopShellAnswer::Unavailable;
    }
    const ProcessElevation elevation = parts.elevation(processId);
    if (elevation != ProcessElevation::NotElevated) {
        ULOG(L"openThroughDesktopShell: the desktop shell (process %lu) %ls", static_cast<unsigned long>(processId),
             elevation == ProcessElevation::Elevated ? L"runs elevated" : L"has a token that cannot be read");
        return DesktopShellAnswer::Unavailable;
    }
    const ComPtr<IDispatch> application = parts.application();
    ComPtr<IShellDispatch2> shell;
    if (application == nullptr || FAILED(application.As(&shell))) {
        ULOG(L"openThroughDesktopShell: the desktop shell (process %lu) has no view to open with",
             static_cast<unsigned long>(processId));
        return DesktopShellAnswer::Unavailable;
    }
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
    // S_FALSE is the shell's answer for a file it could not open.
    if (result == S_OK) return DesktopShellAnswer::Started;
    ULOG(L"openThroughDesktopShell: the shell refused, hr=0x%08lx", static_cast<unsigned long>(result));
    return DesktopShellAnswer::Refused;
}

DesktopShellAnswer openThroughDesktopShell(const std::wstring& file, const std::wstring& parameters) {
    return openThroughDesktopShellParts(DesktopShellParts::system(), file, parameters);
}

bool openThroughShellRoutes(const ShellRoutes& routes, const std::wstring& file, const std::wstring& parameters) {
    switch (routes.desktopShell(file, parameters)) {
        case DesktopShellAnswer::Started:
            ULOG(L"openThroughShellRoutes: the desktop shell started it");
            return true;
        case DesktopShellAnswer::Refused:
            return false;
        case DesktopShellAnswer::Unavailable:
            break;
    }
    if (const wchar_t* why = whyThisProcessMayNotOpen(routes.ownToken())) {
        ULOG(L"openThroughShellRoutes: no unelevated desktop shell answers and %ls: opened nothing", why);
        return false;
    }
    // Without a limited twin of this token the desktop has no lesser token to start it with:
    // its own programs run as this one does.
    const bool started = routes.ownOpen(file, parameters);
    ULOG(L"openThroughShellRoutes: no unelevated desktop shell answers; opened from this process: %ls",
         started ? L"started" : L"failed");
    return started;
}

bool openLaunchTargetFromThisProcess(const std::wstring& target, const std::wstring& parameters) {
    return shellExecuteExFromThisProcess(nullptr, target, parameters, SW_SHOWNORMAL);
}

bool openLaunchTarget(const std::wstring& target, const ShellRoutes& routes) {
    return openThroughShellRoutes(routes, target, std::wstring());
}

}  // namespace utility
