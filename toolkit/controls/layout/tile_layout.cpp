/*
 * Grid layout: SetPos counts the visible, non-floating children, picks a column count (the
 * configured one, or as many m_szItem cells as fit the inner width), spreads spare width as column
 * gaps when no child padding is set, then puts each child the container hands over into the next
 * cell, shifted by the scroll position. The attached control is not in m_items, so each override
 * here (manager, visibility, move, scroll, hit-testing, painting) passes things on to it by hand,
 * and its height is added below the last row before the scroll bars are updated. Raw sizes are
 * kept so a DPI change can rescale them.
 */
#include "toolkit/controls/layout/tile_layout.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// The height the attached control may ask for.
constexpr int kAttachedAvailableHeight = 9999;

}  // namespace

CTileLayoutUI::CTileLayoutUI() = default;

CTileLayoutUI::~CTileLayoutUI() {
    // The attached control is owned by the layout and is deleted with it.
    ReleaseAttached();
}

const wchar_t* CTileLayoutUI::GetControlClass() const {
    return L"TileLayout";
}

void* CTileLayoutUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"TileLayout") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

void CTileLayoutUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    // The attached control is not in m_items, so it is handed the manager here, with the layout as
    // its parent.
    if (m_pAttachedControl != nullptr) m_pAttachedControl->SetManager(manager, this, init);
    CContainerUI::SetManager(manager, parent, init);
}

void CTileLayoutUI::SetItemSize(SIZE size) {
    m_szItemRaw = size;
    // The raw size is kept for DPI changes; an update is requested only when the scaled size
    // differs.
    const SIZE scaled = {ScaleValue(size.cx), ScaleValue(size.cy)};
    if (scaled.cx == m_szItem.cx && scaled.cy == m_szItem.cy) return;
    m_szItem = scaled;
    NeedUpdate();
}

void CTileLayoutUI::SetColumns(int columns) {
    // 0 means as many columns as fit; SetPos reads the count on the next update.
    if (columns < 0) return;
    m_nConfiguredColumns = columns;
    NeedUpdate();
}

void CTileLayoutUI::SetChildVPadding(int padding) {
    m_iChildVPaddingRaw = padding;
    // A padding that scales below zero is stored as 0.
    m_iChildVPadding = std::max(0, ScaleValue(padding));
    NeedUpdate();
}

void CTileLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    SIZE pair = {};
    if (wcscmp(name, L"itemsize") == 0) {
        // A value that does not read as a pair leaves the item size as it was; the other two go
        // through _wtoi, so text that is no number gives 0.
        if (ReadNumberPair(value, &pair)) SetItemSize(pair);
    } else if (wcscmp(name, L"columns") == 0) {
        SetColumns(_wtoi(value));
    } else if (wcscmp(name, L"childvpadding") == 0) {
        SetChildVPadding(_wtoi(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CTileLayoutUI::OnDpiScaleChanged() {
    // Both scaled values are rebuilt from the raw ones; no update is requested here.
    CContainerUI::OnDpiScaleChanged();
    if (m_pAttachedControl != nullptr) m_pAttachedControl->OnDpiScaleChanged();
    m_iChildVPadding = std::max(0, ScaleValue(m_iChildVPaddingRaw));
    m_szItem = {ScaleValue(m_szItemRaw.cx), ScaleValue(m_szItemRaw.cy)};
}

void CTileLayoutUI::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    const RECT rc = InnerRect();
    if (m_items.IsEmpty() && m_pAttachedControl == nullptr) {
        // Nothing to lay out: the scroll bars are given an empty content size.
        UpdateScrollBars(rc, 0, 0);
        return;
    }
    const SIZE position = GetScrollPos();
    const int avail = rc.right - rc.left;
    // The width of the whole scrollable content: the inner width plus the horizontal scroll range.
    const int width = avail + GetScrollRange().cx;
    int visible = 0;
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        if (child->IsVisible() && !child->IsFloat()) ++visible;
    }
    // hpad starts as the container's child padding; 0 or less asks for the spare width to be
    // spread between the columns.
    int hpad = GetChildPadding();
    const int cx = m_szItem.cx;
    const int cy = m_szItem.cy;
    const int vpad = m_iChildVPadding;
    const int n = m_nConfiguredColumns;
    int columns = 1;
    int cxNeeded = 0;
    int cyNeeded = 0;
    m_nRows = 0;
    if (visible == 0) {
        // With no visible child no row is laid out, so the content needs no room beyond the
        // attached control.
        columns = n > 0 ? n : 1;
    } else if (n == 0) {
        // A cell without width, or a negative one, fits once: one column, never a division
        // by zero.
        if (cx <= 0 || avail < cx) {
            // Example: an inner width of 100 with cells 120 wide gives one column needing 120.
            columns = 1;
            cxNeeded = cx <= 0 ? avail : cx;
        } else {
            // Example: inner width 500, cells 120 wide, so 4 columns; without child padding the
            // gap is (500 - 480) / 3 = 6.
            columns = avail / cx;
            cxNeeded = avail;
        }
        if (columns == 1) {
            // A single column has no gap.
            hpad = 0;
        } else if (hpad <= 0) {
            hpad = std::max(0, (avail - columns * cx) / (columns - 1));
        }
    } else {
        columns = n;
        if (n == 1) {
            hpad = 0;
        } else if (hpad <= 0) {
            // The spare width is spread over the inner width when the horizontal bar is visible
            // and the cells fit it, else over the content width; e.g. 3 columns of 100 in 400 give
            // a gap of 50.
            hpad = IsBarVisible(m_pHorizontalScrollBar) && avail >= n * cx ? (avail - n * cx) / (n - 1)
                                                                           : (width - n * cx) / (n - 1);
            hpad = std::max(0, hpad);
        }
        // Only columns that hold a visible child count: 2 visible children in 3 columns of 100
        // with a gap of 50 need 250.
        const int used = std::min(visible, n);
        cxNeeded = (used - 1) * hpad + used * cx;
    }
    if (visible > 0) {
        // Rows round up: 7 visible children in 3 columns make 3 rows, needing 3 cy plus 2 vpad.
        m_nRows = (visible - 1) / columns + 1;
        cyNeeded = m_nRows * cy + (m_nRows - 1) * vpad;
    }
    m_nColumns = columns;

    // Cells are handed out by a running count, not by the index passed in, so each child the
    // container passes takes the next free cell.
    int placed = 0;
    PlaceChildren([&](CControlUI* child, int) {
        const RECT p = child->GetPadding();
        // The child fills the cell less its padding, capped by its max size and never negative;
        // the alignment offsets then move it inside the cell.
        const int w = std::max(0, std::min<int>(cx - p.left - p.right, child->GetMaxWidth()));
        const int h = std::max(0, std::min<int>(cy - p.top - p.bottom, child->GetMaxHeight()));
        // Example: the fifth child placed (placed 4) in 3 columns sits in column 1, row 1, shifted
        // back by the scroll position.
        const int x = rc.left + (placed % columns) * (cx + hpad) - position.cx;
        const int y = rc.top + (placed / columns) * (vpad + cy) - position.cy;
        int offX = 0;
        if (m_iChildAlign == DT_CENTER) offX = (cx - w) / 2;
        if (m_iChildAlign == DT_RIGHT) offX = cx - w;
        int offY = 0;
        if (m_iChildVAlign == DT_VCENTER) offY = (cy - h) / 2;
        if (m_iChildVAlign == DT_BOTTOM) offY = cy - h;
        // The slot is already less the padding, and the padding is taken off its edges again.
        child->SetPos({x + offX + p.left, y + offY + p.top, x + offX + w - p.right, y + offY + h - p.bottom}, false);
        ++placed;
    });
    // The attached control spans the inner width directly under the last row, with no vertical
    // gap, and its estimated height is added to the content height.
    if (m_pAttachedControl != nullptr && m_pAttachedControl->IsVisible()) {
        const int aw = rc.right - rc.left;
        const int ah = EstimateAttachedSize(aw, kAttachedAvailableHeight).cy;
        const int top = rc.top + cyNeeded - position.cy;
        m_pAttachedControl->SetPos({rc.left, top, rc.right, top + ah}, false);
        cyNeeded += ah;
        cxNeeded = std::max(cxNeeded, aw);
    }
    UpdateScrollBars(rc, cxNeeded, cyNeeded);
}

SIZE CTileLayoutUI::EstimateAttachedSize(int availWidth, int availHeight) const {
    // Without an attached control the size is (0, 0).
    if (m_pAttachedControl == nullptr) return {};
    SIZE size = m_pAttachedControl->EstimateSize({availWidth, availHeight});
    // A width of 0 or less takes the whole available width; the height is clamped to the min, then
    // the max, so a max below the min wins, and it never drops below 0.
    if (size.cx <= 0) size.cx = availWidth;
    if (size.cy < m_pAttachedControl->GetMinHeight()) size.cy = m_pAttachedControl->GetMinHeight();
    if (size.cy > m_pAttachedControl->GetMaxHeight()) size.cy = m_pAttachedControl->GetMaxHeight();
    if (size.cy < 0) size.cy = 0;
    return size;
}

void CTileLayoutUI::Move(SIZE offset, bool needInvalidate) {
    CContainerUI::Move(offset, needInvalidate);
    // A hidden attached control is not moved; SetPos places it again on the next layout.
    if (m_pAttachedControl != nullptr && m_pAttachedControl->IsVisible()) m_pAttachedControl->Move(offset, false);
}

void CTileLayoutUI::SetVisible(bool visible) {
    CContainerUI::SetVisible(visible);
    // The attached control follows the layout's effective visibility, read after the base call has
    // applied it.
    if (m_pAttachedControl != nullptr) m_pAttachedControl->SetInternVisible(IsVisible());
}

void CTileLayoutUI::SetInternVisible(bool visible) {
    CContainerUI::SetInternVisible(visible);
    if (m_pAttachedControl != nullptr) m_pAttachedControl->SetInternVisible(IsVisible());
}

void CTileLayoutUI::SetScrollPos(SIZE position) {
    // The base call moves the children; the attached control is not one, so it is moved by the
    // difference here. Example: scrolling down from 0 to 30 moves it by -30.
    const SIZE old = GetScrollPos();
    CContainerUI::SetScrollPos(position);
    const SIZE now = GetScrollPos();
    // When the base call leaves the position as it was, nothing moves and nothing is repainted.
    if (now.cx == old.cx && now.cy == old.cy) return;
    if (m_pAttachedControl != nullptr && m_pAttachedControl->IsVisible() && !m_pAttachedControl->IsFloat()) {
        m_pAttachedControl->Move({-(now.cx - old.cx), -(now.cy - old.cy)}, false);
        Invalidate();
    }
}

void CTileLayoutUI::SetAttachedControl(CControlUI* control) {
    // The current control, the layout itself and any of its children are refused.
    if (control == m_pAttachedControl || control == this || GetItemIndex(control) >= 0) return;
    // The previous attached control is deleted before the new one is taken.
    ReleaseAttached();
    m_pAttachedControl = control;
    if (control == nullptr) {
        NeedUpdate();
        return;
    }
    // With a manager the control is set up under the layout; without one it only gets the layout
    // as its parent.
    if (m_pManager != nullptr) {
        m_pManager->InitControls(control, this);
    } else {
        control->SetManager(nullptr, this, false);
    }
    // A control attached to a hidden layout starts internally hidden.
    if (!IsVisible()) control->SetInternVisible(false);
    NeedUpdate();
    if (m_pManager != nullptr) m_pManager->UiaNotifyControlAdded(control);
}

void CTileLayoutUI::ReleaseAttached() {
    if (m_pAttachedControl == nullptr) return;
    CControlUI* control = m_pAttachedControl;
    // The pointer is cleared before notifying and deleting, so anything reached from those calls
    // sees no attached control.
    m_pAttachedControl = nullptr;
    if (m_pManager != nullptr) m_pManager->UiaNotifyControlRemoved(this);
    control->Delete();
}

bool CTileLayoutUI::RemoveAttachedControl() {
    if (m_pAttachedControl == nullptr) return false;
    ReleaseAttached();
    NeedUpdate();
    return true;
}

bool CTileLayoutUI::AttachedReachable(const void* data, UINT flags) const {
    // Only hit tests are limited: the point must lie in the inner rectangle and mouse input must
    // be allowed to reach children.
    if ((flags & kFindHitTest) == 0) return true;
    const RECT client = InnerRect();
    return IsMouseChildEnabled() && ::PtInRect(&client, *static_cast<const POINT*>(data));
}

CControlUI* CTileLayoutUI::FindControl(FindControlProc proc, void* data, UINT flags) {
    if ((flags & kFindVisible) != 0 && !IsVisible()) return nullptr;
    if ((flags & kFindEnabled) != 0 && !IsEnabled()) return nullptr;
    if ((flags & kFindHitTest) != 0 && !::PtInRect(&m_rcItem, *static_cast<const POINT*>(data))) return nullptr;
    // The attached control, painted over the children, is searched before them; when the layout
    // itself must be tested first, it is searched after them.
    const bool selfFirst = (flags & kFindMeFirst) != 0;
    if (m_pAttachedControl != nullptr && !selfFirst && AttachedReachable(data, flags)) {
        if (CControlUI* found = m_pAttachedControl->FindControl(proc, data, flags)) return found;
    }
    if (CControlUI* found = CContainerUI::FindControl(proc, data, flags)) return found;
    if (m_pAttachedControl != nullptr && selfFirst && AttachedReachable(data, flags)) {
        return m_pAttachedControl->FindControl(proc, data, flags);
    }
    return nullptr;
}

bool CTileLayoutUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    // The children paint first; a false result from them stops painting here too.
    if (!CContainerUI::DoPaint(dc, paint, stopControl)) return false;
    if (m_pAttachedControl == nullptr || !m_pAttachedControl->IsVisible()) return true;
    // Reaching the stop control ends painting without drawing it.
    if (stopControl == m_pAttachedControl) return false;
    const RECT client = InnerRect();
    RECT area;
    // The attached control is painted only within the overlap of the inner rectangle, the dirty
    // rectangle and its own position; an empty overlap paints nothing and still returns true.
    if (!::IntersectRect(&area, &client, &paint) || !::IntersectRect(&area, &area, &m_pAttachedControl->GetPos())) {
        return true;
    }
    CClipScope clip;
    CClipScope::Push(dc, area, clip);
    return m_pAttachedControl->Paint(dc, paint, stopControl);
}

}  // namespace Weft
