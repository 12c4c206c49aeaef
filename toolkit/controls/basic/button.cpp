/*
 * Drives a clickable label from a set of state bits in m_uButtonState (hot, pushed, captured,
 * focused, disabled). DoEvent sets these bits from mouse and keyboard events, and Activate sends
 * the "click" notification. The paint methods use the bits to choose the background colour, the
 * state image, the text colour and the border. RefreshPaintState copies the focus and enabled
 * state into the bits before each status paint. A fade timer steps m_uFadeAlpha, and
 * PaintStatusImage cross-fades the normal and hot images by that value.
 */
#include "toolkit/controls/basic/button.h"

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/controls/control_state.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/decorate.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// Cells of the standard image, one per state.
enum StandardCell { kCellNormal = 0, kCellHot = 1, kCellPushed = 2, kCellDisabled = 3 };

// Lines of tag text drawn one per band: the band heights are the skin's design, in pixels
// that are not scaled.
constexpr int kLineBandHeight = 14;
// The pitch is 4 pixels more than the band height, so a gap of 4 separates the bands. A block of n
// lines is n*18-4 tall, and PaintText centres that height.
constexpr int kLineBandPitch = 18;

// Always returns at least one piece: empty text gives one empty piece, and a trailing or doubled
// "<n>" gives empty pieces. Example: "A<n>B" finds the marker at 1 and stores "A". Start then
// moves to 4, and with no further marker the rest, "B", is stored.
std::vector<std::wstring> SplitAtLineMarkers(std::wstring_view text) {
    constexpr std::wstring_view kMarker = L"<n>";
    std::vector<std::wstring> pieces;
    for (size_t start = 0;;) {
        const size_t found = text.find(kMarker, start);
        // With npos as the count, substr takes the rest of the text.
        pieces.emplace_back(text.substr(start, found == std::wstring_view::npos ? found : found - start));
        if (found == std::wstring_view::npos) return pieces;
        start = found + kMarker.size();
    }
}

}  // namespace

CButtonUI::CButtonUI() {
    // Text is centred both ways on a single line unless a skin attribute changes the style.
    m_uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_CENTER;
}

const wchar_t* CButtonUI::GetControlClass() const {
    return L"Button";
}

void* CButtonUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Button") == 0) return this;
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CButtonUI::GetControlFlags() const {
    // Tab stop follows keyboard enabling. The set-cursor flag requires both being enabled and
    // m_bShowCursor.
    const UINT tabStop = IsKeyboardEnabled() ? kFlagTabStop : 0u;
    return tabStop | (IsEnabled() && m_bShowCursor ? kFlagSetCursor : 0u);
}

bool CButtonUI::Activate() {
    // "click" is sent only after the label's Activate succeeds; otherwise false is returned with
    // no notification.
    if (!CLabelUI::Activate()) return false;
    if (m_pManager != nullptr) m_pManager->SendNotify(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool enabled) {
    CLabelUI::SetEnabled(enabled);
    // Disabling clears every state bit, so a button disabled while hot, pushed or captured does
    // not keep that look.
    if (!IsEnabled()) m_uButtonState = 0;
}

ImageDrawInfo* CButtonUI::GetBkImageInfo(int kind) {
    switch (static_cast<ImageKind>(kind)) {
        case ImageKind::ForeImage:
            return &m_foreImage;
        case ImageKind::NormalImage:
            return &m_normalImage;
        case ImageKind::HotImage:
            return &m_hotImage;
        case ImageKind::PushedImage:
            return &m_pushedImage;
        case ImageKind::FocusedImage:
            return &m_focusedImage;
        case ImageKind::DisabledImage:
            return &m_disabledImage;
        case ImageKind::HotForeImage:
            return &m_hotForeImage;
        case ImageKind::StandardImage:
            return &m_standardImage;
        default:
            // m_redImage has no kind here and is reached only through its own setter.
            return CLabelUI::GetBkImageInfo(kind);
    }
}

void CButtonUI::OnDpiScaleChanged() {
    CLabelUI::OnDpiScaleChanged();
    // After the label's handling, each of the button's own image records is reset for the new
    // scale.
    for (ImageDrawInfo* info : {&m_normalImage, &m_hotImage, &m_hotForeImage, &m_pushedImage, &m_focusedImage,
                                &m_disabledImage, &m_standardImage, &m_redImage}) {
        info->Reset();
    }
}

void CButtonUI::DoEvent(ControlEvent& event) {
    // An event handled by HandOnMouseEvent ends here and never reaches the cases below.
    if (HandOnMouseEvent(event)) return;
    // Computed once from event.ptMouse and used by every case below.
    const bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
    switch (event.Type) {
        case kEventSetFocus:
        case kEventKillFocus:
            Invalidate();
            break;
        case kEventKeyDown:
            // Space or Return activates without passing the key to the label.
            if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
                Activate();
                return;
            }
            break;
        case kEventMouseMove:
            if ((m_uButtonState & kStateCaptured) != 0) {
                // While captured, the pushed bit follows the pointer, so the button looks pressed
                // only while the pointer is over it.
                m_uButtonState = inside ? (m_uButtonState | kStatePushed) : (m_uButtonState & ~kStatePushed);
                Invalidate();
            }
            return;
        case kEventMouseEnter:
            if (inside && IsEnabled()) {
                if ((m_uButtonState & kStateHot) == 0) {
                    m_uButtonState |= kStateHot;
                    Invalidate();
                }
                if (m_bHoverNotify && m_pManager != nullptr) {
                    m_pManager->SendNotify(this, L"btnmouseenter", event.wParam, event.lParam);
                }
            }
            // Starts the fade timer whenever a fade delta is set, even when the hot bit was not
            // set. StepFade then moves the alpha toward the hot end.
            if (m_uFadeDelta != 0 && m_pManager != nullptr) m_pManager->SetTimer(this, kFadeTimerId, kFadeTimerElapse);
            break;
        case kEventButtonDown:
        case kEventDoubleClick:
            if (inside && IsEnabled()) {
                // Both presses capture the button. The matching button-up decides whether it
                // activates.
                m_uButtonState |= kStatePushed | kStateCaptured;
                Invalidate();
            }
            return;
        case kEventButtonUp:
            if ((m_uButtonState & kStateCaptured) != 0) {
                // Release clears pushed and captured. It activates only if the release is inside
                // and the button is enabled, so pressing, dragging out and releasing does nothing.
                m_uButtonState &= ~(kStatePushed | kStateCaptured);
                Invalidate();
                if (inside && IsEnabled()) Activate();
            }
            return;
        case kEventContextMenu:
            if (IsContextMenuUsed() && IsEnabled() && m_pManager != nullptr) {
                m_pManager->SendNotify(this, L"menu", event.wParam, event.lParam);
            }
            return;
        case kEventMouseLeave:
            // A leave event with the pointer still inside keeps the hot bit and registers the
            // control for input instead.
            if (inside) {
                if (m_pManager != nullptr) m_pManager->RegisterInputControl(this);
                return;
            }
            if (IsEnabled() && (m_uButtonState & kStateHot) != 0) {
                m_uButtonState &= ~kStateHot;
                Invalidate();
            }
            if (m_pManager != nullptr) {
                m_pManager->UnregisterInputControl(this);
                // Restarting the timer after the hot bit is cleared lets StepFade bring the alpha
                // back to 255.
                if (m_uFadeDelta != 0) m_pManager->SetTimer(this, kFadeTimerId, kFadeTimerElapse);
                if (m_bHoverNotify) m_pManager->SendNotify(this, L"btnmouseleave", event.wParam, event.lParam);
            }
            break;
        case kEventRButtonDown:
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"rightbuttondown");
            return;
        case kEventSetCursor:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return;
        case kEventTimer:
            // Only the fade timer is handled; other timers go to the label.
            if (event.wParam == kFadeTimerId) {
                StepFade();
                return;
            }
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::StepFade() {
    const bool hot = (m_uButtonState & kStateHot) != 0;
    // When hot, the alpha falls toward 0 (hot image fully shown); otherwise it rises toward 255
    // (normal image).
    const int target = hot ? 0 : 255;
    const int step = hot ? -m_uFadeDelta : m_uFadeDelta;
    int alpha = m_uFadeAlpha + step;
    // The sum is an int, so an overshoot such as -25 or 270 is clamped before the BYTE cast.
    // Example: delta 40 from 255 while hot gives 215, 175, 135, 95, 55, 15, then -25 is clamped to
    // 0 and the timer stops.
    if (hot ? alpha <= target : alpha >= target) {
        alpha = target;
        if (m_pManager != nullptr) m_pManager->KillTimer(this, kFadeTimerId);
    }
    m_uFadeAlpha = static_cast<BYTE>(alpha);
    Invalidate();
}

void CButtonUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name or value leaves every setting unchanged.
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"normalimage") {
        SetNormalImage(value);
    } else if (n == L"hotimage") {
        SetHotImage(value);
    } else if (n == L"pushedimage") {
        SetPushedImage(value);
    } else if (n == L"focusedimage") {
        SetFocusedImage(value);
    } else if (n == L"disabledimage") {
        SetDisabledImage(value);
    } else if (n == L"hotforeimage") {
        SetHotForeImage(value);
    } else if (n == L"standardimage") {
        SetStandardImage(value);
    } else if (n == L"foreimage") {
        SetForeImage(value);
    } else if (n == L"redFilePath") {
        SetRedImage(value);
    } else if (n == L"fadedelta") {
        // The cast keeps the low byte, so "300" gives 44. Text that is not a number gives 0, which
        // turns fading off.
        SetFadeDelta(static_cast<BYTE>(_wtoi(value)));
    } else if (n == L"hotbkcolor") {
        SetHotBkColor(ReadHexColor(value));
    } else if (n == L"pushbkcolor") {
        SetPushedBkColor(ReadHexColor(value));
    } else if (n == L"disabledbkcolor") {
        SetDisabledBkColor(ReadHexColor(value));
    } else if (n == L"hottextcolor") {
        SetHotTextColor(ReadHexColor(value));
    } else if (n == L"pushedtextcolor") {
        SetPushedTextColor(ReadHexColor(value));
    } else if (n == L"focusedtextcolor") {
        SetFocusedTextColor(ReadHexColor(value));
    } else if (n == L"showcursor") {
        SetShowCursor(ReadFlag(value));
    } else if (n == L"showred") {
        SetShowRed(ReadFlag(value));
    } else if (n == L"drawmulline") {
        SetDrawMultiLine(ReadFlag(value));
    } else if (n == L"hotbordercolor") {
        SetHotBorderColor(ReadHexColor(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CButtonUI::SetImage(ImageDrawInfo& info, const wchar_t* image) {
    // Repaints only when StoreImage returns true.
    if (StoreImage(info, image)) Invalidate();
}

void CButtonUI::SetRedImage(const wchar_t* image) {
    // No repaint here: the red image is drawn only while m_bShowRed is set.
    StoreImage(m_redImage, image);
}

void CButtonUI::SetShowRed(bool show) {
    m_bShowRed = show;
    Invalidate();
}

SIZE CButtonUI::EstimateSize(SIZE available) {
    // The fixed size is used only when both dimensions are non-zero; otherwise the label's
    // estimate applies.
    if (m_cxyFixed.cx != 0 && m_cxyFixed.cy != 0) return m_cxyFixed;
    return CLabelUI::EstimateSize(available);
}

void CButtonUI::RefreshPaintState() {
    // Focus and enabled are read from the control on each paint, while the hot and pushed bits
    // come only from events.
    m_uButtonState = IsFocused() ? (m_uButtonState | kStateFocused) : (m_uButtonState & ~kStateFocused);
    m_uButtonState = IsEnabled() ? (m_uButtonState & ~kStateDisabled) : (m_uButtonState | kStateDisabled);
}

void CButtonUI::PaintStatusColor(HDC dc) {
    RefreshPaintState();
    uint32_t color = 0;
    // Disabled wins over pushed, and pushed over hot. A colour of 0 counts as unset, so nothing is
    // filled, and the normal state is never filled.
    if ((m_uButtonState & kStateDisabled) != 0) {
        color = m_dwDisabledBkColor;
    } else if ((m_uButtonState & kStatePushed) != 0) {
        color = m_dwPushedBkColor;
    } else if ((m_uButtonState & kStateHot) != 0) {
        color = m_dwHotBkColor;
    }
    if (color != 0) CCanvas::FillColor(dc, m_rcPaint, ApplyHslToColor(color));
}

bool CButtonUI::DrawFadedImage(HDC dc, ImageDrawInfo& info, BYTE fade) {
    // An empty attribute string draws nothing. The record is parsed on its first use.
    if (info.attributeString.IsEmpty()) return false;
    // The parse sets the record's own fade; the cross-fade overrides it for this draw.
    if (!info.parsed && !CCanvas::ParseImageAttributes(info, m_pManager)) return false;
    const BYTE own = info.fade;
    info.fade = fade;
    const bool drawn = CCanvas::PaintImage(dc, m_pManager, m_rcItem, m_rcPaint, info);
    // Restoring the record's own fade keeps later plain draws of this record unaffected by the
    // cross-fade.
    info.fade = own;
    return drawn;
}

bool CButtonUI::DrawStandardState(HDC dc, int index) {
    if (m_standardImage.attributeString.IsEmpty()) return false;
    // The standard image holds one cell per state, and the index selects the cell.
    return CCanvas::PaintImageString(dc, m_pManager, m_rcItem, m_rcPaint, m_standardImage, index);
}

void CButtonUI::PaintForeAndRed(HDC dc) {
    DrawImageRecord(dc, m_foreImage);
    if (m_bShowRed) DrawImageRecord(dc, m_redImage);
}

void CButtonUI::PaintStatusImage(HDC dc) {
    RefreshPaintState();
    const uint32_t state = m_uButtonState;
    if ((state & kStateDisabled) != 0) {
        // If neither the disabled image nor the disabled cell draws, control falls through to the
        // normal-state drawing below.
        if (DrawImageRecord(dc, m_disabledImage) || DrawStandardState(dc, kCellDisabled)) {
            PaintForeAndRed(dc);
            return;
        }
    } else if ((state & kStatePushed) != 0) {
        if (!DrawImageRecord(dc, m_pushedImage) && !DrawStandardState(dc, kCellPushed)) {
            DrawImageRecord(dc, m_normalImage);
        }
        PaintForeAndRed(dc);
        return;
    } else if ((state & kStateHot) != 0) {
        if (m_uFadeDelta != 0) {
            // Cross-fade while hot: the normal image is drawn at alpha and the hot image at
            // 255-alpha. For example, alpha 100 draws normal at 100 and hot at 155. At alpha 0
            // only the hot image is drawn.
            if (m_uFadeAlpha != 0) DrawFadedImage(dc, m_normalImage, m_uFadeAlpha);
            DrawFadedImage(dc, m_hotImage, static_cast<BYTE>(255 - m_uFadeAlpha));
        } else if (!DrawImageRecord(dc, m_hotImage) && !DrawStandardState(dc, kCellHot)) {
            DrawImageRecord(dc, m_normalImage);
        }
        // A drawn hot fore image takes the place of both the fore and red images.
        if (DrawImageRecord(dc, m_hotForeImage)) return;
        PaintForeAndRed(dc);
        return;
    } else if ((state & kStateFocused) != 0 && DrawImageRecord(dc, m_focusedImage)) {
        PaintForeAndRed(dc);
        return;
    }
    if (m_uFadeDelta != 0) {
        // Outside hot, the weights reverse: the hot image fades out as the alpha rises, and at 255
        // only the normal image is drawn.
        if (m_uFadeAlpha != 255) DrawFadedImage(dc, m_hotImage, static_cast<BYTE>(255 - m_uFadeAlpha));
        DrawFadedImage(dc, m_normalImage, m_uFadeAlpha);
    } else if (!DrawImageRecord(dc, m_normalImage)) {
        DrawStandardState(dc, kCellNormal);
    }
    PaintForeAndRed(dc);
}

void CButtonUI::PaintText(HDC dc) {
    ResolveDefaultColors();
    if (m_sText.IsEmpty()) return;
    uint32_t color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    // State colours replace the base colour only when non-zero, with pushed first, then hot, then
    // focused.
    if ((m_uButtonState & kStatePushed) != 0 && m_dwPushedTextColor != 0) {
        color = m_dwPushedTextColor;
    } else if ((m_uButtonState & kStateHot) != 0 && m_dwHotTextColor != 0) {
        color = m_dwHotTextColor;
    } else if ((m_uButtonState & kStateFocused) != 0 && m_dwFocusedTextColor != 0) {
        color = m_dwFocusedTextColor;
    }
    const RECT rect = TextRect();
    // The band layout is used only when HTML and multi-line are both on and the text has at least
    // two pieces. A single piece falls through to DrawText.
    if (m_bShowHtml && m_bDrawMultiLine) {
        const std::vector<std::wstring> lines = SplitAtLineMarkers(static_cast<const wchar_t*>(m_sText));
        if (lines.size() >= 2) {
            const int count = static_cast<int>(lines.size());
            // Example: three lines in a rect 60 tall give top offset (60-54+4)/2 = 5. The bands
            // are then 5-19, 23-37 and 41-55, leaving 5 pixels above and below.
            int top = rect.top + (rect.bottom - rect.top - count * kLineBandPitch + 4) / 2;
            for (const std::wstring& line : lines) {
                RECT band = {rect.left, top, rect.right, top + kLineBandHeight};
                // No link rectangles are collected: the arrays are null and the count is 0.
                int noLinks = 0;
                CCanvas::PaintHtmlText(dc, m_pManager, band, line.c_str(), color, nullptr, nullptr, noLinks, m_iFont,
                                       m_uTextStyle, m_bNoScaling);
                top += kLineBandPitch;
            }
            return;
        }
    }
    DrawText(dc, rect, color);
}

void CButtonUI::PaintBorder(HDC dc) {
    CLabelUI::PaintBorder(dc);
    // When hot, a border in the hot border colour is drawn after the label's border.
    if ((m_uButtonState & kStateHot) != 0) DrawBorder(dc, m_dwHotBorderColor);
}

uint32_t CButtonUI::GetBorderColor() const {
    // The hot border colour replaces the label's colour only when the button is hot and the colour
    // is non-zero.
    if ((m_uButtonState & kStateHot) != 0 && m_dwHotBorderColor != 0) return m_dwHotBorderColor;
    return CLabelUI::GetBorderColor();
}

}  // namespace Weft
