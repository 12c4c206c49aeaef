#include "tests/web/fake_webview2.h"

#include <cstdarg>
#include <cwchar>

#include "web/webview2/com_string.h"

namespace webview_test {

namespace {

std::wstring Line(const wchar_t* format, ...) {
    wchar_t text[512];
    va_list args;
    va_start(args, format);
    std::vswprintf(text, 512, format, args);
    va_end(args);
    return text;
}

}  // namespace

HRESULT FakeSettings::Put(const wchar_t* name, BOOL value) {
    record_.push_back(Line(L"settings.%ls=%d", name, value));
    return S_OK;
}

FakeWebView::FakeWebView(Record& record, bool revision22) : record_(record), revision22_(revision22) {
    settings = utility::makeComObject<FakeSettings>(record);
}

HRESULT STDMETHODCALLTYPE FakeWebView::QueryInterface(REFIID iid, void** object) {
    if (!revision22_ && iid == __uuidof(ICoreWebView2_22)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE FakeWebView::get_Settings(ICoreWebView2Settings** out) {
    settings.CopyTo(out);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeWebView::Navigate(LPCWSTR uri) {
    record_.push_back(Line(L"Navigate %ls", uri));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeWebView::PostWebMessageAsString(LPCWSTR text) {
    record_.push_back(Line(L"PostWebMessageAsString %ls", text));
    return S_OK;
}

#define KEEP(member, name)                  \
    record_.push_back(L"add_" name);        \
    member = handler;                       \
    if (token != nullptr) token->value = 1; \
    return S_OK

HRESULT STDMETHODCALLTYPE FakeWebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                              EventRegistrationToken* token) {
    KEEP(navigationStarting, L"NavigationStarting");
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                               EventRegistrationToken* token) {
    KEEP(navigationCompleted, L"NavigationCompleted");
}
HRESULT STDMETHODCALLTYPE
FakeWebView::add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                          EventRegistrationToken* token) {
    KEEP(frameNavigationCompleted, L"FrameNavigationCompleted");
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                              EventRegistrationToken* token) {
    KEEP(webMessageReceived, L"WebMessageReceived");
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                              EventRegistrationToken* token) {
    KEEP(newWindowRequested, L"NewWindowRequested");
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                                EventRegistrationToken* token) {
    KEEP(webResourceRequested, L"WebResourceRequested");
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                                EventRegistrationToken* token) {
    KEEP(windowCloseRequested, L"WindowCloseRequested");
}
#undef KEEP

HRESULT STDMETHODCALLTYPE FakeWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script,
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    record_.push_back(Line(L"AddScript %ls", script));
    scriptCompletions.emplace_back(handler);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeWebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    record_.push_back(Line(L"AddFilter %ls %d", uri, context));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
FakeWebView::AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri,
                                                                 COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                                 COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
    record_.push_back(Line(L"AddFilterWithKinds %ls %d %x", uri, context, static_cast<unsigned>(kinds)));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeController::put_IsVisible(BOOL visible) {
    record_.push_back(Line(L"IsVisible=%d", visible));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::put_Bounds(RECT b) {
    record_.push_back(Line(L"Bounds=%ld,%ld,%ld,%ld", b.left, b.top, b.right, b.bottom));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::put_ZoomFactor(double factor) {
    record_.push_back(Line(L"ZoomFactor=%.2f", factor));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::Close() {
    record_.push_back(L"Close");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::get_CoreWebView2(ICoreWebView2** webView) {
    webView_.CopyTo(webView);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) {
    record_.push_back(Line(L"Background=%02X%02X%02X%02X", c.A, c.R, c.G, c.B));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::put_RasterizationScale(double scale) {
    record_.push_back(Line(L"RasterizationScale=%.2f", scale));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::put_ShouldDetectMonitorScaleChanges(BOOL value) {
    record_.push_back(Line(L"ShouldDetectMonitorScaleChanges=%d", value));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) {
    record_.push_back(Line(L"BoundsMode=%d", mode));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeController::put_AllowExternalDrop(BOOL value) {
    record_.push_back(Line(L"AllowExternalDrop=%d", value));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
FakeEnvironment::CreateCoreWebView2Controller(HWND parentWindow,
                                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    record_.push_back(L"CreateController");
    parent = parentWindow;
    completion = handler;
    return S_OK;
}

HRESULT FakeEnvironment::CreateWebResourceResponse(IStream* content,
                                                   int status,
                                                   LPCWSTR reason,
                                                   LPCWSTR headers,
                                                   ICoreWebView2WebResourceResponse** response) {
    auto made = utility::makeComObject<FakeResourceResponse>();
    made->content = content;
    made->status = status;
    made->reason = reason != nullptr ? reason : L"";
    made->headers = headers != nullptr ? headers : L"";
    *response = made.Detach();
    return S_OK;
}

HRESULT FakeResourceRequest::get_Uri(LPWSTR* uri) {
    return WeftEx::CopyOutString(uri_, uri);
}

FakeResourceRequested::FakeResourceRequested(std::wstring uri)
    : request_(utility::makeComObject<FakeResourceRequest>(std::move(uri))) {}

HRESULT FakeResourceRequested::get_Request(ICoreWebView2WebResourceRequest** request) {
    return request_.CopyTo(request);
}

HRESULT FakeResourceRequested::put_Response(ICoreWebView2WebResourceResponse* made) {
    response = static_cast<FakeResourceResponse*>(made);
    return S_OK;
}

HRESULT FakeLoader::CreateEnvironmentWithOptions(PCWSTR browserExecutableFolder,
                                                 PCWSTR userDataFolder,
                                                 ICoreWebView2EnvironmentOptions* options,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    state_.record.push_back(L"CreateEnvironment");
    state_.browserFolder = browserExecutableFolder != nullptr ? browserExecutableFolder : L"<none>";
    state_.userDataFolder = userDataFolder != nullptr ? userDataFolder : L"<none>";
    LPWSTR arguments = nullptr;
    if (options != nullptr && SUCCEEDED(options->get_AdditionalBrowserArguments(&arguments))) {
        state_.arguments = arguments;
        ::CoTaskMemFree(arguments);
    }
    if (SUCCEEDED(state_.createResult)) state_.completion = handler;
    return state_.createResult;
}

HRESULT FakeLoader::GetAvailableBrowserVersionString(PCWSTR, LPWSTR* version) {
    *version = nullptr;
    return WeftEx::kWebView2Missing;
}

}  // namespace webview_test

namespace webview_test {

HRESULT STDMETHODCALLTYPE FakeNavigationStarting::get_Uri(LPWSTR* uri) {
    return WeftEx::CopyOutString(uri_, uri);
}
HRESULT STDMETHODCALLTYPE FakeNewWindowRequested::get_Uri(LPWSTR* uri) {
    return WeftEx::CopyOutString(uri_, uri);
}

}  // namespace webview_test
