#pragma once
// A recording WebView2 behind the loader seam: every call the control makes becomes one line
// of the shared record, and the completions wait until the test releases them.

#include <string>
#include <vector>

#include <wrl/client.h>

#include "foundation/win/com_object.h"
#include "web/webview2/webview2_api.h"
#include "web/webview2/webview2_loader.h"

namespace webview_test {

using Microsoft::WRL::ComPtr;

template <typename Top, typename... Bases>
using Fake = utility::ComObject<Top, Bases...>;

using Record = std::vector<std::wstring>;

class FakeSettings final : public Fake<ICoreWebView2Settings3, ICoreWebView2Settings2, ICoreWebView2Settings> {
public:
    explicit FakeSettings(Record& record) : record_(record) {}
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return Put(L"IsScriptEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return Put(L"IsWebMessageEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
        return Put(L"AreDefaultScriptDialogsEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return Put(L"IsStatusBarEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return Put(L"AreDevToolsEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
        return Put(L"AreDefaultContextMenusEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return Put(L"IsZoomControlEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL v) override {
        return Put(L"IsBuiltInErrorPageEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
        return Put(L"AreBrowserAcceleratorKeysEnabled", v);
    }

private:
    HRESULT Put(const wchar_t* name, BOOL value);
    Record& record_;
};

class FakeWebView final : public Fake<ICoreWebView2_22, ICoreWebView2> {
public:
    FakeWebView(Record& record, bool revision22);
    // Without revision 22 the web view answers only the first revision.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri,
                                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;

    ComPtr<FakeSettings> settings;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> frameNavigationCompleted;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> webMessageReceived;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested;
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> webResourceRequested;
    ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> windowCloseRequested;
    std::vector<ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>> scriptCompletions;

private:
    Record& record_;
    bool revision22_;
};

class FakeController final : public Fake<ICoreWebView2Controller4,
                                         ICoreWebView2Controller3,
                                         ICoreWebView2Controller2,
                                         ICoreWebView2Controller> {
public:
    FakeController(Record& record, FakeWebView* webView) : record_(record), webView_(webView) {}
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override;
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;
    HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override;
    HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) override;
    HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) override;
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override;

private:
    Record& record_;
    ComPtr<FakeWebView> webView_;
};

// A response as the environment made it.
class FakeResourceResponse final : public Fake<ICoreWebView2WebResourceResponse> {
public:
    ComPtr<IStream> content;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
};

class FakeEnvironment final : public Fake<ICoreWebView2Environment> {
public:
    explicit FakeEnvironment(Record& record) : record_(record) {}
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent,
                                 ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content,
                                                        int status,
                                                        LPCWSTR reason,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override;

    HWND parent = nullptr;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> completion;

private:
    Record& record_;
};

// The seam: what the control asked the loader, and the environment completion it left.
struct FakeLoaderState {
    Record record;
    HRESULT createResult = S_OK;
    std::wstring browserFolder;
    std::wstring userDataFolder;
    std::wstring arguments;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completion;
};

class FakeLoader final : public WeftEx::IWebView2Loader {
public:
    explicit FakeLoader(FakeLoaderState& state) : state_(state) {}
    HRESULT CreateEnvironmentWithOptions(PCWSTR browserExecutableFolder,
                                         PCWSTR userDataFolder,
                                         ICoreWebView2EnvironmentOptions* options,
                                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) override;
    HRESULT GetAvailableBrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* version) override;

private:
    FakeLoaderState& state_;
};

}  // namespace webview_test

namespace webview_test {

// The argument objects of the events the control reads.
class FakeNavigationStarting final : public Fake<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit FakeNavigationStarting(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled = cancel != FALSE;
        return S_OK;
    }
    bool cancelled = false;

private:
    std::wstring uri_;
};

class FakeNavigationCompleted final : public Fake<ICoreWebView2NavigationCompletedEventArgs> {
public:
    explicit FakeNavigationCompleted(bool success) : success_(success) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
        *success = success_ ? TRUE : FALSE;
        return S_OK;
    }

private:
    bool success_;
};

class FakeResourceRequest final : public Fake<ICoreWebView2WebResourceRequest> {
public:
    explicit FakeResourceRequest(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;

private:
    std::wstring uri_;
};

class FakeResourceRequested final : public Fake<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit FakeResourceRequested(std::wstring uri);
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    // The response the control set, if any.
    ComPtr<FakeResourceResponse> response;

private:
    ComPtr<FakeResourceRequest> request_;
};

class FakeNewWindowRequested final : public Fake<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit FakeNewWindowRequested(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    bool handled = false;

private:
    std::wstring uri_;
};

}  // namespace webview_test
