#pragma once
// A page's message as the browser hands it to the control: its source and its text (none:
// not a string).

#include <optional>
#include <string>
#include <utility>

#include "foundation/win/com_object.h"
#include "web/webview2/com_string.h"
#include "web/webview2/webview2_api.h"

namespace webview_test {

class FakeMessage final : public utility::ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    FakeMessage(std::wstring source, std::optional<std::wstring> text)
        : source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return WeftEx::CopyOutString(source_, source); }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        if (!text_) return E_INVALIDARG;
        return WeftEx::CopyOutString(*text_, text);
    }

private:
    std::wstring source_;
    std::optional<std::wstring> text_;
};

}  // namespace webview_test
