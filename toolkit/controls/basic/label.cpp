/*
 * Implements the text label: it holds text, font, colours, padding, line spacing and text effects,
 * measures the text for layout and paints it. Setters that affect size mark the cached estimate
 * stale through NeedEstimate, and the next EstimateSize recomputes it with Measure, while setters
 * that only affect looks just invalidate. Each value that scales with DPI is kept twice, as a raw
 * value and a scaled copy derived in RescaleTextMetrics; that runs on every raw setter and on a
 * DPI change, so a value written by a SetScaled* setter lasts only until the next rescale. Text is
 * painted plain, as HTML or with effects, and state images fall back to cells of a standard image
 * strip.
 */
#include "toolkit/controls/basic/label.h"

#include <cmath>
#include <cwchar>

#include "toolkit/controls/basic/text_style.h"
#include "toolkit/controls/control_state.h"
#include "toolkit/controls/image_record.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Text past this width or height is not measured.
constexpr int kMeasureLimit = 9999;
// A single line is this much taller than its font's text height.
constexpr int kLineAllowance = 8;

}  // namespace

CLabelUI::CLabelUI() = default;

const wchar_t* CLabelUI::GetControlClass() const {
    return L"Label";
}

void* CLabelUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Label") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

void CLabelUI::SetText(const wchar_t* text) {
    CControlUI::SetText(text);
    // A text change drops the cached size estimate so that the next EstimateSize measures again.
    NeedEstimate();
}

void CLabelUI::SetFixedWidthRaw(int width) {
    // A fixed dimension decides what Measure keeps from m_cxyFixed, so the cached estimate is
    // dropped.
    NeedEstimate();
    CControlUI::SetFixedWidthRaw(width);
}

void CLabelUI::SetFixedHeightRaw(int height) {
    NeedEstimate();
    CControlUI::SetFixedHeightRaw(height);
}

void CLabelUI::OnDpiScaleChanged() {
    // The base control rescales first, then the label rescales its own raw metrics from their
    // stored values.
    CControlUI::OnDpiScaleChanged();
    RescaleTextMetrics();
    NeedEstimate();
}

void CLabelUI::RescaleTextMetrics() {
    const RECT& p = m_rcTextPaddingRaw;
    m_rcTextPadding = {ScaleValueF(p.left), ScaleValueF(p.top), ScaleValueF(p.right), ScaleValueF(p.bottom)};
    m_lineSpacing = {ScaleValueF(m_lineSpacingRaw.cx), ScaleValueF(m_lineSpacingRaw.cy)};
    m_minWidthEx = ScaleValueF(m_minWidthExRaw);
    m_maxWidthEx = ScaleValueF(m_maxWidthExRaw);
}

void CLabelUI::DoEvent(ControlEvent& event) {
    // Focus changes only flip m_bFocused and are not passed to CControlUI; every other event goes
    // to the base.
    if (event.Type == kEventSetFocus) {
        m_bFocused = true;
        return;
    }
    if (event.Type == kEventKillFocus) {
        m_bFocused = false;
        return;
    }
    CControlUI::DoEvent(event);
}

bool CLabelUI::HandOnMouseEvent(ControlEvent& event) {
    // Returns false when the label takes mouse input itself or the event is not a mouse kind.
    // Otherwise the event is passed to the parent, or handled here when there is no parent, and
    // true reports that it was consumed.
    if (IsMouseEnabled() || !IsMouseEventKind(event.Type)) return false;
    if (m_pParent != nullptr) {
        m_pParent->DoEvent(event);
    } else {
        CLabelUI::DoEvent(event);
    }
    return true;
}

void CLabelUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"align") {
        SetTextStyle(ApplyHorizontalAlign(m_uTextStyle, value));
    } else if (n == L"valign") {
        SetTextStyle(ApplyVerticalAlign(m_uTextStyle, value));
    } else if (n == L"endellipsis") {
        // Sets or clears only the DT_END_ELLIPSIS bit and keeps the other style bits.
        SetTextStyle(ReadFlag(value) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
    } else if (n == L"font") {
        // Numbers are parsed with _wtoi and _wtof, so text that does not parse reads as 0.
        SetFont(_wtoi(value));
    } else if (n == L"textcolor") {
        SetTextColor(ReadHexColor(value));
    } else if (n == L"disabledtextcolor") {
        SetDisabledTextColor(ReadHexColor(value));
    } else if (n == L"textpadding") {
        SetTextPadding(ReadRectValue(value));
    } else if (n == L"multiline") {
        SetMultiLine(ReadFlag(value));
    } else if (n == L"showhtml") {
        SetShowHtml(ReadFlag(value));
    } else if (n == L"enabledeffect") {
        SetEnabledEffect(ReadFlag(value));
    } else if (n == L"enabledluminous") {
        SetEnabledLuminous(ReadFlag(value));
    } else if (n == L"luminousfuzzy") {
        SetLuminousFuzzy(static_cast<float>(_wtof(value)));
    } else if (n == L"gradientangle") {
        SetGradientAngle(_wtoi(value));
    } else if (n == L"minwidthex") {
        SetMinWidthEx(_wtoi(value));
    } else if (n == L"maxwidthex") {
        SetMaxWidthEx(_wtoi(value));
    } else if (n == L"enabledstroke") {
        SetEnabledStroke(ReadFlag(value));
    } else if (n == L"enabledshadow") {
        SetEnabledShadow(ReadFlag(value));
    } else if (n == L"gradientlength") {
        SetGradientLength(_wtoi(value));
    } else if (n == L"shadowoffset") {
        // The two numbers of shadowoffset are a distance and an angle in degrees, not x and y.
        const SIZE offset = ReadSizeValue(value);
        SetShadowOffset(offset.cx, offset.cy);
    } else if (n == L"textcolor1") {
        SetTextColor1(ReadHexColor(value));
    } else if (n == L"textshadowcolora") {
        SetTextShadowColorA(ReadHexColor(value));
    } else if (n == L"textshadowcolorb") {
        SetTextShadowColorB(ReadHexColor(value));
    } else if (n == L"strokecolor") {
        SetStrokeColor(ReadHexColor(value));
    } else if (n == L"linespacing") {
        SetLineSpacing(ReadSizeValue(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CLabelUI::SetTextColor(uint32_t color) {
    m_dwTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(uint32_t color) {
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetFont(int font) {
    m_iFont = font;
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetTextStyle(UINT style) {
    m_uTextStyle = style;
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT padding) {
    m_rcTextPaddingRaw = padding;
    RescaleTextMetrics();
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetScaledTextPadding(RECT padding) {
    m_rcTextPadding = padding;
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetMultiLine(bool multiLine) {
    // Turning multi-line on clears DT_SINGLELINE and sets DT_WORDBREAK; turning it off sets
    // DT_SINGLELINE and leaves DT_WORDBREAK as it was.
    m_uTextStyle = multiLine ? ((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK) : (m_uTextStyle | DT_SINGLELINE);
    NeedEstimate();
}

void CLabelUI::SetShowHtml(bool showHtml) {
    // Setting the same value again neither re-measures nor repaints.
    if (m_bShowHtml == showHtml) return;
    m_bShowHtml = showHtml;
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetLineSpacing(SIZE spacing) {
    m_lineSpacingRaw = spacing;
    RescaleTextMetrics();
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetScaledLineSpacing(SIZE spacing) {
    m_lineSpacing = spacing;
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetMinWidthEx(int width) {
    m_minWidthExRaw = width;
    RescaleTextMetrics();
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetScaledMinWidthEx(int width) {
    m_minWidthEx = width;
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetMaxWidthEx(int width) {
    m_maxWidthExRaw = width;
    RescaleTextMetrics();
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetScaledMaxWidthEx(int width) {
    m_maxWidthEx = width;
    NeedEstimate();
    Invalidate();
}

void CLabelUI::SetEnabledEffect(bool on) {
    m_bEnabledEffect = on;
    Invalidate();
}

void CLabelUI::SetEnabledShadow(bool on) {
    m_effects.shadowEnabled = on;
    Invalidate();
}

void CLabelUI::SetEnabledStroke(bool on) {
    m_effects.strokeEnabled = on;
    Invalidate();
}

void CLabelUI::SetEnabledLuminous(bool on) {
    m_effects.luminousEnabled = on;
    Invalidate();
}

void CLabelUI::SetLuminousFuzzy(float factor) {
    // A factor below 0.0001, including 0 and negative values, is ignored and the old factor stays.
    if (factor < 0.0001f) return;
    m_effects.luminousFactor = factor;
    Invalidate();
}

void CLabelUI::SetStrokeColor(uint32_t color) {
    m_effects.strokeColor = color;
    Invalidate();
}

void CLabelUI::SetTextColor1(uint32_t color) {
    m_effects.textColor2 = color;
    // A colour of 0 or 0xFFFFFFFF counts as no second colour and turns the gradient off.
    m_effects.gradientEnabled = color != 0 && color != 0xFFFFFFFF;
    Invalidate();
}

void CLabelUI::SetTextShadowColorA(uint32_t color) {
    m_effects.shadowColor = color;
    Invalidate();
}

void CLabelUI::SetTextShadowColorB(uint32_t color) {
    m_effects.shadowColor2 = color;
    Invalidate();
}

void CLabelUI::SetGradientAngle(int angle) {
    m_effects.gradientAngle = angle;
    Invalidate();
}

void CLabelUI::SetGradientLength(int length) {
    m_effects.gradientLength = length;
    Invalidate();
}

void CLabelUI::SetShadowOffset(int distance, int angle) {
    // An angle outside -180 to 180 leaves the offset unchanged. For example, distance 4 at angle 0
    // gives (4, 0), and at 90 it gives roughly (0, 4).
    if (angle < -180 || angle > 180) return;
    const float radians = static_cast<float>(angle) * 3.1415927f / 180.0f;
    m_effects.shadowOffsetX = std::cos(radians) * static_cast<float>(distance);
    m_effects.shadowOffsetY = std::sin(radians) * static_cast<float>(distance);
    Invalidate();
}

int CLabelUI::LineHeight() const {
    // Without a manager there is no font, so only the 8-pixel allowance is returned.
    if (m_pManager == nullptr) return kLineAllowance;
    return m_pManager->GetFontInfo(m_iFont)->metrics.tmHeight + kLineAllowance;
}

SIZE CLabelUI::EstimateSize(SIZE available) {
    // When both fixed dimensions are set, they are returned without measuring.
    if (m_cxyFixed.cx > 0 && m_cxyFixed.cy > 0) return m_cxyFixed;
    // Multi-line height depends on the width available, so any change in the available size forces
    // a new measurement; single-line text is measured again only after NeedEstimate.
    if (IsMultiLine() && (available.cx != m_szAvailableLast.cx || available.cy != m_szAvailableLast.cy)) {
        NeedEstimate();
    }
    if (m_bNeedEstimate) {
        m_szAvailableLast = available;
        m_bNeedEstimate = false;
        m_cxyEstimated = Measure(available);
    }
    return m_cxyEstimated;
}

SIZE CLabelUI::Measure(SIZE available) {
    SIZE size = m_cxyFixed;
    // Horizontal alignment is stripped and DT_CALCRECT added, so the call only reports the extent
    // of the text.
    const UINT style = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    const HDC dc = m_pManager != nullptr ? m_pManager->GetPaintDC() : nullptr;
    const RECT& padding = m_rcTextPadding;
    const auto measure = [&](RECT rect) {
        return MeasureControlText(dc, m_pManager, rect, m_sText, m_iFont, style, m_bShowHtml, m_bNoScaling,
                                  m_lineSpacing);
    };
    if (IsMultiLine()) {
        if (size.cx == 0) size.cx = available.cx;
        // The text wraps between the left and right padding of the available width, and its
        // measured height plus the top and bottom padding becomes cy.
        const RECT measured = measure({padding.left, 0, available.cx - padding.right, kMeasureLimit});
        size.cy = measured.bottom - measured.top + padding.top + padding.bottom;
    } else {
        // For example, a font with tmHeight 16 and padding of 2 at top and bottom gives 16 + 8 + 4
        // = 28.
        if (size.cy == 0) size.cy = LineHeight() + padding.top + padding.bottom;
        if (size.cx == 0) {
            const RECT measured = measure({0, 0, kMeasureLimit, size.cy});
            size.cx = measured.right - measured.left + padding.left + padding.right;
        }
    }
    if (size.cx < m_minWidthEx) size.cx = m_minWidthEx;
    // The maximum is applied after the minimum, so it wins when it is smaller; a maximum of 0
    // means no cap.
    if (m_maxWidthEx > 0 && size.cx > m_maxWidthEx) size.cx = m_maxWidthEx;
    return size;
}

bool CLabelUI::StoreImage(ImageDrawInfo& info, const wchar_t* image) {
    return StoreImageRecord(info, image, m_bNoScaling);
}

bool CLabelUI::DrawImageRecord(HDC dc, ImageDrawInfo& info) {
    return Weft::DrawImageRecord(dc, m_pManager, m_rcItem, m_rcPaint, info);
}

void CLabelUI::PaintStateImages(HDC dc, StateImages& images, UINT state, int focusedCell) {
    // A state image that does not draw falls back to its cell of the standard strip: 3 for
    // disabled, 1 for hot, 0 for normal and focusedCell from the caller. If both fail, the chain
    // moves on to the next state that is set, and normal is the last resort.
    const auto draw = [&](ImageDrawInfo& image, int standardCell) {
        if (DrawImageRecord(dc, image)) return true;
        return !images.standard.attributeString.IsEmpty() &&
               CCanvas::PaintImageString(dc, m_pManager, m_rcItem, m_rcPaint, images.standard, standardCell);
    };
    if ((state & kStateDisabled) != 0 && draw(images.disabled, 3)) return;
    if ((state & kStateFocused) != 0 && draw(images.focused, focusedCell)) return;
    if ((state & kStateHot) != 0 && draw(images.hot, 1)) return;
    draw(images.normal, 0);
}

void CLabelUI::ResolveDefaultColors() {
    if (m_pManager == nullptr) return;
    // A colour of 0 counts as unset and is replaced by the manager's default; the replacement is
    // stored, so later changes to those defaults do not reach this label.
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDisabledFontColor();
}

RECT CLabelUI::TextRect() const {
    return {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
            m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
}

void CLabelUI::DrawText(HDC dc, const RECT& rect, uint32_t color) {
    RECT area = rect;
    if (m_bShowHtml) {
        int noLinks = 0;
        // The HTML path passes no link rectangles and does not use m_lineSpacing.
        CCanvas::PaintHtmlText(dc, m_pManager, area, m_sText, color, nullptr, nullptr, noLinks, m_iFont, m_uTextStyle,
                               m_bNoScaling);
        return;
    }
    CCanvas::PaintText(dc, m_pManager, area, m_sText, color, m_iFont, m_uTextStyle, m_lineSpacing.cx, m_lineSpacing.cy);
}

void CLabelUI::PaintText(HDC dc) {
    ResolveDefaultColors();
    if (m_sText.IsEmpty()) return;
    RECT rect = TextRect();
    // A disabled label paints in m_dwDisabledTextColor.
    const uint32_t color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    if (m_bEnabledEffect) {
        // The effects path draws with m_effects and ignores m_bShowHtml.
        CCanvas::PaintTextEx(dc, m_pManager, rect, m_sText, color, m_iFont, m_uTextStyle, m_effects, m_lineSpacing.cx,
                             m_lineSpacing.cy);
        return;
    }
    DrawText(dc, rect, color);
}

}  // namespace Weft
