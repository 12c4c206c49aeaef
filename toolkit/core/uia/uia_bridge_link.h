#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <wrl/client.h>

#include "toolkit/core/uia/uia_api.h"

namespace Weft {

class CControlUI;
class CWindowManagerUI;
class IContainerUI;

// What the providers read of their window's bridge, on the window's thread.
class IUiaTreeUI {
public:
    virtual bool IsLive(CControlUI* control) const = 0;
    virtual Microsoft::WRL::ComPtr<IRawElementProviderFragment> GetFragment(CControlUI* control) = 0;
    virtual Microsoft::WRL::ComPtr<IRawElementProviderFragment> GetRootFragment() = 0;
    // Null once the window is gone.
    virtual CWindowManagerUI* GetManager() const = 0;
    virtual HWND GetWindow() const = 0;
    virtual CControlUI* GetRootControl() const = 0;

    // Tree navigation over the containers; null when there is none.
    static CControlUI* FirstChild(CControlUI* control);
    static CControlUI* LastChild(CControlUI* control);
    static CControlUI* NextSibling(CControlUI* control);
    static CControlUI* PreviousSibling(CControlUI* control);
    // The control's child list; null for a control that holds none.
    static IContainerUI* ContainerOf(CControlUI* control);

protected:
    ~IUiaTreeUI() = default;
};

// What a bridge shares with its providers, which clients may hold and call on
// their own threads long after the bridge is gone: the window, and the requests
// sent to the window's thread. Any thread, except where a member says otherwise.
class UiaBridgeLink {
public:
    // A request's work, run on the window's thread; it writes its answer into
    // `result`, which belongs to the request, never to the caller.
    using Work = std::function<HRESULT(VARIANT& result)>;

    UiaBridgeLink(HWND window, IUiaTreeUI* bridge);

    // Runs `work` on the window's thread: at once when called there, else by a
    // send of the execute message that gives up after the timeout. The answer
    // moves into `result` (may be null) only when the work ran to its end.
    HRESULT ExecuteOnUIThread(Work work, VARIANT* result);
    // The window's thread: runs the outstanding request whose cookie the
    // message carries; false for anything else.
    bool RunRequest(LPARAM cookie);

    // The window's thread. Null once the bridge is cleared.
    IUiaTreeUI* GetBridge() const { return m_bridge; }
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
    IUiaTreeUI* m_bridge;
    DWORD m_timeoutMs = 5000;
    std::mutex m_lock;
    // Requests sent and not yet taken by the window's thread nor withdrawn.
    std::map<LPARAM, std::shared_ptr<Request>> m_outstanding;
    LPARAM m_lastCookie = 0;
};

}  // namespace Weft
