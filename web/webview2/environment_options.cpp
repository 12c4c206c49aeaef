#include "web/webview2/environment_options.h"

#include "web/webview2/com_string.h"

namespace WeftEx {

namespace {

HRESULT copyIn(LPCWSTR value, std::wstring& text) {
    text = value != nullptr ? value : L"";
    return S_OK;
}

}  // namespace

EnvironmentOptions::EnvironmentOptions() : targetVersion_(kTargetBrowserVersion) {}

HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
    return CopyOutString(arguments_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
    return copyIn(value, arguments_);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_Language(LPWSTR* value) {
    return CopyOutString(language_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_Language(LPCWSTR value) {
    return copyIn(value, language_);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
    return CopyOutString(targetVersion_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
    return copyIn(value, targetVersion_);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
    if (allow == nullptr) return E_POINTER;
    *allow = singleSignOn_;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
    singleSignOn_ = allow;
    return S_OK;
}

}  // namespace WeftEx
