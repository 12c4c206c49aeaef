/*
 * Layers visual effects under a text: a blurred glow, an offset shadow, a one-pixel outline in
 * four directions and then the text itself. This is done once through Direct2D on a pass's device
 * context and once through GDI+ on a plain DC. Helpers in the anonymous namespace decide from
 * TextEffects whether a gradient or shadow applies, build solid or vertical-gradient brushes, and
 * draw one layer at an offset. The glow is made by drawing the text into an offscreen bitmap,
 * shrinking it by luminousFactor and stretching it back, so detail lost in the small copy shows as
 * blur. The Direct2D path needs a text format the caller has already styled; the GDI+ path builds
 * its own font and string format from the DC.
 */
#include "toolkit/render/canvas/canvas_text_effects.h"

#include <gdiplus.h>

#include <algorithm>
#include <memory>

#include <wrl/client.h>

#include "toolkit/core/graphics/gdiplus_startup.h"
#include "toolkit/render/canvas/d2d_brushes.h"
#include "toolkit/render/canvas/draw_scopes.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// Treated as "no colour set" for the second text colour and the second shadow colour.
constexpr uint32_t kNoColor = 0xFFFFFFFF;

bool HasGradient(const TextEffects& effects, uint32_t color) {
    // A gradient needs a second colour that is set, non-zero and different from the text colour;
    // otherwise the text gets a solid brush.
    return effects.gradientEnabled && effects.textColor2 != 0 && effects.textColor2 != kNoColor &&
           effects.textColor2 != color;
}

uint32_t ShadowBottom(const TextEffects& effects) {
    // With no second shadow colour, the shadow is one colour from top to bottom.
    return effects.shadowColor2 == kNoColor ? effects.shadowColor : effects.shadowColor2;
}

bool ShadowDrawn(const TextEffects& effects) {
    // Skipped only when both shadow colours are zero; one non-zero colour is enough.
    return effects.shadowEnabled && !(effects.shadowColor == 0 && effects.shadowColor2 == 0);
}

int GradientLength(const TextEffects& effects, const RECT& rect) {
    // A length below 1 falls back to the rectangle's height: a rectangle 30 pixels high with
    // length 0 runs the gradient over 30 pixels.
    return effects.gradientLength >= 1 ? effects.gradientLength : rect.bottom - rect.top;
}

// A vertical gradient from `top` to `bottom` over the rectangle, or a solid brush of `top`.
ComPtr<ID2D1Brush> MakeFill(ID2D1RenderTarget* target,
                            uint32_t top,
                            uint32_t bottom,
                            bool gradient,
                            const D2D1_RECT_F& rect,
                            const TextEffects& effects,
                            int length) {
    if (gradient) {
        // Both ends share one x, so this gradient is always vertical and gradientAngle only shifts
        // that x. The brush runs from rect.top to rect.top + length and clamps outside: with top
        // 10 and length 20, `top` fills y up to 10 and `bottom` fills y from 30.
        const float x = rect.left + static_cast<float>(effects.gradientAngle);
        return CreateTwoColorGradient(target, top, bottom, {x, rect.top}, {x, rect.top + static_cast<float>(length)});
    }
    ComPtr<ID2D1SolidColorBrush> solid;
    // A null brush makes DrawLayer skip the layer.
    if (FAILED(target->CreateSolidColorBrush(ToColorF(top), &solid))) return nullptr;
    return solid;
}

void DrawLayer(ID2D1RenderTarget* target,
               IDWriteTextFormat* format,
               const CWeftString& text,
               const D2D1_RECT_F& rect,
               ID2D1Brush* brush) {
    if (brush == nullptr) return;
    // The skew is set per layer, so each offset copy gets the same bold-text treatment as the main
    // text.
    const BoldTextSkewScope skew(target, format);
    target->DrawText(text, static_cast<UINT32>(text.GetLength()), format, rect, brush, D2D1_DRAW_TEXT_OPTIONS_NONE,
                     DWRITE_MEASURING_MODE_NATURAL);
}

D2D1_RECT_F Moved(const D2D1_RECT_F& rect, float dx, float dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The text blurred by drawing it small and back to full size.
void DrawGlowDirect2D(ID2D1DeviceContext* context,
                      IDWriteTextFormat* format,
                      const CWeftString& text,
                      const D2D1_RECT_F& layout,
                      ID2D1Brush* fill,
                      const TextEffects& effects) {
    const float width = layout.right - layout.left;
    const float height = layout.bottom - layout.top;
    // There is nothing to blur below one pixel, and a factor of zero or less would break the
    // division below.
    if (width < 1.0f || height < 1.0f || effects.luminousFactor <= 0.0f) return;
    ComPtr<ID2D1BitmapRenderTarget> full;
    ComPtr<ID2D1BitmapRenderTarget> reduced;
    // The shrunk size is floored and kept at least 1: a 200 by 40 layout with factor 4 becomes 50
    // by 10.
    const D2D1_SIZE_F small = {std::max(1.0f, std::floor(width / effects.luminousFactor)),
                               std::max(1.0f, std::floor(height / effects.luminousFactor))};
    // reduced is created from full, compatible with it.
    if (FAILED(context->CreateCompatibleRenderTarget(D2D1_SIZE_F{width, height}, &full)) ||
        FAILED(full->CreateCompatibleRenderTarget(small, &reduced))) {
        return;
    }
    ComPtr<ID2D1Bitmap> fullBitmap;
    ComPtr<ID2D1Bitmap> reducedBitmap;
    // The text is drawn at the bitmap's origin, since the bitmap covers only the layout rectangle.
    full->BeginDraw();
    full->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    DrawLayer(full.Get(), format, text, {0, 0, width, height}, fill);
    full->EndDraw();
    if (FAILED(full->GetBitmap(&fullBitmap))) return;
    // fullBitmap is full's own bitmap, so it must be copied down into reduced before full is
    // cleared for the stretch back.
    reduced->BeginDraw();
    reduced->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    reduced->DrawBitmap(fullBitmap.Get(), D2D1_RECT_F{0, 0, small.width, small.height}, 1.0f,
                        D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    reduced->EndDraw();
    if (FAILED(reduced->GetBitmap(&reducedBitmap))) return;
    // Redrawing full rewrites the bitmap fullBitmap refers to, which then holds the blurred text.
    full->BeginDraw();
    full->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    full->DrawBitmap(reducedBitmap.Get(), D2D1_RECT_F{0, 0, width, height}, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                     nullptr);
    full->EndDraw();
    // The blurred bitmap is placed on the layout rectangle, under the layers drawn after it.
    context->DrawBitmap(fullBitmap.Get(), layout, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

// Left, right, up and down by one pixel; the text drawn at each offset leaves a one-pixel rim
// around the final fill.
constexpr POINT kOutlineOffsets[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

}  // namespace

void DrawTextEffectsDirect2D(ID2D1DeviceContext* context,
                             IDWriteTextFormat* format,
                             const RECT& rect,
                             const CWeftString& text,
                             uint32_t color,
                             const TextEffects& effects) {
    const D2D1_RECT_F layout = ToRectF(rect);
    // One gradient length serves both the text and its shadow.
    const int length = GradientLength(effects, rect);
    const ComPtr<ID2D1Brush> fill =
        MakeFill(context, color, effects.textColor2, HasGradient(effects, color), layout, effects, length);
    // The call order sets the stacking: glow at the back, then shadow, outline, and the text last
    // on top.
    if (effects.luminousEnabled) DrawGlowDirect2D(context, format, text, layout, fill.Get(), effects);
    if (ShadowDrawn(effects)) {
        // The shadow brush is built on the moved rectangle, so its gradient starts at the shadow's
        // top rather than the text's.
        const D2D1_RECT_F moved = Moved(layout, effects.shadowOffsetX, effects.shadowOffsetY);
        const uint32_t bottom = ShadowBottom(effects);
        const ComPtr<ID2D1Brush> shadow =
            MakeFill(context, effects.shadowColor, bottom, bottom != effects.shadowColor, moved, effects, length);
        DrawLayer(context, format, text, moved, shadow.Get());
    }
    // A strokeColor of 0 turns the outline off even when strokeEnabled is set.
    if (effects.strokeEnabled && effects.strokeColor != 0) {
        // The outline is always one solid colour.
        const ComPtr<ID2D1Brush> stroke = MakeFill(context, effects.strokeColor, 0, false, layout, effects, length);
        for (const POINT& offset : kOutlineOffsets) {
            DrawLayer(context, format, text, Moved(layout, static_cast<float>(offset.x), static_cast<float>(offset.y)),
                      stroke.Get());
        }
    }
    // Drawn last and not moved, the fill covers the middle of the outline copies and leaves only
    // their edges showing.
    DrawLayer(context, format, text, layout, fill.Get());
}

void DrawTextEffectsGdiPlus(HDC dc,
                            HFONT font,
                            const RECT& rect,
                            const CWeftString& text,
                            uint32_t color,
                            UINT style,
                            const TextEffects& effects) {
    // Nothing is drawn if GDI+ cannot start.
    if (!StartGdiPlus()) return;
    LOGFONTA logFont = {};
    // With no font given, the font selected into the DC is used; its LOGFONTA is copied to build
    // the GDI+ font.
    const HFONT source = font != nullptr ? font : static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
    if (::GetObjectA(source, sizeof(logFont), &logFont) == 0) return;
    const Gdiplus::Font gdiFont(dc, &logFont);
    if (gdiFont.GetLastStatus() != Gdiplus::Ok) return;
    Gdiplus::Graphics graphics(dc);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::StringFormat format;
    // Unlike ApplyTextStyle, vertical alignment here applies whether or not DT_SINGLELINE is set;
    // DT_CENTER wins over DT_RIGHT.
    format.SetLineAlignment((style & DT_VCENTER) != 0  ? Gdiplus::StringAlignmentCenter
                            : (style & DT_BOTTOM) != 0 ? Gdiplus::StringAlignmentFar
                                                       : Gdiplus::StringAlignmentNear);
    format.SetAlignment((style & DT_CENTER) != 0  ? Gdiplus::StringAlignmentCenter
                        : (style & DT_RIGHT) != 0 ? Gdiplus::StringAlignmentFar
                                                  : Gdiplus::StringAlignmentNear);
    const Gdiplus::RectF layout(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top));
    // Any non-zero gradientLength is used as given; 0 falls back to the rectangle's height.
    const float length =
        static_cast<float>(effects.gradientLength != 0 ? effects.gradientLength : rect.bottom - rect.top);
    // The gradient brushes run from (gradientAngle, 0) to (0, length) in the DC's coordinates, so
    // a non-zero gradientAngle tilts the gradient line.
    const Gdiplus::PointF start(static_cast<float>(effects.gradientAngle), 0.0f);
    // With no second shadow colour both ends are the same, and the shadow paints in one colour.
    const Gdiplus::LinearGradientBrush shadowBrush(start, Gdiplus::PointF(0.0f, length),
                                                   Gdiplus::Color(effects.shadowColor),
                                                   Gdiplus::Color(ShadowBottom(effects)));
    std::unique_ptr<Gdiplus::Brush> fill;
    if (HasGradient(effects, color)) {
        fill = std::make_unique<Gdiplus::LinearGradientBrush>(
            start, Gdiplus::PointF(0.0f, length), Gdiplus::Color(color), Gdiplus::Color(effects.textColor2));
    } else {
        fill = std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(color));
    }
    // Both ends are strokeColor, so the outline paints in one solid colour.
    const Gdiplus::LinearGradientBrush strokeBrush(
        start, Gdiplus::PointF(0.0f, static_cast<float>(rect.bottom - rect.top + 2)),
        Gdiplus::Color(effects.strokeColor), Gdiplus::Color(effects.strokeColor));
    // Every layer shares the font, string format and text; only the target, rectangle and brush
    // vary.
    const auto draw = [&](Gdiplus::Graphics& target, const Gdiplus::RectF& where, const Gdiplus::Brush& brush) {
        target.DrawString(text, text.GetLength(), &gdiFont, where, &format, &brush);
    };

    // The glow needs a positive factor and a layout of at least one pixel each way; a factor of 0
    // would break the divisions below.
    if (effects.luminousEnabled && effects.luminousFactor > 0.0f && layout.Width >= 1 && layout.Height >= 1) {
        const int width = static_cast<int>(layout.Width);
        const int height = static_cast<int>(layout.Height);
        Gdiplus::Bitmap glow(width, height, PixelFormat32bppARGB);
        Gdiplus::Graphics glowGraphics(&glow);
        glowGraphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        glowGraphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        glowGraphics.SetCompositingQuality(Gdiplus::CompositingQualityAssumeLinear);
        draw(glowGraphics, Gdiplus::RectF(0, 0, layout.Width, layout.Height), *fill);
        // Truncated and kept at least 1: a 200 by 40 layout with factor 3 shrinks to 66 by 13.
        const int smallWidth = std::max(1, static_cast<int>(layout.Width / effects.luminousFactor));
        const int smallHeight = std::max(1, static_cast<int>(layout.Height / effects.luminousFactor));
        Gdiplus::Bitmap reduced(smallWidth, smallHeight, PixelFormat32bppARGB);
        Gdiplus::Graphics reducedGraphics(&reduced);
        reducedGraphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        reducedGraphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
        reducedGraphics.DrawImage(&glow, 0, 0, smallWidth, smallHeight);
        // glow is cleared only after reduced has copied it. The shrunk copy is then stretched back
        // over it at the shadow offset, so the glow sits in the shadow's direction.
        glowGraphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        glowGraphics.DrawImage(&reduced, effects.shadowOffsetX, effects.shadowOffsetY, layout.Width, layout.Height);
        // Drawn at its natural size at the layout's top-left corner, behind the layers that
        // follow.
        graphics.DrawImage(&glow, layout.X, layout.Y);
    }
    if (effects.strokeEnabled && effects.strokeColor != 0) {
        // Here the outline goes under the shadow, which is drawn next; the Direct2D path draws the
        // shadow first.
        for (const POINT& offset : kOutlineOffsets) {
            draw(graphics,
                 Gdiplus::RectF(layout.X + static_cast<float>(offset.x), layout.Y + static_cast<float>(offset.y),
                                layout.Width, layout.Height),
                 strokeBrush);
        }
    }
    if (ShadowDrawn(effects)) {
        draw(graphics,
             Gdiplus::RectF(layout.X + effects.shadowOffsetX, layout.Y + effects.shadowOffsetY, layout.Width,
                            layout.Height),
             shadowBrush);
    }
    // The text itself, over all other layers.
    draw(graphics, layout, *fill);
}

}  // namespace Weft
