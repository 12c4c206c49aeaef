/*
 * Drives one browser page through DevTools protocol commands and turns it into a WebView2-like
 * view. Create opens a blank target, Attach joins its session, enables the domains it listens to,
 * installs the page script that provides window.chrome.webview, and creates a child window once
 * the screencast has started. Session events arrive in OnEvent, which turns paused requests,
 * binding calls, loads and frame events into WebView2 events raised on the registered handler
 * lists. Screencast frames and screenshots are decoded into one bitmap that Paint draws, while
 * window messages reach the Page through ViewProc and become mouse, wheel, key and character input
 * commands in CSS pixels. Commands sent through Send are counted so that a navigation can wait
 * until earlier settings changes are answered, and after Close every command and event is ignored.
 */
#include "standins/webview2/page.h"

#include <wincodec.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

#include "foundation/strings/base64.h"
#include "foundation/strings/strings.h"
#include "foundation/win/com_object.h"
#include "standins/webview2/event_args.h"

namespace webview2_standin {

using Microsoft::WRL::ComPtr;
using nlohmann::json;

namespace {

constexpr const wchar_t* kWindowClass = L"TarnvexWebView2StandinView";
// The name given to Runtime.addBinding, called by the page script and checked again in
// OnBindingCalled before any payload is read.
constexpr const char* kBinding = "__tarnvexWebView2";
// How long the screencast stays quiet before a screenshot settles the picture: longer than
// the gap between the pictures of a running animation, short enough not to be seen.
constexpr UINT kSettleDelayMs = 150;
// The id passed to SetTimer in OnFrame and compared in the WM_TIMER case, so that other timers
// fall through to the default procedure.
constexpr UINT_PTR kSettleTimer = 1;

// Gives the top document window.chrome.webview; frames get nothing. The page's messages go
// through the binding, which the stand-in accepts only from the main frame's own context.
constexpr const char* kBootstrap = R"JS((() => {
  if (window !== window.top) return;
  const binding = window.__tarnvexWebView2;
  const send = (kind, data) => (binding || window.__tarnvexWebView2)(JSON.stringify({k: kind, d: data}));
  const listeners = new Set();
  const webview = {
    postMessage(message) {
      const text = JSON.stringify(message);
      if (text === undefined) throw new TypeError('The message cannot be sent as JSON');
      send('m', text);
    },
    addEventListener(type, listener) { if (type === 'message' && typeof listener === 'function') listeners.add(listener); },
    removeEventListener(type, listener) { listeners.delete(listener); },
    __deliver(data) {
      const event = new MessageEvent('message', {data});
      for (const listener of [...listeners]) {
        try { listener.call(webview, event); } catch (error) { setTimeout(() => { throw error; }); }
      }
    },
  };
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
  window.close = () => send('c', '');
})();)JS";

// One row of the mapping between a WebView2 resource context and the resourceType name the
// DevTools protocol uses in paused-request events and fetch patterns.
struct ContextName {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    const char* name;
};
// Read in both directions: ContextOf goes from protocol name to context, NameOf from context to
// name for fetch patterns.
constexpr ContextName kContexts[] = {
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, "Document"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET, "Stylesheet"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE, "Image"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA, "Media"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT, "Font"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT, "Script"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST, "XHR"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, "Fetch"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK, "TextTrack"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE, "EventSource"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET, "WebSocket"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST, "Manifest"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE, "SignedExchange"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING, "Ping"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT, "CSPViolationReport"},
};

// A resource type missing from the table, or an empty one, is reported as OTHER, so filters for
// OTHER catch it.
COREWEBVIEW2_WEB_RESOURCE_CONTEXT ContextOf(const std::string& resourceType) {
    for (const ContextName& entry : kContexts)
        if (resourceType == entry.name) return entry.context;
    return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

// ALL has no row and returns null: SendFetchPatterns then leaves out resourceType, so the pattern
// pauses requests of every type.
const char* NameOf(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    for (const ContextName& entry : kContexts)
        if (context == entry.context) return entry.name;
    return context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER ? "Other" : nullptr;
}

// The reference's URI wildcards: "*" for any run of characters, "?" for one.
bool WildcardMatch(const wchar_t* pattern, const wchar_t* text) {
    // star remembers the last '*' seen and resume the text position it was tried against; a
    // mismatch retries that '*' with one more character swallowed. Example "a*c" against "abc":
    // 'a' matches, '*' is stored with resume at 'b', 'c' fails against 'b', so the '*' takes 'b'
    // and 'c' matches 'c'.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*text != 0) {
        // A '*' first matches nothing; the pattern moves on while the text stays put.
        if (*pattern == L'*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == L'?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            // Backtrack: the pattern restarts just after the '*', and the text one character later
            // than the previous attempt.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // Text used up: only trailing stars may remain, so "abc*" matches "abc" but "abc?" does not.
    while (*pattern == L'*')
        ++pattern;
    return *pattern == 0;
}

// Maps the errorText of a Page.navigate reply to the status raised in NavigationCompleted.
COREWEBVIEW2_WEB_ERROR_STATUS StatusOf(const std::string& errorText) {
    struct Entry {
        const char* error;
        COREWEBVIEW2_WEB_ERROR_STATUS status;
    };
    static constexpr Entry kStatuses[] = {
        {"net::ERR_NAME_NOT_RESOLVED", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
        {"net::ERR_CONNECTION_REFUSED", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
        {"net::ERR_CONNECTION_RESET", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET},
        {"net::ERR_CONNECTION_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED},
        {"net::ERR_CONNECTION_CLOSED", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED},
        {"net::ERR_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
        {"net::ERR_CONNECTION_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
        {"net::ERR_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
        {"net::ERR_BLOCKED_BY_CLIENT", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
        {"net::ERR_CERT_COMMON_NAME_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT},
        {"net::ERR_CERT_DATE_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED},
        {"net::ERR_CERT_AUTHORITY_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID},
        {"net::ERR_INVALID_HTTP_RESPONSE", COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE},
    };
    for (const Entry& entry : kStatuses)
        if (errorText == entry.error) return entry.status;
    // 13 is the length of "net::ERR_CERT": certificate errors without their own row become
    // CERTIFICATE_IS_INVALID, and anything else, including an empty text, becomes UNKNOWN.
    return errorText.compare(0, 13, "net::ERR_CERT") == 0 ? COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID
                                                          : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
}

// Case-insensitive prefix test, so "ABOUT:blank" and "Data:text/plain,x" count like their
// lower-case forms.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    return ::_wcsnicmp(text.c_str(), prefix, ::wcslen(prefix)) == 0;
}

// Handle of the module holding this code, found from the address of this function without raising
// its reference count; used both to register the window class and to create the window.
HMODULE ThisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// Routes the view window's messages to the Page whose pointer was passed as CreateWindowExW's
// creation parameter.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is stored at WM_NCCREATE; messages sent before it find no Page and go to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* page = reinterpret_cast<Page*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Close sets the stored pointer to zero, so messages sent while a closed page's window is
    // destroyed no longer reach the Page; WM_NCDESTROY is never forwarded.
    if (page != nullptr && message != WM_NCDESTROY) return page->OnWindowMessage(window, message, wParam, lParam);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The PNG picture as a top-down 32-bit bitmap and its pixels; null when it cannot be read.
HBITMAP DecodePng(const std::string& png, SIZE& size, const void*& pixels) {
    // The WIC factory is made here on each call, so decoding works on whatever thread delivers the
    // picture.
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (hr == CO_E_NOTINITIALIZED) {
        // A host thread without COM: it stays initialised for the thread's life.
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    }
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> converted;
    // Any failed step returns null; the ComPtrs release whatever was already made. The data is
    // read in place, so png must outlive the stream, which it does within this call.
    if (FAILED(hr) || FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(png.data())),
                                            static_cast<DWORD>(png.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) ||
        FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame.Get(), &converted)))
        return nullptr;
    UINT width = 0, height = 0;
    converted->GetSize(&width, &height);
    // 32 bits per pixel gives a row stride of exactly width * 4 bytes with no padding, which is
    // what CopyPixels and the memcmp in ShowPicture rely on.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the DIB top-down, matching the row order WIC copies in.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return nullptr;
    // Copies the whole picture in one call: stride width * 4, buffer width * height * 4, e.g. 800
    // by 600 gives 1,920,000 bytes.
    if (FAILED(converted->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits)))) {
        ::DeleteObject(bitmap);
        return nullptr;
    }
    size = {static_cast<LONG>(width), static_cast<LONG>(height)};
    pixels = bits;
    return bitmap;
}

// Calls each handler with the same sender and args in registration order; a handler's result is
// ignored.
template <typename Handler, typename Args>
void Raise(const std::vector<ComPtr<Handler>>& handlers, ICoreWebView2* sender, Args* args) {
    // A copy: a handler may add another or close the view.
    const auto copy = handlers;
    for (const auto& handler : copy)
        handler->Invoke(sender, args);
}

// Returns the modifier bits the input commands expect: Alt 1, Control 2, Shift 8; a negative
// GetKeyState result means the key is down.
int Modifiers() {
    int modifiers = 0;
    if (::GetKeyState(VK_MENU) < 0) modifiers |= 1;
    if (::GetKeyState(VK_CONTROL) < 0) modifiers |= 2;
    if (::GetKeyState(VK_SHIFT) < 0) modifiers |= 8;
    return modifiers;
}

// Names sent as both key and code for keys that produce no character; any other key is sent with
// its virtual key codes only.
const char* KeyName(WPARAM key) {
    switch (key) {
        case VK_RETURN:
            return "Enter";
        case VK_BACK:
            return "Backspace";
        case VK_TAB:
            return "Tab";
        case VK_ESCAPE:
            return "Escape";
        case VK_DELETE:
            return "Delete";
        case VK_LEFT:
            return "ArrowLeft";
        case VK_RIGHT:
            return "ArrowRight";
        case VK_UP:
            return "ArrowUp";
        case VK_DOWN:
            return "ArrowDown";
        case VK_HOME:
            return "Home";
        case VK_END:
            return "End";
        case VK_PRIOR:
            return "PageUp";
        case VK_NEXT:
            return "PageDown";
        default:
            return nullptr;
    }
}

}  // namespace

// The page is shared from the start because Attach and its replies use shared_from_this; the
// lambda's copy keeps it alive until the target is created.
void Page::Create(std::shared_ptr<Browser> browser, HWND parent, Created done) {
    std::shared_ptr<Page> page(new Page(browser, parent));
    browser->Send("Target.createTarget", {{"url", "about:blank"}}, std::string(),
                  [page, done = std::move(done)](const json& result, const std::string& error) mutable {
                      if (!error.empty() || !result.contains("targetId")) {
                          page->browser_->Log("Target.createTarget failed: " + error);
                          done(E_FAIL, nullptr);
                          return;
                      }
                      // done is passed on and reported exactly once, by Attach's failure paths or
                      // by the screencast reply.
                      page->Attach(result["targetId"].get<std::string>(), std::move(done));
                  });
}

Page::Page(std::shared_ptr<Browser> browser, HWND parent) : browser_(std::move(browser)), parent_(parent) {}

Page::~Page() {
    Close();
}

// Each step runs in the reply of the one before: attach, then the session setup, then window
// creation once the screencast has started.
void Page::Attach(std::string targetId, Created done) {
    targetId_ = std::move(targetId);
    auto self = shared_from_this();
    // flatten makes the page's commands and events travel on the browser's own connection, tagged
    // with the sessionId stored below.
    browser_->Send(
        "Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}}, std::string(),
        [self, done = std::move(done)](const json& result, const std::string& error) mutable {
            if (!error.empty() || !result.contains("sessionId")) {
                self->browser_->Log("Target.attachToTarget failed: " + error);
                done(E_FAIL, nullptr);
                return;
            }
            self->sessionId_ = result["sessionId"].get<std::string>();
            // The subscription holds only a weak pointer, so it does not keep a page alive that
            // nobody else holds.
            std::weak_ptr<Page> weak = self;
            self->browser_->Subscribe(self->sessionId_, [weak](const std::string& method, const json& params) {
                if (auto page = weak.lock()) page->OnEvent(method, params);
            });
            // These commands go out in order on the new session; Send counts them, so a first
            // Navigate waits for their replies.
            self->Send("Page.enable", json::object());
            self->Send("Runtime.enable", json::object());
            self->Send("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
            // Pop-ups arrive paused so that they can be closed before they load anything.
            self->Send("Target.setAutoAttach",
                       {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
            // Together with the bootstrap script, gives every new document the binding through
            // which it can send messages and close requests.
            self->Send("Runtime.addBinding", {{"name", kBinding}});
            self->Send("Page.addScriptToEvaluateOnNewDocument", {{"source", kBootstrap}});
            // Sends the filters added before the session existed; SendFetchPatterns dropped them
            // then because Send needs a session.
            self->SendFetchPatterns();
            // Re-sends a colour set before attaching, for the same reason.
            self->SetBackground(self->background_);
            // Window creation waits for this reply; if Close ran meanwhile, the creation is
            // reported as failed.
            self->Send("Page.startScreencast", {{"format", "png"}},
                       [self, done = std::move(done)](const json&, const std::string& error) mutable {
                           if (!error.empty() || self->closed_) {
                               self->browser_->Log("Page.startScreencast failed: " + error);
                               done(E_FAIL, nullptr);
                               return;
                           }
                           // A function-local static runs its initializer once per process, so the
                           // class is registered once. If registration fails, CreateWindowExW
                           // below fails and its error is reported.
                           static const ATOM registered = [] {
                               WNDCLASSW windowClass{};
                               windowClass.lpfnWndProc = ViewProc;
                               windowClass.hInstance = ThisModule();
                               windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
                               windowClass.lpszClassName = kWindowClass;
                               return ::RegisterClassW(&windowClass);
                           }();
                           (void)registered;
                           // self.get() is the creation parameter ViewProc stores at WM_NCCREATE.
                           // The window starts at zero size and is placed by the next
                           // UpdateMetrics.
                           self->window_.reset(::CreateWindowExW(
                               0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | (self->visible_ ? WS_VISIBLE : 0), 0,
                               0, 0, 0, self->parent_, nullptr, ThisModule(), self.get()));
                           if (!self->window_) {
                               done(HRESULT_FROM_WIN32(::GetLastError()), nullptr);
                               return;
                           }
                           done(S_OK, self);
                       });
        });
}

// Runs once, from the host or the destructor; afterwards Send drops commands and OnEvent drops
// events.
void Page::Close() {
    if (closed_) return;
    closed_ = true;
    // Unsubscribing first means no events for this session arrive while the target closes.
    if (!sessionId_.empty()) browser_->Unsubscribe(sessionId_);
    if (!targetId_.empty()) browser_->Send("Target.closeTarget", {{"targetId", targetId_}});
    // Detaching the window from the Page before destroying it keeps destruction messages away from
    // a half-closed Page.
    if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    window_.reset();
    // Dropping the handlers releases their references, so a handler that holds the host ends no
    // cycle here.
    navigationStarting.list.clear();
    navigationCompleted.list.clear();
    frameNavigationCompleted.list.clear();
    webMessageReceived.list.clear();
    newWindowRequested.list.clear();
    windowCloseRequested.list.clear();
    webResourceRequested.list.clear();
}

// Every command for this page goes through here, so inFlight_ counts the replies still awaited.
void Page::Send(const std::string& method, json params, Browser::Reply reply) {
    // The command is dropped silently: the reply is never called and the counter is untouched.
    if (closed_ || sessionId_.empty()) return;
    ++inFlight_;
    // The reply holds a weak pointer, so an unanswered command does not keep the page alive; the
    // reply itself still runs after the page is gone.
    std::weak_ptr<Page> weak = shared_from_this();
    browser_->Send(method, std::move(params), sessionId_,
                   [weak, reply = std::move(reply)](const json& result, const std::string& error) {
                       auto page = weak.lock();
                       if (reply) reply(result, error);
                       // The count falls after the reply runs, so a reply that sends more commands
                       // keeps the page unsettled: with one command out, a reply that sends
                       // another goes 1 to 2 to 1, and tasks wait.
                       if (page && --page->inFlight_ == 0) page->RunWhenSettled();
                   });
}

// Runs the task now when no reply is awaited, otherwise when the count next reaches zero.
void Page::WhenSettled(std::function<void()> task) {
    settledTasks_.push_back(std::move(task));
    if (inFlight_ == 0) RunWhenSettled();
}

void Page::RunWhenSettled() {
    // Tasks are taken out before running, so a task that queues another does not run it in this
    // pass; clear leaves the moved-from vector empty.
    auto tasks = std::move(settledTasks_);
    settledTasks_.clear();
    for (auto& task : tasks)
        task();
}

// The flag is also read when the window is created, so a visibility set early still applies.
// SW_SHOWNA shows without activating.
void Page::SetVisible(bool visible) {
    visible_ = visible;
    if (window_) ::ShowWindow(window_.get(), visible ? SW_SHOWNA : SW_HIDE);
}

// Bounds are in the host's coordinates; UpdateMetrics turns them into window pixels and a CSS
// viewport.
void Page::SetBounds(RECT bounds) {
    bounds_ = bounds;
    UpdateMetrics();
}

// Zero or negative values are ignored, so CssScale never divides by zero.
void Page::SetZoom(double zoom) {
    if (zoom <= 0) return;
    zoom_ = zoom;
    UpdateMetrics();
}

void Page::SetRasterizationScale(double scale) {
    if (scale <= 0) return;
    rasterScale_ = scale;
    UpdateMetrics();
}

void Page::SetBoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) {
    boundsMode_ = mode;
    UpdateMetrics();
}

// The colour also fills the window where no picture covers it.
void Page::SetBackground(COREWEBVIEW2_COLOR color) {
    background_ = color;
    // Alpha goes from 0..255 to the 0..1 the command expects: A 255 gives 1.0, A 128 gives about
    // 0.502.
    Send("Emulation.setDefaultBackgroundColorOverride",
         {{"color", {{"r", color.R}, {"g", color.G}, {"b", color.B}, {"a", color.A / 255.0}}}});
    if (window_) ::InvalidateRect(window_.get(), nullptr, FALSE);
}

// Device pixels per CSS pixel of the page.
double Page::CssScale() const {
    return zoom_ * rasterScale_;
}

// Places the window and sends a new viewport only when its CSS size changes.
void Page::UpdateMetrics() {
    RECT placed = bounds_;
    // In this mode the host gives bounds before scaling: bounds 0,0,800,600 with scale 1.5 become
    // 0,0,1200,900 window pixels.
    if (boundsMode_ == COREWEBVIEW2_BOUNDS_MODE_USE_RASTERIZATION_SCALE) {
        placed = {static_cast<LONG>(std::lround(bounds_.left * rasterScale_)),
                  static_cast<LONG>(std::lround(bounds_.top * rasterScale_)),
                  static_cast<LONG>(std::lround(bounds_.right * rasterScale_)),
                  static_cast<LONG>(std::lround(bounds_.bottom * rasterScale_))};
    }
    // Inverted bounds give zero, not a negative size.
    const int width = std::max<LONG>(0, placed.right - placed.left);
    const int height = std::max<LONG>(0, placed.bottom - placed.top);
    if (window_)
        ::SetWindowPos(window_.get(), nullptr, placed.left, placed.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // A zero-sized window keeps the last viewport, since a zero CSS size cannot be sent.
    if (width == 0 || height == 0) return;
    // Window pixels divided by zoom times scale: 1200 by 900 pixels at zoom 1 and scale 1.5 give
    // 800 by 600 CSS pixels; at zoom 2, 400 by 300. The result is at least 1.
    const int cssWidth = std::max(1, static_cast<int>(std::lround(width / CssScale())));
    const int cssHeight = std::max(1, static_cast<int>(std::lround(height / CssScale())));
    // Moving the window without a size change sends nothing.
    if (cssWidth == cssWidth_ && cssHeight == cssHeight_) return;
    cssWidth_ = cssWidth;
    cssHeight_ = cssHeight;
    // Factor 0 keeps the launch scale: the frames then come at exactly the window's size.
    Send("Emulation.setDeviceMetricsOverride",
         {{"width", cssWidth}, {"height", cssHeight}, {"deviceScaleFactor", 0}, {"mobile", false}});
}

// Returns before the navigation starts; its outcome arrives later through NavigationStarting and
// NavigationCompleted.
HRESULT Page::Navigate(const std::wstring& uri) {
    if (closed_) return E_FAIL;
    if (uri.empty()) return E_INVALIDARG;
    auto self = shared_from_this();
    // The browser's renderer can fail when a navigation meets settings changes still on
    // their way (measured with a new tab's scale and colour): it waits for their answers.
    auto navigate = [self, uri] {
        // The navigation is queued until every command already sent has been answered.
        self->WhenSettled([self, uri] {
            // A reply may never come (the page can hold it back): it must not keep the page,
            // and with it the browser, alive.
            std::weak_ptr<Page> weak = self;
            self->Send("Page.navigate", {{"url", utility::wideToUtf8(uri)}},
                       [weak](const json& result, const std::string&) {
                           // Only a reply carrying errorText completes the navigation, as failed;
                           // success completes on Page.loadEventFired. The reply's error argument
                           // is not read.
                           const std::string errorText = result.value("errorText", "");
                           auto page = weak.lock();
                           if (page && !errorText.empty()) page->CompleteNavigation(false, StatusOf(errorText));
                       });
        });
    };
    // The browser pauses no request for these: their start is raised here, later, as for the rest.
    if (StartsWithNoCase(uri, L"about:") || StartsWithNoCase(uri, L"data:")) {
        // The id is taken now, so navigations keep their order; Post delays the start event until
        // after this call returns.
        const UINT64 id = nextNavigationId_++;
        // A cancelled start sends no Page.navigate; StartNavigation has already raised the
        // cancelled completion.
        browser_->Post([self, id, uri, navigate] {
            self->StartNavigation(id, uri, [navigate](bool cancelled) {
                if (!cancelled) navigate();
            });
        });
        return S_OK;
    }
    // Other URIs raise their start when the main document's request pauses in OnRequestPaused.
    navigate();
    return S_OK;
}

// Raises NavigationStarting, then reports through then whether a handler cancelled it.
void Page::StartNavigation(UINT64 id, const std::wstring& uri, std::function<void(bool cancelled)> then) {
    if (closed_) return;
    auto args = utility::makeComObject<NavigationStartingArgs>(uri, id);
    Raise(navigationStarting.list, sender_, args.Get());
    // A handler may have closed the view; nothing more is raised then.
    if (closed_) return;
    // Stored after raising, so it replaces any earlier pending navigation, which then never
    // completes.
    pendingNavigation_ = id;
    // The pending id was just set, so the cancelled completion is raised with this navigation's
    // id.
    if (args->cancelled()) CompleteNavigation(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    then(args->cancelled());
}

// Zero marks that no navigation is pending, so a second completion for the same navigation, such
// as a load after a reported failure, does nothing.
void Page::CompleteNavigation(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    if (pendingNavigation_ == 0 || closed_) return;
    // Cleared before raising, so a handler that starts a navigation is not overwritten afterwards.
    const UINT64 id = std::exchange(pendingNavigation_, 0);
    auto args = utility::makeComObject<NavigationCompletedArgs>(success, status, id);
    Raise(navigationCompleted.list, sender_, args.Get());
}

// The identifier in the reply is the one handed to the completion handler.
void Page::AddScript(const std::wstring& script,
                     ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler) {
    Send("Page.addScriptToEvaluateOnNewDocument", {{"source", utility::wideToUtf8(script)}},
         [handler](const json& result, const std::string& error) {
             // A dropped command (page closed or not attached) never calls this, so the handler is
             // then not called at all.
             if (!handler) return;
             const std::wstring id = utility::utf8ToWide(result.value("identifier", ""));
             // id outlives the Invoke call, so its pointer stays valid while the handler runs.
             handler->Invoke(error.empty() ? S_OK : E_FAIL, error.empty() ? id.c_str() : nullptr);
         });
}

// Checks the text even when messages are disabled, so bad JSON is refused either way.
HRESULT Page::PostWebMessage(const std::wstring& text, bool asJson) {
    if (closed_) return E_FAIL;
    std::string literal;
    if (asJson) {
        // Only real JSON goes into the page's script: anything else could run as code.
        const json parsed = json::parse(utility::wideToUtf8(text), nullptr, false);
        // parse with exceptions off returns a discarded value on bad input instead of throwing.
        if (parsed.is_discarded()) return E_INVALIDARG;
        // Re-serialised, so the script gets normalised JSON: { "a" : 1 } becomes {"a":1}.
        literal = parsed.dump();
    } else {
        // Plain text becomes a JSON string literal, quotes escaped: He said "hi" becomes "He said
        // \"hi\"".
        literal = json(utility::wideToUtf8(text)).dump();
    }
    // With messages disabled the call still reports success but delivers nothing.
    if (!webMessageEnabled_) return S_OK;
    // The guard in the expression skips documents where the bootstrap did not run or
    // chrome.webview is missing.
    Send(
        "Runtime.evaluate",
        {{"expression", "window.chrome && window.chrome.webview && window.chrome.webview.__deliver(" + literal + ")"}});
    return S_OK;
}

// Filters are only ever added here; each addition resends the full pattern list.
void Page::AddFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    filters_.push_back({uri, context});
    SendFetchPatterns();
}

// Fetch.enable replaces the earlier patterns, so the whole list is sent every time.
void Page::SendFetchPatterns() {
    // Main-frame documents always pause: their start is the navigation's start.
    json patterns = json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}}});
    // Each filter pauses matching requests so OnRequestPaused can run the WebView2 filters, which
    // are checked again there.
    for (const Filter& filter : filters_) {
        json pattern = {{"urlPattern", utility::wideToUtf8(filter.uri)}, {"requestStage", "Request"}};
        if (const char* name = NameOf(filter.context)) pattern["resourceType"] = name;
        patterns.push_back(std::move(pattern));
    }
    // Sent before the session exists this is dropped; Attach sends it again once attached.
    Send("Fetch.enable", {{"patterns", patterns}});
}

// The command takes the opposite flag: enabling scripts sends value false.
void Page::SetScriptEnabled(bool enabled) {
    Send("Emulation.setScriptExecutionDisabled", {{"value", !enabled}});
}

// Dispatches the session's events by method name; unknown methods are ignored.
void Page::OnEvent(const std::string& method, const json& params) {
    if (closed_) return;
    // Handlers raised below may drop the host's last reference; this keeps the page alive until
    // dispatch returns.
    auto keep = shared_from_this();
    if (method == "Page.screencastFrame") {
        OnFrame(params);
    } else if (method == "Fetch.requestPaused") {
        OnRequestPaused(params);
    } else if (method == "Runtime.bindingCalled") {
        OnBindingCalled(params);
    } else if (method == "Page.frameNavigated") {
        // A frame without parentId is the top frame, whose URL becomes the source of web messages
        // and marks browser error pages.
        const json& frame = params["frame"];
        if (!frame.contains("parentId")) mainUrl_ = utility::utf8ToWide(frame.value("url", ""));
    } else if (method == "Page.loadEventFired") {
        // The browser's own error page also loads: that is the end of a failed navigation.
        if (!StartsWithNoCase(mainUrl_, L"chrome-error:"))
            CompleteNavigation(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
        // The screencast can leave a loaded page without any picture (seen under load).
        RequestPicture();
    } else if (method == "Page.frameStoppedLoading") {
        // The code treats the frame whose id equals the target id as the main frame; only other
        // frames raise the frame event, with id 0.
        if (params.value("frameId", "") != targetId_) {
            auto args = utility::makeComObject<NavigationCompletedArgs>(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0);
            Raise(frameNavigationCompleted.list, sender_, args.Get());
        }
    } else if (method == "Page.windowOpen") {
        // Only raises the event; the new target is handled separately in Target.attachedToTarget.
        auto args = utility::makeComObject<NewWindowArgs>(utility::utf8ToWide(params.value("url", "")),
                                                          params.value("userGesture", false));
        Raise(newWindowRequested.list, sender_, args.Get());
    } else if (method == "Page.javascriptDialogOpening") {
        // No dialogs here: an alert would block the page until answered.
        Send("Page.handleJavaScriptDialog", {{"accept", true}});
    } else if (method == "Runtime.executionContextCreated") {
        // Only the default context of the main frame is recorded, so binding calls from frames or
        // isolated worlds are refused.
        const json& context = params["context"];
        const json aux = context.value("auxData", json::object());
        if (aux.value("frameId", "") == targetId_ && aux.value("isDefault", false))
            mainContexts_.insert(context.value("id", 0));
    } else if (method == "Runtime.executionContextDestroyed") {
        // A missing id reads as 0 and erases nothing unless 0 was recorded.
        mainContexts_.erase(params.value("executionContextId", 0));
    } else if (method == "Runtime.executionContextsCleared") {
        mainContexts_.clear();
    } else if (method == "Target.attachedToTarget") {
        // Auto-attach with waitForDebuggerOnStart leaves each new target paused until told to run.
        const json& info = params["targetInfo"];
        if (info.value("type", "") == "page") {
            // A pop-up: there are no pop-up windows here; it goes before it loads anything.
            browser_->Send("Target.closeTarget", {{"targetId", info.value("targetId", "")}});
        } else {
            // Any other attached target is resumed on its own session.
            browser_->Send("Runtime.runIfWaitingForDebugger", json::object(), params.value("sessionId", ""));
        }
    }
}

// Every frame counts, even an unchanged one, so a screenshot requested earlier is dropped if any
// frame arrives before its reply.
void Page::OnFrame(const json& params) {
    ++framesReceived_;
    // The browser drops for good the pictures it takes while it waits for acknowledgements,
    // which a busy machine delays, and sends nothing more until the page changes again: the
    // last change of a burst could stay unseen. Once new pictures stop, one screenshot settles.
    // A picture like the one shown changes nothing: a screenshot makes the browser send one.
    if (ShowPicture(params.value("data", "")) && window_)
        ::SetTimer(window_.get(), kSettleTimer, kSettleDelayMs, nullptr);
}

// Sent through the browser directly rather than Send, so it leaves inFlight_ alone.
void Page::RequestPicture() {
    // A screenshot makes the browser draw the page as it is now; it stands in unless a newer
    // picture came first. Not counted among the commands a navigation waits for: nothing may
    // hold one back.
    const uint64_t seen = framesReceived_;
    std::weak_ptr<Page> weak = shared_from_this();
    browser_->Send("Page.captureScreenshot", {{"format", "png"}}, sessionId_,
                   [weak, seen](const json& result, const std::string& error) {
                       auto page = weak.lock();
                       // The screenshot is shown only if no frame arrived since it was asked for:
                       // seen 5 and framesReceived_ 6 means a newer picture exists.
                       if (page && !page->closed_ && error.empty() && page->framesReceived_ == seen)
                           page->ShowPicture(result.value("data", ""));
                   });
}

// Returns true when a different picture replaced the shown one; unreadable data and identical
// pictures return false and leave the window untouched.
bool Page::ShowPicture(const std::string& data) {
    SIZE size{};
    const void* pixels = nullptr;
    // The decoded bitmap is owned here and freed on every early return.
    utility::UniqueGdiObject<HBITMAP> picture(DecodePng(utility::base64Decode(data), size, pixels));
    if (!picture) return false;
    DIBSECTION shown{};
    // Same size and same pixel bytes means no change; the byte count is width times height times
    // 4, the whole top-down DIB.
    if (frame_ && size.cx == frameSize_.cx && size.cy == frameSize_.cy &&
        ::GetObjectW(frame_.get(), sizeof(shown), &shown) == sizeof(shown) &&
        std::memcmp(pixels, shown.dsBm.bmBits, static_cast<size_t>(size.cx) * size.cy * 4) == 0)
        return false;
    // The old bitmap is freed when replaced; Paint draws the new one on the next WM_PAINT.
    frame_ = std::move(picture);
    frameSize_ = size;
    if (window_) ::InvalidateRect(window_.get(), nullptr, FALSE);
    return true;
}

// Handles the page script's calls: payload is the JSON text {k, d} made by its send function.
void Page::OnBindingCalled(const json& params) {
    // Both the binding name and the calling context are checked; a call from any other context is
    // dropped.
    if (params.value("name", "") != kBinding || mainContexts_.count(params.value("executionContextId", 0)) == 0) return;
    // Parsed without exceptions; anything but an object is ignored.
    const json payload = json::parse(params.value("payload", ""), nullptr, false);
    if (!payload.is_object()) return;
    // Any page can call the binding with anything: members of the wrong type are refused here,
    // since a type error would leave the window procedure that runs this.
    const auto kind = payload.find("k");
    if (kind == payload.end() || !kind->is_string()) return;
    // A close request carries no args, so handlers get null.
    if (*kind == "c") {
        Raise(windowCloseRequested.list, sender_, static_cast<IUnknown*>(nullptr));
        return;
    }
    const auto data = payload.find("d");
    // d is itself JSON text made by postMessage, so it is parsed again below.
    if (*kind != "m" || !webMessageEnabled_ || data == payload.end() || !data->is_string()) return;
    const std::string& text = data->get_ref<const std::string&>();
    // The message text reaches the handlers as JSON; only a JSON string also gets its string
    // value.
    const json message = json::parse(text, nullptr, false);
    if (message.is_discarded()) return;
    std::optional<std::wstring> asString;
    if (message.is_string()) asString = utility::utf8ToWide(message.get<std::string>());
    auto args = utility::makeComObject<WebMessageArgs>(mainUrl_, utility::utf8ToWide(text), asString);
    Raise(webMessageReceived.list, sender_, args.Get());
}

// Every paused request ends in exactly one of continue, fulfil or fail, sent here or from the
// args' completion callback.
void Page::OnRequestPaused(const json& params) {
    const std::string requestId = params.value("requestId", "");
    const json request = params.value("request", json::object());
    const std::wstring url = utility::utf8ToWide(request.value("url", ""));
    const std::string resourceType = params.value("resourceType", "");
    auto self = shared_from_this();
    // Runs the WebView2 filters and, for a match with handlers present, raises
    // WebResourceRequested.
    auto decide = [self, requestId, url, resourceType, request] {
        const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = ContextOf(resourceType);
        bool matched = false;
        // A request matches when any filter has ALL or the request's context and its wildcard
        // matches the URL.
        for (const Filter& filter : self->filters_)
            matched =
                matched || ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
                            WildcardMatch(filter.uri.c_str(), url.c_str()));
        // Without a match or without handlers the request goes on unchanged.
        if (!matched || self->webResourceRequested.list.empty()) {
            self->Send("Fetch.continueRequest", {{"requestId", requestId}});
            return;
        }
        // The request's method defaults to GET and its body to empty when the event leaves them
        // out.
        auto resourceRequest = utility::makeComObject<WebResourceRequest>(
            url, utility::utf8ToWide(request.value("method", "GET")), request.value("postData", ""));
        // The answer is read from the args once every handler and deferral is done.
        auto answer = std::make_shared<ComPtr<WebResourceRequestedArgs>>();
        *answer = utility::makeComObject<WebResourceRequestedArgs>(resourceRequest, context, [self, requestId, answer] {
            // No response set by the handlers means the request continues to the network.
            WebResourceResponse* response = (*answer)->response();
            if (response == nullptr) {
                self->Send("Fetch.continueRequest", {{"requestId", requestId}});
            } else {
                // Headers arrive as one text with a line per header; each becomes a name/value
                // pair.
                json headers = json::array();
                std::wistringstream lines(response->headers());
                std::wstring line;
                // Lines without a colon are skipped; CR before the line end is trimmed.
                while (std::getline(lines, line)) {
                    if (!line.empty() && line.back() == L'\r') line.pop_back();
                    const size_t colon = line.find(L':');
                    if (colon == std::wstring::npos) continue;
                    // Only spaces after the colon are skipped: "Content-Type:  text/html" gives
                    // value "text/html".
                    size_t valueStart = colon + 1;
                    while (valueStart < line.size() && line[valueStart] == L' ')
                        ++valueStart;
                    headers.push_back({{"name", utility::wideToUtf8(line.substr(0, colon))},
                                       {"value", utility::wideToUtf8(line.substr(valueStart))}});
                }
                // The body is read whole and sent base64-encoded, as the command requires.
                const std::string body = response->ReadBody();
                json fulfil = {
                    {"requestId", requestId},
                    {"responseCode", response->status()},
                    {"responseHeaders", headers},
                    {"body", utility::base64Encode(reinterpret_cast<const unsigned char*>(body.data()), body.size())}};
                // The reason phrase is sent only when set.
                if (!response->reason().empty()) fulfil["responsePhrase"] = utility::wideToUtf8(response->reason());
                self->Send("Fetch.fulfillRequest", fulfil);
            }
            answer->Reset();  // ends the cycle between the args and this callback
        });
        // A local reference keeps the args alive even if the callback resets answer while handlers
        // run.
        ComPtr<WebResourceRequestedArgs> held = *answer;
        Raise(self->webResourceRequested.list, self->sender_, held.Get());
        // Marks the end of handlers; the completion callback runs now, or later when the last
        // deferral completes.
        held->HandlersDone();
    };
    // A main-frame document request is the start of a navigation and raises NavigationStarting
    // before any filter.
    const bool mainDocument = resourceType == "Document" && params.value("frameId", "") == targetId_;
    if (!mainDocument) {
        decide();
        return;
    }
    // A new id for each such request, including those started by links or scripts rather than
    // Navigate.
    StartNavigation(nextNavigationId_++, url, [self, requestId, decide](bool cancelled) {
        if (cancelled)
            self->Send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}});
        else
            decide();
    });
}

// Draws the latest picture, or fills the background colour when none has arrived yet.
void Page::Paint(HWND window, HDC dc) {
    RECT client;
    ::GetClientRect(window, &client);
    const COLORREF color = RGB(background_.R, background_.G, background_.B);
    utility::UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(color));
    if (!frame_) {
        ::FillRect(dc, &client, brush.get());
        return;
    }
    utility::UniqueMemoryDc source(::CreateCompatibleDC(dc));
    const HGDIOBJ old = ::SelectObject(source.get(), frame_.get());
    // Up to 2 pixels of mismatch still counts as one to one: a 1198 by 900 picture in a 1200 by
    // 900 window is copied as is and a 2-pixel strip on the right is filled.
    const bool oneToOne = std::abs(frameSize_.cx - client.right) <= 2 && std::abs(frameSize_.cy - client.bottom) <= 2;
    if (oneToOne) {
        ::BitBlt(dc, 0, 0, frameSize_.cx, frameSize_.cy, source.get(), 0, 0, SRCCOPY);
        // Strips outside the picture get the background; when the picture covers the window these
        // rectangles are empty.
        RECT right{frameSize_.cx, 0, client.right, client.bottom};
        RECT below{0, frameSize_.cy, client.right, client.bottom};
        ::FillRect(dc, &right, brush.get());
        ::FillRect(dc, &below, brush.get());
    } else {
        // A zoom unlike the launch scale: the picture is stretched to the window.
        ::SetStretchBltMode(dc, HALFTONE);
        ::StretchBlt(dc, 0, 0, client.right, client.bottom, source.get(), 0, 0, frameSize_.cx, frameSize_.cy, SRCCOPY);
    }
    ::SelectObject(source.get(), old);
}

// keys holds the MK_ flags of the mouse message; they become the buttons mask 1 left, 2 right, 4
// middle.
void Page::SendMouse(const char* type, LPARAM position, WPARAM keys, const char* button, int clickCount) {
    int buttons = 0;
    if (keys & MK_LBUTTON) buttons |= 1;
    if (keys & MK_RBUTTON) buttons |= 2;
    if (keys & MK_MBUTTON) buttons |= 4;
    // Window pixels become CSS pixels: x 300 at zoom 1 and scale 1.5 is sent as 200.
    json event = {{"type", type},
                  {"x", GET_X_LPARAM(position) / CssScale()},
                  {"y", GET_Y_LPARAM(position) / CssScale()},
                  {"button", button},
                  {"buttons", buttons},
                  {"clickCount", clickCount},
                  {"modifiers", Modifiers()}};
    // Never awaited: the browser may hold a reply back (window.open leaves it unanswered).
    Send("Input.dispatchMouseEvent", std::move(event));
}

// Key downs go as rawKeyDown; the character comes separately as a char event from WM_CHAR.
void Page::SendKey(UINT message, WPARAM key) {
    json event = {{"type", message == WM_KEYUP || message == WM_SYSKEYUP ? "keyUp" : "rawKeyDown"},
                  {"windowsVirtualKeyCode", static_cast<int>(key)},
                  {"nativeVirtualKeyCode", static_cast<int>(key)},
                  {"modifiers", Modifiers()}};
    // For unnamed keys key and code are left out and only the virtual key codes identify the key.
    if (const char* name = KeyName(key)) {
        event["key"] = name;
        event["code"] = name;
    }
    Send("Input.dispatchKeyEvent", std::move(event));
}

// A character beyond the basic plane arrives as two WM_CHAR messages; the high half is held until
// the low half comes.
void Page::SendChar(wchar_t c) {
    std::wstring text;
    if (IS_HIGH_SURROGATE(c)) {
        highSurrogate_ = c;
        return;
    }
    if (IS_LOW_SURROGATE(c)) {
        // A low half without a stored high half is dropped.
        if (highSurrogate_ == 0) return;
        text = {highSurrogate_, c};
    } else if (c >= 0x20 || c == L'\r') {
        // Other control characters act through their key-down events.
        text = std::wstring(1, c);
    }
    // Any message other than a high half clears the stored half, so a stray high half does not
    // join a later character.
    highSurrogate_ = 0;
    if (text.empty()) return;
    const std::string utf8 = utility::wideToUtf8(text);
    Send("Input.dispatchKeyEvent",
         {{"type", "char"}, {"text", utf8}, {"unmodifiedText", utf8}, {"modifiers", Modifiers()}});
}

// Messages not handled here, and timers other than the settle timer, go to DefWindowProcW.
LRESULT Page::OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler raised from an input reply or paint may release the host's last reference; this
    // keeps the page alive for the message.
    auto keep = shared_from_this();
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            Paint(window, dc);
            ::EndPaint(window, &paint);
            return 0;
        }
        // Paint covers the whole client area, so skipping the erase avoids a flash of the class
        // background.
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            // A one-shot wait: the timer is killed before the screenshot is asked for, and OnFrame
            // restarts it with each changed picture.
            if (wParam != kSettleTimer) break;
            ::KillTimer(window, kSettleTimer);
            RequestPicture();
            return 0;
        case WM_DESTROY:
            // Gone with its parent: nothing is left to destroy.
            window_.release();
            return 0;
        // Focus brings keyboard input here; capture keeps delivering moves and the release when
        // the pointer leaves the window.
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            ::SetFocus(window);
            ::SetCapture(window);
            SendMouse("mousePressed", lParam, wParam,
                      message == WM_LBUTTONDOWN   ? "left"
                      : message == WM_RBUTTONDOWN ? "right"
                                                  : "middle",
                      1);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            ::ReleaseCapture();
            SendMouse("mouseReleased", lParam, wParam,
                      message == WM_LBUTTONUP   ? "left"
                      : message == WM_RBUTTONUP ? "right"
                                                : "middle",
                      1);
            return 0;
        case WM_MOUSEMOVE:
            SendMouse("mouseMoved", lParam, wParam, "none", 0);
            return 0;
        // The wheel message carries screen coordinates, so they are converted to client
        // coordinates first.
        case WM_MOUSEWHEEL: {
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(window, &point);
            // The delta is negated: one forward notch of +120 is sent as deltaY -120.
            Send("Input.dispatchMouseEvent", {{"type", "mouseWheel"},
                                              {"x", point.x / CssScale()},
                                              {"y", point.y / CssScale()},
                                              {"deltaX", 0},
                                              {"deltaY", -GET_WHEEL_DELTA_WPARAM(wParam)},
                                              {"modifiers", Modifiers()}});
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            SendKey(message, wParam);
            return 0;
        case WM_CHAR:
            SendChar(static_cast<wchar_t>(wParam));
            return 0;
        // Asks dialog navigation to pass Tab, Enter, arrows and characters to the page instead of
        // using them itself.
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace webview2_standin
