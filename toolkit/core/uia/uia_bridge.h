#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include <wrl/client.h>

#include "toolkit/core/uia/uia_api.h"

namespace Weft {

class CControlUI;
class CWindowManagerUI;
class UIAutomationBridge;
class CUIAutomationControlProvider;
class CUIAutomationRootProvider;

// What a bridge shares with its providers, which clients may hold and call on
// their own threads long after the bridge is gone: the window, and the requests
// sent to the window's thread. Any thread, except where a member says otherwise.
class UiaBridgeLink {
public:
    // A request's work, run on the window's thread; it writes its answer into
    // `result`, which belongs to the request, never to the caller.
    using Work = std::function<HRESULT(VARIANT& result)>;

    UiaBridgeLink(HWND window, UIAutomationBridge* bridge);

    // Runs `work` on the window's thread: at once when called there, else by a
    // send of the execute message that gives up after the timeout. The answer
    // moves into `result` (may be null) only when the work ran to its end.
    HRESULT ExecuteOnUIThread(Work work, VARIANT* result);
    // The window's thread: runs the outstanding request whose cookie the
    // message carries; false for anything else.
    bool RunRequest(LPARAM cookie);

    // The window's thread. Null once the bridge is cleared.
    UIAutomationBridge* GetBridge() const { return m_bridge; }
    void Detach() { m_bridge = nullptr; }
    HWND GetWindow() const { return m_window; }
    // How long a request from another thread waits for the window's thread before it
    // answers ERROR_TIMEOUT; a client must not hang on a window that stopped pumping.
    void SetRequestTimeout(DWORD milliseconds) { m_timeoutMs = milliseconds; }

    // The execute message, registered by name for every process.
    static UINT ExecuteMessage();

private:
    struct Request;

    const HWND m_window;
    const DWORD m_creationThread;
    UIAutomationBridge* m_bridge;
    DWORD m_timeoutMs = 5000;
    std::mutex m_lock;
    // Requests sent and not yet taken by the window's thread nor withdrawn.
    std::map<LPARAM, std::shared_ptr<Request>> m_outstanding;
    LPARAM m_lastCookie = 0;
};

// A window's UI Automation presence: one provider per control and one for the
// window, the set of controls alive on it, and the events raised from the
// toolkit's notifications. Made when a client first asks the window; owned by
// its window manager. UI thread only; providers reach it through its link.
class UIAutomationBridge {
public:
    explicit UIAutomationBridge(CWindowManagerUI* manager);
    ~UIAutomationBridge();
    UIAutomationBridge(const UIAutomationBridge&) = delete;
    UIAutomationBridge& operator=(const UIAutomationBridge&) = delete;

    // WM_GETOBJECT: the root provider for UiaRootObjectId, else 0.
    LRESULT HandleGetObject(WPARAM wParam, LPARAM lParam);
    // The execute message: 1 when it carried a request of this bridge.
    LRESULT HandleExecuteMessage(WPARAM wParam, LPARAM lParam);

    void RegisterTree(CControlUI* control);
    // The control, its descendants and its cover leave the live set, their
    // cached values and their providers.
    void OnControlRemoved(CControlUI* control);

    HRESULT RaiseEvent(CControlUI* control, EVENTID event);
    HRESULT RaiseFocusChanged(CControlUI* control);
    HRESULT RaiseStructureChanged(CControlUI* control, int changeType);
    HRESULT RaiseBoolPropertyChanged(CControlUI* control, PROPERTYID property, bool oldValue, bool newValue);
    // Raises a change when the value differs from the one reported last.
    HRESULT RaisePropertyChanged(CControlUI* control, PROPERTYID property);
    // Detaches every provider: those that clients hold answer "not available".
    void Clear();

    bool IsLive(CControlUI* control) const;
    Microsoft::WRL::ComPtr<IRawElementProviderFragment> GetFragment(CControlUI* control);
    Microsoft::WRL::ComPtr<IRawElementProviderFragment> GetRootFragment();
    CWindowManagerUI* GetManager() const;
    HWND GetWindow() const;
    CControlUI* GetRootControl() const;
    const std::shared_ptr<UiaBridgeLink>& GetLink() const { return m_link; }

    // Tree navigation over the containers; null when there is none.
    static CControlUI* FirstChild(CControlUI* control);
    static CControlUI* LastChild(CControlUI* control);
    static CControlUI* NextSibling(CControlUI* control);
    static CControlUI* PreviousSibling(CControlUI* control);

private:
    CUIAutomationControlProvider* ProviderOf(CControlUI* control, bool fillCache);
    HRESULT Raise(PROPERTYID property, CControlUI* control, const VARIANT& oldValue, const VARIANT& newValue);
    void CacheValue(CControlUI* control, PROPERTYID property, const VARIANT& value);

    CWindowManagerUI* m_manager;
    std::shared_ptr<UiaBridgeLink> m_link;
    CUIAutomationRootProvider* m_root = nullptr;
    std::map<CControlUI*, CUIAutomationControlProvider*> m_providers;
    std::map<std::pair<CControlUI*, PROPERTYID>, VARIANT> m_cache;
    std::set<CControlUI*> m_live;
    int m_nextProviderId = 1;
};

// The cache's equality: same type (at most VT_INT), and the same empty,
// 32-bit integer, string or boolean value; every other type differs.
bool UiaVariantsEqual(const VARIANT& a, const VARIANT& b);

}  // namespace Weft
