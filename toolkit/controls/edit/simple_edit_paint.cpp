/*
 * Estimates the edit control's size and paints it: the state image, then the text or the tip text,
 * the selection highlight and the caret. PaintText is the entry point. It measures the text and
 * updates the caret before drawing, so scroll offsets and caret coordinates are current. Selection
 * bounds from SelectionToPaint go to PaintRun, which splits a range of the display text into an
 * unselected prefix, a highlighted middle and a suffix. Every rectangle is shifted by m_scrollX
 * and m_scrollY, and the caret is drawn last so it sits over the text.
 */
#include <algorithm>

#include "toolkit/controls/control_state.h"
#include "toolkit/controls/edit/simple_edit.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

SIZE CSimpleEdit::EstimateSize(SIZE available) {
    // With no fixed height and a manager, the height is the font height plus the vertical padding
    // (tmHeight 16 with padding 3 and 3 gives 22), and the width stays the fixed width.
    if (m_cxyFixed.cy == 0 && m_pManager != nullptr) {
        return {m_cxyFixed.cx,
                m_pManager->GetFontInfo(m_iFont)->metrics.tmHeight + m_rcTextPadding.top + m_rcTextPadding.bottom};
    }
    return CControlUI::EstimateSize(available);
}

void CSimpleEdit::OnDpiScaleChanged() {
    CLabelUI::OnDpiScaleChanged();
    m_images.Reset();
    // Cached pixel measures were taken at the old scale, so they are zeroed, and the line records
    // are marked for rebuilding.
    m_textWidth = m_caretX = m_caretY = m_scrollX = m_scrollY = 0;
    m_linesDirty = true;
    m_preferredX = 0;
    InvalidateTextLayout();
    UpdateCaretPos();
}

void CSimpleEdit::PaintStatusImage(HDC dc) {
    SetStateBit(kStateFocused, m_bFocused);
    SetStateBit(kStateDisabled, !IsEnabled());
    PaintStateImages(dc, m_images, m_stateFlags, 0);
}

uint32_t CSimpleEdit::TextColorNow() const {
    // Priority is disabled, then focused, then hot; a focused or hot colour of 0 counts as unset
    // and falls through.
    if (!IsEnabled()) return m_dwDisabledTextColor;
    if (m_bFocused && m_focusedTextColor != 0) return m_focusedTextColor;
    if (m_hot && m_hotTextColor != 0) return m_hotTextColor;
    return m_dwTextColor;
}

void CSimpleEdit::PaintText(HDC dc) {
    ResolveDefaultColors();
    const RECT rect = TextRect();
    MeasureTextWidth();
    UpdateCaretPos();
    // Empty text shows only the tip text, in the tip colour, with no selection; the caret is still
    // painted below.
    if (m_text.empty()) {
        RECT tip = rect;
        if (!m_tipText.IsEmpty()) {
            CCanvas::PaintText(dc, m_pManager, tip, m_tipText, m_tipColor, m_iFont, m_uTextStyle);
        }
    } else if (m_multiLine) {
        PaintMultiLineText(dc, rect, TextColorNow());
    } else {
        const std::wstring d = GetDisplayText();
        const auto [start, end] = SelectionToPaint();
        // The run starts m_scrollX to the left, so horizontally scrolled text begins off the
        // control's left edge.
        PaintRun(dc, d, 0, static_cast<uint32_t>(d.size()), start, end,
                 {rect.left - m_scrollX, rect.top, rect.right, rect.bottom}, DT_SINGLELINE | DT_VCENTER,
                 TextColorNow());
    }
    PaintCaret(dc);
}

std::pair<uint32_t, uint32_t> CSimpleEdit::SelectionToPaint() {
    uint32_t start = 0;
    uint32_t end = 0;
    GetSel(start, end);
    // The edges are snapped only for a non-empty selection outside password mode: start with
    // false, end with true.
    if (!m_password && start != end) {
        start = SnapToCluster(start, false);
        end = SnapToCluster(end, true);
    }
    return {start, end};
}

void CSimpleEdit::PaintRun(HDC dc,
                           const std::wstring& d,
                           uint32_t begin,
                           uint32_t end,
                           uint32_t selStart,
                           uint32_t selEnd,
                           RECT rect,
                           UINT style,
                           uint32_t color) {
    const SIZE spacing = GetLineSpacing();
    const int height = rect.bottom - rect.top;
    const auto draw = [&](uint32_t from, uint32_t to, LONG right, uint32_t sliceColor) {
        const std::wstring slice = d.substr(from, to - from);
        RECT area = {rect.left, rect.top, right, rect.bottom};
        CCanvas::PaintText(dc, m_pManager, area, slice.c_str(), sliceColor, m_iFont, style, spacing.cx, spacing.cy);
    };
    // The selection is clamped into this run, so a run of 10..20 with selection 15..40 highlights
    // 15..20.
    const uint32_t a = std::clamp(selStart, begin, end);
    const uint32_t b = std::clamp(selEnd, begin, end);
    // With no overlap, the whole run is drawn in the normal colour; an empty run draws nothing.
    if (a >= b) {
        if (begin < end) draw(begin, end, rect.right, color);
        return;
    }
    if (begin < a) {
        const int width = MeasureRange(d, begin, a, height);
        draw(begin, a, rect.left + width, color);
        // The highlight starts where the prefix ends.
        rect.left += width;
    }
    const int width = MeasureRange(d, a, b, height);
    // The background is filled before the selected text so the text lands on top of it.
    CCanvas::FillColor(dc, {rect.left, rect.top, rect.left + width, rect.bottom}, m_selectedBkColor);
    draw(a, b, rect.left + width, m_selectedTextColor);
    rect.left += width;
    if (b < end) draw(b, end, rect.right, color);
}

void CSimpleEdit::PaintMultiLineText(HDC dc, const RECT& rect, uint32_t color) {
    EnsureLines();
    if (m_lines.empty()) return;
    const std::wstring d = GetDisplayText();
    const auto [start, end] = SelectionToPaint();
    const int visibleHeight = rect.bottom - rect.top;
    for (const LineRecord& line : m_lines) {
        // Lines wholly above the scroll offset are skipped (scroll 40: a line at y 20 of height 20
        // ends at 40 and is skipped). The break assumes the lines are ordered by y.
        if (line.y + line.height <= m_scrollY) continue;
        if (line.y >= m_scrollY + visibleHeight) break;
        const RECT area = {rect.left - m_scrollX, rect.top + line.y - m_scrollY, rect.right,
                           rect.top + line.y + line.height - m_scrollY};
        PaintRun(dc, d, line.start, LineEnd(line), start, end, area, DT_SINGLELINE, color);
    }
}

void CSimpleEdit::PaintCaret(HDC dc) {
    // The caret shows only while focused, in its visible blink phase, and with no selection.
    if (!m_bFocused || !m_caretVisible || m_selStart != m_selEnd) return;
    const int left = m_rcItem.left + m_rcTextPadding.left;
    int x = 0;
    int top = 0;
    int bottom = 0;
    if (m_multiLine) {
        x = left + m_caretX - m_scrollX;
        top = m_rcItem.top + m_rcTextPadding.top + m_caretY - m_scrollY;
        bottom = top + GetLineHeight();
    } else {
        // Single-line mode measures the caret x on each paint and spans the whole padded height;
        // multi-line mode uses the cached m_caretX and m_caretY.
        x = left + MeasureRange(GetDisplayText(), 0, m_caret, kMeasureWidth) - m_scrollX;
        top = m_rcItem.top + m_rcTextPadding.top;
        bottom = m_rcItem.bottom - m_rcTextPadding.bottom;
    }
    CCanvas::DrawLine(dc, {x, top, x, bottom}, GetCaretWidth(), m_caretColor, PS_SOLID);
}

}  // namespace Weft
