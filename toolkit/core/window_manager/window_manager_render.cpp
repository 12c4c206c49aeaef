#include <utility>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

D2DRenderState* CWindowManagerUI::FindRenderState(HDC dc) {
    D2DRenderState* state = D2DRenderStateRegistration::Find(dc);
    if (state != nullptr && state->manager) state->manager->RealizeDeferred();
    return state;
}

D2DRenderState* CWindowManagerUI::FindRenderStateWithinMask(HDC dc) {
    return D2DRenderStateRegistration::Find(dc);
}

ComPtr<ID2D1DCRenderTarget> CWindowManagerUI::GetDCRenderTarget() {
    if (!m_dcRenderTarget) m_dcRenderTarget = CreateWindowRenderTarget();
    return m_dcRenderTarget;
}

ComPtr<ID2D1DeviceContext> CWindowManagerUI::GetDeviceContext() {
    if (m_deviceContext) return m_deviceContext;
    const ComPtr<ID2D1DCRenderTarget> target = GetDCRenderTarget();
    if (target) target.As(&m_deviceContext);
    return m_deviceContext;
}

ComPtr<ID2D1SolidColorBrush> CWindowManagerUI::GetSolidBrush(uint32_t argb) {
    const auto found = m_brushes.find(argb);
    if (found != m_brushes.end()) return found->second;
    const ComPtr<ID2D1DCRenderTarget> target = GetDCRenderTarget();
    if (!target) return nullptr;
    const D2D1_COLOR_F color = {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                                static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                                static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(target->CreateSolidColorBrush(color, &brush))) return nullptr;
    m_brushes.emplace(argb, brush);
    return brush;
}

ComPtr<ID2D1Bitmap1> CWindowManagerUI::AcquireLayer(ID2D1DeviceContext* deviceContext, D2D1_SIZE_U size) {
    while (!m_layerPool.empty()) {
        ComPtr<ID2D1Bitmap1> layer = std::move(m_layerPool.back());
        m_layerPool.pop_back();
        const D2D1_SIZE_U pooled = layer->GetPixelSize();
        if (pooled.width == size.width && pooled.height == size.height) return layer;
    }
    return CreateTargetBitmap(deviceContext, size);
}

void CWindowManagerUI::ReleaseLayer(ComPtr<ID2D1Bitmap1> layer) {
    if (layer) m_layerPool.push_back(std::move(layer));
}

void CWindowManagerUI::CacheSvgBitmap(const CWeftString& key, ComPtr<ID2D1Bitmap1> bitmap) {
    if (key.IsEmpty() || !bitmap) return;
    m_svgBitmaps[key] = std::move(bitmap);
}

ComPtr<ID2D1Bitmap1> CWindowManagerUI::FindSvgBitmap(const CWeftString& key) const {
    const auto found = m_svgBitmaps.find(key);
    return found == m_svgBitmaps.end() ? nullptr : found->second;
}

void CWindowManagerUI::CachePicture(const CWeftString& key, ComPtr<ID2D1Bitmap1> picture, ComPtr<IUnknown> source) {
    if (key.IsEmpty() || !picture) return;
    const D2D1_SIZE_U size = picture->GetPixelSize();
    const UINT32 pixels = size.width * size.height;
    if (pixels > kMostCachedPicturePixels) return;
    // Pictures of many sizes (a window being resized) would otherwise pile up.
    constexpr UINT32 kBudgetPixels = 64 * kMostCachedPicturePixels;
    if (m_cachedPicturePixels + pixels > kBudgetPixels) {
        m_pictures.clear();
        m_cachedPicturePixels = 0;
    }
    if (m_pictures.insert_or_assign(key, CachedPicture{std::move(picture), std::move(source)}).second) {
        m_cachedPicturePixels += pixels;
    }
}

ComPtr<ID2D1Bitmap1> CWindowManagerUI::FindPicture(const CWeftString& key) const {
    const auto found = m_pictures.find(key);
    return found == m_pictures.end() ? nullptr : found->second.picture;
}

void CWindowManagerUI::ReleaseDeviceResources() {
    ReleaseWindowDeviceResources();
    ReleaseImageBitmaps(true);
}

void CWindowManagerUI::ReleaseWindowDeviceResources() {
    m_passBitmap.Reset();
    m_pictures.clear();
    m_cachedPicturePixels = 0;
    m_layerPool.clear();
    m_svgBitmaps.clear();
    m_brushes.clear();
    m_deviceContext.Reset();
    m_dcRenderTarget.Reset();
    ReleaseControlDeviceResources(m_pRoot);
    ReleaseImageBitmaps(false);
}

bool CWindowManagerUI::RunDirect2DPass(HDC dc, const RECT& client, const RECT& paint, const PaintContent& content) {
    return RunPass(dc, client, paint, content, m_passBitmap);
}

bool CWindowManagerUI::RunPass(HDC dc,
                               const RECT& client,
                               const RECT& paint,
                               const PaintContent& content,
                               ComPtr<ID2D1Bitmap1>& passBitmap) {
    CHECK_ON_MAIN_THREAD();
    if (DrawPass(dc, client, paint, content, passBitmap)) return true;
    ReleaseDeviceResources();
    return false;
}

bool CWindowManagerUI::DrawPass(HDC dc,
                                const RECT& client,
                                const RECT& paint,
                                const PaintContent& content,
                                ComPtr<ID2D1Bitmap1>& passBitmap) {
    // The render target is bound to the paint rectangle alone: Wine's rewrites all it is
    // bound to, so a binding to the whole client area copied the whole window each frame.
    RECT copied = {};
    if (!::IntersectRect(&copied, &paint, &client)) return true;
    const ComPtr<ID2D1DCRenderTarget> target = GetDCRenderTarget();
    const ComPtr<ID2D1DeviceContext> deviceContext = GetDeviceContext();
    if (!target || !deviceContext || FAILED(target->BindDC(dc, &copied))) return false;

    const int width = client.right - client.left > 1 ? client.right - client.left : 1;
    const int height = client.bottom - client.top > 1 ? client.bottom - client.top : 1;
    const D2D1_SIZE_U size = {static_cast<UINT32>(width), static_cast<UINT32>(height)};
    if (passBitmap) {
        const D2D1_SIZE_U kept = passBitmap->GetPixelSize();
        if (kept.width != size.width || kept.height != size.height) passBitmap.Reset();
    }

    target->BeginDraw();
    ComPtr<ID2D1Image> dcTarget;
    deviceContext->GetTarget(&dcTarget);
    // A pass over the whole client area draws straight onto the DC's own surface: under
    // Wine every bitmap drawn through costs a draw per control more, and nothing outside
    // the paint rectangle need be kept. A partial pass draws into the kept pass bitmap,
    // whose paint rectangle then replaces what the DC shows there.
    ComPtr<ID2D1Bitmap1> drawing;
    if (::EqualRect(&copied, &client)) dcTarget.As(&drawing);
    const bool throughPassBitmap = !drawing;
    if (throughPassBitmap) {
        if (!passBitmap) passBitmap = CreateTargetBitmap(deviceContext.Get(), size);
        if (!passBitmap) {
            target->EndDraw();
            return false;
        }
        drawing = passBitmap;
        deviceContext->SetTarget(passBitmap.Get());
    }
    deviceContext->SetTransform(D2D1_MATRIX_3X2_F{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    deviceContext->PushAxisAlignedClip(ToRectF(paint), D2D1_ANTIALIAS_MODE_ALIASED);
    deviceContext->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.0f});
    deviceContext->PopAxisAlignedClip();
    {
        D2DRenderState state;
        state.deviceContext = deviceContext;
        state.target = drawing;
        state.manager = std::make_shared<CD2DRenderStateManager>(deviceContext, this);
        state.width = width;
        state.height = height;
        state.dc = dc;
        const D2DRenderStateRegistration registration(&state);
        // Only the paint rectangle changes: outside it the pass bitmap keeps the picture
        // that translucent controls were already drawn into.
        state.manager->PushClipRect(ToRectF(paint), D2D1_ANTIALIAS_MODE_ALIASED);
        if (content) content(registration.key(), paint);
        state.manager->PopClip();
    }
    deviceContext->SetTarget(dcTarget.Get());
    if (throughPassBitmap) {
        // The DC gets the paint rectangle from the pass bitmap, replacing what it held there.
        deviceContext->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.0f});
        const D2D1_RECT_F source = ToRectF(copied);
        const D2D1_RECT_F destination = {0.0f, 0.0f, source.right - source.left, source.bottom - source.top};
        deviceContext->DrawBitmap(passBitmap.Get(), &destination, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                                  &source, nullptr);
    }
    const bool drawn = SUCCEEDED(target->EndDraw());
    // Layers are target-sized: an idle window holds none of them.
    m_layerPool.clear();
    return drawn;
}

}  // namespace Weft
