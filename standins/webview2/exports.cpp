// The loader's two functions, as Microsoft's WebView2Loader.dll exports them, backed by the
// headless browser. Outside Wine there is no browser to drive: the runtime is "missing".

#include <windows.h>

#include <wrl/client.h>

#include "foundation/win/proc_address.h"
#include "standins/webview2/browser.h"
#include "standins/webview2/event_args.h"
#include "standins/webview2/objects.h"
#include "web/webview2/webview2_loader.h"

using Microsoft::WRL::ComPtr;
using webview2_standin::Browser;

namespace {

// Wine's ntdll adds the wine_get_version export, which the Windows ntdll lacks, so finding it is
// the test for running under Wine.
bool UnderWine() {
    return utility::procAddress<void*>(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Widens the configured path one char per wide char, prefixes Z:, the drive Wine maps to the host
// root by default, and treats any existing file or folder there as the installed browser.
bool BrowserPresent(const webview2_standin::StandinSettings& settings) {
    return ::GetFileAttributesW(
               (L"Z:" + std::wstring(settings.browserPath.begin(), settings.browserPath.end())).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE
CreateCoreWebView2EnvironmentWithOptions(PCWSTR /*browserExecutableFolder*/,
                                         PCWSTR userDataFolder,
                                         ICoreWebView2EnvironmentOptions* options,
                                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Checked before the handler, so outside Wine even a null handler gets the missing-runtime
    // code.
    if (!UnderWine()) return WeftEx::kWebView2Missing;
    if (handler == nullptr) return E_POINTER;
    std::wstring arguments;
    LPWSTR text = nullptr;
    // The options string is CoTaskMem-allocated, so it is freed after copying; a failing getter or
    // a null string leaves the arguments empty.
    if (options != nullptr && SUCCEEDED(options->get_AdditionalBrowserArguments(&text)) && text != nullptr) {
        arguments = text;
        ::CoTaskMemFree(text);
    }
    std::shared_ptr<Browser> browser = Browser::Acquire(userDataFolder != nullptr ? userDataFolder : L"", arguments);
    auto environment = utility::makeComObject<webview2_standin::Environment>(browser);
    // Held by ComPtr because WhenReady may invoke the handler after this function returns. The
    // environment is passed only on success, and the S_OK below only means the request was
    // accepted.
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held(handler);
    browser->WhenReady(
        [held, environment](HRESULT result) { held->Invoke(result, SUCCEEDED(result) ? environment.Get() : nullptr); });
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder,
                                                                               LPWSTR* versionInfo) {
    if (versionInfo == nullptr) return E_POINTER;
    *versionInfo = nullptr;
    // There is never a fixed-version runtime in a folder: only the installed browser counts.
    if (!UnderWine() || (browserExecutableFolder != nullptr && *browserExecutableFolder != 0))
        return WeftEx::kWebView2Missing;
    // The settings are read again on every call, then the browser path is checked before the
    // version is copied out.
    const webview2_standin::StandinSettings settings = webview2_standin::ReadSettings();
    if (!BrowserPresent(settings)) return WeftEx::kWebView2Missing;
    return WeftEx::CopyOutString(settings.version, versionInfo);
}
