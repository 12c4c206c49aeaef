/*
 * Holds the Direct2D objects one window manager draws with, and runs single draw passes over them.
 * The DC render target is made on first use, and the device context, brushes, pooled layers, SVG
 * bitmaps and pictures all come from it. ReleaseWindowDeviceResources therefore drops them
 * together, along with the controls' device objects and image bitmaps. RunDirect2DPass wraps
 * DrawPass, so a failed pass releases everything and the next pass builds it afresh. During a pass
 * a D2DRenderState is registered under a key HDC, and controls handed that key reach the state
 * through FindRenderState.
 */
#include <algorithm>
#include <utility>

#include "foundation/task/main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

D2DRenderState* CWindowManagerUI::FindRenderState(HDC dc) {
    D2DRenderState* state = D2DRenderStateRegistration::Find(dc);
    // The lookup also lets the state's manager realise deferred work first;
    // FindRenderStateWithinMask skips that step.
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
    // The device context is reached from the render target through QueryInterface, and stays null
    // when the target doesn't provide it.
    if (target) target.As(&m_deviceContext);
    return m_deviceContext;
}

ComPtr<ID2D1SolidColorBrush> CWindowManagerUI::GetSolidBrush(uint32_t argb) {
    // Brushes are cached by their ARGB value and live until device resources are released.
    const auto found = m_brushes.find(argb);
    if (found != m_brushes.end()) return found->second;
    const ComPtr<ID2D1DCRenderTarget> target = GetDCRenderTarget();
    if (!target) return nullptr;
    // ARGB to floats, each channel over 255: an alpha byte of 128 gives about 0.5.
    const D2D1_COLOR_F color = {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                                static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                                static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(target->CreateSolidColorBrush(color, &brush))) return nullptr;
    m_brushes.emplace(argb, brush);
    return brush;
}

ComPtr<ID2D1Bitmap1> CWindowManagerUI::AcquireLayer(ID2D1DeviceContext* deviceContext, D2D1_SIZE_U size) {
    // Pooled layers are popped until one has the exact size; mismatched ones are dropped on the
    // way, and with none left a new target bitmap is made.
    while (!m_layerPool.empty()) {
        ComPtr<ID2D1Bitmap1> layer = std::move(m_layerPool.back());
        m_layerPool.pop_back();
        const D2D1_SIZE_U pooled = layer->GetPixelSize();
        if (pooled.width == size.width && pooled.height == size.height) return layer;
    }
    return CreateTargetBitmap(deviceContext, size);
}

void CWindowManagerUI::ReleaseLayer(ComPtr<ID2D1Bitmap1> layer) {
    // A returned layer stays pooled only until the end of the current DrawPass.
    if (layer) m_layerPool.push_back(std::move(layer));
}

void CWindowManagerUI::CacheSvgBitmap(const CWeftString& key, ComPtr<ID2D1Bitmap1> bitmap) {
    if (key.IsEmpty() || !bitmap) return;
    // A later bitmap under the same key replaces the earlier one.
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
    // A picture above kMostCachedPicturePixels is never cached; once the cached total would pass
    // 64 times that limit, the whole cache is emptied before inserting.
    if (pixels > kMostCachedPicturePixels) return;
    // Pictures of many sizes (a window being resized) would otherwise pile up.
    constexpr UINT32 kBudgetPixels = 64 * kMostCachedPicturePixels;
    if (m_cachedPicturePixels + pixels > kBudgetPixels) {
        m_pictures.clear();
        m_cachedPicturePixels = 0;
    }
    // Pixels are added only when the key is new; replacing a picture leaves the total as it was.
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
    CHECK_ON_MAIN_THREAD();
    if (DrawPass(dc, client, paint, content)) return true;
    // On failure every device resource is dropped, so the next pass starts from new objects.
    ReleaseDeviceResources();
    return false;
}

bool CWindowManagerUI::DrawPass(HDC dc, const RECT& client, const RECT& paint, const PaintContent& content) {
    // The render target is bound to the paint rectangle alone: Wine's rewrites all it is
    // bound to, so a binding to the whole client area copied the whole window each frame.
    RECT bound = {};
    // A paint rectangle outside the client area draws nothing and counts as success.
    if (!::IntersectRect(&bound, &paint, &client)) return true;
    const ComPtr<ID2D1DCRenderTarget> target = GetDCRenderTarget();
    const ComPtr<ID2D1DeviceContext> deviceContext = GetDeviceContext();
    if (!target || !deviceContext || FAILED(target->BindDC(dc, &bound))) return false;

    target->BeginDraw();
    ComPtr<ID2D1Image> dcTarget;
    deviceContext->GetTarget(&dcTarget);
    ComPtr<ID2D1Bitmap1> drawing;
    // The bitmap behind the device context's target becomes the state's target for the controls.
    dcTarget.As(&drawing);
    // The controls draw in client coordinates straight onto the DC's own surface, moved
    // onto the bound rectangle: every pixel of it is the pass's anyway, and under Wine a
    // small repaint drawn through a bitmap and copied back cost about 40 % more CPU.
    deviceContext->SetTransform(
        D2D1_MATRIX_3X2_F{1.0f, 0.0f, 0.0f, 1.0f, -static_cast<float>(bound.left), -static_cast<float>(bound.top)});
    // The bound area starts fully transparent on each pass.
    deviceContext->Clear(D2D1_COLOR_F{0.0f, 0.0f, 0.0f, 0.0f});
    {
        D2DRenderState state;
        state.deviceContext = deviceContext;
        state.target = drawing;
        state.manager = std::make_shared<CD2DRenderStateManager>(deviceContext, this);
        // Width and height are at least 1, even for an empty client area.
        state.width = std::max(1, static_cast<int>(client.right - client.left));
        state.height = std::max(1, static_cast<int>(client.bottom - client.top));
        state.dc = dc;
        const D2DRenderStateRegistration registration(&state);
        // Content is clipped to the bound rectangle, and the clip is popped before the state's
        // scope ends and before EndDraw.
        state.manager->PushClipRect(ToRectF(bound), D2D1_ANTIALIAS_MODE_ALIASED);
        // Controls receive the registration's key, not `dc`, and look the state up through it.
        if (content) content(registration.key(), paint);
        state.manager->PopClip();
    }
    const bool drawn = SUCCEEDED(target->EndDraw());
    // Layers are target-sized: an idle window holds none of them.
    m_layerPool.clear();
    return drawn;
}

}  // namespace Weft
