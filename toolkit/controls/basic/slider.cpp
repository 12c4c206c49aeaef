/*
 * A slider is a progress bar with a thumb. GetThumbRect maps the corrected value to the thumb's
 * place, and ValueAtPoint maps a mouse point back to a value. A press captures the thumb and sets
 * the value; dragging updates it and notifies valuechanged only in immediate mode; release
 * notifies and ends the capture. The hot and captured thumb state bits choose the thumb image at
 * paint time, and painting draws the bar first and the thumb over it.
 */
#include "toolkit/controls/basic/slider.h"

#include <cwchar>

#include "toolkit/controls/control_state.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

CSliderUI::CSliderUI() {
    m_uTextStyle = DT_SINGLELINE | DT_CENTER;
    // The raw thumb size is scaled at once, so m_szThumb holds a value before any size or DPI
    // change.
    RescaleThumb();
}

const wchar_t* CSliderUI::GetControlClass() const {
    return L"Slider";
}

void* CSliderUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Slider") == 0) return this;
    return CProgressUI::QueryInterfaceByName(name);
}

UINT CSliderUI::GetControlFlags() const {
    // A disabled slider takes no cursor and no tab stop.
    if (!IsEnabled()) return 0;
    return kFlagSetCursor | (IsKeyboardEnabled() ? kFlagTabStop : 0u);
}

void CSliderUI::SetEnabled(bool enabled) {
    CProgressUI::SetEnabled(enabled);
    // Disabling drops the hot and captured bits, so a drag in progress ends.
    if (!IsEnabled()) m_uThumbState = 0;
}

void CSliderUI::RescaleThumb() {
    m_szThumb = {ScaleValueF(m_szThumbRaw.cx), ScaleValueF(m_szThumbRaw.cy)};
}

void CSliderUI::OnDpiScaleChanged() {
    CProgressUI::OnDpiScaleChanged();
    RescaleThumb();
    m_thumbImage.Reset();
    m_thumbHotImage.Reset();
    m_thumbPushedImage.Reset();
}

void CSliderUI::SetThumbSize(SIZE size) {
    m_szThumbRaw = size;
    RescaleThumb();
}

void CSliderUI::SetThumbColor(uint32_t color) {
    m_dwThumbColor = color;
    Invalidate();
}

void CSliderUI::SetThumbImage(const wchar_t* image) {
    if (StoreImage(m_thumbImage, image)) Invalidate();
}

void CSliderUI::SetThumbHotImage(const wchar_t* image) {
    if (StoreImage(m_thumbHotImage, image)) Invalidate();
}

void CSliderUI::SetThumbPushedImage(const wchar_t* image) {
    if (StoreImage(m_thumbPushedImage, image)) Invalidate();
}

void CSliderUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"thumbimage") {
        SetThumbImage(value);
    } else if (n == L"thumbhotimage") {
        SetThumbHotImage(value);
    } else if (n == L"thumbpushedimage") {
        SetThumbPushedImage(value);
    } else if (n == L"thumbsize") {
        SetThumbSize(ReadSizeValue(value));
    } else if (n == L"thumbcolor") {
        SetThumbColor(ReadHexColor(value));
    } else if (n == L"step") {
        SetChangeStep(_wtoi(value));
    } else if (n == L"imm") {
        SetImmMode(ReadFlag(value));
    } else {
        CProgressUI::SetAttribute(name, value);
    }
}

RECT CSliderUI::GetThumbRect() const {
    const Range range = CorrectedRange();
    const int span = range.max - range.min;
    const RECT& rc = m_rcItem;
    const int tw = m_szThumb.cx;
    const int th = m_szThumb.cy;
    if (m_bHorizontal) {
        // The thumb travels the width less its own width: rc 0..200, thumb 20 and value 50 of
        // 0..100 give left 180 * 50 / 100 = 90.
        const int left = rc.left + (rc.right - tw - rc.left) * (range.value - range.min) / span;
        const int top = (rc.top + rc.bottom - th) / 2;
        return {left, top, left + tw, top + th};
    }
    const int left = (rc.left + rc.right - tw) / 2;
    // A vertical slider runs upward: the minimum puts the thumb's bottom on the control's bottom.
    const int bottom = rc.bottom - (rc.bottom - th - rc.top) * (range.value - range.min) / span;
    return {left, bottom - th, left + tw, bottom};
}

int CSliderUI::ValueAtPoint(POINT point) const {
    const Range range = CorrectedRange();
    const int span = range.max - range.min;
    const RECT& rc = m_rcItem;
    const int tw = m_szThumb.cx;
    const int th = m_szThumb.cy;
    // Past either half thumb the value is at its bound, so the track length
    // below is never 0 or less.
    if (m_bHorizontal) {
        if (point.x >= rc.right - tw / 2) return range.max;
        if (point.x <= rc.left + tw / 2) return range.min;
        // With rc 0..200 and thumb 20, x of 190 or more gives max, 10 or less gives min, and x 100
        // gives 100 * 90 / 180 = 50.
        return range.min + span * (point.x - tw / 2 - rc.left) / (rc.right - rc.left - tw);
    }
    // Vertical is reversed: the bottom end is the minimum.
    if (point.y >= rc.bottom - th / 2) return range.min;
    if (point.y <= rc.top + th / 2) return range.max;
    return range.min + span * (rc.bottom - th / 2 - point.y) / (rc.bottom - rc.top - th);
}

void CSliderUI::Notify(const wchar_t* type, WPARAM wParam, LPARAM lParam) {
    if (m_pManager != nullptr) m_pManager->SendNotify(this, type, wParam, lParam);
}

void CSliderUI::DoEvent(ControlEvent& event) {
    // Handed-on mouse kinds stop here; captured is read before the switch changes the thumb state.
    if (HandOnMouseEvent(event)) return;
    const bool captured = (m_uThumbState & kStateCaptured) != 0;
    switch (event.Type) {
        case kEventButtonDown:
        case kEventDoubleClick:
            if (IsEnabled()) {
                m_uThumbState |= kStateCaptured;
                const int value = ValueAtPoint(event.ptMouse);
                // The check uses the stored bounds, not the corrected ones that ValueAtPoint used;
                // a press alone sends no notification.
                if (value != m_nValue && value >= m_nMin && value <= m_nMax) m_nValue = value;
                Invalidate();
                return;
            }
            break;
        case kEventMouseMove:
            if (captured) {
                // Dragging sets the value without the SetValue clamp; ValueAtPoint already keeps
                // it inside the corrected range.
                m_nValue = ValueAtPoint(event.ptMouse);
                if (m_bImmMode) Notify(L"valuechanged");
                Invalidate();
            }
            return;
        case kEventButtonUp:
            if (captured) {
                m_nValue = ValueAtPoint(event.ptMouse);
                // Release always notifies, so a plain click reports its value here.
                Notify(L"valuechanged");
                m_uThumbState &= ~kStateCaptured;
                Invalidate();
                return;
            }
            break;
        case kEventContextMenu:
            // The context menu is swallowed without reaching the base handler.
            return;
        case kEventScrollWheel:
            // A wParam of 0 steps up and anything else steps down. SetValue clamps, and the
            // notification goes out even when the clamp leaves the value as it was.
            SetValue(event.wParam == 0 ? m_nValue + m_nStep : m_nValue - m_nStep);
            Notify(L"valuechanged");
            return;
        case kEventSetCursor: {
            const RECT thumb = GetThumbRect();
            // The hand cursor shows only over the thumb of an enabled slider; elsewhere the base
            // handler sets the cursor.
            if (IsEnabled() && ::PtInRect(&thumb, event.ptMouse)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return;
            }
            break;
        }
        case kEventMouseEnter:
            if (IsEnabled() && ::PtInRect(&m_rcItem, event.ptMouse)) {
                if ((m_uThumbState & kStateHot) == 0) {
                    m_uThumbState |= kStateHot;
                    Invalidate();
                }
                if (m_bHoverNotify) Notify(L"btnmouseenter", event.wParam, event.lParam);
            }
            break;
        case kEventMouseLeave:
            // A leave reported with the point still inside keeps the slider registered for input
            // and ends there, with hot kept.
            if (::PtInRect(&m_rcItem, event.ptMouse)) {
                if (m_pManager != nullptr) m_pManager->RegisterInputControl(this);
                return;
            }
            if (IsEnabled() && (m_uThumbState & kStateHot) != 0) {
                m_uThumbState &= ~kStateHot;
                Invalidate();
            }
            if (m_pManager != nullptr) m_pManager->UnregisterInputControl(this);
            if (m_bHoverNotify) Notify(L"btnmouseleave", event.wParam, event.lParam);
            break;
        default:
            break;
    }
    // Kinds not handled go straight to the control base, past the label and progress handlers.
    CControlUI::DoEvent(event);
}

bool CSliderUI::DrawThumbImage(HDC dc, ImageDrawInfo& info, const RECT& thumb) {
    if (info.attributeString.IsEmpty()) return false;
    // The parse sets the placement from the attribute string; the thumb's own follows it.
    if (!info.parsed && !CCanvas::ParseImageAttributes(info, m_pManager)) return false;
    // GetThumbRect uses the same coordinates as m_rcItem; the record wants them relative to the
    // control, so the item origin is subtracted.
    info.destRect = {thumb.left - m_rcItem.left, thumb.top - m_rcItem.top, thumb.right - m_rcItem.left,
                     thumb.bottom - m_rcItem.top};
    return DrawImageRecord(dc, info);
}

void CSliderUI::PaintStatusImage(HDC dc) {
    CProgressUI::PaintStatusImage(dc);
    const RECT thumb = GetThumbRect();
    // A nonzero thumb colour replaces every thumb image.
    if (m_dwThumbColor != 0) {
        CCanvas::FillColor(dc, thumb, ApplyHslToColor(m_dwThumbColor));
        return;
    }
    ImageDrawInfo* state = nullptr;
    if ((m_uThumbState & kStateCaptured) != 0) {
        state = &m_thumbPushedImage;
    } else if ((m_uThumbState & kStateHot) != 0) {
        state = &m_thumbHotImage;
    }
    // Captured picks the pushed image and hot the hot one; a state image that is missing or fails
    // to draw falls back to the normal thumb image.
    if (state == nullptr || !DrawThumbImage(dc, *state, thumb)) DrawThumbImage(dc, m_thumbImage, thumb);
}

}  // namespace Weft
