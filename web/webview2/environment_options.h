#pragma once
// Our environment-options object, what the SDK would otherwise provide: the additional browser
// arguments, language, target browser version and the single sign-on flag. UI thread.

#include <string>

#include "foundation/win/com_object.h"
#include "web/webview2/webview2_api.h"

namespace WeftEx {

class EnvironmentOptions final : public utility::ComObject<ICoreWebView2EnvironmentOptions> {
public:
    // The version the program was written against.
    static constexpr const wchar_t* kTargetBrowserVersion = L"142.0.3595.46";

    EnvironmentOptions();

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

private:
    ~EnvironmentOptions() override = default;

    std::wstring arguments_;
    std::wstring language_;
    std::wstring targetVersion_;
    BOOL singleSignOn_ = FALSE;
};

}  // namespace WeftEx
