/*
 * Lays out and draws marked-up rich text with GDI, one line at a time. Each line is first measured
 * from its saved LineState, recording its height, right edge and link rectangles. When drawing,
 * the same line is run again from that saved state, shifted for centre or right alignment.
 * DrawRichTextGdi translates the text, measures it first when the area must be aligned, and runs
 * GdiRichText inside a clip on the rectangle. Afterwards it restores the font and background mode.
 * Link rectangles and targets go into the caller's arrays up to linkCount, and the rectangles
 * already there decide which link is hovered.
 */
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/html/html_markup.h"

namespace Weft {

namespace {

// Vertical places of text and images in a line. The 'v' tag pushes one, and bottom is the default.
enum GdiAlign { kGdiTop = 0, kGdiCenter = 4, kGdiBottom = 8 };

bool IsAsciiLetter(wchar_t ch) {
    // Any character that is not a letter marks a place where a word may break.
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

// The "c" tag's colour: hexadecimal read as a signed 32-bit number, so that a value with
// an alpha byte of 0x80 or more stops at 0x7FFFFFFF and draws white; older texts were
// written for that reading.
uint32_t ParseGdiColor(const wchar_t* text) {
    while (*text == L' ' || *text == L'\t')
        ++text;
    // Blanks and a leading '#' are skipped before the number is read.
    if (*text == L'#') ++text;
    return static_cast<uint32_t>(std::wcstol(text, nullptr, 16));
}

// What a line's drawing pass starts again from.
struct LineState {
    // Each stack's top is the setting in force. Copying the whole state lets a line be run again
    // exactly.
    HtmlStateStack<FontInfo*> fonts;
    HtmlStateStack<uint32_t> colors;
    HtmlStateStack<int> spacings;
    HtmlStateStack<int> aligns;
    bool raw = false;
    bool inverse = false;
    // Index into the text of the next character to handle.
    int position = 0;
    // A link open here: where it starts on this line.
    bool inLink = false;
    POINT linkStart = {};
};

// The rich text laid out line by line and drawn with GDI: each line is
// measured first (width, height, links) and then drawn with that knowledge.
class GdiRichText {
public:
    // Link storage is off unless both arrays are given, and a negative capacity counts as 0.
    GdiRichText(HDC dc,
                CWindowManagerUI* manager,
                const RECT& rect,
                UINT style,
                RECT* linkRects,
                CWeftString* linkTexts,
                int capacity,
                bool noDpiScale)
        : m_dc(dc),
          m_manager(manager),
          m_rect(rect),
          m_style(style),
          m_drawing((style & DT_CALCRECT) == 0),
          m_linkRects(linkRects),
          m_linkTexts(linkTexts),
          m_capacity(linkRects != nullptr && linkTexts != nullptr ? std::max(0, capacity) : 0),
          m_noDpiScale(noDpiScale) {}

    void Run(const CWeftString& text, uint32_t color, FontInfo* base, uint32_t selectionColor);
    // m_linkIndex counts every link, even those without room; this is the number actually stored.
    int LinksFilled() const { return std::min(m_linkIndex, m_capacity); }
    // With DT_CALCRECT: the height and width taken.
    int Bottom() const { return std::max(m_y + m_lineHeight, m_imageBottom); }
    // The rightmost x reached, in the same coordinates as the rectangle.
    int Widest() const { return m_widest; }

private:
    enum class LineEnd { kMore, kText };

    LineEnd Pass(bool drawing);
    void EndMeasuredLine();
    bool HandleTag(const HtmlTag& tag, bool drawing);
    bool PlaceImage(const wchar_t* arguments, bool drawing);
    void PlaceText(int count, bool drawing, bool ellipsis);
    int MeasureRun(bool* full, bool* ellipsis);
    int Extent(const wchar_t* text, int count) const;
    int BaseLineHeight() const;
    void RaiseLineHeight(int height);
    int TextTop() const;
    void ApplyState();
    void PushFont(FontInfo* font);
    void PopFont();
    FontInfo* Variant(bool bold, bool underline, bool italic);
    void StoreLinkRect(int right);
    bool AtLeft() const { return m_x <= m_rect.left; }
    void Advance(int width) {
        m_x += width;
        m_lineRight = std::max(m_lineRight, m_x);
        m_widest = std::max(m_widest, m_x);
    }

    HDC m_dc;
    CWindowManagerUI* m_manager;
    RECT m_rect;
    UINT m_style;
    bool m_drawing;
    RECT* m_linkRects;
    CWeftString* m_linkTexts;
    int m_capacity;
    bool m_noDpiScale;

    const wchar_t* m_text = nullptr;
    // Whether the pass running draws; the line height is the measured one then.
    bool m_passDrawing = false;
    LineState m_state;
    // The selected font's metrics, refreshed by every ApplyState.
    TEXTMETRICW m_metrics = {};
    // The target of the link under the mouse, matched against each 'a' tag's target.
    CWeftString m_hovered;
    bool m_hasHovered = false;
    int m_x = 0;
    int m_y = 0;
    int m_lineHeight = 0;
    // The rightmost x on the current line; it gives the line's width for alignment.
    int m_lineRight = 0;
    // Horizontal shift added to every drawn x; 0 while measuring.
    int m_offset = 0;
    int m_widest = 0;
    // The lowest image bottom seen, so that Bottom covers images taller than their line.
    int m_imageBottom = 0;
    int m_linkIndex = 0;
    // The first link index stored on the line being measured.
    int m_lineFirstLink = 0;
    // Set when the line ended because text or an image did not fit.
    bool m_lineFull = false;
};

int GdiRichText::Extent(const wchar_t* text, int count) const {
    SIZE size = {0, 0};
    ::GetTextExtentPoint32W(m_dc, text, count, &size);
    return size.cx;
}

int GdiRichText::BaseLineHeight() const {
    // The top 'p' spacing plus the font's height and external leading.
    return m_state.spacings.Top() + m_metrics.tmHeight + m_metrics.tmExternalLeading;
}

void GdiRichText::RaiseLineHeight(int height) {
    // Only the measuring pass may grow the line, so drawing uses the height already measured.
    if (!m_passDrawing) m_lineHeight = std::max(m_lineHeight, height);
}

int GdiRichText::TextTop() const {
    // Line height 30 with tmHeight 16 and leading 2 leaves 12 free: centre adds 6, bottom adds 12.
    const int free = m_lineHeight - m_metrics.tmHeight - m_metrics.tmExternalLeading;
    const int align = m_state.aligns.Top();
    return m_y + (align == kGdiTop ? 0 : align == kGdiCenter ? free / 2 : free);
}

void GdiRichText::ApplyState() {
    ::SelectObject(m_dc, m_manager->CreateFontHandle(m_state.fonts.Top()));
    ::GetTextMetricsW(m_dc, &m_metrics);
    // The colour is read as 0x00RRGGBB: 0xFF8040 gives RGB(255,128,64).
    const uint32_t color = m_state.colors.Top();
    ::SetTextColor(m_dc, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
    ::SetBkMode(m_dc, m_state.inverse && m_drawing ? OPAQUE : TRANSPARENT);
}

void GdiRichText::PushFont(FontInfo* font) {
    // A font that cannot be made leaves the current one in force, so pops stay balanced.
    m_state.fonts.Push(font != nullptr ? font : m_state.fonts.Top());
    ApplyState();
    RaiseLineHeight(BaseLineHeight());
}

void GdiRichText::PopFont() {
    // Measured before the pop, while the italic font is still selected.
    const bool wasItalic = m_metrics.tmItalic != 0;
    ABC space = {};
    if (wasItalic) ::GetCharABCWidthsW(m_dc, L' ', L' ', &space);
    m_state.fonts.Pop();
    ApplyState();
    // Make room for the overhang of the italic text just ended.
    if (wasItalic && m_metrics.tmItalic == 0) m_x += std::abs(space.abcC) / 2;
}

FontInfo* GdiRichText::Variant(bool bold, bool underline, bool italic) {
    const FontInfo* current = m_state.fonts.Top();
    // When the current font already has every requested style, it is used as is. Otherwise a font
    // adds the missing styles and never removes one: bold current plus italic gives bold italic.
    if ((current->bold || !bold) && (current->underline || !underline) && (current->italic || !italic)) {
        return m_state.fonts.Top();
    }
    return FindOrAddHtmlFont(m_manager, current->face, CWindowManagerUI::GetFontSize(current), current->bold || bold,
                             current->underline || underline, current->italic || italic);
}

void GdiRichText::StoreLinkRect(int right) {
    // The index still advances without room, so later targets and rectangles stay paired by index.
    if (m_linkIndex < m_capacity) {
        // One font line high for now; EndMeasuredLine stretches the bottom to the line's height.
        m_linkRects[m_linkIndex] = {m_state.linkStart.x, m_state.linkStart.y, right,
                                    m_state.linkStart.y + m_metrics.tmHeight + m_metrics.tmExternalLeading};
    }
    ++m_linkIndex;
}

// A false return ends the line.
bool GdiRichText::HandleTag(const HtmlTag& tag, bool drawing) {
    const wchar_t letter = tag.name[0];
    const wchar_t* arguments = tag.arguments;
    if (tag.closing) {
        switch (letter) {
            case L'a':
                // A closing link with no link open is ignored, so the stacks are not popped.
                if (!m_state.inLink) return true;
                // Rectangles are recorded only while measuring; the drawing pass reuses them.
                if (!drawing) StoreLinkRect(m_x);
                m_state.inLink = false;
                m_state.colors.Pop();
                PopFont();
                return true;
            case L'b':
            case L'i':
            case L'u':
            case L'f':
                PopFont();
                return true;
            case L'c':
                m_state.colors.Pop();
                ApplyState();
                return true;
            case L'p':
                m_state.spacings.Pop();
                // Ends the line unless x is already at the left edge.
                return AtLeft();
            case L's':
                m_state.inverse = !m_state.inverse;
                ApplyState();
                return true;
            case L'v':
                m_state.aligns.Pop();
                return true;
            default:
                return true;
        }
    }
    switch (letter) {
        case L'a': {
            // The whole argument is the target: this renderer knows no attributes.
            const CWeftString target(arguments);
            // The target is recorded once, in the measuring pass.
            if (!drawing && m_linkIndex < m_capacity) m_linkTexts[m_linkIndex] = target;
            const bool hovered = m_hasHovered && target == m_hovered;
            m_state.colors.Push(hovered ? m_manager->GetLinkHoverFontColor() : m_manager->GetLinkFontColor());
            m_state.inLink = true;
            m_state.linkStart = {m_x, m_y};
            PushFont(Variant(false, true, false));
            return true;
        }
        case L'b':
            PushFont(Variant(true, false, false));
            return true;
        case L'i':
            // An 'i' tag with arguments is an image; an empty one is italic.
            if (!TrimHtmlBlanks(arguments).IsEmpty()) return PlaceImage(arguments, drawing);
            PushFont(Variant(false, false, true));
            return true;
        case L'u':
            PushFont(Variant(false, true, false));
            return true;
        case L'f':
            if (StartsWithHtmlNumber(arguments)) {
                const int id = ParseHtmlNumber(arguments);
                PushFont(m_manager->GetFontInfo(m_noDpiScale ? id : AddToolkitSetting(id)));
            } else {
                const HtmlFaceFont font = ReadHtmlFaceFont(arguments);
                PushFont(FindOrAddHtmlFont(m_manager, font.face, font.size, font.bold, font.underline, font.italic));
            }
            return true;
        case L'c':
            m_state.colors.Push(ParseGdiColor(arguments));
            ApplyState();
            return true;
        case L'p': {
            // Read before the push: a paragraph starting mid-line ends that line first.
            const bool lineGoesOn = AtLeft();
            m_state.spacings.Push(ParseHtmlNumber(arguments));
            return lineGoesOn;
        }
        case L'n':
            // A line break is ignored in single-line text.
            return (m_style & DT_SINGLELINE) != 0;
        case L'x':
            m_x += ParseHtmlNumber(arguments);
            return true;
        case L'y':
            // Sets the line height outright, but only while measuring.
            if (!m_passDrawing) m_lineHeight = ParseHtmlNumber(arguments);
            return true;
        case L'h':
        case L'z':
            // An absolute x measured from the rectangle's left edge.
            m_x = m_rect.left + ParseHtmlNumber(arguments);
            return true;
        case L'r':
            m_state.raw = true;
            return true;
        case L's':
            m_state.inverse = !m_state.inverse;
            ApplyState();
            return true;
        case L'v': {
            const CWeftString where = TrimHtmlBlanks(arguments);
            m_state.aligns.Push(where.CompareNoCase(L"center") == 0 ? kGdiCenter
                                : where.CompareNoCase(L"top") == 0  ? kGdiTop
                                                                    : kGdiBottom);
            return true;
        }
        default:
            return true;
    }
}

bool GdiRichText::PlaceImage(const wchar_t* arguments, bool drawing) {
    HtmlImageArguments cell;
    // Malformed arguments skip the image and the line goes on.
    if (!ReadHtmlImageArguments(arguments, &cell)) return true;
    ImageData* image =
        m_manager->AddImage(cell.name, cell.type.IsEmpty() ? nullptr : cell.type.GetData(), 0, false, m_noDpiScale, 0);
    if (image == nullptr) return true;
    // The image is a strip of frameCount equal frames, and one frame is drawn.
    const int width = image->width / cell.frameCount;
    const int height = image->height;
    // An image at the left edge, or in single-line text, is placed even when too wide.
    if (m_x + width > m_rect.right && !AtLeft() && (m_style & DT_SINGLELINE) == 0) {
        m_lineFull = true;
        // m_lineFull tells Pass to rewind to the tag, so the image starts the next line.
        return false;
    }
    if (drawing) {
        const int align = m_state.aligns.Top();
        const int top = align == kGdiTop      ? m_y
                        : align == kGdiCenter ? m_y + (m_lineHeight - height) / 2
                                              : m_y + m_lineHeight - height;
        const RECT dest = {m_x + m_offset, top, m_x + m_offset + width, top + height};
        // The frame's column in the strip: frame 2 of frames 20 wide is {40,0,60,h}.
        const RECT source = {cell.frameIndex * width, 0, (cell.frameIndex + 1) * width, height};
        CCanvas::DrawImage(m_dc, ImageData::EnsureBitmap(image), dest, m_rect, source, {}, image->hasAlpha, 255, false,
                           false, false);
    } else {
        RaiseLineHeight(height);
    }
    Advance(width);
    // Kept in both passes, as Bottom needs it.
    m_imageBottom = std::max(m_imageBottom, m_y + height);
    return true;
}

// The characters of the text run at the current position that go on this
// line; `full` when the line ends with them.
int GdiRichText::MeasureRun(bool* full, bool* ellipsis) {
    const wchar_t* start = m_text + m_state.position;
    int count = 0;
    int lastBreak = 0;
    *full = false;
    *ellipsis = false;
    while (start[count] != L'\0' && start[count] != L'\n') {
        const wchar_t* p = start + count;
        // The first character is never taken as a stop, so a '<' or '{' that is not a tag is drawn
        // as text.
        if (m_state.raw ? IsHtmlRawEnd(p) : (count > 0 && (*p == L'<' || *p == L'{'))) break;
        const int next = count + 1;
        // Max char width times count is an upper bound; the real extent is measured only when the
        // bound reaches the edge.
        int width = next * m_metrics.tmMaxCharWidth;
        if (m_x + width >= m_rect.right) width = Extent(start, next);
        if (m_x + width > m_rect.right) {
            // At least one character is kept even when the first already overflows, so the line
            // always moves on.
            int kept = next > 1 ? count : next;
            // With word breaks, "ab cd" overflowing at 'd' keeps 3 characters, "ab ", ending after
            // the space rather than at 4.
            if ((m_style & DT_WORDBREAK) != 0 && lastBreak > 0) kept = lastBreak;
            if ((m_style & DT_END_ELLIPSIS) != 0) {
                // Two characters make room for the "..." drawn after them.
                kept -= std::min(kept, 2);
                *ellipsis = true;
            }
            *full = true;
            return kept;
        }
        if (!IsAsciiLetter(*p)) lastBreak = next;
        count = next;
    }
    return count;
}

void GdiRichText::PlaceText(int count, bool drawing, bool ellipsis) {
    const wchar_t* start = m_text + m_state.position;
    const int width = Extent(start, count);
    if (drawing) {
        const int top = TextTop();
        if (count > 0) ::TextOutW(m_dc, m_x + m_offset, top, start, count);
        // The ellipsis goes right after the kept characters.
        if (ellipsis) ::TextOutW(m_dc, m_x + m_offset + width, top, L"...", 3);
    }
    m_state.position += count;
    Advance(width);
    // After an ellipsis, x moves to the right edge, so the line counts as full width.
    if (ellipsis) Advance(m_rect.right - m_x);
}

GdiRichText::LineEnd GdiRichText::Pass(bool drawing) {
    m_passDrawing = drawing;
    m_lineFull = false;
    while (true) {
        const wchar_t* p = m_text + m_state.position;
        if (*p == L'\0') return LineEnd::kText;
        if (*p == L'\n') {
            ++m_state.position;
            return LineEnd::kMore;
        }
        if (m_state.raw && IsHtmlRawEnd(p)) {
            m_state.raw = false;
            // Leaving raw text skips four characters past the end marker.
            m_state.position += 4;
            continue;
        }
        HtmlTag tag;
        wchar_t escaped = 0;
        if (!m_state.raw && ReadHtmlTag(p, HtmlTagNames::kLetters, &tag)) {
            const int before = m_state.position;
            // The position moves past the tag before it is handled, so handlers that end the line
            // resume after it.
            m_state.position = static_cast<int>(tag.end - m_text);
            if (!HandleTag(tag, drawing)) {
                // An image that does not fit is placed again on the next line.
                if (m_lineFull) m_state.position = before;
                return LineEnd::kMore;
            }
        } else if (*p == L' ' || (!m_state.raw && ReadHtmlEscape(p, &escaped))) {
            // Spaces and escapes are placed one character at a time, giving word breaks between
            // words.
            const wchar_t ch = *p == L' ' ? L' ' : escaped;
            if (drawing) ::TextOutW(m_dc, m_x + m_offset, TextTop(), &ch, 1);
            // A space takes one character and an escape takes three.
            m_state.position += *p == L' ' ? 1 : 3;
            Advance(Extent(&ch, 1));
        } else {
            bool full = false;
            bool ellipsis = false;
            const int count = MeasureRun(&full, &ellipsis);
            PlaceText(count, drawing, ellipsis && full);
            if (full) {
                m_lineFull = true;
                return LineEnd::kMore;
            }
        }
        // Past the right edge, for example after an 'x' or 'h' tag, the line ends.
        if (m_x > m_rect.right) return LineEnd::kMore;
    }
}

void GdiRichText::EndMeasuredLine() {
    if (m_state.inLink) {
        // A link still open is cut at the right edge.
        StoreLinkRect(std::min<int>(m_x, m_rect.right));
        // The link goes on at the start of the next line, under the same target.
        if (m_linkIndex < m_capacity) m_linkTexts[m_linkIndex] = m_linkTexts[m_linkIndex - 1];
    }
    const int stored = std::min(m_linkIndex, m_capacity);
    // Every link stored on this line takes the full line height.
    for (int i = m_lineFirstLink; i < stored; ++i)
        m_linkRects[i].bottom = m_y + m_lineHeight;
}

void GdiRichText::Run(const CWeftString& text, uint32_t color, FontInfo* base, uint32_t selectionColor) {
    m_text = text;
    m_state.fonts.Reset(base);
    m_state.colors.Reset(color);
    m_state.spacings.Reset(0);
    m_state.aligns.Reset(kGdiBottom);
    ApplyState();
    ::SetBkColor(m_dc, RGB((selectionColor >> 16) & 0xFF, (selectionColor >> 8) & 0xFF, selectionColor & 0xFF));
    const POINT mouse = m_manager->GetMousePos();
    // The rectangles from the previous call decide which link is hovered and so drawn with the
    // hover colour.
    for (int i = 0; i < m_capacity; ++i) {
        if (::PtInRect(&m_linkRects[i], mouse)) {
            m_hovered = m_linkTexts[i];
            m_hasHovered = true;
            break;
        }
    }
    m_x = m_rect.left;
    m_y = m_rect.top;
    m_widest = m_rect.left;
    m_lineHeight = BaseLineHeight();
    const bool singleLine = (m_style & DT_SINGLELINE) != 0;
    while (true) {
        // The state at the line's start, restored for the drawing pass.
        const LineState lineStart = m_state;
        m_lineFirstLink = m_linkIndex;
        m_lineRight = m_rect.left;
        LineEnd end = Pass(false);
        EndMeasuredLine();
        if (m_drawing) {
            const int width = m_rect.right - m_rect.left;
            const int lineWidth = m_lineRight - m_rect.left;
            m_offset = singleLine                   ? 0
                       : (m_style & DT_CENTER) != 0 ? (width - lineWidth) / 2
                       : (m_style & DT_RIGHT) != 0  ? width - lineWidth
                                                    : 0;
            // The links' rectangles go where their line is drawn.
            for (int i = m_lineFirstLink; i < std::min(m_linkIndex, m_capacity); ++i)
                ::OffsetRect(&m_linkRects[i], m_offset, 0);
            // Kept and restored after drawing, so the line's links stay counted once.
            const int linksAfter = m_linkIndex;
            m_state = lineStart;
            m_x = m_rect.left;
            ApplyState();
            end = Pass(true);
            m_linkIndex = linksAfter;
            m_offset = 0;
        }
        if (singleLine || end == LineEnd::kText) break;
        // A line that took nothing would be followed by the same line for ever.
        if (m_lineFull && m_state.position == lineStart.position) break;
        m_x = m_rect.left;
        m_y += m_lineHeight;
        // Drawing stops below the rectangle; measuring goes on to find the full height.
        if (m_drawing && m_y > m_rect.bottom) break;
        m_lineHeight = BaseLineHeight();
        // A link running over the line break restarts at the new line's left edge.
        if (m_state.inLink) m_state.linkStart = {m_x, m_y};
    }
}

}  // namespace

void CCanvas::DrawRichTextGdi(HDC dc,
                              CWindowManagerUI* manager,
                              RECT& rect,
                              const wchar_t* text,
                              uint32_t color,
                              RECT* linkRects,
                              CWeftString* linkTexts,
                              int& linkCount,
                              int fontId,
                              UINT style,
                              bool noDpiScale) {
    // Nothing is drawn or measured for missing input, empty text or an empty rectangle, and
    // linkCount is left unchanged.
    if (dc == nullptr || manager == nullptr || text == nullptr || *text == L'\0' || ::IsRectEmpty(&rect)) return;
    const bool drawing = (style & DT_CALCRECT) == 0;
    CWeftString translated(text);
    TranslateText(translated);
    RECT area = rect;
    // Alignment needs the text's size, so the text is measured first.
    if (drawing && (style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) != 0) {
        const bool singleLine = (style & DT_SINGLELINE) != 0;
        // A single line is measured in a wide box so that it does not wrap.
        RECT measured = singleLine ? RECT{0, 0, 9999, 100} : RECT{0, 0, area.right - area.left, area.bottom - area.top};
        int none = 0;
        // The measuring call stores no links; it gets the untranslated text and translates it
        // itself.
        DrawRichTextGdi(dc, manager, measured, text, color, nullptr, nullptr, none, fontId, style | DT_CALCRECT,
                        noDpiScale);
        const int width = measured.right - measured.left;
        const int height = measured.bottom - measured.top;
        if (singleLine && (style & DT_CENTER) != 0) {
            // Area 200 wide with text 80 wide moves left by 100 - 40 = 60.
            area.left += (area.right - area.left) / 2 - width / 2;
            area.right = area.left + width;
        } else if (singleLine && (style & DT_RIGHT) != 0) {
            area.left = area.right - width;
        }
        if ((style & DT_VCENTER) != 0) {
            area.top += (area.bottom - area.top) / 2 - height / 2;
            area.bottom = area.top + height;
        } else if ((style & DT_BOTTOM) != 0) {
            area.top = area.bottom - height;
        }
    }
    const HGDIOBJ oldFont = ::GetCurrentObject(dc, OBJ_FONT);
    const int oldMode = ::GetBkMode(dc);
    {
        CClipScope clip;
        // The clip is the caller's rectangle, not the aligned area.
        if (drawing) CClipScope::Push(dc, rect, clip);
        GdiRichText layout(dc, manager, area, style, linkRects, linkTexts, linkCount, noDpiScale);
        layout.Run(translated, color, manager->GetFontInfo(fontId), manager->GetSelectedBkColor());
        // On return, linkCount is the number of links stored.
        linkCount = layout.LinksFilled();
        if (!drawing) {
            // The height taken becomes the bottom, and the width is narrowed to the widest x
            // reached.
            rect.bottom = layout.Bottom();
            rect.right = std::min<LONG>(rect.right, layout.Widest());
        }
    }
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}

}  // namespace Weft
