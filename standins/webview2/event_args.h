/*
 * Declares COM objects that carry event data between the page and the host's handlers. Each is
 * built with its values and exposes them through the WebView2 getters. Only what handlers may
 * change is writable: the cancel flag, the handled flag, and a web resource's response.
 * WebResourceRequestedArgs owns its request and any chosen response, and coordinates Deferral
 * objects so the answer can wait for asynchronous handlers.
 */
#pragma once
// The argument objects of the events the stand-in raises, and the web-resource request and
// response. Plain holders: the page fills them before raising and reads them afterwards.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include <wrl/client.h>

#include "foundation/win/com_object.h"
#include "web/webview2/com_string.h"
#include "web/webview2/webview2_api.h"

namespace webview2_standin {

using WeftEx::CopyOutString;

// A BOOL out-parameter.
HRESULT CopyOutBool(bool value, BOOL* out);

// Arguments for a navigation about to start; cancel_ is the only writable state, set by handlers
// through put_Cancel.
class NavigationStartingArgs final : public utility::ComObject<ICoreWebView2NavigationStartingEventArgs> {
public:
    NavigationStartingArgs(std::wstring uri, UINT64 id) : uri_(std::move(uri)), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOutString(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
    // Non-COM accessor for the raiser once handlers return; false unless a handler cancelled.
    bool cancelled() const { return cancel_; }

private:
    std::wstring uri_;
    // Whatever id the constructor was given; get_NavigationId returns it unchanged.
    UINT64 id_;
    bool cancel_ = false;
};

// Read-only result of a navigation: all three values are fixed at construction and only copied
// out.
class NavigationCompletedArgs final : public utility::ComObject<ICoreWebView2NavigationCompletedEventArgs> {
public:
    NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id)
        : success_(success), status_(status), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

private:
    bool success_;
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
    UINT64 id_;
};

// Carries one message posted by the page. json_ is always available, while text_ is set only for
// string messages, so TryGetWebMessageAsString can refuse the others.
class WebMessageArgs final : public utility::ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // json: the message as JSON; text: the message when it was a string.
    WebMessageArgs(std::wstring source, std::wstring json, std::optional<std::wstring> text)
        : source_(std::move(source)), json_(std::move(json)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return CopyOutString(source_, source); }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { return CopyOutString(json_, json); }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

private:
    std::wstring source_;
    std::wstring json_;
    // nullopt when the message was not a string; an empty string is still a string and is
    // returned.
    std::optional<std::wstring> text_;
};

// Arguments for a request to open a new window; handled_ starts false and a handler sets it to
// claim the request.
class NewWindowArgs final : public utility::ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindowArgs(std::wstring uri, bool userInitiated) : uri_(std::move(uri)), userInitiated_(userInitiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOutString(uri_, uri); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;

private:
    std::wstring uri_;
    bool userInitiated_;
    bool handled_ = false;
};

// An incoming request as WebResourceRequested handlers see it: URI, method and body, all fixed at
// construction.
class WebResourceRequest final : public utility::ComObject<ICoreWebView2WebResourceRequest> {
public:
    WebResourceRequest(std::wstring uri, std::wstring method, std::string body)
        : uri_(std::move(uri)), method_(std::move(method)), body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOutString(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return CopyOutString(method_, method); }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;

private:
    std::wstring uri_;
    std::wstring method_;
    // Raw body bytes; empty means no body, and get_Content then returns a null stream.
    std::string body_;
};

// A response a handler hands back, built by Environment::CreateWebResourceResponse; the page reads
// it through ReadBody, status(), reason() and headers().
class WebResourceResponse final : public utility::ComObject<ICoreWebView2WebResourceResponse> {
public:
    WebResourceResponse(IStream* content, int status, std::wstring reason, std::wstring headers)
        : content_(content), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
    HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* phrase) override { return CopyOutString(reason_, phrase); }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR phrase) override;

    // The whole body, read from the content stream's start.
    std::string ReadBody() const;
    int status() const { return status_; }
    const std::wstring& reason() const { return reason_; }
    // The headers exist only as the one string given at construction; no COM getter here returns
    // them, so the page reads them through this accessor.
    const std::wstring& headers() const { return headers_; }

private:
    // May be null, which ReadBody treats as an empty body.
    Microsoft::WRL::ComPtr<IStream> content_;
    int status_;
    std::wstring reason_;
    std::wstring headers_;
};

// One-shot completion token: holds a callback that Complete runs once, after which further
// Complete calls fail.
class Deferral final : public utility::ComObject<ICoreWebView2Deferral> {
public:
    explicit Deferral(std::function<void()> complete) : complete_(std::move(complete)) {}
    HRESULT STDMETHODCALLTYPE Complete() override;

private:
    std::function<void()> complete_;
};

// Arguments for one intercepted resource request. They join the page's onComplete_ callback with
// handler responses and deferrals, so the page learns exactly once when the answer is final.
class WebResourceRequestedArgs final : public utility::ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    WebResourceRequestedArgs(Microsoft::WRL::ComPtr<WebResourceRequest> request,
                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                             std::function<void()> onComplete)
        : request_(std::move(request)), context_(context), onComplete_(std::move(onComplete)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

    // After the handlers ran: answers now unless a deferral is outstanding, which answers on Complete.
    void HandlersDone();
    // Non-owning pointer to the chosen response, or null when no handler set one; valid while
    // these args hold it.
    WebResourceResponse* response() const { return response_.Get(); }

private:
    // Runs onComplete_ at most once, when the later of HandlersDone and the last Complete arrives.
    void CompleteOnce();

    Microsoft::WRL::ComPtr<WebResourceRequest> request_;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
    // The page's callback that answers the request; may be empty.
    std::function<void()> onComplete_;
    Microsoft::WRL::ComPtr<WebResourceResponse> response_;
    // Deferrals handed out and not yet completed.
    int deferrals_ = 0;
    bool handlersDone_ = false;
    // Set by CompleteOnce so the answer is given only once.
    bool completed_ = false;
};

}  // namespace webview2_standin
