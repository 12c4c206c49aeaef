#pragma once

#include <windows.h>

#include <d2d1_1.h>
#include <dwrite.h>

#include <cstdint>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

// The layers of a text with effects (glow, shadow, outline, the text) on a
// Direct2D device context, with a text format already styled.
void DrawTextEffectsDirect2D(ID2D1DeviceContext* context,
                             IDWriteTextFormat* format,
                             const RECT& rect,
                             const CWeftString& text,
                             uint32_t color,
                             const TextEffects& effects);

// The same layers through GDI+ on a GDI DC (glow, outline, shadow, the text).
void DrawTextEffectsGdiPlus(HDC dc,
                            HFONT font,
                            const RECT& rect,
                            const CWeftString& text,
                            uint32_t color,
                            UINT style,
                            const TextEffects& effects);

}  // namespace Weft
