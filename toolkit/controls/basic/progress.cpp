/*
 * The value is clamped when set, and painting corrects the range again and writes it back to the
 * members. The shown part of the bar is a rectangle relative to the control, sized by the value's
 * share of the range. That rectangle bounds the fore colour fill and is both the source and the
 * destination of the fore image, so the image is cut, not stretched.
 */
#include "toolkit/controls/basic/progress.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/core/skin/attribute_text.h"

namespace Weft {

CProgressUI::CProgressUI() {
    m_uTextStyle = DT_SINGLELINE | DT_CENTER;
    SetFixedHeightRaw(12);
}

const wchar_t* CProgressUI::GetControlClass() const {
    return L"Progress";
}

void* CProgressUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Progress") == 0) return this;
    return CLabelUI::QueryInterfaceByName(name);
}

void CProgressUI::OnDpiScaleChanged() {
    CLabelUI::OnDpiScaleChanged();
    m_foreImage.Reset();
}

void CProgressUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"foreimage") {
        SetForeImage(value);
    } else if (n == L"forecolor") {
        SetForeColor(ReadBackColor(value));
    } else if (n == L"hor") {
        SetHorizontal(ReadFlag(value));
    } else if (n == L"min") {
        // _wtoi gives 0 for text that is not a number. Attributes apply in order, so a value read
        // before the max clamps against the old maximum: value 150 ahead of max 200 stores 100.
        SetMinValue(_wtoi(value));
    } else if (n == L"max") {
        SetMaxValue(_wtoi(value));
    } else if (n == L"value") {
        SetValue(_wtoi(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CProgressUI::SetHorizontal(bool horizontal) {
    if (m_bHorizontal == horizontal) return;
    m_bHorizontal = horizontal;
    Invalidate();
}

void CProgressUI::SetMinValue(int min) {
    m_nMin = min;
    Invalidate();
}

void CProgressUI::SetMaxValue(int max) {
    m_nMax = max;
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    // With the minimum above the maximum the minimum wins: min 10, max 5 and value 7 give 5, then
    // 10.
    m_nValue = std::max(std::min(value, m_nMax), m_nMin);
    Invalidate();
}

void CProgressUI::SetForeImage(const wchar_t* image) {
    if (StoreImage(m_foreImage, image)) Invalidate();
}

void CProgressUI::SetForeColor(uint32_t color) {
    m_dwForeColor = color;
    Invalidate();
}

CProgressUI::Range CProgressUI::CorrectedRange() const {
    Range range{m_nMin, m_nMax, m_nValue};
    if (range.min >= range.max) range.max = range.min + 1;
    range.value = std::clamp(range.value, range.min, range.max);
    return range;
}

void CProgressUI::PaintStatusImage(HDC dc) {
    const Range range = CorrectedRange();
    // Painting stores the corrected range, so after the first paint the getters return it.
    m_nMin = range.min;
    m_nMax = range.max;
    m_nValue = range.value;
    const int width = m_rcItem.right - m_rcItem.left;
    const int height = m_rcItem.bottom - m_rcItem.top;
    // The span is at least 1 after correction, so neither division below is by zero.
    const int span = range.max - range.min;
    RECT shown = {0, 0, width, height};
    if (m_bHorizontal) {
        // Width 200, range 0..100 and value 25 give right 50. A vertical bar fills from the
        // bottom, so its top moves down as the value rises.
        shown.right = (range.value - range.min) * width / span;
    } else {
        shown.top = (range.max - range.value) * height / span;
    }
    if (m_dwForeColor != 0) {
        // The shown part of the control, not of the rectangle being repainted:
        // a partial repaint or a vertical bar fills only what the value covers.
        RECT fill = {m_rcItem.left + shown.left, m_rcItem.top + shown.top, m_rcItem.left + shown.right,
                     m_rcItem.top + shown.bottom};
        if (::IntersectRect(&fill, &fill, &m_rcPaint)) CCanvas::FillColor(dc, fill, ApplyHslToColor(m_dwForeColor));
    }
    if (m_foreImage.attributeString.IsEmpty()) return;
    // The parse sets the placement from the attribute string; the bar's own follows it.
    if (!m_foreImage.parsed && !CCanvas::ParseImageAttributes(m_foreImage, m_pManager)) return;
    m_foreImage.destRect = shown;
    m_foreImage.sourceRect = shown;
    DrawImageRecord(dc, m_foreImage);
}

}  // namespace Weft
