/*
 * Lays out an HtmlDocument's runs as lines of positioned items inside a rectangle, following
 * DrawText-style format flags. Layout resets the per-call members, then walks the runs: PlaceText,
 * PlaceImage and the indent and new-line cases advance a pen (m_x, m_y) and grow the current line.
 * FinishLines then restacks the lines, settles their heights, aligns items vertically within each
 * line and aligns the lines in the rectangle, and CollectLinkRects gathers each link's rectangle
 * on every line it touches. Text is measured with a DirectWrite format when one can be made, and
 * otherwise with a GDI font; formats are cached per face, size and style for a single Layout call.
 */
#include "toolkit/render/html/html_layout.h"

#include <d2d1_1.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>

#include "toolkit/core/graphics/font_info.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// Line height used when the base font's metrics give zero or less.
constexpr int kFallbackLineHeight = 14;

// Characters after which a line may break; FitCount keeps them on the line they end.
bool IsBreakCharacter(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'-' || ch == L'/';
}

bool IsAsciiLetter(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

int HeightOf(const RECT& rect) {
    return rect.bottom - rect.top;
}

void MoveItems(HtmlLine& line, int dx, int dy) {
    line.x += dx;
    line.y += dy;
    for (HtmlLayoutItem& item : line.items)
        ::OffsetRect(&item.rect, dx, dy);
}

// The GDI font standing in for a run's text when no DirectWrite format can be made.
HFONT MakeRunFont(CWindowManagerUI* manager, const HtmlLayoutItem& item, const wchar_t* face) {
    // When painting, the paint DC gives the resolution; otherwise the screen DC is borrowed only
    // to read LOGPIXELSY and is released at once.
    HDC dc = manager->GetPaintDC();
    const HDC screen = dc == nullptr ? ::GetDC(nullptr) : nullptr;
    const int pixelsPerInch = ::GetDeviceCaps(dc != nullptr ? dc : screen, LOGPIXELSY);
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    LOGFONTW logFont = {};
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfQuality = CLEARTYPE_QUALITY;
    logFont.lfWeight = item.style.bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = item.style.italic ? 1 : 0;
    logFont.lfUnderline = item.style.underline ? 1 : 0;
    // Points to pixels at the DC's resolution, negative to request character height: 9 pt at 96
    // dpi gives -MulDiv(9, 96, 72) = -12.
    logFont.lfHeight = -::MulDiv(item.style.size, pixelsPerInch, 72);
    // _TRUNCATE cuts a face name that is too long for the LOGFONT buffer instead of treating it as
    // an error.
    wcsncpy_s(logFont.lfFaceName, face, _TRUNCATE);
    return ::CreateFontIndirectW(&logFont);
}

}  // namespace

ComPtr<IDWriteTextFormat> MakeHtmlTextFormat(IDWriteFactory* factory,
                                             const wchar_t* face,
                                             bool bold,
                                             bool italic,
                                             int size) {
    if (factory == nullptr) return nullptr;
    ComPtr<IDWriteTextFormat> format =
        MakeTextFormat(factory, face, bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL, italic,
                       static_cast<float>(size), L"");
    // The layout cuts runs into lines itself, so a format must measure its text as a single line.
    if (format) format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    return format;
}

HtmlLayout::HtmlLayout() : m_factory(GetDWriteFactory()) {}

SIZE HtmlLayout::Measure(const wchar_t* text, int count, const HtmlLayoutItem* item, CWindowManagerUI* manager) {
    if (text == nullptr || count < 1 || item == nullptr) return {0, 0};
    if (item->textFormat && m_factory) {
        ComPtr<IDWriteTextLayout> layout;
        DWRITE_TEXT_METRICS metrics = {};
        // An unbounded layout box with no wrapping measures the text as a single line.
        if (FAILED(m_factory->CreateTextLayout(text, static_cast<UINT32>(count), item->textFormat.Get(), FLT_MAX,
                                               FLT_MAX, &layout)) ||
            FAILED(layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP)) || FAILED(layout->GetMetrics(&metrics))) {
            return {0, 0};
        }
        // Italic glyphs lean past their advance.
        const float slant = item->style.italic ? static_cast<float>(item->style.size / 4) : 0.0f;
        // Both sizes round up: a metrics width of 40.2 with the size-14 italic slant of 3 gives
        // ceil(43.2) = 44.
        return {static_cast<LONG>(std::ceil(metrics.width + slant)), static_cast<LONG>(std::ceil(metrics.height))};
    }
    // Without a font on the item, a temporary one is made for this measure and freed when madeHere
    // goes out of scope.
    utility::UniqueGdiObject<HFONT> madeHere;
    HFONT font = item->font.get();
    if (font == nullptr) {
        madeHere.reset(MakeRunFont(manager, *item, item->style.face));
        font = madeHere.get();
    }
    HDC dc = manager->GetPaintDC();
    utility::UniqueMemoryDc memory;
    // Outside painting, a memory DC compatible with the screen measures instead and is released on
    // return.
    if (dc == nullptr) {
        memory.reset(::CreateCompatibleDC(nullptr));
        dc = memory.get();
    }
    SIZE size = {0, 0};
    // The previous font is selected back so the paint DC keeps its state.
    const HGDIOBJ old = ::SelectObject(dc, font);
    ::GetTextExtentPoint32W(dc, text, count, &size);
    ::SelectObject(dc, old);
    return size;
}

int HtmlLayout::FitCount(const wchar_t* text,
                         int count,
                         int available,
                         const HtmlLayoutItem& item,
                         CWindowManagerUI* manager,
                         bool wordBreak) {
    if (count < 1) return 0;
    // Binary search for the longest prefix whose width fits available; fit stays 0 when even one
    // character is too wide.
    int low = 1;
    int high = count;
    int fit = 0;
    // The range first grows from one character, so that fitting a long text
    // measures stretches about as long as the line rather than the whole text.
    for (int probe = 1; probe<count; probe = probe> count / 2 ? count : probe * 2) {
        // Probes 1, 2, 4, ... up to count; the first probe that overflows caps high, and each
        // probe that fits raises low. With count 10 and 6 characters fitting, probes 1, 2 and 4
        // fit and 8 overflows, so the search below covers 5..7.
        if (Measure(text, probe, &item, manager).cx > available) {
            high = probe - 1;
            break;
        }
        fit = probe;
        low = probe + 1;
    }
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (Measure(text, mid, &item, manager).cx <= available) {
            fit = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    // Word breaking only moves a cut that falls inside the text.
    if (!wordBreak || fit == 0 || fit >= count) return fit;
    const wchar_t first = text[fit];
    // A break character right after the cut joins this line: for "ab cd" with 2 fitting, 3 is
    // returned.
    if (IsBreakCharacter(first)) return fit + 1;
    // A cut before anything but an ASCII letter (a digit, punctuation, non-Latin text) stays where
    // it fell.
    if (!IsAsciiLetter(first)) return fit;
    // Before a letter, back up to the last break character at or before the cut and end the line
    // just after it: "hello world" with 8 fitting returns 6. Index 0 is never tested, so a word
    // with no earlier break keeps the raw cut.
    for (int i = fit; i >= 1; --i) {
        if (IsBreakCharacter(text[i])) return i + 1;
    }
    return fit;
}

// The item points at its run, which FinishLines and CollectLinkRects read back; the style is
// copied so that callers can override the face without touching the run.
HtmlLayoutItem HtmlLayout::MakeItem(const HtmlRun& run) {
    HtmlLayoutItem item;
    item.run = &run;
    item.style = run.style;
    return item;
}

void HtmlLayout::BreakLine(int height) {
    m_line.height = height;
    // m_line is moved out here, which is why it is rebuilt just below before any further use.
    m_result->lines.push_back(std::move(m_line));
    m_y += height;
    m_x = m_rect.left;
    m_line = HtmlLine();
    m_line.x = m_x;
    m_line.y = m_y;
    m_current = 0;
    m_lineMax = 0;
}

bool HtmlLayout::WrapOrFill() {
    // In single-line mode no new line opens: the line is marked full, and later text and images
    // are dropped. Otherwise a line that has no height yet takes the default line height.
    if (m_singleLine) {
        m_lineFull = true;
        return false;
    }
    BreakLine(m_lineMax != 0 ? m_lineMax : m_defaultLineHeight);
    return true;
}

void HtmlLayout::PlaceText(const HtmlTextRun& run) {
    const int length = run.text.GetLength();
    if (length == 0 || m_lineFull) return;
    // A run without a face of its own takes the base font's face.
    const CWeftString face = run.style.face.IsEmpty() ? m_manager->GetFontInfo(m_fontId)->face : run.style.face;
    // Runs of one font share its format: a long text has many runs and few fonts.
    const std::wstring key = std::wstring(face.GetData()) + L"|" + std::to_wstring(run.style.size) +
                             (run.style.bold ? L"b" : L"") + (run.style.italic ? L"i" : L"");
    // try_emplace adds an empty entry the first time a key is seen, and the format is made only
    // then; a failed format is cached as null too, so each later run of that font goes straight to
    // the GDI path.
    auto [cached, added] = m_formats.try_emplace(key);
    if (added)
        cached->second = MakeHtmlTextFormat(m_factory.Get(), face, run.style.bold, run.style.italic, run.style.size);
    const ComPtr<IDWriteTextFormat> format = cached->second;
    int position = 0;
    while (position < length) {
        const int available = m_rect.right - m_x;
        // With the pen at or past the right edge after something was placed, wrap first; at the
        // left edge with no room, the text still goes on and is placed one character at a time
        // below.
        if (available <= 0 && m_x > m_rect.left) {
            if (!WrapOrFill()) return;
            continue;
        }
        HtmlLayoutItem item = MakeItem(run);
        item.style.face = face;
        item.textFormat = format;
        // Each item gets its own GDI font only when no DirectWrite format exists; Measure then
        // uses that font.
        if (!format) item.font.reset(MakeRunFont(m_manager, item, face));
        const wchar_t* rest = run.text.GetData() + position;
        int count = FitCount(rest, length - position, available, item, m_manager, m_wordBreak);
        if (count < 1) {
            // One character always goes on a line, or the text would never end.
            if (m_x > m_rect.left) {
                if (!WrapOrFill()) return;
                continue;
            }
            count = 1;
        }
        item.text.Assign(rest, count);
        const SIZE size = Measure(rest, count, &item, m_manager);
        item.width = size.cx;
        item.height = size.cy;
        item.rect = {m_x, m_y, m_x + size.cx, m_y + size.cy};
        m_line.items.push_back(std::move(item));
        m_x += size.cx;
        // m_current holds the tallest item so far plus its run's paragraph spacing: a 16-pixel
        // item with spacing 4 makes it at least 20.
        m_current = std::max<int>(m_current, size.cy + run.paragraphSpacing);
        // m_lineMax keeps the line's largest value even after a y-indent lowers m_current.
        m_lineMax = std::max(m_lineMax, m_current);
        position += count;
        if (position == length) return;
        // The rest of a cut run starts the next line, so a word moved by the
        // word break is not fitted again into the room it left.
        if (!WrapOrFill()) return;
    }
}

void HtmlLayout::PlaceImage(const HtmlImageRun& run) {
    if (m_lineFull) return;
    // An image that would cross the right edge starts a new line, unless it is already at the line
    // start or the layout is single-line; its own size is used as given.
    if (m_x + run.width > m_rect.right && m_x > m_rect.left && !m_singleLine) BreakLine(m_lineMax);
    HtmlLayoutItem item = MakeItem(run);
    item.image = run.image;
    item.imageWidth = run.width;
    item.imageHeight = run.height;
    item.frameCount = run.frameCount;
    item.frameIndex = run.frameIndex;
    item.rect = {m_x, m_y, m_x + run.width, m_y + run.height};
    m_line.items.push_back(std::move(item));
    m_x += run.width;
    m_current = std::max(m_current, run.height + run.paragraphSpacing);
    m_lineMax = std::max(m_lineMax, m_current);
}

std::unique_ptr<HtmlLayoutResult> HtmlLayout::Layout(const HtmlDocument* document,
                                                     const RECT& rect,
                                                     UINT format,
                                                     CWindowManagerUI* manager,
                                                     int fontId) {
    // Null without a document or manager; otherwise every per-call member is reset below, so one
    // HtmlLayout can be used for several layouts in turn.
    if (document == nullptr || manager == nullptr) return nullptr;
    auto result = std::make_unique<HtmlLayoutResult>();
    m_result = result.get();
    m_manager = manager;
    m_rect = rect;
    m_singleLine = (format & DT_SINGLELINE) != 0;
    m_wordBreak = (format & DT_WORDBREAK) != 0;
    m_lineFull = false;
    m_formats.clear();
    m_fontId = fontId;
    const FontInfo* font = manager->GetFontInfo(fontId);
    // The default line height comes from the base font's GDI metrics: tmHeight 16 with external
    // leading 2 gives 18.
    m_defaultLineHeight = font->metrics.tmHeight + font->metrics.tmExternalLeading;
    if (m_defaultLineHeight <= 0) m_defaultLineHeight = kFallbackLineHeight;
    m_x = rect.left;
    m_y = rect.top;
    m_current = 0;
    m_lineMax = 0;
    m_line = HtmlLine();
    m_line.x = m_x;
    m_line.y = m_y;

    for (const std::unique_ptr<HtmlRun>& run : document->runs) {
        switch (run->kind) {
            case kHtmlText:
                PlaceText(static_cast<const HtmlTextRun&>(*run));
                break;
            case kHtmlImage:
                PlaceImage(static_cast<const HtmlImageRun&>(*run));
                break;
            case kHtmlNewLine: {
                // Single-line layout ignores new lines entirely.
                if (m_singleLine) break;
                // The running maximum if there is one, else the tallest item, else the default for
                // an empty line; the result is then raised to at least the default plus this run's
                // spacing. With an empty line, default 18 and spacing 6, the height is 24.
                int height = m_lineMax;
                if (height == 0) {
                    for (const HtmlLayoutItem& item : m_line.items)
                        height = std::max(height, HeightOf(item.rect));
                    if (m_line.items.empty()) height = m_defaultLineHeight;
                }
                BreakLine(std::max(height, m_defaultLineHeight + run->paragraphSpacing));
                break;
            }
            // An x-indent shifts the pen, a y-indent sets the line's height contribution, and any
            // other kind puts the pen at an offset from the left edge.
            case kHtmlXIndent:
                m_x += static_cast<const HtmlIndentRun&>(*run).value;
                break;
            case kHtmlYIndent:
                m_current = static_cast<const HtmlIndentRun&>(*run).value;
                m_lineMax = std::max(m_lineMax, m_current);
                break;
            default:
                m_x = m_rect.left + static_cast<const HtmlIndentRun&>(*run).value;
                break;
        }
    }
    // The last line is kept only if it has items, so a trailing new line adds no empty line; its
    // height is set here because BreakLine never closed it.
    if (!m_line.items.empty()) {
        if (m_line.height == 0) m_line.height = m_lineMax;
        result->lines.push_back(std::move(m_line));
    }
    FinishLines(format);
    CollectLinkRects(result.get(), document);
    // m_result points into the returned object, so it is cleared to keep later calls from writing
    // through it.
    m_result = nullptr;
    m_formats.clear();
    return result;
}

void HtmlLayout::FinishLines(UINT format) {
    HtmlLayoutResult& result = *m_result;
    // Lines are restacked from the rectangle's top, because the heights below may grow past those
    // used during placement.
    int y = m_rect.top;
    for (HtmlLine& line : result.lines) {
        line.y = y;
        line.maxSpacing = 0;
        int tallest = 0;
        for (const HtmlLayoutItem& item : line.items) {
            line.maxSpacing = std::max(line.maxSpacing, item.run->paragraphSpacing);
            tallest = std::max(tallest, HeightOf(item.rect));
        }
        // A line is at least its tallest item (or the default when it has none, or only empty
        // ones) plus the largest paragraph spacing on it: items 16 and 12 high with spacing 4 give
        // at least 20.
        line.height = std::max(line.height, (tallest != 0 ? tallest : m_defaultLineHeight) + line.maxSpacing);
        for (HtmlLayoutItem& item : line.items) {
            const int height = HeightOf(item.rect);
            // Free room for the item inside the line, not counting the spacing, which stays below
            // the items: in a 20-high line with spacing 4, a 12-high item has 4 free and gets top
            // y+2 when centred or y+4 when bottom-aligned.
            const int free = line.height - height - line.maxSpacing;
            const int align = item.run->verticalAlign;
            item.rect.top = align == kHtmlAlignTop ? y : align == kHtmlAlignCenter ? y + free / 2 : y + free;
            item.rect.bottom = item.rect.top + height;
        }
        // The width runs from the line's start to the right edge of the last item in placement
        // order.
        line.width = line.items.empty() ? 0 : line.items.back().rect.right - line.x;
        y += line.height;
    }
    // DT_CALCRECT only measures, so lines are not shifted horizontally or vertically.
    const bool measuring = (format & DT_CALCRECT) != 0;
    result.width = 0;
    result.height = 0;
    for (HtmlLine& line : result.lines) {
        if (!measuring) {
            // DT_CENTER wins over DT_RIGHT; a line wider than the rectangle gives a negative shift
            // and is not moved.
            const int free = m_rect.right - line.width - m_rect.left;
            const int shift = (format & DT_CENTER) != 0 ? free / 2 : (format & DT_RIGHT) != 0 ? free : 0;
            if (shift > 0) MoveItems(line, shift, 0);
        }
        result.width = std::max(result.width, line.width);
        result.height += line.height;
    }
    const int height = m_rect.bottom - m_rect.top;
    // Vertical alignment applies only when the content is shorter than the rectangle, and
    // DT_BOTTOM wins over DT_VCENTER: a 100-high rectangle with 40 of content under DT_VCENTER
    // shifts everything down by 30.
    if (measuring || result.height <= 0 || result.height >= height) return;
    const int shift = (format & DT_BOTTOM) != 0    ? height - result.height
                      : (format & DT_VCENTER) != 0 ? (height - result.height) / 2
                                                   : 0;
    if (shift == 0) return;
    for (HtmlLine& line : result.lines)
        MoveItems(line, 0, shift);
}

void HtmlLayout::CollectLinkRects(HtmlLayoutResult* result, const HtmlDocument* document) {
    if (result == nullptr || document == nullptr) return;
    // Link index -> its rectangle on each line it touches, in line order.
    std::map<int, std::vector<RECT>> spans;
    for (const HtmlLine& line : result->lines) {
        // On each line, all the items of one link merge into one bounding rectangle, so a link
        // wrapped over two lines yields two rectangles.
        std::map<int, RECT> onLine;
        for (const HtmlLayoutItem& item : line.items) {
            if (!item.run->inLink) continue;
            const auto [entry, added] = onLine.try_emplace(item.run->linkIndex, item.rect);
            if (added) continue;
            // Not UnionRect: a stretch of blanks measures empty and still belongs to the link.
            RECT& rect = entry->second;
            rect = {std::min(rect.left, item.rect.left), std::min(rect.top, item.rect.top),
                    std::max(rect.right, item.rect.right), std::max(rect.bottom, item.rect.bottom)};
        }
        for (const auto& [link, rect] : onLine)
            spans[link].push_back(rect);
    }
    result->linkRects.clear();
    for (const auto& [link, rects] : spans) {
        // Link indices outside the document's list are dropped; the rest are emitted in link-index
        // order, each link's rectangles in line order.
        if (link < 0 || link >= static_cast<int>(document->links.size())) continue;
        for (const RECT& rect : rects)
            result->linkRects.push_back({rect, document->links[link], link});
    }
}

}  // namespace Weft
