/*
 * Implements the base control's event routing, repainting and placement. Event lets OnEvent stop
 * an event before DoEvent handles focus, cursor, timer and context-menu cases and bubbles the rest
 * up the parents. SetPos, SetPosRaw and Move store m_rcItem, repaint the old and new areas clipped
 * to the ancestors, and carry the cover control along; visibility changes reach the cover through
 * SetInternVisible.
 */
#include <algorithm>

#include "toolkit/core/control/control.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Narrows area to its overlap with with; on an empty overlap it returns false and area keeps its
// old value.
bool Intersect(RECT& area, const RECT& with) {
    RECT result;
    if (!::IntersectRect(&result, &area, &with)) return false;
    area = result;
    return true;
}

// Truncates toward zero rather than flooring: -2.5 gives -2.
int Trunc(double value) {
    return static_cast<int>(value);
}

}  // namespace

void CControlUI::Event(ControlEvent& event) {
    if (OnEvent(&event)) DoEvent(event);
}

void CControlUI::DoEvent(ControlEvent& event) {
    switch (event.Type) {
        case kEventContextMenu:
            // With the context menu in use the control posts "menu" and the event stops; otherwise
            // it leaves the switch and bubbles like any unhandled type.
            if (IsContextMenuUsed()) {
                if (m_pManager != nullptr) {
                    m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam, false, true);
                }
                return;
            }
            break;
        // Focus changes end here without bubbling; the repaint lets the control draw its focused
        // state.
        case kEventKillFocus:
            m_bFocused = false;
            Invalidate();
            return;
        case kEventSetFocus:
            m_bFocused = true;
            Invalidate();
            return;
        case kEventSetCursor:
            ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
            return;
        case kEventTimer:
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"timer", event.wParam, event.lParam, false, true);
            return;
        default:
            break;
    }
    // Bubbling calls the parents' DoEvent, not Event, so an ancestor's OnEvent never sees a
    // bubbled event.
    if (m_pParent != nullptr) m_pParent->DoEvent(event);
}

// Intersects area with each ancestor's position in turn; e.g. {0,0,100,100} inside a parent at
// {50,50,200,200} leaves {50,50,100,100}, and an empty overlap fails at once.
bool CControlUI::ClipToAncestors(RECT& area, bool requireVisibleAncestors) const {
    for (const CControlUI* parent = m_pParent; parent != nullptr; parent = parent->GetParent()) {
        if (requireVisibleAncestors && !parent->IsVisible()) return false;
        if (!Intersect(area, parent->GetPos())) return false;
    }
    return !::IsRectEmpty(&area);
}

void CControlUI::Invalidate() {
    if (!IsVisible()) return;
    RECT area = m_rcItem;
    if (!ClipToAncestors(area, false)) return;
    if (m_pManager != nullptr) m_pManager->Invalidate(area, this);
}

void CControlUI::NeedUpdate() {
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    Invalidate();
    if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    if (m_pParent != nullptr) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

const RECT& CControlUI::GetPos() const {
    return m_rcItem;
}

RECT CControlUI::GetRelativePos() const {
    if (m_pParent == nullptr) return RECT{};
    const RECT& parent = m_pParent->GetPos();
    RECT rect = m_rcItem;
    ::OffsetRect(&rect, -parent.left, -parent.top);
    return rect;
}

RECT CControlUI::GetClientPos() const {
    return m_rcItem;
}

void CControlUI::SetPos(RECT rect, bool needInvalidate) {
    // An inverted rect collapses to zero size: {10,10,5,20} becomes {10,10,10,20}.
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    CUIRect invalidate = ::IsRectEmpty(&m_rcItem) ? rect : m_rcItem;

    // For a floating control rect is relative to the parent; it is stored absolute and the anchor
    // offsets recomputed. E.g. parent left 100, width 200, horizontal percents 0.5, rect 10 to 60:
    // m_rcItem.left 110, m_cXY.cx -90, m_cxyFixed.cx 50.
    if (m_bFloat && m_pParent != nullptr) {
        const RECT& parent = m_pParent->GetPos();
        const double width = parent.right - parent.left;
        const double height = parent.bottom - parent.top;
        m_rcItem = rect;
        ::OffsetRect(&m_rcItem, parent.left, parent.top);
        m_cXY.cx = rect.left - Trunc(width * m_floatPercent[0]);
        m_cXY.cy = rect.top - Trunc(height * m_floatPercent[1]);
        m_cxyFixed.cx = rect.right - Trunc(width * m_floatPercent[2]) - m_cXY.cx;
        m_cxyFixed.cy = rect.bottom - Trunc(height * m_floatPercent[3]) - m_cXY.cy;
    } else if (!m_bFloat) {
        m_rcItem = rect;
    }
    // Without a manager, OnSize, the repaint and the cover's placement are all skipped and
    // m_bUpdateNeeded stays as it was.
    if (m_pManager == nullptr) return;

    // The flag stops reentry: a SetPos on this control from inside OnSize does not raise OnSize
    // again.
    if (!m_bSetPos) {
        m_bSetPos = true;
        OnSize(this);
        m_bSetPos = false;
    }
    m_bUpdateNeeded = false;

    // Repaints the union of old and new areas, clipped to ancestors that must all be visible.
    if (needInvalidate && IsVisible()) {
        invalidate.Join(m_rcItem);
        RECT area = invalidate;
        if (!ClipToAncestors(area, true)) return;
        m_pManager->Invalidate(area, this);
    }

    if (m_pCover == nullptr || !m_pCover->IsVisible()) return;
    // A floating cover keeps its percent anchors and fixed offsets, now measured against this
    // control's size.
    if (m_pCover->IsFloat()) {
        double percent[4];
        m_pCover->GetFloatPercent(percent);
        const double width = GetWidth();
        const double height = GetHeight();
        const SIZE xy = m_pCover->GetFixedXY();
        m_pCover->SetPos({Trunc(width * percent[0]) + xy.cx, Trunc(height * percent[1]) + xy.cy,
                          Trunc(width * percent[2]) + m_pCover->GetFixedWidth() + xy.cx,
                          Trunc(height * percent[3]) + m_pCover->GetFixedHeight() + xy.cy},
                         false);
    } else {
        // A docked cover sits at this control's top-left, sized to this control clamped to the
        // cover's limits; std::clamp needs the minimum not above the maximum.
        const int width = std::clamp(GetWidth(), m_pCover->GetMinWidth(), m_pCover->GetMaxWidth());
        const int height = std::clamp(GetHeight(), m_pCover->GetMinHeight(), m_pCover->GetMaxHeight());
        m_pCover->SetPos({m_rcItem.left, m_rcItem.top, m_rcItem.left + width, m_rcItem.top + height}, false);
    }
}

// Takes rect in unscaled units; a non-floating control just has each edge scaled before SetPos.
void CControlUI::SetPosRaw(RECT rect, bool needInvalidate) {
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    if (!m_bFloat) {
        SetPos({ScaleValueF(rect.left), ScaleValueF(rect.top), ScaleValueF(rect.right), ScaleValueF(rect.bottom)},
               needInvalidate);
        return;
    }
    int parentWidth = 0;
    int parentHeight = 0;
    if (m_pParent != nullptr) {
        parentWidth = m_pParent->GetWidth();
        parentHeight = m_pParent->GetHeight();
    }
    int rawWidth = parentWidth;
    int rawHeight = parentHeight;
    // The parent's size is brought back to unscaled units so raw offsets and percent anchors share
    // one scale.
    const float scale = GetDpiScale();
    if (IsDpiScaled() && scale != 0.0f) {
        rawWidth = static_cast<int>(static_cast<float>(parentWidth) / scale);
        rawHeight = static_cast<int>(static_cast<float>(parentHeight) / scale);
    }
    m_cXYRaw.cx = rect.left - Trunc(rawWidth * m_floatPercent[0]);
    m_cXYRaw.cy = rect.top - Trunc(rawHeight * m_floatPercent[1]);
    m_cxyFixedRaw.cx = std::max<LONG>(0, rect.right - Trunc(rawWidth * m_floatPercent[2]) - m_cXYRaw.cx);
    m_cxyFixedRaw.cy = std::max<LONG>(0, rect.bottom - Trunc(rawHeight * m_floatPercent[3]) - m_cXYRaw.cy);
    m_cXY = {ScaleValueF(m_cXYRaw.cx), ScaleValueF(m_cXYRaw.cy)};
    m_cxyFixed = {ScaleValueF(m_cxyFixedRaw.cx), ScaleValueF(m_cxyFixedRaw.cy)};
    // The rebuilt rect is relative to the parent, as SetPos expects for a floating control, with
    // anchors from the parent's actual pixel size.
    SetPos({m_cXY.cx + Trunc(parentWidth * m_floatPercent[0]), m_cXY.cy + Trunc(parentHeight * m_floatPercent[1]),
            Trunc(parentWidth * m_floatPercent[2]) + m_cxyFixed.cx + m_cXY.cx,
            Trunc(parentHeight * m_floatPercent[3]) + m_cxyFixed.cy + m_cXY.cy},
           needInvalidate);
}

void CControlUI::Move(SIZE offset, bool needInvalidate) {
    CUIRect area = m_rcItem;
    ::OffsetRect(&m_rcItem, offset.cx, offset.cy);
    if (needInvalidate && m_pManager != nullptr && IsVisible()) {
        area.Join(m_rcItem);
        RECT clipped = area;
        if (!ClipToAncestors(clipped, true)) return;
        m_pManager->Invalidate(clipped, this);
    }
    if (m_pCover != nullptr && m_pCover->IsVisible()) m_pCover->Move(offset, false);
}

bool CControlUI::IsVisible() const {
    return m_bVisible && m_bInternVisible;
}

void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    // Only a change of effective visibility asks for a relayout: hiding a control whose
    // m_bInternVisible is already false changes nothing on screen.
    const bool wasVisible = IsVisible();
    m_bVisible = visible;
    m_bFocused = false;
    if (!visible && m_pManager != nullptr && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr, true);
    if (IsVisible() != wasVisible) NeedParentUpdate();
    if (m_pCover != nullptr) m_pCover->SetInternVisible(IsVisible());
}

void CControlUI::SetVisibleNoFocus(bool visible) {
    if (m_bVisible == visible) return;
    const bool wasVisible = IsVisible();
    m_bVisible = visible;
    if (IsVisible() != wasVisible) NeedParentUpdate();
    if (m_pCover != nullptr) m_pCover->SetInternVisible(IsVisible());
}

void CControlUI::SetInternVisible(bool visible) {
    m_bInternVisible = visible;
    if (!visible && m_pManager != nullptr && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr, true);
    if (m_pCover != nullptr) m_pCover->SetInternVisible(IsVisible());
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_bEnabled == enabled) return;
    m_bEnabled = enabled;
    Invalidate();
    if (m_pManager != nullptr) m_pManager->UiaNotifyEnabledChanged(this, !enabled, enabled);
}

void CControlUI::SetFocus() {
    if (m_pManager != nullptr) m_pManager->SetFocus(this, true);
}

CControlUI* CControlUI::FindControl(FindControlProc proc, void* data, UINT flags) {
    if ((flags & kFindVisible) != 0 && !IsVisible()) return nullptr;
    if ((flags & kFindEnabled) != 0 && !IsEnabled()) return nullptr;
    // With kFindHitTest, data must point to a POINT; a point outside m_rcItem ends the search
    // here.
    if ((flags & kFindHitTest) != 0 && !::PtInRect(&m_rcItem, *static_cast<const POINT*>(data))) return nullptr;
    // A control with the mouse disabled is never answered by a hit test, but its cover is still
    // searched.
    const bool askable = (flags & kFindHitTest) == 0 || IsMouseEnabled();
    // With kFindUpdateTest a match on this control ends the whole search with null.
    if ((flags & kFindUpdateTest) != 0 && proc(this, data) != nullptr) return nullptr;
    if ((flags & kFindMeFirst) != 0 && askable) {
        CControlUI* found = proc(this, data);
        if (found != nullptr) return found;
    }
    if (m_pCover != nullptr) {
        CControlUI* found = m_pCover->FindControl(proc, data, flags);
        if (found != nullptr) return found;
    }
    if ((flags & kFindMeFirst) == 0 && askable) return proc(this, data);
    return nullptr;
}

}  // namespace Weft
