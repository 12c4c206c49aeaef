#pragma once

#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <wrl/client.h>

namespace Weft {

// The process's Direct2D, DirectWrite and WIC factories. Each getter creates its
// factory on first use and again after a failure, and hands out a reference of
// its own (null when creation fails). UI thread only: the Direct2D factory is
// single-threaded, and the slots take no lock. COM must be initialised first.
Microsoft::WRL::ComPtr<ID2D1Factory> GetD2DFactory();
Microsoft::WRL::ComPtr<IDWriteFactory> GetDWriteFactory();
Microsoft::WRL::ComPtr<IWICImagingFactory> GetWICFactory();

// True when all three factories exist; fills the empty slots otherwise (after
// dropping whatever the slots and the stroke-style cache held).
bool InitDirect2D();
void ReleaseDirect2D();

// The shared stroke style of a dash style: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot (GDI pen style numbers). Flat caps, miter joins. Null for
// any other number or when creation fails.
Microsoft::WRL::ComPtr<ID2D1StrokeStyle> GetStrokeStyle(int dashStyle);

}  // namespace Weft
