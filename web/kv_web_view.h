#pragma once
// The toolkit control that hosts one WebView2 browser in a skinned window: it creates its own
// environment and controller when it joins a window, keeps the browser's child window over its
// own rectangle, and queues start-up scripts and the first navigation until the browser is
// ready. UI thread only; every WebView2 completion and event arrives there too.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wrl/client.h>

#include "toolkit/core/control/control.h"
#include "web/resource_package.h"
#include "web/webview2/webview2_api.h"

namespace WeftEx {

using ScriptAddedCallback = std::function<void(bool succeeded, const std::wstring& scriptId)>;
// Receives the data of a page's event: a JSON string's text, any other value's compact JSON.
using WebEventHandler = std::function<void(const std::wstring& data)>;

// Who may raise an event: only the trusted origins, or any page the view shows (for an event
// that gives the page nothing, such as closing its own dialog).
enum class WebEventSenders { TrustedOrigins, AnyPage };

class KvWebView : public Weft::CControlUI {
public:
    KvWebView();
    ~KvWebView() override;

    const wchar_t* GetControlClass() const override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;
    void DoInit() override;
    void OnDpiScaleChanged() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    virtual void OnWebViewReady();
    virtual void OnWebViewNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
    virtual void OnWebViewNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
    // A page's {"event", "data"} message from a trusted origin reaches the handler of its event
    // in a task of its own, in the order sent; from any other origin only an event registered
    // for any page does, and every other message is dropped unread.
    virtual void OnWebViewWebMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args);
    // Answers a request for a mounted host from the control's package; anything else goes on
    // to the network.
    virtual void OnWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
    virtual void OnWebViewFrameNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
    virtual void OnWebViewNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args);
    virtual void OnWebViewWindowCloseRequested(IUnknown* args);

    // Opens the URL now when the browser is ready (queued scripts first); before that it
    // only becomes the homepage, so the last such call wins.
    void Navigate(const std::wstring& url);
    // Runs the script at the creation of every document; queued until the browser exists.
    void AddScriptOnDocumentCreated(const wchar_t* script, ScriptAddedCallback callback = {});

    // Mounts resource RT_RCDATA `resourceId` under `host`; a missing resource or a failed
    // extraction leaves the host unmounted or partly filled.
    void AddVirtualHostResource(const std::wstring& host, int resourceId);
    bool AddVirtualHostAlias(const std::wstring& alias, const std::wstring& host);
    ResourcePackage& Package() { return package_; }
    // One handler per event name, exactly as spelled; a later one replaces it.
    void RegisterWebEvent(const std::wstring& name,
                          WebEventHandler handler,
                          WebEventSenders senders = WebEventSenders::TrustedOrigins);
    // Lost when the browser is not ready yet.
    void PostWebMessage(const std::wstring& text);
    // Pages of this origin may send events too, beside the mounted hosts and aliases.
    void AddTrustedOrigin(const std::wstring& origin);
    // "scheme://host[:port]" of a URL, lower-cased; nothing for a URL without an authority, with
    // user information or with characters a host or port cannot hold.
    static std::optional<std::wstring> WebOrigin(const std::wstring& url);

    // The content type of a path by its extension.
    static std::wstring GetMimeType(const std::wstring& path);
    // The host of a request's URI and the package path it asks for: the path with "+" as a
    // blank, unescaped, lower-cased, "\" between folders, without query or fragment, and
    // "index.html" for the root and for any route without a ".".
    static void ResolveResourceUri(const std::wstring& uri, std::wstring& host, std::wstring& path);

    void SetHomePage(const wchar_t* url);
    void SetAutoNavi(bool on);
    void SetMustHttps(bool on);
    void SetAllowNewWindow(bool on);
    void SetNoScrollBar(bool on);
    void SetRoundRadiusWidth(int radius);
    void SetRoundRadiusHeight(int radius);
    void SetAllowExternalDrop(bool on);
    void SetContextMenusEnabled(bool on);
    void SetAcceleratorKeysEnabled(bool on);
    void SetStatusBarEnabled(bool on);
    void SetZoomControlEnabled(bool on);
    void SetDevToolsEnabled(bool on);

    // The notice text for an environment that could not be created.
    static std::wstring EnvironmentFailureText(HRESULT result);

    // The flags that reach a browser setting on a change; the order of the attribute table.
    enum class BrowserFlag {
        ScriptEnable,
        DefaultScriptDialogs,
        WebMessageEnabled,
        BuiltInErrorPageEnabled,
        AllowExternalDrop,
        ContextMenusEnabled,
        AcceleratorKeysEnabled,
        StatusBarEnabled,
        ZoomControlEnabled,
        DevToolsEnabled,
        Count,
    };

private:
    struct PageEvent {
        std::wstring name;
        std::wstring data;
    };
    // The event a page's message names, with its data; nothing for a message of another form.
    static std::optional<PageEvent> ReadPageEvent(ICoreWebView2WebMessageReceivedEventArgs* args, bool logErrors);

    struct PendingScript {
        std::wstring script;
        ScriptAddedCallback callback;
    };

    void CreateWebViewEnvironmentIfNeeded();
    void OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment);
    void OnControllerCreated(HRESULT result, ICoreWebView2Controller* controller);
    void AddEventHandlers();
    template <typename Handler, typename Args, typename Sink>
    void AddEventHandler(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
                         void (Sink::*on)(Args*));
    void AddScriptNow(const std::wstring& script, ScriptAddedCallback callback);
    void UpdateBounds();
    void ApplyRoundRegion(int width, int height);
    double ZoomScale() const;
    void SetBrowserFlag(BrowserFlag flag, bool on);
    void ApplyBrowserFlag(BrowserFlag flag, bool on);
    static void NotifyWebView2EnvironmentFailed(HRESULT result);

    std::shared_ptr<std::atomic<bool>> aliveFlag_;
    std::wstring homePage_;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
    Microsoft::WRL::ComPtr<ICoreWebView2> webView_;
    Microsoft::WRL::ComPtr<ICoreWebView2Settings> settings_;
    std::wstring userDataFolder_;
    std::wstring cacheFolder_;
    bool autoNavi_ = true;
    bool flags_[static_cast<int>(BrowserFlag::Count)];
    bool mustHttps_ = false;
    bool noScrollBar_ = true;
    int roundRadiusWidth_ = 0;
    int roundRadiusHeight_ = 0;
    int scaledRoundRadiusWidth_ = 0;
    int scaledRoundRadiusHeight_ = 0;
    bool showAfterLoaded_ = false;
    bool loaded_ = false;
    bool allowNewWindow_ = false;
    std::vector<PendingScript> pendingScripts_;
    std::mutex lock_;
    ResourcePackage package_;
    struct WebEvent {
        WebEventHandler handler;
        WebEventSenders senders = WebEventSenders::TrustedOrigins;
    };
    std::map<std::wstring, WebEvent> webEvents_;
    std::set<std::wstring> trustedOrigins_;
};

}  // namespace WeftEx
