#include "web/kv_web_view.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <unordered_map>
#include <vector>

#include "foundation/files/ufile.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "web/notice_box.h"
#include "web/webview2/com_handler.h"
#include "web/webview2/com_string.h"
#include "web/webview2/environment_options.h"
#include "web/webview2/webview2_loader.h"

namespace WeftEx {

using Microsoft::WRL::ComPtr;

namespace {

constexpr const wchar_t* kNoScrollBarScript = L"document.body.style.overflow='hidden';";
constexpr const wchar_t* kBrowserArguments =
    L"--disable-extensions --disable-translate --disable-features=TranslateUI --disable-component-update "
    L"--disable-sync";

bool IsTrue(const wchar_t* value) {
    return value != nullptr && ::_wcsicmp(value, L"true") == 0;
}

int LeadingInteger(const wchar_t* value) {
    return value != nullptr ? static_cast<int>(::wcstol(value, nullptr, 10)) : 0;
}

std::wstring WithSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

// Every attribute the control handles itself, by its exact name.
enum class Attribute {
    HomePage,
    AutoNavi,
    Flag,
    MustHttps,
    ShowAfterLoaded,
    RoundRadiusWidth,
    RoundRadiusHeight,
    AllowNewWindow,
    NoScrollBar,
};

struct AttributeEntry {
    Attribute kind;
    KvWebView::BrowserFlag flag;
};

const std::map<std::wstring, AttributeEntry>& AttributeTable() {
    using F = KvWebView::BrowserFlag;
    static const std::map<std::wstring, AttributeEntry> table = {
        {L"homepage", {Attribute::HomePage, F::Count}},
        {L"autonavi", {Attribute::AutoNavi, F::Count}},
        {L"scriptEnable", {Attribute::Flag, F::ScriptEnable}},
        {L"defaultScriptDialogs", {Attribute::Flag, F::DefaultScriptDialogs}},
        {L"webMessageEnabled", {Attribute::Flag, F::WebMessageEnabled}},
        {L"builtInErrorPageEnabled", {Attribute::Flag, F::BuiltInErrorPageEnabled}},
        {L"allowExternalDrop", {Attribute::Flag, F::AllowExternalDrop}},
        {L"contextMenusEnabled", {Attribute::Flag, F::ContextMenusEnabled}},
        {L"acceleratorKeysEnabled", {Attribute::Flag, F::AcceleratorKeysEnabled}},
        {L"statusBarEnabled", {Attribute::Flag, F::StatusBarEnabled}},
        {L"zoomControlEnabled", {Attribute::Flag, F::ZoomControlEnabled}},
        {L"devToolsEnabled", {Attribute::Flag, F::DevToolsEnabled}},
        {L"musthttps", {Attribute::MustHttps, F::Count}},
        {L"showAfterLoaded", {Attribute::ShowAfterLoaded, F::Count}},
        {L"roundRadiusWidth", {Attribute::RoundRadiusWidth, F::Count}},
        {L"roundRadiusHeight", {Attribute::RoundRadiusHeight, F::Count}},
        {L"allowNewWindow", {Attribute::AllowNewWindow, F::Count}},
        {L"noScrollBar", {Attribute::NoScrollBar, F::Count}},
    };
    return table;
}

}  // namespace

KvWebView::KvWebView() : aliveFlag_(std::make_shared<std::atomic<bool>>(true)) {
    using F = BrowserFlag;
    for (bool& flag : flags_)
        flag = true;
    flags_[static_cast<int>(F::AllowExternalDrop)] = false;
    flags_[static_cast<int>(F::StatusBarEnabled)] = false;
    flags_[static_cast<int>(F::ZoomControlEnabled)] = false;
}

KvWebView::~KvWebView() {
    aliveFlag_->store(false);
    if (controller_) controller_->Close();
    controller_.Reset();
    settings_.Reset();
    webView_.Reset();
    environment_.Reset();
}

const wchar_t* KvWebView::GetControlClass() const {
    return L"KvWebView";
}

void KvWebView::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    UpdateBounds();
}

void KvWebView::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    UpdateBounds();
}

void KvWebView::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    UpdateBounds();
}

void KvWebView::DoInit() {
    CHECK_ON_MAIN_THREAD();
    const std::wstring appData = utility::ufile::getAppDataDir();
    const std::wstring base = !appData.empty() ? appData : utility::ufile::getExeDir();
    // The browser runs with our token and fills its folder by name. The folder lies in the data
    // folder, where makeDir makes or finds nothing through a link: one it could not make so is
    // not handed to the browser.
    bool userDataFolderReady = true;
    if (!base.empty()) {
        userDataFolder_ = WithSeparator(base) + L"tarnvex\\webview2";
        userDataFolderReady = utility::ufile::makeDir(userDataFolder_);
    }
    if (!appData.empty()) {
        cacheFolder_ = WithSeparator(appData) + L"Tarnvex\\webcache";
        utility::ufile::makeDir(cacheFolder_);
    }
    if (!userDataFolderReady) {
        ULOG(L"KvWebView: no WebView2 environment: its user data folder %s could not be made\n",
             userDataFolder_.c_str());
        return;
    }
    CreateWebViewEnvironmentIfNeeded();
}

void KvWebView::CreateWebViewEnvironmentIfNeeded() {
    ULOG(L"KvWebView: creating WebView2 environment (from helper)\n");
    const std::wstring exeFolder = utility::ufile::getExeDir();
    if (exeFolder.empty()) return;

    std::wstring browserFolder = exeFolder + L"webview2";
    LPWSTR version = nullptr;
    const HRESULT versionResult = webView2Loader().GetAvailableBrowserVersionString(browserFolder.c_str(), &version);
    if (FAILED(versionResult) || TakeOutString(version).empty()) {
        ULOG(L"KvWebView: load local WebView2 runtime failed: %s, falling back to system installed runtime\n",
             browserFolder.c_str());
        browserFolder.clear();
    }

    ComPtr<ICoreWebView2EnvironmentOptions> options = utility::makeComObject<EnvironmentOptions>();
    options->put_AdditionalBrowserArguments(kBrowserArguments);
    ULOG(L"KvWebView: WebView2 additional browser arguments applied: %s\n", kBrowserArguments);

    auto handler = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [this, alive = aliveFlag_](HRESULT result, ICoreWebView2Environment* environment) {
            if (alive->load()) OnEnvironmentCreated(result, environment);
            return S_OK;
        });
    const HRESULT result = webView2Loader().CreateEnvironmentWithOptions(
        browserFolder.empty() ? nullptr : browserFolder.c_str(),
        userDataFolder_.empty() ? nullptr : userDataFolder_.c_str(), options.Get(), handler.Get());
    if (FAILED(result)) {
        ULOG(L"KvWebView: CreateCoreWebView2EnvironmentWithOptions failed: 0x%08X\n", static_cast<unsigned>(result));
        NotifyWebView2EnvironmentFailed(result);
    }
}

void KvWebView::OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
        NotifyWebView2EnvironmentFailed(result);
        return;
    }
    environment_ = environment;
    if (GetManager() == nullptr) return;
    environment_->CreateCoreWebView2Controller(
        GetManager()->GetPaintWindow(),
        makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            [this, alive = aliveFlag_](HRESULT created, ICoreWebView2Controller* controller) {
                if (alive->load()) OnControllerCreated(created, controller);
                return S_OK;
            })
            .Get());
}

void KvWebView::OnControllerCreated(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) return;
    if (controller_) controller_->Close();
    controller_ = controller;
    webView_.Reset();
    settings_.Reset();
    controller_->get_CoreWebView2(&webView_);
    if (!webView_) return;
    webView_->get_Settings(&settings_);

    using F = BrowserFlag;
    if (settings_) settings_->put_IsZoomControlEnabled(FALSE);
    controller_->put_ZoomFactor(ZoomScale());
    ComPtr<ICoreWebView2Controller3> controller3;
    if (SUCCEEDED(controller_.As(&controller3))) {
        controller3->put_ShouldDetectMonitorScaleChanges(FALSE);
        controller3->put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS);
        controller3->put_RasterizationScale(1.0);
    }
    if (settings_) {
        // Only these three flags reach a new browser; the others keep the browser's safe
        // defaults until they are changed after readiness.
        settings_->put_IsScriptEnabled(flags_[static_cast<int>(F::ScriptEnable)]);
        settings_->put_IsWebMessageEnabled(flags_[static_cast<int>(F::WebMessageEnabled)]);
        settings_->put_IsBuiltInErrorPageEnabled(flags_[static_cast<int>(F::BuiltInErrorPageEnabled)]);
        settings_->put_AreDevToolsEnabled(FALSE);
        settings_->put_AreDefaultContextMenusEnabled(FALSE);
        settings_->put_IsStatusBarEnabled(FALSE);
        settings_->put_AreDefaultScriptDialogsEnabled(FALSE);
        ComPtr<ICoreWebView2Settings3> settings3;
        if (SUCCEEDED(settings_.As(&settings3))) settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
    if (noScrollBar_) AddScriptOnDocumentCreated(kNoScrollBarScript);

    ComPtr<ICoreWebView2Controller2> controller2;
    if (SUCCEEDED(controller_.As(&controller2))) {
        const uint32_t color = GetBkColor();
        controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, static_cast<BYTE>((color >> 16) & 0xFF),
                                                                   static_cast<BYTE>((color >> 8) & 0xFF),
                                                                   static_cast<BYTE>(color & 0xFF)});
    }

    AddEventHandlers();
    if (aliveFlag_->load()) OnWebViewReady();
}

template <typename Handler, typename Args, typename Sink>
void KvWebView::AddEventHandler(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
                                void (Sink::*on)(Args*)) {
    // Each handler holds the control and the flag: an event after the control's end does nothing.
    EventRegistrationToken token{};
    ((*webView_.Get()).*add)(makeHandler<Handler>([this, alive = aliveFlag_, on](ICoreWebView2*, Args* args) {
                                 if (alive->load()) (this->*on)(args);
                                 return S_OK;
                             }).Get(),
                             &token);
}

void KvWebView::AddEventHandlers() {
    AddEventHandler(&ICoreWebView2::add_NavigationStarting, &KvWebView::OnWebViewNavigationStarting);
    AddEventHandler(&ICoreWebView2::add_NavigationCompleted, &KvWebView::OnWebViewNavigationCompleted);
    AddEventHandler(&ICoreWebView2::add_WebMessageReceived, &KvWebView::OnWebViewWebMessageReceived);
    AddEventHandler(&ICoreWebView2::add_FrameNavigationCompleted, &KvWebView::OnWebViewFrameNavigationCompleted);
    AddEventHandler(&ICoreWebView2::add_NewWindowRequested, &KvWebView::OnWebViewNewWindowRequested);
    AddEventHandler(&ICoreWebView2::add_WindowCloseRequested, &KvWebView::OnWebViewWindowCloseRequested);

    ComPtr<ICoreWebView2_22> webView22;
    if (SUCCEEDED(webView_.As(&webView22))) {
        webView22->AddWebResourceRequestedFilterWithRequestSourceKinds(
            L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
    } else {
        webView_->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    }
    AddEventHandler(&ICoreWebView2::add_WebResourceRequested, &KvWebView::OnWebResourceRequested);
}

void KvWebView::OnWebViewReady() {
    UpdateBounds();
    if (homePage_.empty()) return;
    if (autoNavi_) Navigate(homePage_);
    // With autonavi the navigation above emptied the queue already.
    std::vector<PendingScript> scripts;
    {
        std::lock_guard<std::mutex> guard(lock_);
        scripts.swap(pendingScripts_);
    }
    for (PendingScript& pending : scripts)
        AddScriptNow(pending.script, std::move(pending.callback));
}

void KvWebView::Navigate(const std::wstring& url) {
    CHECK_ON_MAIN_THREAD();
    if (url.empty()) return;
    if (!webView_) {
        homePage_ = url;
        return;
    }
    std::vector<PendingScript> scripts;
    {
        std::lock_guard<std::mutex> guard(lock_);
        scripts.swap(pendingScripts_);
    }
    for (PendingScript& pending : scripts)
        AddScriptNow(pending.script, std::move(pending.callback));
    webView_->Navigate(url.c_str());
}

void KvWebView::AddScriptOnDocumentCreated(const wchar_t* script, ScriptAddedCallback callback) {
    CHECK_ON_MAIN_THREAD();
    if (script == nullptr) return;
    if (webView_) {
        AddScriptNow(script, std::move(callback));
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    pendingScripts_.push_back({script, std::move(callback)});
}

void KvWebView::AddScriptNow(const std::wstring& script, ScriptAddedCallback callback) {
    webView_->AddScriptToExecuteOnDocumentCreated(
        script.c_str(),
        makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([alive = aliveFlag_,
                                                                                       callback = std::move(callback)](
                                                                                          HRESULT result, LPCWSTR id) {
            if (!alive->load() || !callback) return S_OK;
            // Never inside the browser's callback: the caller may navigate or close.
            utility::postToMainThread(
                [alive, callback, ok = SUCCEEDED(result), scriptId = std::wstring(id ? id : L"")] {
                    if (alive->load()) callback(ok, scriptId);
                });
            return S_OK;
        }).Get());
}

double KvWebView::ZoomScale() const {
    const float scale = Weft::GetDpiScale();
    return Weft::IsDpiScaling() && scale > 0 ? scale : 1.0;
}

void KvWebView::UpdateBounds() {
    if (!controller_) return;
    const RECT& pos = GetPos();
    const int width = pos.right - pos.left;
    const int height = pos.bottom - pos.top;
    const bool visible = width >= 1 && height >= 1 && IsVisible() && (!showAfterLoaded_ || loaded_);
    controller_->put_IsVisible(FALSE);
    if (width < 1 || height < 1) return;
    controller_->put_ZoomFactor(ZoomScale());
    controller_->put_Bounds(pos);
    ApplyRoundRegion(width, height);
    controller_->put_IsVisible(visible ? TRUE : FALSE);
}

void KvWebView::ApplyRoundRegion(int width, int height) {
    if (GetManager() == nullptr || (scaledRoundRadiusWidth_ == 0 && scaledRoundRadiusHeight_ == 0)) return;
    const HWND paintWindow = GetManager()->GetPaintWindow();
    if (paintWindow == nullptr) return;
    for (HWND child = ::GetWindow(paintWindow, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, paintWindow, reinterpret_cast<POINT*>(&rect), 2);
        if (std::abs((rect.right - rect.left) - width) > 2 || std::abs((rect.bottom - rect.top) - height) >= 3)
            continue;
        const HRGN region =
            ::CreateRoundRectRgn(0, 0, width, height, scaledRoundRadiusWidth_, scaledRoundRadiusHeight_);
        // The window owns the region once it is set.
        if (::SetWindowRgn(child, region, TRUE) == 0) ::DeleteObject(region);
        return;
    }
}

void KvWebView::OnDpiScaleChanged() {
    CControlUI::OnDpiScaleChanged();
    scaledRoundRadiusWidth_ = Weft::ScaleValue(roundRadiusWidth_);
    scaledRoundRadiusHeight_ = Weft::ScaleValue(roundRadiusHeight_);
    UpdateBounds();
}

void KvWebView::OnWebViewNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    if (!mustHttps_) return;
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Uri(&raw))) return;
    const std::wstring uri = TakeOutString(raw);
    if (uri.size() > 4 && ::_wcsnicmp(uri.c_str(), L"https", 5) != 0) args->put_Cancel(TRUE);
}

void KvWebView::OnWebViewNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
    if (!showAfterLoaded_ || !controller_) return;
    BOOL success = FALSE;
    if (FAILED(args->get_IsSuccess(&success)) || !success) return;
    loaded_ = true;
    UpdateBounds();
}

void KvWebView::OnWebViewWebMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (args == nullptr) return;
    // The sender is checked before anything of its message is logged: a page reached by a link
    // or a frame of another site must not sign a user in, and what it sent stays unread unless
    // the view has an event open to any page.
    LPWSTR rawSource = nullptr;
    const std::wstring source = SUCCEEDED(args->get_Source(&rawSource)) ? TakeOutString(rawSource) : std::wstring();
    const std::optional<std::wstring> origin = WebOrigin(source);
    bool trusted = false;
    bool anyPageHeard = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        trusted = origin && trustedOrigins_.contains(*origin);
        for (const auto& [name, event] : webEvents_)
            anyPageHeard = anyPageHeard || event.senders == WebEventSenders::AnyPage;
    }
    std::optional<PageEvent> event;
    if (trusted || anyPageHeard) event = ReadPageEvent(args, trusted);
    WebEventHandler handler;
    if (event) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = webEvents_.find(event->name);
        if (found != webEvents_.end() && (trusted || found->second.senders == WebEventSenders::AnyPage))
            handler = found->second.handler;
    }
    if (!handler) {
        if (!trusted)
            ULOG(L"KvWebView: WebMessageReceived - dropped a message from origin %s\n",
                 origin ? origin->c_str() : L"(none)");
        return;
    }
    utility::postToMainThread([handler = std::move(handler), data = std::move(event->data)] { handler(data); });
}

std::optional<KvWebView::PageEvent> KvWebView::ReadPageEvent(ICoreWebView2WebMessageReceivedEventArgs* args,
                                                             bool logErrors) {
    LPWSTR rawText = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&rawText)) || rawText == nullptr) return std::nullopt;
    const std::wstring text = TakeOutString(rawText);
    try {
        const nlohmann::json message = utility::parseBoundedJson(utility::wideToUtf8(text));
        if (!message.is_object()) return std::nullopt;
        const auto name = message.find("event");
        if (name == message.end() || !name->is_string()) return std::nullopt;
        PageEvent event{utility::utf8ToWide(name->get<std::string>()), {}};
        const auto value = message.find("data");
        if (value != message.end())
            event.data = utility::utf8ToWide(value->is_string() ? value->get<std::string>() : value->dump());
        return event;
    } catch (const nlohmann::json::exception& error) {
        // The library's text quotes what it read: only a trusted page's is logged.
        if (logErrors)
            ULOG(L"KvWebView: WebMessageReceived - failed to parse json message: %s\n",
                 utility::utf8ToWide(error.what()).c_str());
        return std::nullopt;
    }
}

void KvWebView::RegisterWebEvent(const std::wstring& name, WebEventHandler handler, WebEventSenders senders) {
    if (name.empty()) return;
    std::lock_guard<std::mutex> guard(lock_);
    webEvents_[name] = WebEvent{std::move(handler), senders};
}

void KvWebView::PostWebMessage(const std::wstring& text) {
    if (webView_) webView_->PostWebMessageAsString(text.c_str());
}

void KvWebView::AddTrustedOrigin(const std::wstring& origin) {
    const std::optional<std::wstring> parsed = WebOrigin(origin);
    if (!parsed) return;
    std::lock_guard<std::mutex> guard(lock_);
    trustedOrigins_.insert(*parsed);
}

std::optional<std::wstring> KvWebView::WebOrigin(const std::wstring& url) {
    const size_t separator = url.find(L"://");
    if (separator == std::wstring::npos || separator == 0 || !std::iswalpha(url[0])) return std::nullopt;
    const size_t end = url.find_first_of(L"/?#\\", separator + 3);
    std::wstring origin = url.substr(0, end);
    for (wchar_t& c : origin)
        c = static_cast<wchar_t>(std::towlower(c));
    const auto schemeChar = [](wchar_t c) { return std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.'; };
    if (!std::all_of(origin.begin(), origin.begin() + separator, schemeChar)) return std::nullopt;
    const std::wstring authority = origin.substr(separator + 3);
    const size_t colon = authority.rfind(L':');
    const std::wstring host = authority.substr(0, colon);
    const std::wstring port = colon == std::wstring::npos ? std::wstring() : authority.substr(colon + 1);
    const auto hostChar = [](wchar_t c) { return (c < 0x80 && std::iswalnum(c)) || c == L'-' || c == L'.'; };
    if (host.empty() || !std::all_of(host.begin(), host.end(), hostChar)) return std::nullopt;
    if (colon != std::wstring::npos &&
        (port.empty() || port.size() > 5 ||
         !std::all_of(port.begin(), port.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))) {
        return std::nullopt;
    }
    return origin;
}

void KvWebView::AddVirtualHostResource(const std::wstring& host, int resourceId) {
    if (host.empty()) return;
    package_.OpenFromResource(host, resourceId);
    AddTrustedOrigin(L"https://" + host);
}

bool KvWebView::AddVirtualHostAlias(const std::wstring& alias, const std::wstring& host) {
    if (!package_.AddAlias(alias, host)) return false;
    AddTrustedOrigin(L"https://" + alias);
    return true;
}

std::wstring KvWebView::GetMimeType(const std::wstring& path) {
    static const std::unordered_map<std::wstring, std::wstring> types = {
        {L"js", L"application/javascript; charset=utf-8"},
        {L"mjs", L"application/javascript; charset=utf-8"},
        {L"cjs", L"application/javascript; charset=utf-8"},
        {L"css", L"text/css; charset=utf-8"},
        {L"html", L"text/html; charset=utf-8"},
        {L"htm", L"text/html; charset=utf-8"},
        {L"txt", L"text/plain; charset=utf-8"},
        {L"json", L"application/json"},
        {L"map", L"application/json"},
        {L"xml", L"application/xml"},
        {L"png", L"image/png"},
        {L"jpg", L"image/jpeg"},
        {L"jpeg", L"image/jpeg"},
        {L"webp", L"image/webp"},
        {L"avif", L"image/avif"},
        {L"gif", L"image/gif"},
        {L"bmp", L"image/bmp"},
        {L"ico", L"image/x-icon"},
        {L"svg", L"image/svg+xml"},
        {L"svgz", L"image/svg+xml"},
        {L"woff", L"font/woff"},
        {L"woff2", L"font/woff2"},
        {L"ttf", L"font/ttf"},
        {L"otf", L"font/otf"},
        {L"eot", L"application/vnd.ms-fontobject"},
        {L"wasm", L"application/wasm"},
        {L"pdf", L"application/pdf"},
        {L"zip", L"application/zip"},
        {L"gz", L"application/gzip"},
        {L"tar", L"application/x-tar"},
        {L"mp4", L"video/mp4"},
        {L"webm", L"video/webm"},
        {L"mp3", L"audio/mpeg"},
        {L"wav", L"audio/wav"},
        {L"ogg", L"application/ogg"},
    };
    static const std::wstring fallback = L"application/octet-stream";
    std::wstring text = path.substr(0, path.find_first_of(L"?#"));
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    const size_t dot = text.rfind(L'.');
    if (dot == std::wstring::npos || dot + 1 == text.size()) return fallback;
    const auto found = types.find(text.substr(dot + 1));
    return found != types.end() ? found->second : fallback;
}

void KvWebView::ResolveResourceUri(const std::wstring& uri, std::wstring& host, std::wstring& path) {
    const size_t scheme = uri.find(L"://");
    if (scheme == std::wstring::npos) {
        host.clear();
        path = uri;
    } else {
        const size_t start = scheme + 3;
        const size_t slash = uri.find(L'/', start);
        host = uri.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
        path = slash == std::wstring::npos ? std::wstring() : uri.substr(slash + 1);
    }
    if (!path.empty()) {
        std::replace(path.begin(), path.end(), L'+', L' ');
        std::vector<wchar_t> buffer(path.begin(), path.end());
        buffer.push_back(L'\0');
        if (SUCCEEDED(::UrlUnescapeW(buffer.data(), nullptr, nullptr, URL_UNESCAPE_INPLACE))) path = buffer.data();
    }
    path = ResourcePackage::NormalizePath(path.substr(0, path.find_first_of(L"?#")));
    if (path.empty() || path == L"\\" || path.find(L'.') == std::wstring::npos) path = L"index.html";
}

void KvWebView::OnWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!aliveFlag_->load() || args == nullptr || !package_.HasEntries()) return;
    Microsoft::WRL::ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Request(&request)) || !request || FAILED(request->get_Uri(&raw))) return;
    std::wstring host;
    std::wstring path;
    ResolveResourceUri(TakeOutString(raw), host, path);
    if (!host.empty() && !package_.Contains(host)) return;
    Microsoft::WRL::ComPtr<IStream> stream;
    if (!package_.GetStream(host, path, stream) &&
        !(path.starts_with(L'\\') && package_.GetStream(host, path.substr(1), stream))) {
        return;
    }
    if (!environment_) return;
    const std::wstring headers = L"Content-Type: " + GetMimeType(path) + L"\r\n";
    Microsoft::WRL::ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.Get(), 200, L"OK", headers.c_str(), &response)) &&
        response) {
        args->put_Response(response.Get());
    }
}

void KvWebView::OnWebViewFrameNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs*) {}

void KvWebView::OnWebViewWindowCloseRequested(IUnknown*) {}

void KvWebView::OnWebViewNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Uri(&raw))) return;
    const std::wstring uri = TakeOutString(raw);
    if (allowNewWindow_) return;
    args->put_Handled(TRUE);
    if (webView_) webView_->Navigate(uri.c_str());
}

void KvWebView::SetAttribute(const wchar_t* name, const wchar_t* value) {
    const auto& table = AttributeTable();
    const auto entry = name != nullptr ? table.find(name) : table.end();
    if (entry == table.end()) {
        CControlUI::SetAttribute(name, value);
        return;
    }
    switch (entry->second.kind) {
        case Attribute::HomePage:
            SetHomePage(value);
            break;
        case Attribute::AutoNavi:
            SetAutoNavi(IsTrue(value));
            break;
        case Attribute::Flag:
            SetBrowserFlag(entry->second.flag, IsTrue(value));
            break;
        case Attribute::MustHttps:
            SetMustHttps(IsTrue(value));
            break;
        case Attribute::ShowAfterLoaded:
            showAfterLoaded_ = IsTrue(value);
            break;
        case Attribute::RoundRadiusWidth:
            SetRoundRadiusWidth(LeadingInteger(value));
            break;
        case Attribute::RoundRadiusHeight:
            SetRoundRadiusHeight(LeadingInteger(value));
            break;
        case Attribute::AllowNewWindow:
            SetAllowNewWindow(IsTrue(value));
            break;
        case Attribute::NoScrollBar:
            SetNoScrollBar(IsTrue(value));
            break;
    }
}

void KvWebView::SetHomePage(const wchar_t* url) {
    homePage_ = url != nullptr ? url : L"";
}
void KvWebView::SetAutoNavi(bool on) {
    autoNavi_ = on;
}
void KvWebView::SetMustHttps(bool on) {
    mustHttps_ = on;
}
void KvWebView::SetAllowNewWindow(bool on) {
    allowNewWindow_ = on;
}
void KvWebView::SetNoScrollBar(bool on) {
    noScrollBar_ = on;
}

void KvWebView::SetRoundRadiusWidth(int radius) {
    roundRadiusWidth_ = radius;
    scaledRoundRadiusWidth_ = Weft::ScaleValue(radius);
}

void KvWebView::SetRoundRadiusHeight(int radius) {
    roundRadiusHeight_ = radius;
    scaledRoundRadiusHeight_ = Weft::ScaleValue(radius);
}

void KvWebView::SetAllowExternalDrop(bool on) {
    SetBrowserFlag(BrowserFlag::AllowExternalDrop, on);
}
void KvWebView::SetContextMenusEnabled(bool on) {
    SetBrowserFlag(BrowserFlag::ContextMenusEnabled, on);
}
void KvWebView::SetAcceleratorKeysEnabled(bool on) {
    SetBrowserFlag(BrowserFlag::AcceleratorKeysEnabled, on);
}
void KvWebView::SetStatusBarEnabled(bool on) {
    SetBrowserFlag(BrowserFlag::StatusBarEnabled, on);
}
void KvWebView::SetZoomControlEnabled(bool on) {
    SetBrowserFlag(BrowserFlag::ZoomControlEnabled, on);
}
void KvWebView::SetDevToolsEnabled(bool on) {
    SetBrowserFlag(BrowserFlag::DevToolsEnabled, on);
}

void KvWebView::SetBrowserFlag(BrowserFlag flag, bool on) {
    bool& stored = flags_[static_cast<int>(flag)];
    if (stored == on) return;
    stored = on;
    ApplyBrowserFlag(flag, on);
}

void KvWebView::ApplyBrowserFlag(BrowserFlag flag, bool on) {
    const BOOL value = on ? TRUE : FALSE;
    if (flag == BrowserFlag::AllowExternalDrop) {
        ComPtr<ICoreWebView2Controller4> controller4;
        if (controller_ && SUCCEEDED(controller_.As(&controller4))) controller4->put_AllowExternalDrop(value);
        return;
    }
    if (!settings_) return;
    switch (flag) {
        case BrowserFlag::ScriptEnable:
            settings_->put_IsScriptEnabled(value);
            break;
        case BrowserFlag::DefaultScriptDialogs:
            settings_->put_AreDefaultScriptDialogsEnabled(value);
            break;
        case BrowserFlag::WebMessageEnabled:
            settings_->put_IsWebMessageEnabled(value);
            break;
        case BrowserFlag::BuiltInErrorPageEnabled:
            settings_->put_IsBuiltInErrorPageEnabled(value);
            break;
        case BrowserFlag::ContextMenusEnabled:
            settings_->put_AreDefaultContextMenusEnabled(value);
            break;
        case BrowserFlag::StatusBarEnabled:
            settings_->put_IsStatusBarEnabled(value);
            break;
        case BrowserFlag::ZoomControlEnabled:
            settings_->put_IsZoomControlEnabled(value);
            break;
        case BrowserFlag::AcceleratorKeysEnabled: {
            ComPtr<ICoreWebView2Settings3> settings3;
            if (SUCCEEDED(settings_.As(&settings3))) settings3->put_AreBrowserAcceleratorKeysEnabled(value);
            break;
        }
        case BrowserFlag::DevToolsEnabled: {
            ComPtr<ICoreWebView2Settings2> settings2;
            if (SUCCEEDED(settings_.As(&settings2))) settings2->put_AreDevToolsEnabled(value);
            break;
        }
        case BrowserFlag::AllowExternalDrop:
        case BrowserFlag::Count:
            break;
    }
}

std::wstring KvWebView::EnvironmentFailureText(HRESULT result) {
    return std::wstring(result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? L"WebView2 运行环境文件缺失。"
                                                                           : L"WebView2 运行环境异常。") +
           L"\r\n请重新安装软件，或修复 Microsoft Edge WebView2 Runtime。";
}

void KvWebView::NotifyWebView2EnvironmentFailed(HRESULT result) {
    ULOG(L"KvWebView: WebView2 environment creation failed: 0x%08X", static_cast<unsigned>(result));
    // Lives for the process by design: the user hears of a missing runtime once per run.
    static std::atomic<bool> noticed{false};
    if (noticed.exchange(true)) return;
    showNoticeBox(L"提示", EnvironmentFailureText(result), 1);
}

}  // namespace WeftEx
