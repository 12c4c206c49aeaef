/*
 * Stacks a container's children along one axis and lets a separator strip on one edge resize the
 * layout by dragging. SetPos measures every child first, splitting the free length among children
 * whose estimated extent is zero, then places them and sizes the scroll bars to the content. All
 * placement goes through Axis, so one vertical-stack routine serves both orientations. A drag
 * starts in DoEvent on a press inside GetThumbRect, moves m_rcNewPos through DragTo, and on
 * release copies m_rcNewPos into m_rcItem and asks the parent to lay out again.
 */
#include "toolkit/controls/layout/linear_layout.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// Rectangles, sizes and points seen along the layout's axis: the placement is
// written for a vertical stack ("height" is along the stack, "width" across
// it), and a horizontal layout exchanges x and y on the way in and out.
struct Axis {
    bool horizontal;
    // Swapping is its own inverse, so the same call maps into axis space and back: horizontally,
    // RECT{1,2,3,4} becomes {2,1,4,3} and then {1,2,3,4} again.
    RECT operator()(const RECT& r) const { return horizontal ? RECT{r.top, r.left, r.bottom, r.right} : r; }
    SIZE operator()(const SIZE& s) const { return horizontal ? SIZE{s.cy, s.cx} : s; }
    POINT operator()(const POINT& p) const { return horizontal ? POINT{p.y, p.x} : p; }
};

enum class CrossAlign { kNear, kCenter, kFar };

// A child's limits and padding along the axis.
struct ChildMetrics {
    RECT padding;
    SIZE fixed;
    SIZE min;
    SIZE max;

    ChildMetrics(CControlUI* child, const Axis& axis)
        : padding(axis(child->GetPadding())),
          fixed(axis(SIZE{child->GetFixedWidth(), child->GetFixedHeight()})),
          min(axis(SIZE{child->GetMinWidth(), child->GetMinHeight()})),
          max(axis(SIZE{child->GetMaxWidth(), child->GetMaxHeight()})) {}
    // A fixed extent below 1 means none, so the maximum bounds the child instead: fixed 0 with max
    // 200 gives 200, while fixed 80 gives 80.
    int WidthLimit() const { return fixed.cx < 1 ? max.cx : fixed.cx; }
    int HeightLimit() const { return fixed.cy < 1 ? max.cy : fixed.cy; }
};

}  // namespace

// Only an enabled layout with a nonzero separator asks for the set-cursor flag, which the
// kEventSetCursor case of DoEvent answers.
UINT CLinearLayoutUI::GetControlFlags() const {
    return IsEnabled() && m_iSepSize != 0 ? static_cast<UINT>(kFlagSetCursor) : 0u;
}

void CLinearLayoutUI::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    const RECT realInner = InnerRect();
    if (m_items.IsEmpty()) {
        UpdateScrollBars(realInner, 0, 0);
        return;
    }
    const Axis axis{m_bHorizontal};
    const RECT inner = axis(realInner);
    const SIZE position = axis(GetScrollPos());
    const SIZE range = axis(GetScrollRange());
    // The available length includes the scroll range, so children are laid out against the whole
    // scrollable extent: an inner height of 300 with range 200 gives 500.
    const int availW = inner.right - inner.left + range.cx;
    const int availH = inner.bottom - inner.top + range.cy;
    // The cross axis of a horizontal layout is vertical, so its vertical alignment is compared
    // with DT_VCENTER and DT_BOTTOM; any other value means kNear.
    const UINT written = m_bHorizontal ? m_iChildVAlign : m_iChildAlign;
    CrossAlign align = CrossAlign::kNear;
    if (written == (m_bHorizontal ? DT_VCENTER : DT_CENTER)) align = CrossAlign::kCenter;
    if (written == (m_bHorizontal ? DT_BOTTOM : DT_RIGHT)) align = CrossAlign::kFar;
    const auto estimate = [&axis](CControlUI* child, int w, int h) {
        return axis(child->EstimateSize(axis(SIZE{w, h})));
    };

    // Measuring: the fixed extent along the axis and the widest child.
    int adjustables = 0;
    int fixedH = 0;
    int counted = 0;
    int cxRequired = 0;
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        if (!child->IsVisible() || child->IsFloat()) continue;
        const ChildMetrics m(child, axis);
        SIZE size = estimate(child, std::min<int>(m.WidthLimit(), availW - m.padding.left - m.padding.right),
                             std::min<int>(m.HeightLimit(), availH));
        // A zero estimated extent marks the child as adjustable; here it adds only its padding,
        // and it gets a share of the leftover when placed.
        if (size.cy == 0) {
            ++adjustables;
        } else {
            // The upper bound is max(min, max) because std::clamp needs low not above high; a max
            // below min thus pins the extent to min.
            size.cy = std::clamp<int>(size.cy, m.min.cy, std::max(m.min.cy, m.max.cy));
        }
        fixedH += m.padding.top + m.padding.bottom + (size.cy == 0 ? 0 : size.cy);
        size.cx = std::clamp<int>(std::max<int>(size.cx, 0), m.min.cx, std::max(m.min.cx, m.max.cx));
        cxRequired = std::max<int>(cxRequired, m.padding.left + size.cx + m.padding.right);
        ++counted;
    }
    fixedH += (counted - 1) * m_iChildPadding;
    // The leftover is split with integer division and never goes below 0: availH 500, fixedH 200
    // and three adjustables give 100 each; the last adjustable later takes what rounding leaves.
    const int share = adjustables > 0 ? std::max(0, (availH - fixedH) / adjustables) : 0;

    // Placing.
    int y = inner.top - position.cy;
    int remainingH = availH;
    int fixedLeft = fixedH;
    int adjustablesPlaced = 0;
    int contentH = 0;
    PlaceChildren([&](CControlUI* child, int) {
        const ChildMetrics m(child, axis);
        const RECT& p = m.padding;
        remainingH -= p.top;
        const int w = std::min<int>(m.WidthLimit(), availW - p.left - p.right);
        const SIZE size = estimate(child, w, std::min<int>(m.HeightLimit(), remainingH));
        int height = 0;
        // Example: availH 500, no paddings or gaps, adjustable child A then fixed 100 child B;
        // fixedLeft is 100, so A, the last adjustable, gets 500 - 0 - 100 = 400, and B the
        // remaining 100.
        if (size.cy == 0) {
            ++adjustablesPlaced;
            // The last one takes the rest; every child's paddings stay counted in fixedLeft.
            height = adjustablesPlaced == adjustables ? std::max<int>(0, remainingH - p.bottom - fixedLeft) : share;
            height = std::clamp<int>(height, m.min.cy, std::max(m.min.cy, m.max.cy));
        } else {
            height = std::clamp<int>(size.cy, m.min.cy, std::max(m.min.cy, m.max.cy));
            // Only fixed heights leave fixedLeft, so fixed children not yet placed still reserve
            // their length when the last adjustable takes the rest.
            fixedLeft -= height;
        }
        // A max cross extent of 0 means stretch to the available width; the result is held between
        // 0 and w, then raised to min.cx, so the minimum wins over w.
        int width = m.max.cx == 0 ? availW - p.left - p.right : m.max.cx;
        width = std::max(std::min(std::max(width, 0), w), static_cast<int>(m.min.cx));
        int left = 0;
        switch (align) {
            case CrossAlign::kCenter:
                left = (inner.left + inner.right) / 2 + range.cx / 2 - position.cx - width / 2;
                break;
            case CrossAlign::kFar:
                left = inner.right + range.cx - position.cx - p.right - width;
                break;
            case CrossAlign::kNear:
                left = inner.left - position.cx + p.left;
                break;
        }
        child->SetPos(axis(RECT{left, y + p.top, left + width, y + p.top + height}), false);
        contentH += p.top + height + p.bottom;
        y += p.top + height + p.bottom + m_iChildPadding;
        remainingH -= p.bottom + height + m_iChildPadding;
    });
    // Content size is the widest child across the stack and the summed extents plus gaps along it,
    // swapped back to real width and height.
    const SIZE required = axis(SIZE{cxRequired, contentH + (counted - 1) * m_iChildPadding});
    UpdateScrollBars(realInner, required.cx, required.cy);
    // The pending vertical scroll is applied only after UpdateScrollBars has set the new range,
    // then cleared so it runs once; the horizontal position is set to 0.
    if (m_iPendingScrollY > 0) {
        SetScrollPos({0, m_iPendingScrollY});
        m_iPendingScrollY = 0;
    }
}

void CLinearLayoutUI::OnDpiScaleChanged() {
    CContainerUI::OnDpiScaleChanged();
    m_iSepSize = ScaleValue(m_iSepSizeRaw);
}

void CLinearLayoutUI::SetSepSize(int size) {
    m_iSepSizeRaw = size;
    m_iSepSize = ScaleValue(size);
}

// A press in preview mode adds the layout as an overlay control, and the release removes it only
// outside immediate mode, so switching to immediate mid-drag has to remove it here.
void CLinearLayoutUI::SetSepImmMode(bool immediate) {
    if (m_bImmMode == immediate) return;
    if ((m_uButtonState & kStateCaptured) != 0 && !m_bImmMode && m_pManager != nullptr) {
        m_pManager->RemoveOverlayControl(this);
    }
    m_bImmMode = immediate;
}

void CLinearLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, m_bHorizontal ? L"sepwidth" : L"sepheight") == 0) {
        SetSepSize(_wtoi(value));
    } else if (wcscmp(name, L"sepimm") == 0) {
        SetSepImmMode(ReadFlag(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

// A negative size puts a strip of thickness -sep on the leading edge, a positive one on the
// trailing edge: vertically, top 10 to bottom 110 with sep -4 gives 10 to 14, with sep 4 gives 106
// to 110; 0 gives an empty rectangle.
RECT CLinearLayoutUI::GetThumbRect(bool useNewPos) const {
    const Axis axis{m_bHorizontal};
    const RECT rc = axis((m_uButtonState & kStateCaptured) != 0 && useNewPos ? m_rcNewPos : m_rcItem);
    const int sep = m_iSepSize;
    // A vertical layout keeps its separator inside itself; a horizontal one does not.
    const bool inside = !m_bHorizontal;
    if (sep < 0) {
        const LONG end = rc.top - sep;
        return axis(RECT{rc.left, rc.top, rc.right, inside ? std::min(end, rc.bottom) : end});
    }
    if (sep > 0) {
        const LONG start = rc.bottom - sep;
        return axis(RECT{rc.left, inside ? std::max(rc.top, start) : start, rc.right, rc.bottom});
    }
    return {};
}

bool CLinearLayoutUI::DragTo(POINT point) {
    const Axis axis{m_bHorizontal};
    const POINT at = axis(point);
    const int d = at.y - axis(m_ptLastMouse).y;
    m_ptLastMouse = point;
    const RECT now = axis(m_rcNewPos);
    RECT r = now;
    const int sep = m_iSepSize;
    // How far past its edge the pointer must be before the edge follows.
    const int edgeShift = m_bHorizontal ? -sep : sep;
    const SIZE min = axis(SIZE{GetMinWidth(), GetMinHeight()});
    const SIZE max = axis(SIZE{GetMaxWidth(), GetMaxHeight()});
    const int nowHeight = now.bottom - now.top;
    // A leading-edge separator moves r.top and a trailing one r.bottom; a move is ignored until
    // the pointer has passed that edge, offset by edgeShift, in the direction of travel.
    if (sep < 0) {
        if ((d < 0 && at.y > now.top + edgeShift) || (d > 0 && at.y < now.top)) return false;
        r.top += d;
        // Reaching the minimum snaps the extent to it, and a layout already at the minimum ignores
        // the move: min 50 with a current height of 50 returns false; the maximum works the same
        // way.
        if (r.bottom - r.top <= min.cy) {
            if (nowHeight <= min.cy) return false;
            r.top = r.bottom - min.cy;
        } else if (r.bottom - r.top >= max.cy) {
            if (nowHeight >= max.cy) return false;
            r.top = r.bottom - max.cy;
        }
    } else {
        if ((d < 0 && at.y > now.bottom) || (d > 0 && at.y < now.bottom + edgeShift)) return false;
        r.bottom += d;
        if (r.bottom - r.top <= min.cy) {
            if (nowHeight <= min.cy) return false;
            r.bottom = r.top + min.cy;
        } else if (r.bottom - r.top >= max.cy) {
            if (nowHeight >= max.cy) return false;
            r.bottom = r.top + max.cy;
        }
    }
    CUIRect dirty = GetThumbRect(true);
    m_rcNewPos = axis(r);
    if (m_bHorizontal) {
        SetScaledWidth(r.bottom - r.top);
    } else {
        SetScaledHeight(r.bottom - r.top);
    }
    // Immediate mode commits the rectangle and relayouts the parent on each step; otherwise only
    // the union of the old preview, the new preview and the committed separator is repainted.
    if (m_bImmMode) {
        m_rcItem = m_rcNewPos;
        NeedParentUpdate();
    } else if (m_pManager != nullptr) {
        dirty.Union(GetThumbRect(true));
        dirty.Union(GetThumbRect(false));
        m_pManager->Invalidate(dirty);
    }
    return true;
}

void CLinearLayoutUI::DoEvent(ControlEvent& event) {
    if (m_iSepSize == 0) {
        CContainerUI::DoEvent(event);
        return;
    }
    const bool dragging = (m_uButtonState & kStateCaptured) != 0;
    switch (event.Type) {
        case kEventButtonDown: {
            const RECT sep = GetThumbRect(false);
            // A press counts only when enabled and inside the separator; it starts the drag from
            // the committed rectangle and is not passed to the container.
            if (!IsEnabled() || !::PtInRect(&sep, event.ptMouse)) break;
            m_uButtonState |= kStateCaptured;
            m_ptLastMouse = event.ptMouse;
            m_rcNewPos = m_rcItem;
            if (!m_bImmMode && m_pManager != nullptr) m_pManager->AddOverlayControl(this);
            return;
        }
        case kEventButtonUp:
            if (!dragging) break;
            m_uButtonState &= ~kStateCaptured;
            m_rcItem = m_rcNewPos;
            if (!m_bImmMode && m_pManager != nullptr) m_pManager->RemoveOverlayControl(this);
            NeedParentUpdate();
            return;
        case kEventMouseMove:
            if (!dragging) break;
            DragTo(event.ptMouse);
            return;
        case kEventSetCursor: {
            const RECT sep = GetThumbRect(false);
            if (!IsEnabled() || !::PtInRect(&sep, event.ptMouse)) break;
            ::SetCursor(::LoadCursorW(nullptr, m_bHorizontal ? IDC_SIZEWE : IDC_SIZENS));
            return;
        }
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

void CLinearLayoutUI::DoPostPaint(HDC dc, const RECT& paint) {
    CContainerUI::DoPostPaint(dc, paint);
    // The preview fills the separator at the dragged position only while a drag is captured
    // outside immediate mode.
    if ((m_uButtonState & kStateCaptured) == 0 || m_bImmMode) return;
    CCanvas::FillColor(dc, GetThumbRect(true), kPreviewColor);
}

}  // namespace Weft
