/*
 * Lays out and measures the edit's text and converts between positions and pixels: line height,
 * wrapped lines, hit tests, caret moves by cluster, line and page, scroll offsets, and where the
 * input-method window goes. Widths come from MeasureRange, which asks the canvas to compute a
 * single-line rectangle on the manager's paint DC, so while there is no paint DC most measuring
 * yields 0 or falls back to a line start. Two lazy caches sit beside the text: m_lines, rebuilt by
 * LayoutLines when m_linesDirty is set, and a DirectWrite layout whose cluster metrics become
 * m_clusterEnds. Keyboard moves change caret and selection through MoveCaretTo, and OnCaretMoved
 * then recomputes caret x, y and scroll, moves the IME window and repaints.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolkit/controls/edit/simple_edit.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// Without a font metric a line is this high at 100 %.
constexpr float kDefaultLineHeight = 20.0f;

}  // namespace

// An explicit line spacing's cx wins. Otherwise the font's line metric is used, or 20 px scaled by
// DPI when there is no manager or text format; at 150 % with no font that is 30.
int CSimpleEdit::GetLineHeight() const {
    if (GetLineSpacing().cx != 0) return GetLineSpacing().cx;
    int height = static_cast<int>(GetDpiScale() * kDefaultLineHeight);
    if (m_pManager != nullptr) {
        const FontInfo* font = m_pManager->GetFontInfo(m_iFont);
        if (font->textFormat) {
            float spacing = 0;
            float baseline = 0;
            ComputeLineMetrics(font->textFormat.Get(), font->face, &spacing, &baseline);
            height = static_cast<int>(spacing);
        }
    }
    return height;
}

// Never narrower than one pixel, even when scaling rounds 1 down to 0.
int CSimpleEdit::GetCaretWidth() const {
    return std::max(1, ScaleValue(1));
}

int CSimpleEdit::GetTextAreaWidth() const {
    const RECT area = TextRect();
    return area.right - area.left;
}

int CSimpleEdit::GetTextAreaHeight() const {
    const RECT area = TextRect();
    return area.bottom - area.top;
}

bool CSimpleEdit::CanMeasure() const {
    return m_pManager != nullptr && m_pManager->GetPaintDC() != nullptr;
}

// The canvas gets only d[begin, end) with DT_CALCRECT, so nothing is drawn and the computed
// rectangle's right edge is the width. Empty or reversed ranges give 0 without a call.
int CSimpleEdit::MeasureRange(const std::wstring& d, size_t begin, size_t end, int height) const {
    if (!CanMeasure() || begin >= end) return 0;
    const std::wstring part = d.substr(begin, end - begin);
    RECT rect = {0, 0, kMeasureWidth, height};
    const SIZE spacing = GetLineSpacing();
    CCanvas::PaintText(m_pManager->GetPaintDC(), m_pManager, rect, part.c_str(), m_dwTextColor, m_iFont,
                       DT_CALCRECT | DT_SINGLELINE, spacing.cx, spacing.cy);
    return rect.right;
}

// Binary search over prefix lengths, relying on width growing with length; mid rounds up so that
// lo = mid always advances. The result is a count from start, not a position: with start 4 and end
// 10, if 3 units fit and 4 do not, it returns 3.
uint32_t CSimpleEdit::FitPrefix(const std::wstring& d, uint32_t start, uint32_t end, int x, int height) const {
    uint32_t lo = 0;
    uint32_t hi = end - start;
    while (lo < hi) {
        const uint32_t mid = (lo + hi + 1) / 2;
        if (MeasureRange(d, start, start + mid, height) > x) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    return lo;
}

// Wraps the display text into lines no wider than the text area, each h high, with y growing by h
// per line. Hard breaks split paragraphs first, then a paragraph that is too wide is cut at the
// longest prefix that fits, with no regard to word boundaries. Each '\n' joins the last line of
// its paragraph, or gets its own line when the paragraph is empty. "ab\n" gives {0, 3} and then an
// empty line {3, 0}.
void CSimpleEdit::LayoutLines() {
    m_lines.clear();
    m_linesDirty = false;
    const int h = GetLineHeight();
    const uint32_t length = static_cast<uint32_t>(m_text.size());
    // Single-line, empty or unmeasurable text becomes one line that holds everything.
    if (!m_multiLine || m_text.empty() || !CanMeasure()) {
        m_lines.push_back({0, length, 0, h});
        return;
    }
    const int width = GetTextAreaWidth();
    // Measuring the display text makes password masks wrap as drawn; positions still match m_text
    // because the mask is one unit per unit.
    const std::wstring d = GetDisplayText();
    const auto measure = [&](uint32_t begin, uint32_t end) { return MeasureRange(d, begin, end, h); };
    int y = 0;
    uint32_t p = 0;
    while (p < length) {
        const size_t found = d.find(L'\n', p);
        const uint32_t n = found == std::wstring::npos ? length : static_cast<uint32_t>(found);
        // If no line was added after this, the paragraph was empty.
        const size_t before = m_lines.size();
        while (p < n) {
            if (measure(p, n) <= width) {
                m_lines.push_back({p, n - p, y, h});
                y += h;
                p = n;
                break;
            }
            // A line holds at least one unit, however wide.
            uint32_t lo = 1;
            uint32_t hi = n - p;
            uint32_t best = 1;
            // Finds the largest prefix that fits; best stays 1 when even one unit overflows, so
            // the loop always advances.
            while (lo <= hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (measure(p, p + mid) > width) {
                    hi = mid - 1;
                } else {
                    best = mid;
                    lo = mid + 1;
                }
            }
            m_lines.push_back({p, best, y, h});
            y += h;
            p += best;
        }
        // The final paragraph has no '\n' to attach.
        if (n == length) break;
        if (m_lines.size() > before) {
            ++m_lines.back().length;
        } else {
            m_lines.push_back({n, 1, y, h});
            y += h;
        }
        p = n + 1;
        // Text ending in '\n' gets a trailing empty line, so a caret after the break has a line to
        // sit on.
        if (p == length) m_lines.push_back({p, 0, y, h});
    }
    // Keeps the rule that there is at least one line.
    if (m_lines.empty()) m_lines.push_back({0, 0, 0, h});
}

void CSimpleEdit::EnsureLines() {
    if (m_linesDirty) LayoutLines();
}

const std::vector<CSimpleEdit::LineRecord>& CSimpleEdit::GetLines() {
    EnsureLines();
    return m_lines;
}

// Clamped to the text size in case the record is stale. For the line {0, 3} over "ab\nc" the end
// is 2.
uint32_t CSimpleEdit::LineEnd(const LineRecord& line) const {
    uint32_t end = std::min(static_cast<uint32_t>(m_text.size()), line.start + line.length);
    if (end > line.start && m_text[end - 1] == L'\n') --end;
    return end;
}

// Linear scan over the half-open ranges [start, start + length). Because lengths include '\n', a
// position just after a break belongs to the next line, and the end of the text, which no range
// holds, falls on the last line.
std::pair<int, uint32_t> CSimpleEdit::LineFromPos(uint32_t pos) {
    if (!m_multiLine) return {0, pos};
    EnsureLines();
    if (m_lines.empty()) return {0, pos};
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const LineRecord& line = m_lines[i];
        if (line.start <= pos && pos < line.start + line.length) return {static_cast<int>(i), pos - line.start};
    }
    if (pos == m_text.size()) return {static_cast<int>(m_lines.size()) - 1, pos - m_lines.back().start};
    return {-1, 0};
}

// The line is clamped below to 0, a line past the last gives the text end, and the column is
// clamped to the line without its '\n'. Outside password mode the result snaps back to a cluster
// start.
uint32_t CSimpleEdit::PosFromLineColumn(int line, int column) {
    const uint32_t length = static_cast<uint32_t>(m_text.size());
    if (!m_multiLine) return column > 0 ? std::min(length, static_cast<uint32_t>(column)) : 0;
    EnsureLines();
    if (m_lines.empty()) return 0;
    line = std::max(line, 0);
    if (line >= static_cast<int>(m_lines.size())) return length;
    const LineRecord& record = m_lines[line];
    const uint32_t span = LineEnd(record) - record.start;
    const uint32_t pos = record.start + std::min(span, static_cast<uint32_t>(std::max(column, 0)));
    return m_password ? pos : SnapToCluster(pos, false);
}

// Adding the scroll and removing the left padding turns a control x into a text x. Prefix widths
// are measured cluster by cluster, and at the first one wider than the target the nearer edge wins
// by the midpoint: with widths 10 and 18 and target 13, the midpoint is 14, so it returns the
// earlier end. Password mode, or no clusters, uses FitPrefix per unit, which rounds down.
uint32_t CSimpleEdit::HitTestSingleLine(int x) {
    if (m_text.empty() || m_pManager == nullptr) return 0;
    const int target = x + m_scrollX - m_rcTextPadding.left;
    if (target <= 0) return 0;
    const std::wstring d = GetDisplayText();
    const uint32_t length = static_cast<uint32_t>(d.size());
    if (!m_password) EnsureClusters();
    if (m_password || m_clusterEnds.empty()) return FitPrefix(d, 0, length, target, kMeasureWidth);
    uint32_t previous = 0;
    int previousWidth = 0;
    for (const uint32_t end : m_clusterEnds) {
        const int width = MeasureRange(d, 0, end, kMeasureWidth);
        if (width > target) return target < (previousWidth + width) / 2 ? previous : end;
        previous = end;
        previousWidth = width;
    }
    return length;
}

// A point above the first line gives 0, and one below the last line lands on the last line. Within
// the line FitPrefix rounds down and never reaches the '\n'; without a paint DC the line start is
// returned.
uint32_t CSimpleEdit::HitTestMultiLine(int x, int y) {
    if (!m_multiLine) return HitTestSingleLine(x);
    EnsureLines();
    if (m_lines.empty()) return 0;
    const int targetX = x + m_scrollX - m_rcTextPadding.left;
    const int targetY = y + m_scrollY - m_rcTextPadding.top;
    const LineRecord* hit = nullptr;
    for (const LineRecord& line : m_lines) {
        if (line.y <= targetY && targetY < line.y + line.height) {
            hit = &line;
            break;
        }
    }
    if (hit == nullptr) {
        if (targetY < m_lines.front().y) return 0;
        hit = &m_lines.back();
    }
    if (!CanMeasure()) return hit->start;
    return hit->start + FitPrefix(GetDisplayText(), hit->start, LineEnd(*hit), targetX, hit->height);
}

void CSimpleEdit::InvalidateTextLayout() {
    m_layoutDirty = true;
    m_clustersDirty = true;
}

void CSimpleEdit::EnsureTextLayout() {
    if (!m_layoutDirty && m_textLayout) return;
    m_textLayout.Reset();
    m_clustersDirty = true;
    // Without a font with a text format no layout can be made: it is not tried
    // again before the text changes.
    m_layoutDirty = false;
    if (m_pManager == nullptr) return;
    const Microsoft::WRL::ComPtr<IDWriteFactory> factory = GetDWriteFactory();
    const FontInfo* font = m_pManager->GetFontInfo(m_iFont);
    if (!factory || !font->textFormat) return;
    // The layout box is twice the text area wide, or 1 when the area has no width; here it feeds
    // only the cluster metrics.
    const int width = GetTextAreaWidth();
    const float maxWidth = width > 0 ? 2.0f * static_cast<float>(width) : 1.0f;
    const float maxHeight = static_cast<float>(std::max(1, GetTextAreaHeight()));
    factory->CreateTextLayout(m_text.c_str(), static_cast<UINT32>(m_text.size()), font->textFormat.Get(), maxWidth,
                              maxHeight, &m_textLayout);
}

// Cluster lengths are summed: lengths 1, 2 and 1 give ends 1, 3 and 4, so position 2 lies inside
// the second cluster. The first call only asks for the count. Without a layout the list stays
// empty and callers step one unit.
void CSimpleEdit::EnsureClusters() {
    if (!m_clustersDirty && !m_clusterEnds.empty()) return;
    m_clusterEnds.clear();
    EnsureTextLayout();
    m_clustersDirty = false;
    if (!m_textLayout) return;
    UINT32 count = 0;
    m_textLayout->GetClusterMetrics(nullptr, 0, &count);
    std::vector<DWRITE_CLUSTER_METRICS> clusters(count);
    if (count == 0 || FAILED(m_textLayout->GetClusterMetrics(clusters.data(), count, &count))) return;
    uint32_t end = 0;
    for (const DWRITE_CLUSTER_METRICS& cluster : clusters) {
        end += cluster.length;
        m_clusterEnds.push_back(end);
    }
}

// With ends 1, 3 and 4, position 2 finds 3: forward gives 3, backward gives 1. Positions 0, the
// text end, any cluster end, and any position past the last end come back unchanged.
uint32_t CSimpleEdit::SnapToCluster(uint32_t pos, bool forward) {
    const uint32_t length = static_cast<uint32_t>(m_text.size());
    if (pos == 0) return 0;
    if (pos >= length) return length;
    EnsureClusters();
    const auto ending = std::lower_bound(m_clusterEnds.begin(), m_clusterEnds.end(), pos);
    if (ending == m_clusterEnds.end() || *ending == pos) return pos;
    if (forward) return *ending;
    return ending == m_clusterEnds.begin() ? 0 : *(ending - 1);
}

// upper_bound finds the first end strictly after pos, which is the end of the cluster starting at
// or holding pos. With ends 1, 3 and 4, position 1 moves to 3.
uint32_t CSimpleEdit::NextCharPos(uint32_t pos) {
    const uint32_t length = static_cast<uint32_t>(m_text.size());
    if (pos >= length) return length;
    EnsureClusters();
    if (m_clusterEnds.empty()) return pos + 1;
    const auto next = std::upper_bound(m_clusterEnds.begin(), m_clusterEnds.end(), pos);
    return next == m_clusterEnds.end() ? length : *next;
}

uint32_t CSimpleEdit::PrevCharPos(uint32_t pos) {
    if (pos == 0) return 0;
    EnsureClusters();
    if (m_clusterEnds.empty()) return pos - 1;
    // The cluster that ends at or after pos starts where the one before it ends.
    const auto ending = std::lower_bound(m_clusterEnds.begin(), m_clusterEnds.end(), pos);
    return ending == m_clusterEnds.begin() ? 0 : *(ending - 1);
}

// Widens outward: start snaps backward, end snaps forward.
void CSimpleEdit::SnapSelectionToClusters() {
    if (m_selStart == m_selEnd) return;
    EnsureClusters();
    if (m_clusterEnds.empty()) return;
    m_selStart = SnapToCluster(m_selStart, false);
    m_selEnd = SnapToCluster(m_selEnd, true);
}

// A negative or too large end becomes the text length, so (0, -1) selects everything. The ends are
// stored as given, not ordered, and the caret and keyboard anchor go to end. Password mode skips
// snapping because masks are one per unit.
void CSimpleEdit::SetSel(int start, int end) {
    const uint32_t length = static_cast<uint32_t>(m_text.size());
    const auto clamp = [length](int pos) { return pos < 0 || static_cast<uint32_t>(pos) > length ? length : pos; };
    uint32_t first = clamp(start);
    uint32_t last = clamp(end);
    if (!m_password) {
        first = SnapToCluster(first, false);
        last = SnapToCluster(last, true);
    }
    m_selStart = first;
    m_selEnd = last;
    m_caret = last;
    if (!m_password) SnapSelectionToClusters();
    m_keyboardAnchor = m_caret;
    m_caretVisible = true;
    OnCaretMoved();
}

// Extending from a collapsed selection fixes the anchor at the old caret, and later extensions
// keep it, so the stored range stays ordered with the caret at either end. Without extend the
// selection collapses onto the caret.
void CSimpleEdit::MoveCaretTo(uint32_t caret, bool extend) {
    if (extend) {
        if (m_selStart == m_selEnd) m_keyboardAnchor = m_caret;
        m_caret = caret;
        m_selStart = std::min(caret, m_keyboardAnchor);
        m_selEnd = std::max(caret, m_keyboardAnchor);
    } else {
        m_caret = caret;
        m_selStart = m_selEnd = caret;
    }
}

// Password mode steps one unit; otherwise the step is one cluster. At either text end the caret
// stays, but the selection is still collapsed or extended.
void CSimpleEdit::MoveCaretHorizontal(bool left, bool extend) {
    uint32_t caret = m_caret;
    if (left && caret > 0) caret = m_password ? caret - 1 : PrevCharPos(caret);
    if (!left && caret < m_text.size()) caret = m_password ? caret + 1 : NextCharPos(caret);
    MoveCaretTo(caret, extend);
    if (extend && !m_password) SnapSelectionToClusters();
}

// GetKeyState is negative while Ctrl is held; then Home and End go to the text ends, otherwise to
// the current line's start or its end before the '\n'.
void CSimpleEdit::MoveCaretHomeEnd(bool home, bool extend) {
    const uint32_t length = static_cast<uint32_t>(m_text.size());
    if (!m_multiLine) {
        MoveCaretTo(home ? 0 : length, extend);
        return;
    }
    if (::GetKeyState(VK_CONTROL) < 0) {
        MoveCaretTo(home ? 0 : length, extend);
    } else {
        const int line = LineFromPos(m_caret).first;
        if (line >= 0 && line < static_cast<int>(m_lines.size())) {
            const LineRecord& record = m_lines[line];
            MoveCaretTo(home ? record.start : LineEnd(record), extend);
        }
    }
    UpdateCaretPosMultiLine();
}

// At the first or last line nothing moves. The preferred x is captured only while it is 0 and the
// caret is not at column 0, and then carried to the target line.
void CSimpleEdit::MoveCaretVertical(bool up, bool extend) {
    EnsureLines();
    if (m_lines.empty()) return;
    const int count = static_cast<int>(m_lines.size());
    const int current = LineFromPos(m_caret).first;
    int target = current + (up ? -1 : 1);
    if (target < 0 || target >= count) target = up ? 0 : count - 1;
    if (target == current) return;
    if (m_preferredX == 0 && LineFromPos(m_caret).second != 0) {
        UpdateCaretPosMultiLine();
        m_preferredX = m_caretX;
    }
    MoveCaretToLine(target, extend);
}

// A page is the number of whole lines that fit, at least 1; an area 200 high with 20 px lines
// moves 10 lines, clamped to the first and last line.
void CSimpleEdit::MoveCaretPage(bool up, bool extend) {
    EnsureLines();
    if (m_lines.empty()) return;
    const int count = static_cast<int>(m_lines.size());
    const int current = LineFromPos(m_caret).first;
    const int page = std::max(1, GetTextAreaHeight() / std::max(1, GetLineHeight()));
    const int target = std::clamp(current + (up ? -page : page), 0, count - 1);
    if (target == current) return;
    if (m_preferredX == 0) {
        UpdateCaretPosMultiLine();
        m_preferredX = m_caretX;
    }
    MoveCaretToLine(target, extend);
}

// The caret goes to the prefix of the target line whose width is nearest to the preferred x.
void CSimpleEdit::MoveCaretToLine(int target, bool extend) {
    // Every prefix of the line is measured. Because only a strictly nearer width replaces the
    // best, ties keep the shorter prefix.
    if (!CanMeasure()) return;
    const LineRecord& line = m_lines[target];
    const std::wstring d = GetDisplayText();
    const uint32_t span = LineEnd(line) - line.start;
    uint32_t best = 0;
    int bestDistance = 0;
    for (uint32_t prefix = 0; prefix <= span; ++prefix) {
        const int distance = std::abs(MeasureRange(d, line.start, line.start + prefix, line.height) - m_preferredX);
        if (prefix == 0 || distance < bestDistance) {
            best = prefix;
            bestDistance = distance;
        }
    }
    MoveCaretTo(line.start + best, extend);
}

// A multi-line edit has no single width, so it is 0.
void CSimpleEdit::MeasureTextWidth() {
    if (m_pManager == nullptr) return;
    m_textWidth = m_text.empty() || m_multiLine ? 0 : MeasureRange(GetDisplayText(), 0, m_text.size(), kMeasureWidth);
}

// Scrolls the single-line view horizontally. A caret left of the view starts the view at the
// caret; a caret right of it becomes the last visible pixel. The scroll is then clamped to [0,
// textWidth - w] and set to 0 when the text fits: with w 100, text width 300, caret 250 and scroll
// 0 the scroll becomes 151.
void CSimpleEdit::UpdateCaretPos() {
    if (m_multiLine) {
        UpdateCaretPosMultiLine();
        return;
    }
    if (m_pManager == nullptr) return;
    const std::wstring d = GetDisplayText();
    m_caretX = m_caret == 0 || m_caret > d.size() ? 0 : MeasureRange(d, 0, m_caret, kMeasureWidth);
    m_textWidth = MeasureRange(d, 0, d.size(), kMeasureWidth);
    const int w = GetTextAreaWidth();
    if (m_caretX - m_scrollX < 0) {
        m_scrollX = m_caretX;
    } else if (m_caretX - m_scrollX > w) {
        m_scrollX = m_caretX - w + 1;
    }
    m_scrollX = std::max(0, m_scrollX);
    if (m_textWidth <= w) {
        m_scrollX = 0;
    } else if (m_scrollX > m_textWidth - w) {
        m_scrollX = m_textWidth - w;
    }
}

// y comes from the line record and x from the width of the display prefix; an unknown line puts
// the caret at (0, 0). Scroll is left to EnsureCaretVisible.
void CSimpleEdit::UpdateCaretPosMultiLine() {
    EnsureLines();
    const auto [line, column] = LineFromPos(m_caret);
    if (line < 0 || line >= static_cast<int>(m_lines.size())) {
        m_caretX = m_caretY = 0;
        return;
    }
    const LineRecord& record = m_lines[line];
    m_caretY = record.y;
    m_caretX = CanMeasure() ? MeasureRange(GetDisplayText(), record.start, record.start + column, record.height) : 0;
}

// Scrolls so that one line height and the caret's width lie inside the area: with an area 100
// high, h 20, caretY 120 and scrollY 0, scrollY becomes 40. Only the lower bound 0 is enforced
// here.
void CSimpleEdit::EnsureCaretVisible() {
    const int h = GetLineHeight();
    const int areaHeight = GetTextAreaHeight();
    const int areaWidth = GetTextAreaWidth();
    if (m_caretY - m_scrollY < 0) {
        m_scrollY = m_caretY;
    } else if (m_caretY - m_scrollY + h > areaHeight) {
        m_scrollY = m_caretY + h - areaHeight;
    }
    m_scrollY = std::max(0, m_scrollY);
    const int caretWidth = GetCaretWidth();
    if (m_caretX - m_scrollX < 0) {
        m_scrollX = m_caretX;
    } else if (m_caretX - m_scrollX + caretWidth > areaWidth) {
        m_scrollX = m_caretX + caretWidth - areaWidth;
    }
    m_scrollX = std::max(0, m_scrollX);
}

void CSimpleEdit::OnTextEdited() {
    MeasureTextWidth();
    OnCaretMoved();
}

// Position comes before scroll, and scroll before the IME update, so the IME window uses the final
// offsets.
void CSimpleEdit::OnCaretMoved() {
    m_caretVisible = true;
    UpdateCaretPos();
    if (m_multiLine) EnsureCaretVisible();
    UpdateImeWindow();
    Invalidate();
}

// Scrolling down stops when the last line's bottom meets the area's bottom: with bottom 300 and
// area 100 it stops at 200.
void CSimpleEdit::OnWheel(const ControlEvent& event) {
    const int h = GetLineHeight();
    // The manager marks a turn towards the user, which scrolls the text up.
    if (event.wParam == 0) {
        m_scrollY = std::max(0, m_scrollY - h);
    } else {
        EnsureLines();
        const int bottom = m_lines.empty() ? 0 : m_lines.back().y + m_lines.back().height;
        m_scrollY = std::min(m_scrollY + h, std::max(0, bottom - GetTextAreaHeight()));
    }
    Invalidate();
}

// Nothing happens in password mode. The composition and candidate windows go to the caret in
// paint-window client coordinates: item origin plus padding plus caret offset minus scroll. The
// context is opened if it is closed and released at the end.
void CSimpleEdit::UpdateImeWindow() {
    if (m_password || m_pManager == nullptr || m_pManager->GetPaintWindow() == nullptr) return;
    const HWND window = m_pManager->GetPaintWindow();
    const HIMC context = ::ImmGetContext(window);
    if (context == nullptr) return;
    ::ImmAssociateContext(window, context);
    if (!::ImmGetOpenStatus(context)) ::ImmSetOpenStatus(context, TRUE);
    PreferNativeConversion(context, false);
    POINT caret = {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top};
    if (m_multiLine) {
        caret.x += m_caretX - m_scrollX;
        caret.y += m_caretY - m_scrollY;
    } else {
        // Measuring m_text is enough here because password mode has already returned.
        caret.x += MeasureRange(m_text, 0, m_caret, kMeasureWidth) - m_scrollX;
    }
    COMPOSITIONFORM composition = {};
    composition.dwStyle = CFS_POINT;
    composition.ptCurrentPos = caret;
    ::ImmSetCompositionWindow(context, &composition);
    CANDIDATEFORM candidate = {};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_CANDIDATEPOS;
    candidate.ptCurrentPos = caret;
    ::ImmSetCandidateWindow(context, &candidate);
    ::ImmReleaseContext(window, context);
}

// With always false, conversion NATIVE off and SYMBOL on becomes NATIVE on and SYMBOL off; with
// neither foreign bit set, nothing changes.
void CSimpleEdit::PreferNativeConversion(HIMC context, bool always) {
    constexpr DWORD kForeign = IME_CMODE_NOCONVERSION | IME_CMODE_SYMBOL;
    DWORD conversion = 0;
    DWORD sentence = 0;
    if (!::ImmGetConversionStatus(context, &conversion, &sentence)) return;
    if (!always && (conversion & kForeign) == 0) return;
    ::ImmSetConversionStatus(context, (conversion | IME_CMODE_NATIVE) & ~kForeign, sentence);
}

// Half-open: the right and bottom edges lie outside.
bool CSimpleEdit::ContainsPoint(POINT point) const {
    return point.x >= m_rcItem.left && point.x < m_rcItem.right && point.y >= m_rcItem.top && point.y < m_rcItem.bottom;
}

}  // namespace Weft
