/*
 * Connects the window manager to UI Automation through a UIAutomationBridge that is created on the
 * first WM_GETOBJECT request for the root object. HandleUiaMessage routes that request and the
 * bridge's execute message. Until the bridge exists, the notify methods and UiaMapNotify raise
 * nothing. UiaMapNotify turns toolkit notifications named "click", "textchanged", "selectchanged"
 * and "itemselect" into UIA property-change and event calls on the sender or its items.
 */
#include "foundation/task/main_thread.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/uia/uia_bridge.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

LRESULT CWindowManagerUI::OnGetObject(WPARAM wParam, LPARAM lParam) {
    CHECK_ON_MAIN_THREAD();
    // Other object ids, and calls made with no window, return 0, which HandleUiaMessage reports as
    // unhandled.
    if (static_cast<LONG>(lParam) != UiaRootObjectId || m_window == nullptr) return 0;
    if (!m_uiaBridge) m_uiaBridge = std::make_unique<UIAutomationBridge>(this);
    return m_uiaBridge->HandleGetObject(wParam, lParam);
}

bool CWindowManagerUI::HandleUiaMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_GETOBJECT) {
        result = OnGetObject(wParam, lParam);
        // A zero result counts as not handled, so the caller's own processing still runs.
        return result != 0;
    }
    // The execute message is claimed only once a bridge exists; before that it returns false.
    if (message != UiaBridgeLink::ExecuteMessage() || !m_uiaBridge) return false;
    result = m_uiaBridge->HandleExecuteMessage(wParam, lParam);
    return true;
}

void CWindowManagerUI::UiaNotifyControlAdded(CControlUI* control) {
    if (m_uiaBridge && control != nullptr) m_uiaBridge->RaiseStructureChanged(control, uia::kChildAdded);
}

// Removal is reported as children invalidated on the control passed in.
void CWindowManagerUI::UiaNotifyControlRemoved(CControlUI* control) {
    if (m_uiaBridge && control != nullptr) m_uiaBridge->RaiseStructureChanged(control, uia::kChildrenInvalidated);
}

void CWindowManagerUI::UiaNotifyChildrenReordered(CControlUI* control) {
    if (m_uiaBridge && control != nullptr) m_uiaBridge->RaiseStructureChanged(control, uia::kChildrenReordered);
}

void CWindowManagerUI::UiaNotifyEnabledChanged(CControlUI* control, bool oldValue, bool newValue) {
    if (m_uiaBridge && control != nullptr) {
        m_uiaBridge->RaiseBoolPropertyChanged(control, uia::kIsEnabledProperty, oldValue, newValue);
    }
}

void CWindowManagerUI::UiaMapNotify(const NotifyMessage& msg) {
    CControlUI* sender = msg.pSender;
    if (!m_uiaBridge || sender == nullptr) return;
    UIAutomationBridge& bridge = *m_uiaBridge;
    if (msg.sType == L"click") {
        bridge.RaiseEvent(sender, uia::kInvokedEvent);
    } else if (msg.sType == L"textchanged") {
        bridge.RaisePropertyChanged(sender, uia::kValueProperty);
    } else if (msg.sType == L"selectchanged") {
        // CheckBox is tested before Option, so a control answering to both raises only the
        // toggle-state change.
        if (sender->QueryInterfaceByName(L"CheckBox") != nullptr) {
            bridge.RaisePropertyChanged(sender, uia::kToggleStateProperty);
        } else if (sender->QueryInterfaceByName(L"Option") != nullptr) {
            // Every member of the option's group gets an IsSelected change, since the others'
            // state may have changed too; without a group name or group, only the sender is
            // raised.
            const CWeftString group = GetOptionGroupName(sender);
            CPointerArray* members = group.IsEmpty() ? nullptr : GetOptionGroup(group.GetData());
            if (members != nullptr) {
                for (int i = 0; i < members->GetSize(); ++i)
                    bridge.RaisePropertyChanged(static_cast<CControlUI*>(members->GetAt(i)), uia::kIsSelectedProperty);
            } else {
                bridge.RaisePropertyChanged(sender, uia::kIsSelectedProperty);
            }
            // ElementSelected is raised only for an option that is now selected.
            if (IsOptionSelected(sender)) bridge.RaiseEvent(sender, uia::kElementSelectedEvent);
        }
    } else if (msg.sType == L"itemselect") {
        auto* container = static_cast<IContainerUI*>(sender->QueryInterfaceByName(L"IContainer"));
        if (container == nullptr) return;
        // Out-of-range indexes map to nullptr, e.g. with 3 items, -1 and 3 give nullptr while 2
        // gives the third item.
        const auto itemAt = [container](LPARAM index) {
            return index >= 0 && index < container->GetCount() ? container->GetItemAtIndex(static_cast<int>(index))
                                                               : nullptr;
        };
        // lParam is treated as the previous index and wParam as the new one; moving from 1 to 4
        // raises IsSelected on items 1 and 4 and ElementSelected on item 4 only.
        if (CControlUI* old = itemAt(msg.lParam)) bridge.RaisePropertyChanged(old, uia::kIsSelectedProperty);
        if (CControlUI* current = itemAt(static_cast<LPARAM>(msg.wParam))) {
            bridge.RaisePropertyChanged(current, uia::kIsSelectedProperty);
            bridge.RaiseEvent(current, uia::kElementSelectedEvent);
        }
    }
}

}  // namespace Weft
