/*
 * Paints a control through Direct2D when its manager has Direct2D enabled, and otherwise through
 * the canvas link on a GDI device context, with GDI+ as an optional path for images. Paint first
 * clips the request to the item, into m_rcPaint, which every later drawing step reads. On the
 * Direct2D path, PaintDirect2D opens a layer with the clip shape and alpha, draws an optional
 * blurred backdrop, the paint sequence, the cover and the border, then runs paint hooks inside and
 * after the layer. The clip geometry, border geometry and blurred backdrop are cached on the
 * control and are dropped together whenever the item rectangle, border widths or corner radii
 * change.
 */
#include <d2d1_1.h>
#include <d2d1effects.h>

// GDI+'s headers use the property types of objidl.h without including it.
// clang-format off
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <utility>

#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/canvas_link.h"
#include "toolkit/core/graphics/gdiplus_startup.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// Both radii are clamped to half the shorter side: for a 100x40 rect with rx 30, most is 20 and rx
// becomes 20. The inset moves each edge inward but does not shrink the radii. The result is null
// for an empty rect, a zero radius or a failed factory call, and callers take null to mean no
// shape.
ComPtr<ID2D1Geometry> MakeRoundedRect(const RECT& rect, int rx, int ry, float inset) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return nullptr;
    const int most = (width < height ? width : height) / 2;
    rx = rx < most ? rx : most;
    ry = ry < most ? ry : most;
    // With an inset of 3, a rect 6 wide keeps no width (6 - 6 = 0), so no geometry is made.
    if (rx <= 0 || ry <= 0 || width - 2 * inset <= 0 || height - 2 * inset <= 0) return nullptr;
    const ComPtr<ID2D1Factory> factory = GetD2DFactory();
    if (!factory) return nullptr;
    const D2D1_ROUNDED_RECT shape = {{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset},
                                     static_cast<float>(rx),
                                     static_cast<float>(ry)};
    ComPtr<ID2D1RoundedRectangleGeometry> geometry;
    if (FAILED(factory->CreateRoundedRectangleGeometry(&shape, &geometry))) return nullptr;
    return geometry;
}

// The ellipse is centred on the rect, with semi-axes of half each side less the inset. A 20x10
// rect with inset 1 gives rx 9 and ry 4. It is null when either semi-axis falls below half a
// pixel.
ComPtr<ID2D1Geometry> MakeEllipse(const RECT& rect, float inset) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const float rx = width / 2.0f - inset;
    const float ry = height / 2.0f - inset;
    if (width < 1 || height < 1 || rx < 0.5f || ry < 0.5f) return nullptr;
    const ComPtr<ID2D1Factory> factory = GetD2DFactory();
    if (!factory) return nullptr;
    const D2D1_ELLIPSE shape = {{(rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f}, rx, ry};
    ComPtr<ID2D1EllipseGeometry> geometry;
    if (FAILED(factory->CreateEllipseGeometry(&shape, &geometry))) return nullptr;
    return geometry;
}

// Each edge moves inward by the inset, so a stroke of width 2*inset centred on this path stays
// inside the item.
ComPtr<ID2D1Geometry> MakeInsetRect(const RECT& rect, float inset) {
    const float width = rect.right - rect.left - 2 * inset;
    const float height = rect.bottom - rect.top - 2 * inset;
    if (width <= 0 || height <= 0) return nullptr;
    const ComPtr<ID2D1Factory> factory = GetD2DFactory();
    if (!factory) return nullptr;
    const D2D1_RECT_F shape = {rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
    ComPtr<ID2D1RectangleGeometry> geometry;
    if (FAILED(factory->CreateRectangleGeometry(&shape, &geometry))) return nullptr;
    return geometry;
}

ICanvasLink* Canvas() {
    return GetCanvasLink();
}

// The version of a kept blur that this Direct2D cannot make: the control paints unblurred
// whatever lies under it, so no change there asks for the whole window.
constexpr uint32_t kNoBlurOnThisDirect2D = UINT32_MAX;

// What the pass has drawn so far, blurred, as a picture of the item's size whose top-left
// is the blur's top-left; null when it could not be made, and `effectMissing` set when this
// Direct2D cannot blur at all.
ComPtr<ID2D1Bitmap1> MakeBlurredBackdrop(D2DRenderState* state, int radius, const RECT& item, bool* effectMissing) {
    ID2D1DeviceContext* context = state->deviceContext.Get();
    ComPtr<ID2D1Effect> blur;
    *effectMissing = FAILED(context->CreateEffect(CLSID_D2D1GaussianBlur, &blur));
    // effectMissing is set before any other check, so the caller can tell a Direct2D that cannot
    // blur from a one-time failure. Without a manager, no snapshot is tried.
    if (*effectMissing || !state->manager) return nullptr;
    const ComPtr<ID2D1Bitmap1> snapshot = D2DRenderState::Snapshot(state);
    if (!snapshot) return nullptr;
    blur->SetInput(0, snapshot.Get());
    // The blur radius is used directly as the Gaussian standard deviation.
    const float deviation = static_cast<float>(radius);
    const UINT32 borderMode = 1;
    const UINT32 optimization = 0;
    blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, reinterpret_cast<const BYTE*>(&deviation),
                   sizeof(deviation));
    blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, reinterpret_cast<const BYTE*>(&borderMode), sizeof(borderMode));
    blur->SetValue(D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION, reinterpret_cast<const BYTE*>(&optimization),
                   sizeof(optimization));
    ComPtr<ID2D1Image> output;
    blur->GetOutput(&output);
    // The picture is only as large as the item, so blurred pixels past its width and height are
    // not kept.
    const D2D1_SIZE_U size = {static_cast<UINT32>(item.right - item.left), static_cast<UINT32>(item.bottom - item.top)};
    // Source-copy writes the blur into the new picture as it is, without blending.
    return DrawPicture(*state, size, [&](ID2D1DeviceContext* picture) {
        picture->DrawImage(output.Get(), nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR,
                           D2D1_COMPOSITE_MODE_SOURCE_COPY);
    });
}

}  // namespace

// Clears all three device-dependent caches. The geometries are rebuilt on their next request, and
// the backdrop is cleared to its default value.
void CControlUI::ReleaseDeviceResources() {
    m_clipGeometry.Reset();
    m_borderGeometry.Reset();
    m_blurredBackdrop = {};
}

// The cached blur is reused only if it was made for the current item rect and either matches the
// manager's backdrop version or records that this Direct2D cannot blur. A version of 0 never
// counts, so a blur made outside the window's own pass is remade on the next paint.
bool CControlUI::HasCurrentBlurredBackdrop() const {
    const uint32_t version = m_blurredBackdrop.version;
    return m_pManager != nullptr && version != 0 &&
           (version == kNoBlurOnThisDirect2D || version == m_pManager->GetBackdropVersion()) &&
           ::EqualRect(&m_blurredBackdrop.item, &m_rcItem);
}

// Compares the item rect, border widths and radii recorded when the caches were built. Any
// difference releases the clip, border and backdrop together and records the new values, so moving
// or resizing the control also discards its blur.
void CControlUI::DropStaleGeometries() {
    if (::EqualRect(&m_geometryItem, &m_rcItem) && ::EqualRect(&m_geometryBorder, &m_rcBorderSize) &&
        m_geometryRound.cx == m_cxyBorderRound.cx && m_geometryRound.cy == m_cxyBorderRound.cy) {
        return;
    }
    ReleaseDeviceResources();
    m_geometryItem = m_rcItem;
    m_geometryBorder = m_rcBorderSize;
    m_geometryRound = m_cxyBorderRound;
}

// Built lazily. Shape 1 makes a rounded rect with the border radii and shape 2 an ellipse. Any
// other value leaves it null, so the layer is not clipped.
ID2D1Geometry* CControlUI::GetClipGeometry() {
    DropStaleGeometries();
    // A failed build stays null and is tried again on the next call.
    if (!m_clipGeometry) {
        if (m_nClipShape == 1) {
            m_clipGeometry = MakeRoundedRect(m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, 0.0f);
        } else if (m_nClipShape == 2) {
            m_clipGeometry = MakeEllipse(m_rcItem, 0.0f);
        }
    }
    return m_clipGeometry.Get();
}

// Only the left width sets the inset and stroke. The other widths only decide whether a plain
// rectangle counts as uniform. The path runs half a width inside the item, so a full-width stroke
// stays within it.
ID2D1Geometry* CControlUI::GetBorderGeometry() {
    const int width = m_rcBorderSize.left;
    if (width <= 0) return nullptr;
    DropStaleGeometries();
    if (!m_borderGeometry) {
        const float inset = width / 2.0f;
        const bool uniform =
            m_rcBorderSize.top == width && m_rcBorderSize.right == width && m_rcBorderSize.bottom == width;
        if (m_nClipShape == 1) {
            m_borderGeometry = MakeRoundedRect(m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, inset);
        } else if (m_nClipShape == 2) {
            m_borderGeometry = MakeEllipse(m_rcItem, inset);
        } else if (uniform) {
            m_borderGeometry = MakeInsetRect(m_rcItem, inset);
        }
    }
    return m_borderGeometry.Get();
}

// Returns false only when painting reached stopControl, directly or through DoPaint or the cover,
// which ends the caller's walk. A control outside the request, or one whose OnPaint handler
// returns false, counts as done.
bool CControlUI::Paint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    if (stopControl == this) return false;
    if (!::IntersectRect(&m_rcPaint, &paint, &m_rcItem)) return true;
    if (OnPaint && !OnPaint(this)) return true;
    // The Direct2D path paints the cover itself.
    if (m_pManager != nullptr && m_pManager->IsD2DEnabled()) return PaintDirect2D(dc, paint, stopControl);
    if (!DoPaint(dc, paint, stopControl)) return false;
    if (m_pCover != nullptr) return m_pCover->Paint(dc, paint, nullptr);
    return true;
}

bool CControlUI::PaintDirect2D(HDC dc, const RECT& paint, CControlUI* stopControl) {
    D2DRenderState* state = CWindowManagerUI::FindRenderState(dc);
    // Without a render state for this dc, nothing is drawn and the walk stops.
    if (state == nullptr || !state->deviceContext) return false;
    const bool bordered = IsBordered();
    ID2D1Geometry* clip = m_nClipShape != 0 ? GetClipGeometry() : nullptr;
    {
        // The layer lives for this block, so the blur, content, cover, border and phase-0 hooks
        // are clipped and faded by it. Phase-1 hooks run after it closes, outside the clip and
        // alpha.
        const D2DLayerScope layer(state->manager, clip, paint, m_alpha);
        if (m_nBkBlurRadius > 0) PaintBackgroundBlur(dc);
        // The cover is painted only when DoPaint succeeded, and neither result changes the true
        // returned below.
        if (DoPaint(dc, paint, stopControl) && m_pCover != nullptr) m_pCover->Paint(dc, paint, stopControl);
        if (bordered) PaintDirect2DBorder(dc, GetBorderColor());
        if (!m_paintHooks.empty() && state->manager) state->manager->RealizeDeferred();
        RunPaintHooks(state->deviceContext.Get(), paint, 0);
    }
    RunPaintHooks(state->deviceContext.Get(), paint, 1);
    return true;
}

// The left width alone decides, and either border colour is enough.
bool CControlUI::IsBordered() const {
    return m_rcBorderSize.left >= 1 && (m_dwBorderColor != 0 || m_dwFocusBorderColor != 0);
}

bool CControlUI::NeedsLayerOrBorder() const {
    return m_alpha < 255 || m_nClipShape != 0 || IsBordered();
}

void CControlUI::PaintBackgroundBlur(HDC dc) {
    D2DRenderState* state = CWindowManagerUI::FindRenderState(dc);
    if (state == nullptr || !state->deviceContext || m_pManager == nullptr) return;
    if (!HasCurrentBlurredBackdrop()) {
        // Outside the window's own pass the drawing so far may be partial: such a blur is
        // used once.
        bool effectMissing = false;
        ComPtr<ID2D1Bitmap1> picture = MakeBlurredBackdrop(state, m_nBkBlurRadius, m_rcItem, &effectMissing);
        // A paint version of 0 means this is outside the window's own pass. The blur is then
        // stored with version 0 and is not reused.
        const uint32_t version = m_pManager->GetPaintBackdropVersion();
        // When the effect is missing during the window's pass, the sentinel is stored so later
        // paints skip the attempt. The sentinel is never stored for version 0.
        m_blurredBackdrop = {std::move(picture), m_rcItem,
                             effectMissing && version != 0 ? kNoBlurOnThisDirect2D : version};
    }
    // A failed blur leaves the picture null and draws nothing.
    if (!m_blurredBackdrop.picture) return;
    // Only the paint rectangle: outside it the window keeps what it shows, the controls
    // over this one included.
    const D2D1_POINT_2F at = {static_cast<float>(m_rcPaint.left), static_cast<float>(m_rcPaint.top)};
    // The source rect is m_rcPaint in item coordinates. For item (100,50)-(300,150) and paint
    // (150,60)-(200,100), part is (50,10)-(100,50), drawn at (150,60).
    const D2D1_RECT_F part = ToRectF({m_rcPaint.left - m_rcItem.left, m_rcPaint.top - m_rcItem.top,
                                      m_rcPaint.right - m_rcItem.left, m_rcPaint.bottom - m_rcItem.top});
    state->deviceContext->DrawImage(m_blurredBackdrop.picture.Get(), &at, &part, D2D1_INTERPOLATION_MODE_LINEAR,
                                    D2D1_COMPOSITE_MODE_SOURCE_OVER);
}

void CControlUI::PaintDirect2DBorder(HDC dc, uint32_t color) {
    const RECT& w = m_rcBorderSize;
    if (w.left <= 0 && w.top <= 0 && w.right <= 0 && w.bottom <= 0) return;
    // Looked up within the mask, unlike PaintDirect2D, so DrawBorder can reach this path directly.
    D2DRenderState* state = CWindowManagerUI::FindRenderStateWithinMask(dc);
    if (state == nullptr || color == 0 || m_pManager == nullptr) return;
    color = ApplyHslToColor(color);
    // The colour's alpha is scaled by the control's alpha. Colour alpha 200 with m_alpha 128 gives
    // 200*128/255 = 100 in integer division.
    const uint32_t alpha = (color >> 24) * m_alpha / 255;
    const ComPtr<ID2D1SolidColorBrush> brush = m_pManager->GetSolidBrush((alpha << 24) | (color & 0x00FFFFFF));
    if (!brush) return;
    ID2D1DeviceContext* target = state->deviceContext.Get();
    const ComPtr<ID2D1StrokeStyle> stroke = GetStrokeStyle(m_nBorderStyle);
    const bool uniform = w.top == w.left && w.right == w.left && w.bottom == w.left;
    const RECT& r = m_rcItem;
    const auto sides = [&] {
        const auto line = [&](float x1, float y1, float x2, float y2, int width) {
            target->DrawLine({x1, y1}, {x2, y2}, brush.Get(), static_cast<float>(width), stroke.Get());
        };
        // Each line is centred half its width inside its edge: a left width of 4 at x 10 gives a
        // line at x 12 covering 10 to 14. Top and bottom lines run between the side borders, so
        // corners are not drawn twice.
        if (w.left > 0) line(r.left + w.left / 2.0f, r.top, r.left + w.left / 2.0f, r.bottom, w.left);
        if (w.top > 0) line(r.left + w.left, r.top + w.top / 2.0f, r.right - w.right, r.top + w.top / 2.0f, w.top);
        if (w.right > 0) line(r.right - w.right / 2.0f, r.top, r.right - w.right / 2.0f, r.bottom, w.right);
        if (w.bottom > 0) {
            line(r.left + w.left, r.bottom - w.bottom / 2.0f, r.right - w.right, r.bottom - w.bottom / 2.0f, w.bottom);
        }
    };
    // A geometry is requested only for shaped or uniform borders. Others are drawn as separate
    // lines.
    ID2D1Geometry* geometry = m_nClipShape != 0 || uniform ? GetBorderGeometry() : nullptr;
    const auto outline = [&] { target->DrawGeometry(geometry, brush.Get(), static_cast<float>(w.left), stroke.Get()); };
    // A rounded outline inset by half its width lies inside the rounded shape
    // it strokes, so the control's clip layer need not be made for it.
    if (m_nClipShape == 1 && geometry != nullptr && state->manager && state->manager->DrawWithinDeferredMask(outline)) {
        return;
    }
    if (state->manager) state->manager->RealizeDeferred();
    // An unshaped border with unequal widths is always drawn as lines.
    if (m_nClipShape == 0 && !uniform) {
        sides();
        return;
    }
    if (w.left <= 0) return;
    if (geometry != nullptr) {
        outline();
    } else if (!uniform || m_nClipShape != 0) {
        sides();
    } else {
        const float half = w.left / 2.0f;
        target->DrawRectangle({r.left + half, r.top + half, r.right - half, r.bottom - half}, brush.Get(),
                              static_cast<float>(w.left), stroke.Get());
    }
}

// Always returns true. With Direct2D only the sequence is drawn, because PaintDirect2D draws the
// border.
bool CControlUI::DoPaint(HDC dc, const RECT& /*paint*/, CControlUI* /*stopControl*/) {
    if (m_pManager != nullptr && m_pManager->IsD2DEnabled()) {
        PaintSequence(dc);
        return true;
    }
    // Either radius being positive sends the sequence and border through the canvas's rounded
    // clip. The callback receives this control and dc through a pair that lives on the stack for
    // the call.
    if ((m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) && Canvas() != nullptr) {
        std::pair<CControlUI*, HDC> context(this, dc);
        Canvas()->WithRoundedClip(
            dc, m_rcPaint, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
            [](void* context) {
                auto* self = static_cast<std::pair<CControlUI*, HDC>*>(context);
                self->first->PaintSequence(self->second);
                self->first->PaintBorder(self->second);
            },
            &context);
        return true;
    }
    PaintSequence(dc);
    PaintBorder(dc);
    return true;
}

// The order is the stacking order: each step draws over the ones before it.
void CControlUI::PaintSequence(HDC dc) {
    PaintBkColor(dc);
    PaintStatusColor(dc);
    PaintBkImage(dc);
    PaintStatusImage(dc);
    PaintText(dc);
}

const RECT& CControlUI::GetPaintRect() const {
    return m_rcPaint;
}

void CControlUI::PaintBkColor(HDC dc) {
    if (m_dwBackColor == 0 || Canvas() == nullptr) return;
    const uint32_t first = ApplyHslToColor(m_dwBackColor);
    if (m_dwBackColor2 == 0) {
        // An opaque colour (alpha byte 0xFF) fills only the paint rect, while a translucent one
        // fills the whole item rect.
        Canvas()->FillColor(dc, first >= 0xFF000000 ? m_rcPaint : m_rcItem, first);
        return;
    }
    const uint32_t second = ApplyHslToColor(m_dwBackColor2);
    // With a third colour, the item splits at its vertical middle into two gradients: top 0 and
    // bottom 101 give middle 50.
    if (m_dwBackColor3 != 0) {
        const int middle = (m_rcItem.top + m_rcItem.bottom) / 2;
        RECT upper = m_rcItem;
        upper.bottom = middle;
        RECT lower = m_rcItem;
        lower.top = middle;
        Canvas()->FillGradient(dc, upper, first, second, true, 8);
        Canvas()->FillGradient(dc, lower, second, ApplyHslToColor(m_dwBackColor3), true, 8);
        return;
    }
    Canvas()->FillGradient(dc, m_rcItem, first, second, true, 16);
}

// The background image is skipped whenever a background colour is set.
void CControlUI::PaintBkImage(HDC dc) {
    if (m_dwBackColor != 0) return;
    DrawImage(dc, m_bkImage);
}

void CControlUI::PaintStatusImage(HDC /*dc*/) {}

void CControlUI::PaintStatusColor(HDC /*dc*/) {}

void CControlUI::PaintText(HDC /*dc*/) {}

void GdiplusImageDeleter::operator()(Gdiplus::Image* image) const {
    delete image;
}

// The GDI+ flag picks the GDI+ path. Otherwise the canvas draws with both the item rect and the
// paint rect.
void CControlUI::DrawImage(HDC dc, ImageDrawInfo& info) {
    if (m_bGdiplusDraw) {
        DrawImageWithGdiPlus(dc, info);
        return;
    }
    if (Canvas() != nullptr) Canvas()->PaintImage(dc, m_pManager, m_rcItem, m_rcPaint, info);
}

void CControlUI::DrawImageWithGdiPlus(HDC dc, const ImageDrawInfo& info) {
    if (info.attributeString.IsEmpty() || !StartGdiPlus()) return;
    // Loaded once and kept (a file that cannot be read is not tried again); another
    // file replaces it.
    if (m_gdiplusImageFile != info.attributeString.GetData()) {
        m_gdiplusImage.reset(Gdiplus::Image::FromFile(info.attributeString.GetData()));
        m_gdiplusImageFile = info.attributeString;
        if (m_gdiplusImage && m_gdiplusImage->GetLastStatus() != Gdiplus::Ok) m_gdiplusImage.reset();
    }
    if (dc == nullptr || !m_gdiplusImage) return;
    Gdiplus::Graphics graphics(dc);
    if (graphics.GetLastStatus() != Gdiplus::Ok) return;
    // The image is stretched to the whole item rect. The paint rect is not used.
    graphics.DrawImage(m_gdiplusImage.get(), static_cast<INT>(m_rcItem.left), static_cast<INT>(m_rcItem.top),
                       static_cast<INT>(m_rcItem.right - m_rcItem.left),
                       static_cast<INT>(m_rcItem.bottom - m_rcItem.top));
}

uint32_t CControlUI::GetBorderColor() const {
    return m_dwBorderColor;
}

void CControlUI::DoPostPaint(HDC /*dc*/, const RECT& /*paint*/) {
    OnPostPaint(this);
}

void CControlUI::PaintBorder(HDC dc) {
    if (m_rcBorderSize.left <= 0 || (m_dwBorderColor == 0 && m_dwFocusBorderColor == 0)) return;
    // The focus colour is used while focused and set, otherwise the normal colour.
    PaintBorderShape(dc, (IsFocused() && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor);
}

void CControlUI::DrawBorder(HDC dc, uint32_t color) {
    // While focused, the focus border shows instead.
    if (color == 0 || (IsFocused() && m_dwFocusBorderColor != 0)) return;
    // On a dc with a Direct2D render state, the border goes through the Direct2D path.
    if (CWindowManagerUI::FindRenderState(dc) != nullptr) {
        PaintDirect2DBorder(dc, color);
        return;
    }
    PaintBorderShape(dc, color);
}

// Corner radii take priority and use only the left width. Equal widths give one rectangle.
// Otherwise four lines are drawn.
void CControlUI::PaintBorderShape(HDC dc, uint32_t color) {
    ICanvasLink* canvas = Canvas();
    if (canvas == nullptr) return;
    color = ApplyHslToColor(color);
    const RECT& w = m_rcBorderSize;
    const RECT& r = m_rcItem;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
        canvas->DrawRoundRect(dc, r, w.left, m_cxyBorderRound.cx, m_cxyBorderRound.cy, color, m_nBorderStyle);
        return;
    }
    if (w.top == w.left && w.right == w.left && w.bottom == w.left) {
        canvas->DrawRect(dc, r, w.left, color, m_nBorderStyle);
        return;
    }
    // The offset halves in integers: a left width of 3 at x 10 places the line at x 11. The left
    // line is drawn even when that width is zero.
    canvas->DrawLine(dc, {r.left + w.left / 2, r.top, r.left + w.left / 2, r.bottom}, w.left, color, m_nBorderStyle);
    if (w.top > 0) {
        canvas->DrawLine(dc, {r.left + w.left, r.top + w.top / 2, r.right - w.right, r.top + w.top / 2}, w.top, color,
                         m_nBorderStyle);
    }
    if (w.right > 0) {
        canvas->DrawLine(dc, {r.right - w.right / 2, r.top, r.right - w.right / 2, r.bottom}, w.right, color,
                         m_nBorderStyle);
    }
    if (w.bottom > 0) {
        canvas->DrawLine(dc, {r.left + w.left, r.bottom - w.bottom / 2, r.right - w.right, r.bottom - w.bottom / 2},
                         w.bottom, color, m_nBorderStyle);
    }
}

}  // namespace Weft
