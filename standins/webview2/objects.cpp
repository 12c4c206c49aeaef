/*
 * Implements the environment, settings, core web view and controller on top of a shared Page.
 * Environment starts a Page and wraps it in a Controller, whose constructor builds the
 * CoreWebView, which in turn builds the Settings. All three hold the same shared_ptr<Page> and
 * forward most calls to it. Once the page is closed, event registration, script addition and
 * get_CoreWebView2 fail with E_FAIL.
 */
#include "standins/webview2/objects.h"

#include "standins/webview2/event_args.h"

namespace webview2_standin {

using Microsoft::WRL::ComPtr;

HRESULT STDMETHODCALLTYPE
Environment::CreateCoreWebView2Controller(HWND parentWindow,
                                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (handler == nullptr) return E_POINTER;
    if (!::IsWindow(parentWindow)) return E_INVALIDARG;
    // Held so the handler survives until Page::Create reports back, which may be after this call
    // has returned S_OK.
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held(handler);
    Page::Create(browser_, parentWindow, [held](HRESULT result, std::shared_ptr<Page> page) {
        // A success code with no page is reported as E_FAIL, so the host never sees success with a
        // null controller.
        if (FAILED(result) || !page) {
            held->Invoke(FAILED(result) ? result : E_FAIL, nullptr);
            return;
        }
        // When the lambda ends its reference goes away, and the controller's destructor then
        // closes the page unless the handler kept a reference of its own.
        auto controller = utility::makeComObject<Controller>(std::move(page));
        held->Invoke(S_OK, controller.Get());
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Environment::CreateWebResourceResponse(IStream* content,
                                                                 int statusCode,
                                                                 LPCWSTR reasonPhrase,
                                                                 LPCWSTR headers,
                                                                 ICoreWebView2WebResourceResponse** response) {
    // Null reason and headers become empty strings, and the reference from makeComObject is
    // detached into the out-parameter for the caller to release.
    if (response == nullptr) return E_POINTER;
    *response = utility::makeComObject<WebResourceResponse>(content, statusCode, reasonPhrase ? reasonPhrase : L"",
                                                            headers ? headers : L"")
                    .Detach();
    return S_OK;
}

HRESULT Settings::Get(bool stored, BOOL* value) {
    return CopyOutBool(stored, value);
}

// Normalizes any nonzero BOOL to true and returns S_OK, so the put_ methods can return its result
// directly.
HRESULT Settings::Put(bool& stored, BOOL value) {
    stored = value != FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Settings::put_IsScriptEnabled(BOOL value) {
    // Unlike the kept-only settings, script and web-message changes are pushed to the page at
    // once.
    Put(script_, value);
    page_->SetScriptEnabled(script_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Settings::put_IsWebMessageEnabled(BOOL value) {
    Put(webMessage_, value);
    page_->SetWebMessageEnabled(webMessage_);
    return S_OK;
}

CoreWebView::CoreWebView(std::shared_ptr<Page> page) : page_(std::move(page)) {
    // The page raises events with this object as sender; the destructor clears it so the page
    // never passes a destroyed sender.
    page_->SetSender(this);
    // The settings share the page so their script and web-message setters can reach it.
    settings_ = utility::makeComObject<Settings>(page_);
}

CoreWebView::~CoreWebView() {
    page_->SetSender(nullptr);
}

HRESULT STDMETHODCALLTYPE CoreWebView::get_Settings(ICoreWebView2Settings** settings) {
    if (settings == nullptr) return E_POINTER;
    // The copy adds the reference that Detach hands to the caller, leaving settings_ its own.
    ComPtr<ICoreWebView2Settings> copy = settings_;
    *settings = copy.Detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CoreWebView::get_Source(LPWSTR* uri) {
    return CopyOutString(page_->source(), uri);
}

HRESULT STDMETHODCALLTYPE CoreWebView::Navigate(LPCWSTR uri) {
    // A null URI is refused here; any other URI checks are left to the page.
    if (uri == nullptr) return E_INVALIDARG;
    return page_->Navigate(uri);
}

template <typename Handler>
HRESULT CoreWebView::Add(Page::Handlers<Handler>& handlers, Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    // After Close no handlers are accepted.
    if (page_->closed()) return E_FAIL;
    handlers.list.emplace_back(handler);
    // Tokens count up from 1 per CoreWebView across all event kinds, so each registration on this
    // view gets a distinct value.
    token->value = nextToken_++;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CoreWebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                              EventRegistrationToken* token) {
    return Add(page_->navigationStarting, handler, token);
}
HRESULT STDMETHODCALLTYPE CoreWebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                               EventRegistrationToken* token) {
    return Add(page_->navigationCompleted, handler, token);
}
HRESULT STDMETHODCALLTYPE
CoreWebView::add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                          EventRegistrationToken* token) {
    return Add(page_->frameNavigationCompleted, handler, token);
}
HRESULT STDMETHODCALLTYPE CoreWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                              EventRegistrationToken* token) {
    return Add(page_->webMessageReceived, handler, token);
}
HRESULT STDMETHODCALLTYPE CoreWebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                              EventRegistrationToken* token) {
    return Add(page_->newWindowRequested, handler, token);
}
HRESULT STDMETHODCALLTYPE CoreWebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                                EventRegistrationToken* token) {
    return Add(page_->webResourceRequested, handler, token);
}
HRESULT STDMETHODCALLTYPE CoreWebView::add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                                EventRegistrationToken* token) {
    return Add(page_->windowCloseRequested, handler, token);
}

HRESULT STDMETHODCALLTYPE CoreWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript,
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    if (javaScript == nullptr) return E_INVALIDARG;
    if (page_->closed()) return E_FAIL;
    // The completion handler, possibly null, is passed on to the page.
    page_->AddScript(javaScript, handler);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CoreWebView::PostWebMessageAsJson(LPCWSTR json) {
    if (json == nullptr) return E_INVALIDARG;
    // true marks the text as JSON, false as a plain string.
    return page_->PostWebMessage(json, true);
}

HRESULT STDMETHODCALLTYPE CoreWebView::PostWebMessageAsString(LPCWSTR text) {
    if (text == nullptr) return E_INVALIDARG;
    return page_->PostWebMessage(text, false);
}

HRESULT STDMETHODCALLTYPE CoreWebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (uri == nullptr) return E_INVALIDARG;
    page_->AddFilter(uri, context);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
CoreWebView::AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri,
                                                                 COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                                 COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) {
    // Workers are not told apart here: every request of the page's documents is seen.
    return AddWebResourceRequestedFilter(uri, context);
}

// page_ is declared before webView_, so it is initialized first. webView_ is then built from page_
// after the move; swapping the declarations would hand CoreWebView an empty pointer.
Controller::Controller(std::shared_ptr<Page> page)
    : page_(std::move(page)), webView_(utility::makeComObject<CoreWebView>(page_)) {}

Controller::~Controller() {
    // Releasing the last reference to the controller closes the page, whether or not Close was
    // called.
    page_->Close();
}

HRESULT STDMETHODCALLTYPE Controller::get_IsVisible(BOOL* visible) {
    return CopyOutBool(page_->visible(), visible);
}
HRESULT STDMETHODCALLTYPE Controller::put_IsVisible(BOOL visible) {
    page_->SetVisible(visible != FALSE);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_Bounds(RECT* bounds) {
    if (bounds == nullptr) return E_POINTER;
    *bounds = page_->bounds();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::put_Bounds(RECT bounds) {
    page_->SetBounds(bounds);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_ZoomFactor(double* factor) {
    if (factor == nullptr) return E_POINTER;
    *factor = page_->zoom();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::put_ZoomFactor(double factor) {
    // Zero and negative factors are refused; positive ones go to the page.
    if (factor <= 0) return E_INVALIDARG;
    page_->SetZoom(factor);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::Close() {
    page_->Close();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_CoreWebView2(ICoreWebView2** webView) {
    if (webView == nullptr) return E_POINTER;
    // After Close the view is withheld: the out-parameter is nulled and E_FAIL returned.
    if (page_->closed()) {
        *webView = nullptr;
        return E_FAIL;
    }
    ComPtr<ICoreWebView2> copy = webView_;
    *webView = copy.Detach();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
    if (color == nullptr) return E_POINTER;
    *color = page_->background();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
    page_->SetBackground(color);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_RasterizationScale(double* scale) {
    if (scale == nullptr) return E_POINTER;
    *scale = page_->rasterizationScale();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::put_RasterizationScale(double scale) {
    // Zero and negative scales are refused, as for the zoom factor.
    if (scale <= 0) return E_INVALIDARG;
    page_->SetRasterizationScale(scale);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_ShouldDetectMonitorScaleChanges(BOOL* value) {
    return CopyOutBool(detectScaleChanges_, value);
}
HRESULT STDMETHODCALLTYPE Controller::put_ShouldDetectMonitorScaleChanges(BOOL value) {
    // Nothing here watches monitors: the setting is kept and reported back.
    detectScaleChanges_ = value != FALSE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* mode) {
    if (mode == nullptr) return E_POINTER;
    *mode = page_->boundsMode();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) {
    page_->SetBoundsMode(mode);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Controller::get_AllowExternalDrop(BOOL* value) {
    return CopyOutBool(allowExternalDrop_, value);
}
HRESULT STDMETHODCALLTYPE Controller::put_AllowExternalDrop(BOOL value) {
    // No drag and drop reaches the headless browser: kept and reported back.
    allowExternalDrop_ = value != FALSE;
    return S_OK;
}

}  // namespace webview2_standin
