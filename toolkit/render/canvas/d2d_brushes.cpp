/*
 * Turns packed 0xAARRGGBB colours into Direct2D colours and builds two-stop linear gradient
 * brushes from them.
 */
#include "toolkit/render/canvas/d2d_brushes.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

D2D1_COLOR_F ToColorF(uint32_t color) {
    // Each channel is divided by 255, with alpha from the top byte: 0x80FF0000 gives red 1, green
    // 0, blue 0 and alpha about 0.5. A colour with a zero top byte is fully transparent.
    return {static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
            static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f};
}

ComPtr<ID2D1LinearGradientBrush> CreateTwoColorGradient(ID2D1RenderTarget* target,
                                                        uint32_t first,
                                                        uint32_t second,
                                                        D2D1_POINT_2F start,
                                                        D2D1_POINT_2F end) {
    const D2D1_GRADIENT_STOP stops[2] = {{0.0f, ToColorF(first)}, {1.0f, ToColorF(second)}};
    ComPtr<ID2D1GradientStopCollection> collection;
    // Clamp mode paints the first colour before start and the second past end.
    if (FAILED(target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection))) {
        return nullptr;
    }
    const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line = {start, end};
    ComPtr<ID2D1LinearGradientBrush> brush;
    // A failure at either step returns null, which callers must check.
    if (FAILED(target->CreateLinearGradientBrush(&line, nullptr, collection.Get(), &brush))) return nullptr;
    return brush;
}

}  // namespace Weft
