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
#include "toolkit/core/uia/uia_bridge_link.h"

namespace Weft {

class CControlUI;
class CWindowManagerUI;
class UIAutomationBridge;
class CUIAutomationControlProvider;
class CUIAutomationRootProvider;

// A window's UI Automation presence: one provider per control and one for the
// window, the set of controls alive on it, and the events raised from the
// toolkit's notifications. Made when a client first asks the window; owned by
// its window manager. UI thread only; providers reach it through its link.
class UIAutomationBridge final : public IUiaTreeUI {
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

    bool IsLive(CControlUI* control) const override;
    Microsoft::WRL::ComPtr<IRawElementProviderFragment> GetFragment(CControlUI* control) override;
    Microsoft::WRL::ComPtr<IRawElementProviderFragment> GetRootFragment() override;
    CWindowManagerUI* GetManager() const override;
    HWND GetWindow() const override;
    CControlUI* GetRootControl() const override;
    const std::shared_ptr<UiaBridgeLink>& GetLink() const { return m_link; }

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
