/*
 * Draws and measures plain and HTML-formatted text for the canvas, choosing for each call between
 * Direct2D/DirectWrite and GDI. PaintText and PaintTextEx both lead into PaintTextWith. It asks
 * ChooseTextPath whether the DC belongs to an active Direct2D pass, then measures with
 * MeasureText, draws through PaintTextDirect2D or the effects renderers, or falls back to GDI
 * DrawTextW. Every DirectWrite route styles the font's shared text format with ApplyTextStyle just
 * before use, and wraps the draw in scopes that set line spacing and a bold skew and put them back
 * afterwards. PaintHtmlText parses and lays out markup, draws it in a pass and reports link
 * rectangles to the caller.
 */
#include <d2d1_1.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <wrl/client.h>

#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/canvas/canvas_text_effects.h"
#include "toolkit/render/canvas/d2d_brushes.h"
#include "toolkit/render/canvas/draw_scopes.h"
#include "toolkit/render/html/html_layout.h"
#include "toolkit/render/html/html_parser.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// The font's shared text format, or the default font's when it has none.
IDWriteTextFormat* TextFormatOf(CWindowManagerUI* manager, int fontId) {
    // A font without its own format falls back to the default font's; a null result from both
    // makes every caller below return without drawing or measuring.
    if (IDWriteTextFormat* format = manager->GetFontInfo(fontId)->textFormat.Get()) return format;
    return manager->GetDefaultFontInfo()->textFormat.Get();
}

bool IsEmptyRect(const RECT& rect) {
    // True for zero or inverted width or height, for example left 10 and right 10.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

void PaintTextDirect2D(ID2D1DeviceContext* context,
                       CWindowManagerUI* manager,
                       const RECT& rect,
                       const CWeftString& text,
                       uint32_t color,
                       int fontId,
                       UINT style,
                       unsigned int spacing,
                       unsigned int baseline) {
    IDWriteTextFormat* format = TextFormatOf(manager, fontId);
    if (format == nullptr) return;
    // The format is shared per font, so its alignment, wrapping and trimming are set from this
    // call's style each time rather than kept from an earlier draw.
    CCanvas::ApplyTextStyle(style, format);
    ComPtr<ID2D1SolidColorBrush> brush;
    // A failed brush skips the draw without any report.
    if (FAILED(context->CreateSolidColorBrush(ToColorF(color), &brush))) return;
    // Both scopes undo their change when they leave scope, after DrawText returns, so they must be
    // declared before the draw to cover it.
    const BoldTextSkewScope skew(context, format);
    const LineSpacingScope lineSpacing(format, spacing, baseline);
    // CLIP keeps glyphs inside the rectangle; ENABLE_COLOR_FONT lets colour glyphs draw in their
    // own colours.
    context->DrawText(
        text, static_cast<UINT32>(text.GetLength()), format, ToRectF(rect), brush.Get(),
        static_cast<D2D1_DRAW_TEXT_OPTIONS>(D2D1_DRAW_TEXT_OPTIONS_CLIP | D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT),
        DWRITE_MEASURING_MODE_NATURAL);
}

// Which way a text draws: the pass's device context, or null with `direct2D`
// set for DirectWrite measuring outside a pass, or GDI (`direct2D` false).
ID2D1DeviceContext* ChooseTextPath(HDC dc, const CWindowManagerUI* manager, UINT style, bool* direct2D) {
    // A render state is found only for a DC that an active Direct2D pass has registered.
    const D2DRenderState* state = CWindowManagerUI::FindRenderState(dc);
    ID2D1DeviceContext* context = state != nullptr ? state->deviceContext.Get() : nullptr;
    *direct2D = context != nullptr || ((style & DT_CALCRECT) != 0 && manager->IsD2DEnabled());
    return context;
}

}  // namespace

void CCanvas::ApplyTextStyle(UINT style, IDWriteTextFormat* format) {
    if (format == nullptr) return;
    // DT_CENTER wins over DT_RIGHT when both are set; neither gives leading alignment.
    format->SetTextAlignment((style & DT_CENTER) != 0  ? DWRITE_TEXT_ALIGNMENT_CENTER
                             : (style & DT_RIGHT) != 0 ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                       : DWRITE_TEXT_ALIGNMENT_LEADING);
    const bool singleLine = (style & DT_SINGLELINE) != 0;
    // Vertical centring and bottom alignment apply only with DT_SINGLELINE, as in GDI DrawText;
    // multi-line text always starts at the top.
    format->SetParagraphAlignment(singleLine && (style & DT_VCENTER) != 0  ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                  : singleLine && (style & DT_BOTTOM) != 0 ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                                           : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    format->SetWordWrapping(singleLine ? DWRITE_WORD_WRAPPING_NO_WRAP : DWRITE_WORD_WRAPPING_WRAP);
    // Trimming is always set, so an ellipsis left on the shared format by an earlier call is
    // cleared when this style has no DT_END_ELLIPSIS; if the sign cannot be created, trimming
    // stays off.
    DWRITE_TRIMMING trimming = {DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    ComPtr<IDWriteInlineObject> ellipsis;
    if ((style & DT_END_ELLIPSIS) != 0) {
        const ComPtr<IDWriteFactory> factory = GetDWriteFactory();
        if (factory && SUCCEEDED(factory->CreateEllipsisTrimmingSign(format, &ellipsis))) {
            trimming.granularity = DWRITE_TRIMMING_GRANULARITY_CHARACTER;
        }
    }
    format->SetTrimming(&trimming, ellipsis.Get());
}

SIZE CCanvas::MeasureText(CWindowManagerUI* manager,
                          const RECT& rect,
                          const wchar_t* text,
                          int fontId,
                          UINT style,
                          unsigned int spacing,
                          unsigned int baseline) {
    // No manager, or null or empty text, measures as 0 by 0, as does any DirectWrite failure
    // below.
    if (manager == nullptr || text == nullptr || *text == L'\0') return {0, 0};
    const ComPtr<IDWriteFactory> factory = GetDWriteFactory();
    IDWriteTextFormat* format = TextFormatOf(manager, fontId);
    if (!factory || format == nullptr) return {0, 0};
    CWeftString translated(text);
    // Measured after TranslateText, as PaintTextWith draws it, so the size matches the drawn text.
    TranslateText(translated);
    ApplyTextStyle(style, format);
    const LineSpacingScope lineSpacing(format, spacing, baseline);
    ComPtr<IDWriteTextLayout> layout;
    // The rectangle's width is where lines wrap unless the style is single-line; its height bounds
    // the layout.
    if (FAILED(factory->CreateTextLayout(translated, static_cast<UINT32>(translated.GetLength()), format,
                                         static_cast<float>(rect.right - rect.left),
                                         static_cast<float>(rect.bottom - rect.top), &layout))) {
        return {0, 0};
    }
    DWRITE_TEXT_METRICS metrics = {};
    if (FAILED(layout->GetMetrics(&metrics))) return {0, 0};
    // Rounded up to whole pixels with trailing spaces counted: a width of 41.2 and a height of
    // 15.6 give 42 by 16.
    return {static_cast<LONG>(std::ceil(metrics.widthIncludingTrailingWhitespace)),
            static_cast<LONG>(std::ceil(metrics.height))};
}

void CCanvas::PaintText(HDC dc,
                        CWindowManagerUI* manager,
                        RECT& rect,
                        const wchar_t* text,
                        uint32_t color,
                        int fontId,
                        UINT style,
                        unsigned int spacing,
                        unsigned int baseline) {
    PaintTextWith(dc, manager, rect, text, color, fontId, style, nullptr, spacing, baseline);
}

void CCanvas::PaintTextEx(HDC dc,
                          CWindowManagerUI* manager,
                          RECT& rect,
                          const wchar_t* text,
                          uint32_t color,
                          int fontId,
                          UINT style,
                          const TextEffects& effects,
                          unsigned int spacing,
                          unsigned int baseline) {
    // The same path as PaintText, with the effects layered by DrawTextEffectsDirect2D or
    // DrawTextEffectsGdiPlus.
    PaintTextWith(dc, manager, rect, text, color, fontId, style, &effects, spacing, baseline);
}

void CCanvas::PaintTextWith(HDC dc,
                            CWindowManagerUI* manager,
                            RECT& rect,
                            const wchar_t* text,
                            uint32_t color,
                            int fontId,
                            UINT style,
                            const TextEffects* effects,
                            unsigned int spacing,
                            unsigned int baseline) {
    // Nothing happens for a null manager or null or empty text; rect is left unchanged even when
    // DT_CALCRECT asks for a size.
    if (manager == nullptr || text == nullptr || *text == L'\0') return;
    bool direct2D = false;
    ID2D1DeviceContext* context = ChooseTextPath(dc, manager, style, &direct2D);
    const bool measuring = (style & DT_CALCRECT) != 0;
    // On the DirectWrite path an empty rectangle neither draws nor measures, so a DT_CALCRECT
    // caller must pass a non-empty bounding rectangle.
    if (direct2D && IsEmptyRect(rect)) return;
    // Only the right and bottom edges move: text of 42 by 16 in a rectangle at left 5, top 10
    // gives right 47 and bottom 26.
    if (direct2D && measuring) {
        const SIZE size = MeasureText(manager, rect, text, fontId, style, spacing, baseline);
        rect.right = rect.left + size.cx;
        rect.bottom = rect.top + size.cy;
        return;
    }
    CWeftString translated(text);
    TranslateText(translated);
    // Past the measuring return, direct2D can only mean an active pass, so context is non-null
    // here.
    if (direct2D) {
        if (effects == nullptr) {
            PaintTextDirect2D(context, manager, rect, translated, color, fontId, style, spacing, baseline);
            return;
        }
        // DrawTextEffectsDirect2D expects a format that is already styled, so the styling and
        // spacing steps of PaintTextDirect2D are repeated here without its brush and skew.
        IDWriteTextFormat* format = TextFormatOf(manager, fontId);
        if (format == nullptr) return;
        ApplyTextStyle(style, format);
        const LineSpacingScope lineSpacing(format, spacing, baseline);
        DrawTextEffectsDirect2D(context, format, rect, translated, color, *effects);
        return;
    }
    // Effects on GDI go through GDI+; a DT_CALCRECT call with effects falls through to DrawTextW,
    // so the rectangle is still measured.
    if (effects != nullptr && !measuring) {
        DrawTextEffectsGdiPlus(dc, manager->GetFontById(fontId), rect, translated, color, style, *effects);
        return;
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
    // The 0xAARRGGBB colour loses its alpha for GDI, and the previous font is selected back after
    // the draw. DrawTextW with -1 reads up to the terminating null and updates rect under
    // DT_CALCRECT; DT_NOPREFIX keeps '&' from becoming an underline.
    const HGDIOBJ old = ::SelectObject(dc, manager->GetFontById(fontId));
    ::DrawTextW(dc, translated, -1, &rect, style | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void CCanvas::PaintHtmlText(HDC dc,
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
    // Same early exit as PaintTextWith; linkCount and the link arrays are not touched.
    if (manager == nullptr || text == nullptr || *text == L'\0') return;
    bool direct2D = false;
    // Only the path flag is used here; the device context is taken from the render state at draw
    // time.
    ChooseTextPath(dc, manager, style, &direct2D);
    if (!direct2D) {
        // The GDI route receives the link arrays and count exactly as the caller passed them.
        DrawRichTextGdi(dc, manager, rect, text, color, linkRects, linkTexts, linkCount, fontId, style, noDpiScale);
        return;
    }
    if (IsEmptyRect(rect)) return;
    HtmlParser parser;
    // The document is parsed with the base font and colour, then laid out within rect with the
    // same style flags; a failed layout neither draws nor measures.
    const std::unique_ptr<HtmlDocument> document = parser.ParseHtmlText(text, fontId, color, manager);
    HtmlLayout layout;
    const std::unique_ptr<HtmlLayoutResult> result = layout.Layout(document.get(), rect, style, manager, fontId);
    if (!result) return;
    // Measuring sets rect from the layout's size without drawing or writing the link outputs.
    if ((style & DT_CALCRECT) != 0) {
        rect.right = rect.left + result->width;
        rect.bottom = rect.top + result->height;
        return;
    }
    const POINT mouse = manager->GetMousePos();
    // The first link rectangle that holds the mouse gives the hovered link's index; -1 when the
    // mouse is over none.
    int hovered = -1;
    for (const HtmlLinkRect& link : result->linkRects) {
        if (::PtInRect(&link.rect, mouse)) {
            hovered = link.linkIndex;
            break;
        }
    }
    if (D2DRenderState* state = CWindowManagerUI::FindRenderState(dc)) {
        HtmlRenderer().Draw(state, result.get(), rect, manager, manager->GetSelectedBkColor(), hovered);
    }
    if (linkRects == nullptr || linkTexts == nullptr) return;
    // A link wrapped over lines has a rectangle on each, but counts once.
    const int links = static_cast<int>(document->links.size());
    // Writes no more than the caller's capacity, read from linkCount on entry, and no more than
    // the document's links: with capacity 10, two links and three rectangles (one link wrapped),
    // the first two rectangles are copied.
    const int copied = std::min({linkCount, links, static_cast<int>(result->linkRects.size())});
    for (int i = 0; i < copied; ++i) {
        linkRects[i] = result->linkRects[i].rect;
        linkTexts[i] = result->linkRects[i].target;
    }
    // On return linkCount holds the number of links in the document, which can be more than the
    // entries written.
    linkCount = links;
}

}  // namespace Weft
