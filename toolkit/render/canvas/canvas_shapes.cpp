/*
 * Draws solid fills, two-colour gradients, lines and rectangle outlines onto an HDC, and sets clip
 * regions for it. Each call picks Direct2D when the window manager has a render state keyed by
 * that HDC and uses GDI otherwise, so one caller's code serves both passes. CClipScope is filled
 * by Push or PushRounded and undoes its clip in its destructor, so a scope must outlive the
 * painting it clips. CaptureWindowArea combines these: it copies part of a window into a new DIB
 * and tints it with FillColor.
 */
#include <d2d1_1.h>

#include <utility>

#include <wrl/client.h>

#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/memory_surface.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/canvas/d2d_brushes.h"
#include "toolkit/render/gdi/msimg32_functions.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// The device context of the Direct2D pass that `dc` is the key of; null for a GDI DC.
ID2D1DeviceContext* Direct2DContext(HDC dc) {
    // A DC with no registered render state yields null, which sends callers down their GDI path.
    const D2DRenderState* state = CWindowManagerUI::FindRenderState(dc);
    return state != nullptr ? state->deviceContext.Get() : nullptr;
}

// Colours are packed ARGB with alpha in the top byte; 0x80FF2040 gives alpha 0x80, red 0xFF, green
// 0x20, blue 0x40.
BYTE Alpha(uint32_t color) {
    return static_cast<BYTE>(color >> 24);
}
BYTE Red(uint32_t color) {
    return static_cast<BYTE>(color >> 16);
}
BYTE Green(uint32_t color) {
    return static_cast<BYTE>(color >> 8);
}
BYTE Blue(uint32_t color) {
    return static_cast<BYTE>(color);
}

// Forcing the alpha byte to 0xFF makes strokes ignore the alpha of their colour.
D2D1_COLOR_F OpaqueColorF(uint32_t color) {
    return ToColorF(color | 0xFF000000u);
}

// The alpha byte is dropped, and RGB puts red in the low byte as COLORREF expects.
COLORREF ToColorRef(uint32_t color) {
    return RGB(Red(color), Green(color), Blue(color));
}

// Adding 128 before the shift rounds the product; channel 255 at alpha 128 gives (32640 + 128) >>
// 8 = 128.
BYTE Premultiply(BYTE channel, BYTE alpha) {
    return static_cast<BYTE>((channel * alpha + 128) >> 8);
}

// What lines and outlines draw with under Direct2D: the colour made opaque,
// and the shared stroke style of a dash style other than solid.
struct StrokeTools {
    ComPtr<ID2D1SolidColorBrush> brush;
    // Left null for dash style 0, and Direct2D draws a null stroke style as a solid line.
    ComPtr<ID2D1StrokeStyle> style;
};

// Fails only when the brush cannot be created; the dash style is looked up only when it is not 0.
bool MakeStrokeTools(ID2D1DeviceContext* context, uint32_t color, int dashStyle, StrokeTools& tools) {
    if (FAILED(context->CreateSolidColorBrush(OpaqueColorF(color), &tools.brush))) return false;
    if (dashStyle != 0) tools.style = GetStrokeStyle(dashStyle);
    return true;
}

// Direct2D centres a stroke on its geometry, so insetting by half the width keeps it inside the
// rectangle, as PS_INSIDEFRAME does for GDI; rect 0,0,10,10 at width 2 becomes 1,1,9,9.
D2D1_RECT_F InsetByHalf(const RECT& rect, int width) {
    const float half = static_cast<float>(width) / 2.0f;
    const D2D1_RECT_F outer = ToRectF(rect);
    return {outer.left + half, outer.top + half, outer.right - half, outer.bottom - half};
}

// Selects a pen (and optionally the null brush) into a GDI DC for the scope.
class GdiPenScope {
public:
    // If the pen cannot be created nothing is selected, ok() is false and the destructor restores
    // nothing.
    GdiPenScope(HDC dc, UINT style, int width, uint32_t color, bool nullBrush) : m_dc(dc) {
        LOGPEN description = {style, {width, 0}, ToColorRef(color)};
        m_pen.reset(::CreatePenIndirect(&description));
        if (!m_pen) return;
        m_oldPen = ::SelectObject(dc, m_pen.get());
        // The null brush makes Rectangle and RoundRect draw only the outline and leave the inside
        // untouched.
        if (nullBrush) m_oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    }
    // The pen is deleted once it is no longer selected.
    ~GdiPenScope() {
        if (!m_pen) return;
        // The brush is restored only if one was swapped in, then the pen, before m_pen itself is
        // released.
        if (m_oldBrush != nullptr) ::SelectObject(m_dc, m_oldBrush);
        ::SelectObject(m_dc, m_oldPen);
    }
    GdiPenScope(const GdiPenScope&) = delete;
    GdiPenScope& operator=(const GdiPenScope&) = delete;
    bool ok() const { return m_pen.valid(); }

private:
    HDC m_dc;
    utility::UniqueGdiObject<HPEN> m_pen;
    HGDIOBJ m_oldPen = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
};

// Blends one premultiplied pixel over the rectangle.
void BlendPixelOver(HDC dc, const RECT& rect, uint32_t premultiplied) {
    void* bits = nullptr;
    // A 1x1 ARGB bitmap holds the single pixel, which DrawImage stretches across the whole
    // rectangle.
    const utility::UniqueGdiObject<HBITMAP> pixel(CCanvas::CreateArgbBitmap(dc, 1, 1, &bits));
    if (!pixel || bits == nullptr) return;
    *static_cast<uint32_t*>(bits) = premultiplied;
    CCanvas::DrawImage(dc, pixel.get(), rect, rect, {0, 0, 1, 1}, {}, true, 255, false, false, false);
}

// Bands of solid colour where msimg32 has no GradientFill: 2 to 64 of them,
// the first band at the bottom (or right) edge in the second colour.
void FillGradientBands(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical, int steps) {
    // Picks the largest power of two from 4 to 64 that steps reaches, else 2: steps 20 gives 16
    // bands, steps 100 gives 64 and steps 3 gives 2.
    int shift = 1;
    for (int candidate = 6; candidate > 1; --candidate) {
        if (steps >= (1 << candidate)) {
            shift = candidate;
            break;
        }
    }
    const int bands = 1 << shift;
    const int extent = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    for (int band = 0; band < bands; ++band) {
        // Band 0 is pure b, and later bands weigh a by band/bands; with 4 bands, a = 255 and b =
        // 0, band 3 gets 765 >> 2 = 191.
        const auto mix = [&](BYTE a, BYTE b) { return static_cast<BYTE>((band * a + (bands - band) * b) >> shift); };
        RECT piece = rect;
        if (vertical) {
            // Edges come from the same shifted fractions for neighbouring bands, so pieces tile
            // without gaps; extent 10 in 4 bands splits at 0, 2, 5, 7 and 10.
            piece.top = rect.bottom - ((extent * (band + 1)) >> shift);
            piece.bottom = rect.bottom - ((extent * band) >> shift);
        } else {
            piece.left = rect.right - ((extent * (band + 1)) >> shift);
            piece.right = rect.right - ((extent * band) >> shift);
        }
        // When the extent is smaller than the band count, some pieces are empty and get no brush.
        if (piece.top >= piece.bottom || piece.left >= piece.right) continue;
        const utility::UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(
            RGB(mix(Red(first), Red(second)), mix(Green(first), Green(second)), mix(Blue(first), Blue(second)))));
        if (brush) ::FillRect(dc, &piece, brush.get());
    }
}

void FillGradientGdi(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical, int steps) {
    // Both ends share one alpha, their mean; a gradient from alpha 255 to 0 is drawn
    // opaque-coloured at 127.
    const int commonAlpha = (Alpha(first) + Alpha(second)) / 2;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (commonAlpha == 0 || width <= 0 || height <= 0) return;
    const Msimg32Functions& msimg32 = GetMsimg32Functions();

    // Below full opacity the gradient is drawn apart and blended at the common alpha.
    HDC target = dc;
    RECT area = rect;
    CMemorySurface memory;
    // The offscreen surface is the rectangle's size, so the gradient is drawn there from the
    // origin.
    if (commonAlpha != 255) {
        if (!memory.CreateCompatible(dc, width, height)) return;
        target = memory.Dc();
        area = {0, 0, width, height};
    }

    if (msimg32.gradientFill != nullptr) {
        // TRIVERTEX channels are 16-bit, so each 8-bit channel is shifted into the high byte.
        TRIVERTEX vertices[2] = {
            {area.left, area.top, static_cast<COLOR16>(Red(first) << 8), static_cast<COLOR16>(Green(first) << 8),
             static_cast<COLOR16>(Blue(first) << 8), 0xFF00},
            {area.right, area.bottom, static_cast<COLOR16>(Red(second) << 8), static_cast<COLOR16>(Green(second) << 8),
             static_cast<COLOR16>(Blue(second) << 8), 0xFF00}};
        // The rectangle spans vertex 0 at top-left, in the first colour, to vertex 1 at
        // bottom-right, in the second.
        GRADIENT_RECT mesh = {0, 1};
        msimg32.gradientFill(target, vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    } else {
        FillGradientBands(target, area, first, second, vertical, steps);
    }

    // True only when the surface was created above, that is, when commonAlpha is below 255.
    if (memory) {
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(commonAlpha), AC_SRC_ALPHA};
        msimg32.alphaBlend(dc, rect.left, rect.top, width, height, memory.Dc(), 0, 0, width, height, blend);
    }
}

}  // namespace

void CCanvas::FillColor(HDC dc, const RECT& rect, uint32_t color) {
    const BYTE alpha = Alpha(color);
    // A fully transparent colour draws nothing on either path.
    if (alpha == 0) return;
    D2DRenderState* state = CWindowManagerUI::FindRenderStateWithinMask(dc);
    if (state != nullptr && state->deviceContext) {
        ID2D1DeviceContext* context = state->deviceContext.Get();
        ComPtr<ID2D1SolidColorBrush> brush;
        if (FAILED(context->CreateSolidColorBrush(ToColorF(color), &brush))) return;
        // When FillWithinDeferredMask does not take the fill, RealizeDeferred runs before the
        // rectangle is filled directly.
        if (state->manager) {
            // A fill over a whole rounded control is its shape filled: no layer needed.
            if (state->manager->FillWithinDeferredMask(ToRectF(rect), brush.Get())) return;
            state->manager->RealizeDeferred();
        }
        context->FillRectangle(ToRectF(rect), brush.Get());
        return;
    }
    // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour, with
    // no brush needed.
    if (alpha == 255) {
        ::SetBkColor(dc, ToColorRef(color));
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
        return;
    }
    // AlphaBlend takes premultiplied pixels: a straight colour would add its
    // full intensity over whatever lies beneath.
    const uint32_t premultiplied =
        (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(Premultiply(Red(color), alpha)) << 16) |
        (static_cast<uint32_t>(Premultiply(Green(color), alpha)) << 8) | Premultiply(Blue(color), alpha);
    // Example: 0x80FF0000 becomes 0x80800000.
    BlendPixelOver(dc, rect, premultiplied);
}

void CCanvas::FillGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical, int steps) {
    ID2D1DeviceContext* context = Direct2DContext(dc);
    if (context == nullptr) {
        FillGradientGdi(dc, rect, first, second, vertical, steps);
        return;
    }
    // The sum is at most 1 only when both ends are fully or nearly transparent, so nothing visible
    // would be drawn.
    if (Alpha(first) + Alpha(second) <= 1) return;
    const D2D1_POINT_2F start = {static_cast<float>(rect.left), static_cast<float>(rect.top)};
    // The gradient axis runs down the left edge for vertical fills and along the top edge
    // otherwise.
    const D2D1_POINT_2F end = vertical ? D2D1_POINT_2F{static_cast<float>(rect.left), static_cast<float>(rect.bottom)}
                                       : D2D1_POINT_2F{static_cast<float>(rect.right), static_cast<float>(rect.top)};
    const ComPtr<ID2D1LinearGradientBrush> brush = CreateTwoColorGradient(context, first, second, start, end);
    if (!brush) return;
    context->FillRectangle(ToRectF(rect), brush.Get());
}

void CCanvas::DrawLine(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle) {
    if (ID2D1DeviceContext* context = Direct2DContext(dc)) {
        StrokeTools tools;
        if (!MakeStrokeTools(context, color, dashStyle, tools)) return;
        // The rectangle holds the two endpoints, top-left to bottom-right, not a box, so it is not
        // inset.
        context->DrawLine({static_cast<float>(rect.left), static_cast<float>(rect.top)},
                          {static_cast<float>(rect.right), static_cast<float>(rect.bottom)}, tools.brush.Get(),
                          static_cast<float>(width), tools.style.Get());
        return;
    }
    // On the GDI path dashStyle is passed straight through as the pen style.
    const GdiPenScope pen(dc, static_cast<UINT>(dashStyle), width, color, false);
    if (!pen.ok()) return;
    ::MoveToEx(dc, rect.left, rect.top, nullptr);
    ::LineTo(dc, rect.right, rect.bottom);
}

void CCanvas::DrawRect(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle) {
    if (ID2D1DeviceContext* context = Direct2DContext(dc)) {
        StrokeTools tools;
        if (!MakeStrokeTools(context, color, dashStyle, tools)) return;
        context->DrawRectangle(InsetByHalf(rect, width), tools.brush.Get(), static_cast<float>(width),
                               tools.style.Get());
        return;
    }
    // PS_INSIDEFRAME keeps the pen inside the rectangle, matching the Direct2D inset.
    const GdiPenScope pen(dc, static_cast<UINT>(dashStyle) | PS_INSIDEFRAME, width, color, true);
    if (pen.ok()) ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void CCanvas::DrawRoundRect(HDC dc,
                            const RECT& rect,
                            int width,
                            int cornerWidth,
                            int cornerHeight,
                            uint32_t color,
                            int dashStyle) {
    if (ID2D1DeviceContext* context = Direct2DContext(dc)) {
        StrokeTools tools;
        if (!MakeStrokeTools(context, color, dashStyle, tools)) return;
        // GDI RoundRect takes the corner ellipse's width and height while Direct2D takes radii,
        // hence the halving: cornerWidth 8 gives radiusX 4.
        const D2D1_ROUNDED_RECT rounded = {InsetByHalf(rect, width), static_cast<float>(cornerWidth) / 2.0f,
                                           static_cast<float>(cornerHeight) / 2.0f};
        context->DrawRoundedRectangle(rounded, tools.brush.Get(), static_cast<float>(width), tools.style.Get());
        return;
    }
    const GdiPenScope pen(dc, static_cast<UINT>(dashStyle) | PS_INSIDEFRAME, width, color, true);
    if (pen.ok()) ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, cornerWidth, cornerHeight);
}

CClipScope::~CClipScope() {
    // A Direct2D scope pops the clip it pushed; its GDI members are never set.
    if (m_direct2D) {
        if (m_manager) m_manager->PopClip();
        return;
    }
    // m_dc stays null when no GDI clip was installed, for example when Push found a Direct2D key
    // without a device context or manager.
    if (m_dc == nullptr) return;
    ::SelectClipRgn(m_dc, m_savedRegion.get());
}

void CClipScope::Push(HDC dc, const RECT& rect, CClipScope& scope) {
    if (const D2DRenderState* state = CWindowManagerUI::FindRenderState(dc)) {
        if (!state->deviceContext || !state->manager) return;
        // The scope records its manager so that the destructor can pop this clip.
        state->manager->PushClipRect(ToRectF(rect), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        scope.m_direct2D = true;
        scope.m_manager = state->manager;
        return;
    }
    // The new region is handed to the scope, which owns it from here on.
    scope.ClipGdi(dc, rect, ::CreateRectRgnIndirect(&rect));
}

void CClipScope::PushRounded(HDC dc,
                             const RECT& rect,
                             const RECT& outline,
                             int cornerWidth,
                             int cornerHeight,
                             CClipScope& scope) {
    // Its callers paint with GDI; a Direct2D key gets no clip.
    if (CWindowManagerUI::FindRenderState(dc) != nullptr) return;
    const HRGN region = ::CreateRectRgnIndirect(&rect);
    // Right and bottom get +1 because GDI regions exclude their right and bottom edges, and the
    // outline's last row and column should stay inside.
    const utility::UniqueGdiObject<HRGN> rounded(::CreateRoundRectRgn(outline.left, outline.top, outline.right + 1,
                                                                      outline.bottom + 1, cornerWidth, cornerHeight));
    // If the rounded region cannot be made, the clip is the plain rectangle.
    if (region != nullptr && rounded) ::CombineRgn(region, region, rounded.get(), RGN_AND);
    scope.ClipGdi(dc, rect, region);
    scope.m_rounded = true;
}

void CClipScope::ClipGdi(HDC dc, const RECT& rect, HRGN region) {
    // The clip box is saved as a rectangle region, and the destructor restores that box.
    RECT box = {};
    ::GetClipBox(dc, &box);
    m_savedRegion.reset(::CreateRectRgnIndirect(&box));
    m_clipRegion.reset(region);
    ::ExtSelectClipRgn(dc, region, RGN_AND);
    m_rect = rect;
    m_dc = dc;
}

// Lets a painter temporarily return to the clip that was in force before the scope, then reapply
// the scope's region with SelectRectClip.
void CClipScope::SelectSavedClip(HDC dc, const CClipScope& scope) {
    ::SelectClipRgn(dc, scope.m_savedRegion.get());
}

void CClipScope::SelectRectClip(HDC dc, const CClipScope& scope) {
    ::SelectClipRgn(dc, scope.m_clipRegion.get());
}

utility::UniqueGdiObject<HBITMAP> CCanvas::CaptureWindowArea(CWindowManagerUI* manager,
                                                             const RECT& area,
                                                             CControlUI* stopControl,
                                                             uint32_t color) {
    // A null manager or an empty area yields an empty bitmap.
    if (manager == nullptr || ::IsRectEmpty(&area)) return {};
    // 64-bit sizes keep the product below from overflowing: 40000 by 40000 is 1.6e9 pixels and is
    // refused.
    const int64_t width = static_cast<int64_t>(area.right) - area.left;
    const int64_t height = static_cast<int64_t>(area.bottom) - area.top;
    // The DIB's byte count must fit the 32 bits its header gives it.
    if (width * height > MAXDWORD / 4) return {};
    const HDC paintDc = manager->GetPaintDC();
    CMemorySurface capture;
    if (!capture.CreateDib(paintDc, static_cast<int>(width), static_cast<int>(height))) return {};

    const SIZE client = manager->GetClientSize();
    RECT shown = {0, 0, client.cx, client.cy};
    // Only the part inside the client area is copied; the rest of the DIB keeps its initial
    // contents and then gets the tint.
    if (::IntersectRect(&shown, &shown, &area)) {
        // The offscreen bitmap serves only when the picture it holds is wanted whole.
        HDC source = stopControl == nullptr ? manager->GetOffscreenDC() : nullptr;
        CMemorySurface fresh;
        if (source == nullptr) {
            if (!fresh.CreateDib(paintDc, shown.right, shown.bottom) ||
                !manager->PaintTreeInto(fresh.Dc(), {shown.right, shown.bottom}, shown, stopControl)) {
                return {};
            }
            source = fresh.Dc();
        }
        ::BitBlt(capture.Dc(), shown.left - area.left, shown.top - area.top, shown.right - shown.left,
                 shown.bottom - shown.top, source, shown.left, shown.top, SRCCOPY);
    }
    // The colour is blended over the whole capture as a tint; alpha 0 leaves it unchanged.
    FillColor(capture.Dc(), {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}, color);
    ::GdiFlush();
    // The caller receives ownership of the bitmap.
    return capture.ReleaseBitmap();
}

}  // namespace Weft
