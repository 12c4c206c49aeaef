#pragma once
// One browser tab shown in a child window of the host: what the controller and the core web
// view of the stand-in do. The tab's pictures come from the browser's screencast and are
// drawn 1:1; the window's mouse and keyboard messages become the browser's input events.
// Owning thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wrl/client.h>

#include "foundation/win/win_handle.h"
#include "standins/webview2/browser.h"
#include "web/webview2/webview2_api.h"

namespace webview2_standin {

class Page : public std::enable_shared_from_this<Page> {
public:
    using Created = std::function<void(HRESULT, std::shared_ptr<Page>)>;
    // Opens a tab and its window under parent; done runs later on this thread.
    static void Create(std::shared_ptr<Browser> browser, HWND parent, Created done);
    ~Page();

    void Close();
    bool closed() const { return closed_; }

    // The controller's side.
    void SetVisible(bool visible);
    bool visible() const { return visible_; }
    void SetBounds(RECT bounds);
    RECT bounds() const { return bounds_; }
    void SetZoom(double zoom);
    double zoom() const { return zoom_; }
    void SetRasterizationScale(double scale);
    double rasterizationScale() const { return rasterScale_; }
    void SetBoundsMode(COREWEBVIEW2_BOUNDS_MODE mode);
    COREWEBVIEW2_BOUNDS_MODE boundsMode() const { return boundsMode_; }
    void SetBackground(COREWEBVIEW2_COLOR color);
    COREWEBVIEW2_COLOR background() const { return background_; }
    HWND window() const { return window_.get(); }

    // The core web view's side.
    void SetSender(ICoreWebView2* sender) { sender_ = sender; }
    HRESULT Navigate(const std::wstring& uri);
    const std::wstring& source() const { return mainUrl_; }
    void AddScript(const std::wstring& script,
                   Microsoft::WRL::ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler);
    HRESULT PostWebMessage(const std::wstring& text, bool asJson);
    void AddFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
    void SetScriptEnabled(bool enabled);
    void SetWebMessageEnabled(bool enabled) { webMessageEnabled_ = enabled; }

    template <typename Handler>
    struct Handlers {
        std::vector<Microsoft::WRL::ComPtr<Handler>> list;
    };
    Handlers<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> frameNavigationCompleted;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> webMessageReceived;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested;
    Handlers<ICoreWebView2WindowCloseRequestedEventHandler> windowCloseRequested;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> webResourceRequested;

    // The window procedure's entry.
    LRESULT OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    Page(std::shared_ptr<Browser> browser, HWND parent);
    void Attach(std::string targetId, Created done);
    void OnEvent(const std::string& method, const nlohmann::json& params);
    void OnRequestPaused(const nlohmann::json& params);
    void OnBindingCalled(const nlohmann::json& params);
    void OnFrame(const nlohmann::json& params);
    // Asks for a picture of the page as it is now.
    void RequestPicture();
    // Shows a base64 PNG picture of the page; false when it is unreadable or like the one shown.
    bool ShowPicture(const std::string& data);
    void StartNavigation(UINT64 id, const std::wstring& uri, std::function<void(bool cancelled)> then);
    void CompleteNavigation(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
    void SendFetchPatterns();
    void UpdateMetrics();
    double CssScale() const;
    void Send(const std::string& method, nlohmann::json params, Browser::Reply reply = {});
    // Runs the task once every command sent so far has been answered.
    void WhenSettled(std::function<void()> task);
    void RunWhenSettled();
    void Paint(HWND window, HDC dc);
    void SendMouse(const char* type, LPARAM position, WPARAM keys, const char* button, int clickCount);
    void SendKey(UINT message, WPARAM key);
    void SendChar(wchar_t c);

    struct Filter {
        std::wstring uri;
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    };

    std::shared_ptr<Browser> browser_;
    HWND parent_;
    utility::UniqueWindow window_;
    ICoreWebView2* sender_ = nullptr;
    std::string targetId_;
    std::string sessionId_;
    bool closed_ = false;
    int inFlight_ = 0;
    std::vector<std::function<void()>> settledTasks_;

    bool visible_ = true;
    RECT bounds_{};
    double zoom_ = 1.0;
    double rasterScale_ = 1.0;
    COREWEBVIEW2_BOUNDS_MODE boundsMode_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
    COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
    int cssWidth_ = 0;
    int cssHeight_ = 0;
    utility::UniqueGdiObject<HBITMAP> frame_;
    SIZE frameSize_{};
    uint64_t framesReceived_ = 0;
    wchar_t highSurrogate_ = 0;

    std::wstring mainUrl_;
    UINT64 nextNavigationId_ = 1;
    UINT64 pendingNavigation_ = 0;
    std::set<int> mainContexts_;
    bool webMessageEnabled_ = true;
    std::vector<Filter> filters_;
};

}  // namespace webview2_standin
