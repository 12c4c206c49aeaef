/*
 * Draws a laid-out rich-text result onto a Direct2D device context. Draw walks the lines, then
 * their items, skipping any whose rectangle does not meet the clip, and passes image items to
 * DrawImageItem and all others to DrawTextItem. A text item gets its selection fill first, then
 * its text through a DirectWrite layout sized to the item's measured width and height, or through
 * a plain DrawText when no layout could be made. Brushes are created for each fill or item, not
 * kept between calls.
 */
#include <d2d1_1.h>

#include <algorithm>

#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/d2d_brushes.h"
#include "toolkit/render/canvas/draw_scopes.h"
#include "toolkit/render/html/html_layout.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// IntersectRect reports an empty intersection as FALSE, so rectangles that only share an edge do
// not meet: a line whose bottom equals the clip's top is skipped.
bool Meets(const RECT& a, const RECT& b) {
    RECT common;
    return ::IntersectRect(&common, &a, &b) != FALSE;
}

}  // namespace

// With a null factory DrawTextItem returns before drawing anything.
HtmlRenderer::HtmlRenderer() : m_factory(GetDWriteFactory()) {}

bool HtmlRenderer::Draw(D2DRenderState* state,
                        const HtmlLayoutResult* result,
                        const RECT& clip,
                        CWindowManagerUI* manager,
                        uint32_t selectionColor,
                        int hoveredLink) {
    if (state == nullptr || !state->deviceContext || result == nullptr || manager == nullptr) return false;
    for (const HtmlLine& line : result->lines) {
        // The whole line box is tested first so that lines outside the clip cost one test instead
        // of one per item.
        if (!Meets({line.x, line.y, line.x + line.width, line.y + line.height}, clip)) continue;
        for (const HtmlLayoutItem& item : line.items) {
            if (!Meets(item.rect, clip)) continue;
            // Every item that is not an image goes to DrawTextItem, which returns at once when its
            // text is empty.
            if (item.run->kind == kHtmlImage) {
                DrawImageItem(state, item);
            } else {
                DrawTextItem(state, item, manager, hoveredLink, selectionColor);
            }
        }
    }
    // True even when nothing met the clip; false is kept for missing inputs.
    return true;
}

void HtmlRenderer::FillRect(D2DRenderState* state, const RECT& rect, uint32_t color) {
    ID2D1DeviceContext* context = state->deviceContext.Get();
    ComPtr<ID2D1SolidColorBrush> brush;
    // A failed brush leaves the rectangle unfilled, with no error passed on.
    if (FAILED(context->CreateSolidColorBrush(ToColorF(color), &brush))) return;
    context->FillRectangle(ToRectF(rect), brush.Get());
}

void HtmlRenderer::DrawTextItem(D2DRenderState* state,
                                const HtmlLayoutItem& item,
                                CWindowManagerUI* manager,
                                int hoveredLink,
                                uint32_t selectionColor) {
    // Returning here also skips the selection fill, so empty items leave no highlight.
    if (item.text.IsEmpty()) return;
    // The fill comes before the text so the glyphs sit on top of it.
    if (item.style.selected) FillRect(state, item.rect, selectionColor);
    ComPtr<IDWriteTextFormat> format = item.textFormat;
    if (!format) {
        // The face falls back to the face of the window's font 0 when the style has none.
        const CWeftString& face = item.style.face.IsEmpty() ? manager->GetFontInfo(0)->face : item.style.face;
        format = MakeHtmlTextFormat(m_factory.Get(), face, item.style.bold, item.style.italic, item.style.size);
    }
    if (!format || !m_factory) return;
    // Leading and near alignment put the text at the layout origin, which is drawn at the item's
    // left-top corner.
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    const auto length = static_cast<UINT32>(item.text.GetLength());
    ComPtr<IDWriteTextLayout> layout;
    // The layout box is the item's measured size; underline is applied only when the layout was
    // made, so the DrawText fallback draws without it.
    if (SUCCEEDED(m_factory->CreateTextLayout(item.text, length, format.Get(), static_cast<float>(item.width),
                                              static_cast<float>(item.height), &layout)) &&
        item.style.underline) {
        layout->SetUnderline(TRUE, {0, length});
    }
    // The inLink test is needed because a run after a closed link can still carry that link's
    // index.
    const bool hovered = item.run->inLink && item.run->linkIndex == hoveredLink;
    const uint32_t color = hovered ? manager->GetLinkHoverFontColor() : item.style.color;
    ID2D1DeviceContext* context = state->deviceContext.Get();
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(context->CreateSolidColorBrush(ToColorF(color), &brush))) return;
    const BoldTextSkewScope skew(context, format.Get());
    if (layout) {
        // The clip option keeps glyphs inside the layout box.
        context->DrawTextLayout({static_cast<float>(item.rect.left), static_cast<float>(item.rect.top)}, layout.Get(),
                                brush.Get(), D2D1_DRAW_TEXT_OPTIONS_CLIP);
    } else {
        context->DrawText(item.text, length, format.Get(), ToRectF(item.rect), brush.Get());
    }
}

void HtmlRenderer::DrawImageItem(D2DRenderState* state, const HtmlLayoutItem& item) {
    ImageData* image = item.image;
    if (image == nullptr) return;
    ID2D1Bitmap* bitmap = EnsureD2DBitmap(state->deviceContext.Get(), image);
    if (bitmap == nullptr) return;
    // The cell comes from the image's own pixels, so a size given in the markup
    // scales the cell rather than reading past it.
    const int cellWidth = image->width / std::max(1, item.frameCount);
    const D2D1_RECT_F source = {static_cast<float>(item.frameIndex * cellWidth), 0.0f,
                                static_cast<float>((item.frameIndex + 1) * cellWidth),
                                static_cast<float>(image->height)};
    state->deviceContext->DrawBitmap(bitmap, ToRectF(item.rect), 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, &source,
                                     nullptr);
}

}  // namespace Weft
