#pragma once

#include <windows.h>

#include <d2d1.h>

#include <cstdint>

#include <wrl/client.h>

namespace Weft {

// A 0xAARRGGBB colour as Direct2D takes it.
D2D1_COLOR_F ToColorF(uint32_t color);

// A two-stop gradient (gamma 2.2, clamped) from `first` at `start` to `second` at `end`; null on failure.
Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> CreateTwoColorGradient(ID2D1RenderTarget* target,
                                                                        uint32_t first,
                                                                        uint32_t second,
                                                                        D2D1_POINT_2F start,
                                                                        D2D1_POINT_2F end);

}  // namespace Weft
