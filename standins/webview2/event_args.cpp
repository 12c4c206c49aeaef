/*
 * Implements the event argument objects, most of whose getters null-check the out-parameter
 * (E_POINTER) and copy a stored value into it. Web-resource requests are the one stateful part.
 * WebResourceRequestedArgs counts the deferrals it hands out, and each Deferral calls back into it
 * on Complete. The raiser's HandlersDone call marks the end of the synchronous handlers. The
 * stored completion callback fires once, when the handlers are done and no deferral is still
 * outstanding.
 */
#include "standins/webview2/event_args.h"

#include <shlwapi.h>

namespace webview2_standin {

// Normalizes to exactly TRUE or FALSE, so callers comparing against TRUE get a consistent answer;
// the BOOL getters of the argument, settings and controller objects all go through it.
HRESULT CopyOutBool(bool value, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value ? TRUE : FALSE;
    return S_OK;
}

// Always FALSE: the constructor takes no such flag, so every NavigationStartingArgs reports a
// navigation that is neither user initiated nor, below, redirected.
HRESULT STDMETHODCALLTYPE NavigationStartingArgs::get_IsUserInitiated(BOOL* value) {
    return CopyOutBool(false, value);
}
HRESULT STDMETHODCALLTYPE NavigationStartingArgs::get_IsRedirected(BOOL* value) {
    return CopyOutBool(false, value);
}
HRESULT STDMETHODCALLTYPE NavigationStartingArgs::get_Cancel(BOOL* cancel) {
    return CopyOutBool(cancel_, cancel);
}
HRESULT STDMETHODCALLTYPE NavigationStartingArgs::put_Cancel(BOOL cancel) {
    // Any nonzero BOOL, such as 1 or -1, counts as cancel; the raiser reads the outcome back
    // through cancelled().
    cancel_ = cancel != FALSE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE NavigationStartingArgs::get_NavigationId(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
    return CopyOutBool(success_, success);
}
HRESULT STDMETHODCALLTYPE NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE NavigationCompletedArgs::get_NavigationId(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WebMessageArgs::TryGetWebMessageAsString(LPWSTR* text) {
    if (text == nullptr) return E_POINTER;
    // No text means the message was not a string: the out-parameter is nulled so the caller never
    // frees a stale pointer, and E_INVALIDARG signals that only the JSON form applies.
    if (!text_) {
        *text = nullptr;
        return E_INVALIDARG;
    }
    return CopyOutString(*text_, text);
}

HRESULT STDMETHODCALLTYPE NewWindowArgs::put_Handled(BOOL handled) {
    handled_ = handled != FALSE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE NewWindowArgs::get_Handled(BOOL* handled) {
    return CopyOutBool(handled_, handled);
}
HRESULT STDMETHODCALLTYPE NewWindowArgs::get_IsUserInitiated(BOOL* value) {
    return CopyOutBool(userInitiated_, value);
}

HRESULT STDMETHODCALLTYPE WebResourceRequest::get_Content(IStream** content) {
    // An empty body yields a null stream with S_OK. Otherwise each call makes a new memory stream
    // over a copy of the body, so each caller gets its own read position and its own reference to
    // release.
    if (content == nullptr) return E_POINTER;
    *content = body_.empty()
                   ? nullptr
                   : ::SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()), static_cast<UINT>(body_.size()));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WebResourceResponse::get_Content(IStream** content) {
    if (content == nullptr) return E_POINTER;
    *content = content_.Get();
    // The caller receives its own reference, so one is added for it while content_ keeps the
    // stored one.
    if (*content != nullptr) (*content)->AddRef();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceResponse::put_Content(IStream* content) {
    // The ComPtr assignment releases any previous stream; null clears the body.
    content_ = content;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceResponse::get_StatusCode(int* status) {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceResponse::put_StatusCode(int status) {
    status_ = status;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceResponse::put_ReasonPhrase(LPCWSTR phrase) {
    // A null phrase is stored as empty so get_ReasonPhrase always has a string to copy.
    reason_ = phrase != nullptr ? phrase : L"";
    return S_OK;
}

std::string WebResourceResponse::ReadBody() const {
    std::string body;
    if (!content_) return body;
    LARGE_INTEGER start{};
    // Rewinds first, since a handler or an earlier ReadBody may have moved the read position. The
    // loop then pulls 64 KiB chunks until Read fails or returns zero bytes, leaving the stream at
    // its end. A 100000-byte body arrives as 65536 then 34464 bytes.
    content_->Seek(start, STREAM_SEEK_SET, nullptr);
    char buffer[65536];
    ULONG read = 0;
    while (SUCCEEDED(content_->Read(buffer, sizeof(buffer), &read)) && read > 0)
        body.append(buffer, read);
    return body;
}

HRESULT STDMETHODCALLTYPE Deferral::Complete() {
    if (!complete_) return E_UNEXPECTED;
    // The callback is moved out and the member cleared before it runs, because a moved-from
    // std::function is left in an unspecified state. A second or reentrant Complete then finds it
    // empty and returns E_UNEXPECTED, so the callback runs at most once.
    auto complete = std::move(complete_);
    complete_ = nullptr;
    complete();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    if (request == nullptr) return E_POINTER;
    *request = request_.Get();
    (*request)->AddRef();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
    if (response == nullptr) return E_POINTER;
    *response = response_.Get();
    if (*response != nullptr) (*response)->AddRef();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    // Only responses made by our environment can be answered: their headers are ours to read.
    auto* ours = dynamic_cast<WebResourceResponse*>(response);
    // A null response is accepted and clears any earlier one.
    if (response != nullptr && ours == nullptr) return E_INVALIDARG;
    response_ = ours;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    if (deferral == nullptr) return E_POINTER;
    ++deferrals_;
    // The lambda's ComPtr keeps these args alive for as long as the deferral holds its callback.
    Microsoft::WRL::ComPtr<WebResourceRequestedArgs> self(this);
    auto made = utility::makeComObject<Deferral>([self] {
        // Example: two deferrals are taken, and HandlersDone finds deferrals_ at 2 and waits. The
        // first Complete brings it to 1, the second to 0 and answers. A deferral completed while
        // handlers still run reaches 0 but waits for HandlersDone.
        if (--self->deferrals_ == 0 && self->handlersDone_) self->CompleteOnce();
    });
    *deferral = made.Detach();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    if (context == nullptr) return E_POINTER;
    *context = context_;
    return S_OK;
}

void WebResourceRequestedArgs::HandlersDone() {
    handlersDone_ = true;
    if (deferrals_ == 0) CompleteOnce();
}

void WebResourceRequestedArgs::CompleteOnce() {
    // Guards against a second trigger, such as a repeated HandlersDone, so onComplete_ fires at
    // most once; an empty onComplete_ is skipped.
    if (completed_) return;
    completed_ = true;
    if (onComplete_) onComplete_();
}

}  // namespace webview2_standin
