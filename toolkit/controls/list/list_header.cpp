/*
 * Implements a list's column header and its captions. The header's width is the sum of its
 * captions' estimated widths, and its height is its fixed height or else the tallest caption, but
 * no less than one default line. Each caption keeps pushed, hot, focused and dragging bits in
 * m_uButtonState, and those bits pick the state image it paints. A press on the separator zone
 * starts a drag. Each mouse move then resizes the caption and asks the header's parent to lay out
 * again, and the button-up ends the drag.
 */
#include "toolkit/controls/list/list_header.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/controls/basic/text_style.h"
#include "toolkit/controls/control_state.h"
#include "toolkit/controls/hot_tracking.h"
#include "toolkit/controls/image_record.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// A caption line is this much taller than the default font's text height.
constexpr int kLineAllowance = 8;

// The default font's text height plus the allowance, e.g. 16 + 8 = 24; without a manager only 8.
int DefaultLineHeight(CWindowManagerUI* manager) {
    return manager != nullptr ? manager->GetDefaultFontInfo()->metrics.tmHeight + kLineAllowance : kLineAllowance;
}

}  // namespace

// Header ---------------------------------------------------------------------

const wchar_t* CListHeaderUI::GetControlClass() const {
    return L"ListHeader";
}

void* CListHeaderUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"ListHeader") == 0) return this;
    return CHorizontalLayoutUI::QueryInterfaceByName(name);
}

SIZE CListHeaderUI::EstimateSize(SIZE available) {
    SIZE size = {0, m_cxyFixed.cy};
    int tallest = 0;
    for (int i = 0; i < m_items.GetSize(); ++i) {
        const SIZE item = static_cast<CControlUI*>(m_items[i])->EstimateSize(available);
        size.cx += item.cx;
        tallest = std::max<int>(tallest, item.cy);
    }
    // Only without a fixed height; with no manager the height stays 0.
    if (size.cy == 0 && m_pManager != nullptr) size.cy = std::max(tallest, DefaultLineHeight(m_pManager));
    return size;
}

// Header item ------------------------------------------------------------------

CListHeaderItemUI::CListHeaderItemUI() {
    // A drag in DoEvent rejects any width at or below this minimum.
    SetMinWidth(16);
}

const wchar_t* CListHeaderItemUI::GetControlClass() const {
    return L"ListHeaderItem";
}

void* CListHeaderItemUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"ListHeaderItem") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

UINT CListHeaderItemUI::GetControlFlags() const {
    // The set-cursor flag is only raised while the separator zone has a width, so kEventSetCursor
    // reaches DoEvent only then.
    return IsEnabled() && m_iSepWidth != 0 ? static_cast<UINT>(kFlagSetCursor) : 0u;
}

void CListHeaderItemUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    // Drops pushed, hot and dragging, so a disabled caption neither paints as pressed nor keeps
    // resizing.
    if (!IsEnabled()) m_uButtonState = 0;
}

void CListHeaderItemUI::OnDpiScaleChanged() {
    CControlUI::OnDpiScaleChanged();
    const RECT& p = m_rcTextPaddingRaw;
    // Scaling always starts from the raw padding, so repeated DPI changes do not compound. The
    // image records are reset for the new scale.
    m_rcTextPadding = {ScaleValueF(p.left), ScaleValueF(p.top), ScaleValueF(p.right), ScaleValueF(p.bottom)};
    for (ImageDrawInfo* image : {&m_normalImage, &m_hotImage, &m_pushedImage, &m_focusedImage, &m_sepImage})
        image->Reset();
}

void CListHeaderItemUI::SetDragable(bool on) {
    m_bDragable = on;
    // Ends any drag in progress when dragging is switched off.
    if (!on) m_uButtonState &= ~kStateDragging;
}

void CListHeaderItemUI::SetImage(ImageDrawInfo& info, const wchar_t* image) {
    if (StoreImageRecord(info, image, m_bNoScaling)) Invalidate();
}

void CListHeaderItemUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"dragable") {
        SetDragable(ReadFlag(value));
    } else if (n == L"align") {
        m_uTextStyle = ApplyHorizontalAlign(m_uTextStyle, value);
    } else if (n == L"valign") {
        m_uTextStyle = ApplyVerticalAlign(m_uTextStyle, value);
    } else if (n == L"endellipsis") {
        m_uTextStyle = ReadFlag(value) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS);
    } else if (n == L"multiline") {
        // Turning multiline off adds DT_SINGLELINE but leaves any DT_WORDBREAK set.
        m_uTextStyle =
            ReadFlag(value) ? ((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK) : (m_uTextStyle | DT_SINGLELINE);
    } else if (n == L"font") {
        m_iFont = _wtoi(value);
    } else if (n == L"textcolor") {
        m_dwTextColor = ReadHexColor(value);
    } else if (n == L"textpadding") {
        m_rcTextPaddingRaw = ReadRectValue(value);
        // Goes through OnDpiScaleChanged to rescale the padding, which also resets every image
        // record.
        OnDpiScaleChanged();
    } else if (n == L"showhtml") {
        const bool on = ReadFlag(value);
        if (on != m_bShowHtml) {
            m_bShowHtml = on;
            Invalidate();
        }
    } else if (n == L"normalimage") {
        SetImage(m_normalImage, value);
    } else if (n == L"hotimage") {
        SetImage(m_hotImage, value);
    } else if (n == L"pushedimage") {
        SetImage(m_pushedImage, value);
    } else if (n == L"focusedimage") {
        SetImage(m_focusedImage, value);
    } else if (n == L"sepwidth") {
        // The sign of the width picks the edge that GetThumbRect uses.
        SetSepWidth(_wtoi(value));
    } else if (n == L"sepcolor") {
        m_dwSepColor = ReadHexColor(value);
    } else if (n == L"sepimage") {
        SetImage(m_sepImage, value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

SIZE CListHeaderItemUI::EstimateSize(SIZE available) {
    if (m_cxyFixed.cy != 0) return CControlUI::EstimateSize(available);
    // Without a fixed height, the fixed width (0 when unset) and one default line.
    return {m_cxyFixed.cx, DefaultLineHeight(m_pManager)};
}

RECT CListHeaderItemUI::GetThumbRect() const {
    const RECT& r = m_rcItem;
    // Item spanning 100..200: a width of 4 gives 196..200, and a width of -4 gives 100..104.
    if (m_iSepWidth >= 0) return {r.right - m_iSepWidth, r.top, r.right, r.bottom};
    return {r.left, r.top, r.left - m_iSepWidth, r.bottom};
}

void CListHeaderItemUI::DoEvent(ControlEvent& event) {
    // With the mouse disabled, mouse events go to the parent instead.
    if (!IsMouseEnabled() && IsMouseEventKind(event.Type)) {
        if (m_pParent != nullptr) {
            m_pParent->DoEvent(event);
        } else {
            CControlUI::DoEvent(event);
        }
        return;
    }
    const RECT thumb = GetThumbRect();
    switch (event.Type) {
        case kEventSetFocus:
        case kEventKillFocus:
            Invalidate();
            break;
        case kEventButtonDown:
        case kEventDoubleClick:
            if (!IsEnabled()) return;
            // A press on the zone of a caption that is not dragable does nothing. A double click
            // counts as a press.
            if (::PtInRect(&thumb, event.ptMouse)) {
                if (m_bDragable) {
                    m_uButtonState |= kStateDragging;
                    m_ptLastMouse = event.ptMouse;
                }
            } else {
                m_uButtonState |= kStatePushed;
                if (m_pManager != nullptr) m_pManager->SendNotify(this, L"headerclick");
                Invalidate();
            }
            return;
        case kEventMouseMove: {
            if ((m_uButtonState & kStateDragging) == 0) return;
            const int dx = event.ptMouse.x - m_ptLastMouse.x;
            RECT r = m_rcItem;
            // With a right-edge zone the right edge follows the mouse, otherwise the left edge
            // does. Item 100..200 with dx = 10: width 110 and right edge 210, or with a negative
            // separator width, width 90 and left edge 110.
            const int width = m_iSepWidth >= 0 ? r.right + dx - r.left : r.right - (r.left + dx);
            // A rejected move keeps m_ptLastMouse, so the next move is measured from the last
            // accepted point.
            if (width <= GetMinWidth()) return;
            SetScaledWidth(width);
            if (m_iSepWidth >= 0) {
                r.right = r.left + width;
            } else {
                r.left = r.right - width;
            }
            // Later moves start from the new edge before the relayout runs.
            m_rcItem = r;
            m_ptLastMouse = event.ptMouse;
            // The parent's parent lays out again, so the header items' new widths reach the
            // columns.
            if (m_pParent != nullptr && m_pParent->GetParent() != nullptr) m_pParent->GetParent()->NeedUpdate();
            return;
        }
        case kEventButtonUp:
            // A release ends either the drag, with one more relayout, or the push.
            if ((m_uButtonState & kStateDragging) != 0) {
                m_uButtonState &= ~kStateDragging;
                if (m_pParent != nullptr && m_pParent->GetParent() != nullptr) m_pParent->GetParent()->NeedUpdate();
            } else if ((m_uButtonState & kStatePushed) != 0) {
                m_uButtonState &= ~kStatePushed;
                Invalidate();
            }
            return;
        case kEventSetCursor:
            // Without a dragable caption over the zone, the base class sets the cursor.
            if (IsEnabled() && m_bDragable && ::PtInRect(&thumb, event.ptMouse)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
                return;
            }
            break;
        case kEventMouseEnter:
        case kEventMouseLeave: {
            bool changed = false;
            // TrackHot sets or clears the hot bit; a repaint happens only when it changed.
            TrackHot(*this, m_uButtonState, event, changed);
            if (changed) Invalidate();
            return;
        }
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

bool CListHeaderItemUI::DrawRecord(HDC dc, ImageDrawInfo& info, const RECT& rect) {
    return DrawImageRecord(dc, m_pManager, rect, m_rcPaint, info);
}

void CListHeaderItemUI::PaintStatusImage(HDC dc) {
    // The focused bit is taken from the focus state at each paint.
    if (IsFocused()) {
        m_uButtonState |= kStateFocused;
    } else {
        m_uButtonState &= ~kStateFocused;
    }
    ImageDrawInfo* state = nullptr;
    if ((m_uButtonState & kStatePushed) != 0) {
        state = &m_pushedImage;
    } else if ((m_uButtonState & kStateHot) != 0) {
        state = &m_hotImage;
    } else if ((m_uButtonState & kStateFocused) != 0) {
        state = &m_focusedImage;
    }
    // Pushed wins over hot, and hot over focused. A missing or undrawable state image falls back
    // to the normal image.
    if (state == nullptr || !DrawRecord(dc, *state, m_rcItem)) DrawRecord(dc, m_normalImage, m_rcItem);
    // A negative separator width can still be dragged but draws no separator.
    if (m_iSepWidth <= 0) return;
    const RECT thumb = GetThumbRect();
    // The separator image is tried first; a colour of 0 means no fill.
    if (DrawRecord(dc, m_sepImage, thumb) || m_dwSepColor == 0) return;
    CCanvas::FillColor(dc, thumb, m_dwSepColor);
}

void CListHeaderItemUI::PaintText(HDC dc) {
    // A zero text colour is replaced with the manager's disabled font colour at the first paint
    // and keeps that value.
    if (m_dwTextColor == 0 && m_pManager != nullptr) m_dwTextColor = m_pManager->GetDisabledFontColor();
    if (m_sText.IsEmpty()) return;
    RECT rect = {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                 m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    if (m_bShowHtml) {
        // The header text has no link areas, so the link count is discarded.
        int noLinks = 0;
        CCanvas::PaintHtmlText(dc, m_pManager, rect, m_sText, m_dwTextColor, nullptr, nullptr, noLinks, m_iFont,
                               m_uTextStyle, m_bNoScaling);
        return;
    }
    CCanvas::PaintText(dc, m_pManager, rect, m_sText, m_dwTextColor, m_iFont, m_uTextStyle);
}

}  // namespace Weft
