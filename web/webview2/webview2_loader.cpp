#include "web/webview2/webview2_loader.h"

#include <string>

#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/win/win_handle.h"

namespace WeftEx {

namespace {

class LibraryLoader final : public IWebView2Loader {
public:
    explicit LibraryLoader(std::wstring path) : path_(std::move(path)) {}

    HRESULT CreateEnvironmentWithOptions(PCWSTR browserExecutableFolder,
                                         PCWSTR userDataFolder,
                                         ICoreWebView2EnvironmentOptions* options,
                                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) override {
        load();
        if (create_ == nullptr) return kWebView2Missing;
        return create_(browserExecutableFolder, userDataFolder, options, handler);
    }

    HRESULT GetAvailableBrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* version) override {
        load();
        if (version_ == nullptr) return kWebView2Missing;
        return version_(browserExecutableFolder, version);
    }

private:
    void load() {
        if (tried_) return;
        tried_ = true;
        // By full path only: a loader found on the search path would be anyone's.
        module_.reset(
            ::LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
        if (!module_) {
            ULOG(L"WebView2 loader: cannot load %s: %lu", path_.c_str(), ::GetLastError());
            return;
        }
        create_ = reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFn>(
            reinterpret_cast<void*>(::GetProcAddress(module_.get(), "CreateCoreWebView2EnvironmentWithOptions")));
        version_ = reinterpret_cast<GetAvailableCoreWebView2BrowserVersionStringFn>(
            reinterpret_cast<void*>(::GetProcAddress(module_.get(), "GetAvailableCoreWebView2BrowserVersionString")));
        if (create_ == nullptr || version_ == nullptr)
            ULOG(L"WebView2 loader: %s lacks a function of the loader", path_.c_str());
    }

    std::wstring path_;
    bool tried_ = false;
    utility::UniqueModule module_;
    CreateCoreWebView2EnvironmentWithOptionsFn create_ = nullptr;
    GetAvailableCoreWebView2BrowserVersionStringFn version_ = nullptr;
};

// Lives for the process by design: a loaded runtime stays loaded until exit.
std::unique_ptr<IWebView2Loader>& installed() {
    static std::unique_ptr<IWebView2Loader> loader;
    return loader;
}

}  // namespace

std::unique_ptr<IWebView2Loader> makeLibraryWebView2Loader(const std::wstring& dllPath) {
    return std::make_unique<LibraryLoader>(dllPath);
}

IWebView2Loader& webView2Loader() {
    auto& loader = installed();
    if (!loader) loader = makeLibraryWebView2Loader(utility::ufile::getExeDir() + L"WebView2Loader.dll");
    return *loader;
}

void setWebView2Loader(std::unique_ptr<IWebView2Loader> loader) {
    installed() = std::move(loader);
}

}  // namespace WeftEx
