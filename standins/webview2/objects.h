/*
 * Declares the COM objects the host reaches from the environment callback onward: Environment,
 * then Controller from CreateCoreWebView2Controller, then CoreWebView from the controller, then
 * Settings from the core web view. Controller owns its CoreWebView and CoreWebView owns its
 * Settings through ComPtr members, while the Browser and the Page are held through shared_ptr.
 * Each class lists newer interface versions ahead of their bases in its ComObject parameters.
 */
#pragma once
// The WebView2 objects the stand-in hands out: environment, controller, core web view and
// settings. The controller and the core web view share one Page, which does the work.

#include <memory>

#include <wrl/client.h>

#include "foundation/win/com_object.h"
#include "standins/webview2/browser.h"
#include "standins/webview2/page.h"
#include "web/webview2/webview2_api.h"

namespace webview2_standin {

// Holds the browser for the controllers it creates; every page it starts uses this browser.
class Environment final : public utility::ComObject<ICoreWebView2Environment> {
public:
    explicit Environment(std::shared_ptr<Browser> browser) : browser_(std::move(browser)) {}
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parentWindow,
                                 ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content,
                                                        int statusCode,
                                                        LPCWSTR reasonPhrase,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override;

private:
    std::shared_ptr<Browser> browser_;
};

// Settings for one core web view. Only script and web-message changes reach the page; the other
// flags are stored and returned, and every flag starts true.
class Settings final
    : public utility::ComObject<ICoreWebView2Settings3, ICoreWebView2Settings2, ICoreWebView2Settings> {
public:
    explicit Settings(std::shared_ptr<Page> page) : page_(std::move(page)) {}
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) override { return Get(script_, value); }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) override { return Get(webMessage_, value); }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) override { return Get(dialogs_, value); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override { return Put(dialogs_, value); }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override { return Get(statusBar_, value); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return Put(statusBar_, value); }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override { return Get(devTools_, value); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return Put(devTools_, value); }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) override { return Get(menus_, value); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override { return Put(menus_, value); }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) override { return Get(hostObjects_, value); }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override { return Put(hostObjects_, value); }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override { return Get(zoomControl_, value); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return Put(zoomControl_, value); }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) override { return Get(errorPage_, value); }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override { return Put(errorPage_, value); }
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override {
        return Get(acceleratorKeys_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
        return Put(acceleratorKeys_, value);
    }

private:
    // Shared getter and setter for the bool fields; Get is the null-checked CopyOutBool copy.
    static HRESULT Get(bool stored, BOOL* value);
    // The browser here has nothing to act on for these: they are kept and reported back.
    static HRESULT Put(bool& stored, BOOL value);

    // Shared with the core web view and controller; only the two forwarding setters use it.
    std::shared_ptr<Page> page_;
    bool script_ = true;
    bool webMessage_ = true;
    bool dialogs_ = true;
    bool statusBar_ = true;
    bool devTools_ = true;
    bool menus_ = true;
    bool hostObjects_ = true;
    bool zoomControl_ = true;
    bool errorPage_ = true;
    bool acceleratorKeys_ = true;
};

// The core web view, declared with ICoreWebView2_22 and the base ICoreWebView2; it registers
// handlers on the page's lists and forwards navigation, scripts, messages and filters to the page.
class CoreWebView final : public utility::ComObject<ICoreWebView2_22, ICoreWebView2> {
public:
    explicit CoreWebView(std::shared_ptr<Page> page);
    ~CoreWebView() override;

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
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

private:
    std::shared_ptr<Page> page_;
    // Created once in the constructor; get_Settings hands it out with an added reference.
    Microsoft::WRL::ComPtr<Settings> settings_;
    // Next registration token; starts at 1 and is never reused by this view.
    std::int64_t nextToken_ = 1;
    // Shared body of every add_ method: it validates, appends to the page's handler list of that
    // kind, and issues a token.
    template <typename Handler>
    HRESULT Add(Page::Handlers<Handler>& handlers, Handler* handler, EventRegistrationToken* token);
};

// Owns the page's lifetime from the host's side: closing or destroying the controller closes the
// page.
class Controller final : public utility::ComObject<ICoreWebView2Controller4,
                                                   ICoreWebView2Controller3,
                                                   ICoreWebView2Controller2,
                                                   ICoreWebView2Controller> {
public:
    explicit Controller(std::shared_ptr<Page> page);
    ~Controller() override;

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override;
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;
    HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) override;
    HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override;
    HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* mode) override;
    HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) override;
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override;

private:
    // Must stay declared before webView_, whose initializer reads it.
    std::shared_ptr<Page> page_;
    Microsoft::WRL::ComPtr<CoreWebView> webView_;
    // Stored and reported back only; both flags start true.
    bool detectScaleChanges_ = true;
    bool allowExternalDrop_ = true;
};

}  // namespace webview2_standin
