/*
 * Tracks which child is shown in m_iCurSel (-1 for none) and hides children as they are added
 * without or after a shown one. Add and AddAt adopt the first visible child as the current one,
 * Remove and RemoveAll keep the index on the same child or fall back to the first, and SelectItem
 * switches children, moves focus and sends "tabselect". Layout places only the current child,
 * inside the inset rectangle less that child's padding.
 */
#include "toolkit/controls/layout/tab_layout.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

const wchar_t* CTabLayoutUI::GetControlClass() const {
    return L"TabLayout";
}

void* CTabLayoutUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"TabLayout") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

// The first visible child added while none is current becomes current; any later one, or an
// invisible one, is hidden.
bool CTabLayoutUI::Add(CControlUI* control) {
    if (!CContainerUI::Add(control)) return false;
    if (m_iCurSel == -1 && control->IsVisible()) {
        m_iCurSel = GetItemIndex(control);
    } else {
        control->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    if (m_iCurSel == -1 && control->IsVisible()) {
        m_iCurSel = GetItemIndex(control);
    } else if (m_iCurSel == -1 || m_iCurSel < index) {
        control->SetVisible(false);
    } else {
        // Inserted at or before the shown child, which moved one up.
        ++m_iCurSel;
    }
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
    if (control == nullptr) return false;
    // The index is read before the base removal, which may destroy the control and renumbers the
    // children after it.
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control, doNotDestroy)) return false;
    // Removing the current child falls back to the first one left and shows it; removing one
    // before it shifts the index down, e.g. current 3, remove 1, current 2.
    if (index == m_iCurSel) {
        if (GetCount() == 0) {
            m_iCurSel = -1;
        } else {
            m_iCurSel = 0;
            GetItemAtIndex(0)->SetVisible(true);
        }
        NeedParentUpdate();
    } else if (index < m_iCurSel) {
        --m_iCurSel;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    // Reset before the base call so no stale index outlives the children.
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
    NeedParentUpdate();
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    if (index < 0 || index >= GetCount()) return false;
    // Selecting the current index again succeeds without a notification.
    if (index == m_iCurSel) return true;
    const int old = m_iCurSel;
    m_iCurSel = index;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAtIndex(i);
        if (i != index) {
            child->SetVisible(false);
            continue;
        }
        child->SetVisible(true);
        child->SetFocus();
    }
    NeedParentUpdate();
    // Without a manager the switch still happens, but focus is not moved on and nothing is sent;
    // "tabselect" carries -1 as the old index when nothing was current.
    if (m_pManager == nullptr) return true;
    m_pManager->FocusNextTabStop(true);
    if (notify) m_pManager->SendNotify(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    return true;
}

bool CTabLayoutUI::SelectItemByControl(CControlUI* control, bool notify) {
    const int index = GetItemIndex(control);
    return index >= 0 && SelectItem(index, notify);
}

void CTabLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    // The selection runs as the attribute is read, so an index not yet among the children fails
    // there; the attribute still goes on to the container.
    if (wcscmp(name, L"selectedid") == 0) SelectItem(_wtoi(value), true);
    CContainerUI::SetAttribute(name, value);
}

void CTabLayoutUI::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    const RECT inner = InsetRect();
    PlaceChildren([&](CControlUI* child, int index) {
        // Only the current child is positioned here, at the top-left of the inset rectangle less
        // its padding, sized by its estimate.
        if (index != m_iCurSel) return;
        const RECT padding = child->GetPadding();
        RECT area = inner;
        area.left += padding.left;
        area.top += padding.top;
        area.right -= padding.right;
        area.bottom -= padding.bottom;
        const int innerWidth = std::max<int>(0, area.right - area.left);
        const int innerHeight = std::max<int>(0, area.bottom - area.top);
        SIZE size = child->EstimateSize({innerWidth, innerHeight});
        // A zero estimate fills the area; the clamp lifts the max to the min when it is lower.
        // Example: area 280 wide, estimate 0, max width 200, so 200 wide.
        if (size.cx == 0) size.cx = innerWidth;
        if (size.cy == 0) size.cy = innerHeight;
        size.cx = std::clamp<int>(size.cx, child->GetMinWidth(), std::max(child->GetMinWidth(), child->GetMaxWidth()));
        size.cy =
            std::clamp<int>(size.cy, child->GetMinHeight(), std::max(child->GetMinHeight(), child->GetMaxHeight()));
        child->SetPos({area.left, area.top, area.left + size.cx, area.top + size.cy}, false);
    });
}

}  // namespace Weft
