/*
 * Rasterizes SVG bytes into a new bitmap: the bytes are copied into a global-memory stream, parsed
 * by an SVG-capable device context taken from a compatible render target, and drawn once into a
 * target bitmap made by that same context. RasterizeSvg chains the helpers in that order and
 * returns null at the first step that fails. The context's target and transform are saved before
 * the draw and put back after EndDraw, whether or not EndDraw succeeds.
 */
#include "toolkit/render/canvas/svg_raster.h"

#include <string.h>

#include "toolkit/render/canvas/d2d_svg_interfaces.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// The SVG-capable device context of the state's device. A compatible render target gives
// a context of its own, so the document draws outside the paint pass's BeginDraw and its
// bitmap is still usable by the pass.
ComPtr<ID2D1DeviceContext5> SvgDeviceContext(ID2D1DeviceContext* deviceContext, int width, int height) {
    const D2D1_SIZE_F size = {static_cast<float>(width), static_cast<float>(height)};
    const D2D1_SIZE_U pixels = {static_cast<UINT32>(width), static_cast<UINT32>(height)};
    const D2D1_PIXEL_FORMAT format = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    ComPtr<ID2D1BitmapRenderTarget> compatible;
    ComPtr<ID2D1DeviceContext> context;
    ComPtr<ID2D1DeviceContext5> svgContext;
    // A failure at any step, including a context that does not offer ID2D1DeviceContext5, gives
    // null rather than a partly usable context.
    if (FAILED(deviceContext->CreateCompatibleRenderTarget(&size, &pixels, &format,
                                                           D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, &compatible)) ||
        FAILED(compatible.As(&context)) || FAILED(context.As(&svgContext))) {
        return nullptr;
    }
    return svgContext;
}

// The document with its own size dropped, so that its view box fills the viewport.
ComPtr<ID2D1SvgDocument> ReadDocument(ID2D1DeviceContext5* context, const void* bytes, size_t size, D2D1_SIZE_F fit) {
    const ComPtr<IStream> stream = CreateStreamFromBytes(bytes, size);
    ComPtr<ID2D1SvgDocument> document;
    // The document is created with a placeholder 1x1 viewport; the real viewport is set only after
    // the root's size attributes are gone.
    if (!stream || FAILED(context->CreateSvgDocument(stream.Get(), D2D1_SIZE_F{1.0f, 1.0f}, &document))) return nullptr;
    ComPtr<ID2D1SvgElement> root;
    document->GetRoot(&root);
    if (root) {
        // Without these attributes the root's size follows the viewport, so a 24x24 view box is
        // scaled into a 48x48 viewport rather than drawn at 24x24.
        root->RemoveAttribute(L"width");
        root->RemoveAttribute(L"height");
    }
    if (FAILED(document->SetViewportSize(fit))) return nullptr;
    return document;
}

}  // namespace

ComPtr<ID2D1Bitmap1> RasterizeSvg(D2DRenderState* state, const void* bytes, size_t size, int width, int height) {
    if (state == nullptr || !state->deviceContext || bytes == nullptr || size == 0 || width < 1 || height < 1) {
        return nullptr;
    }
    const ComPtr<ID2D1DeviceContext5> context = SvgDeviceContext(state->deviceContext.Get(), width, height);
    if (!context) return nullptr;
    const ComPtr<ID2D1SvgDocument> document =
        ReadDocument(context.Get(), bytes, size, {static_cast<float>(width), static_cast<float>(height)});
    // The bitmap comes from the same context that parsed the document, so that context can take it
    // as its target.
    const ComPtr<ID2D1Bitmap1> bitmap =
        document ? CreateTargetBitmap(context.Get(), {static_cast<UINT32>(width), static_cast<UINT32>(height)})
                 : nullptr;
    if (!bitmap) return nullptr;
    ComPtr<ID2D1Image> savedTarget;
    D2D1_MATRIX_3X2_F savedTransform;
    context->GetTarget(&savedTarget);
    context->GetTransform(&savedTransform);
    const D2D1_MATRIX_3X2_F identity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    const D2D1_COLOR_F transparent = {0.0f, 0.0f, 0.0f, 0.0f};
    context->SetTarget(bitmap.Get());
    // Identity, so viewport units map one to one onto the bitmap's pixels, whatever transform the
    // context carried before.
    context->SetTransform(&identity);
    context->BeginDraw();
    // Pixels the document leaves unpainted come out fully transparent.
    context->Clear(&transparent);
    context->DrawSvgDocument(document.Get());
    const HRESULT drawn = context->EndDraw(nullptr, nullptr);
    context->SetTarget(savedTarget.Get());
    context->SetTransform(&savedTransform);
    // A failed EndDraw discards the bitmap even though it was already created and drawn into.
    return SUCCEEDED(drawn) ? bitmap : nullptr;
}

ComPtr<IStream> CreateStreamFromBytes(const void* bytes, size_t size) {
    if (bytes == nullptr || size == 0) return nullptr;
    // Movable memory, because CreateStreamOnHGlobal takes the handle; the lock below only supplies
    // an address to copy into.
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) return nullptr;
    void* copy = ::GlobalLock(memory);
    if (copy == nullptr) {
        ::GlobalFree(memory);
        return nullptr;
    }
    memcpy(copy, bytes, size);
    ::GlobalUnlock(memory);
    ComPtr<IStream> stream;
    // The stream frees the memory when it goes; until it exists, the memory is ours.
    if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, &stream))) {
        ::GlobalFree(memory);
        return nullptr;
    }
    return stream;
}

}  // namespace Weft
