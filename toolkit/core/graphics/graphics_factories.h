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

// Under Wine the process's first Direct2D render target and its first drawing take
// seconds (the GL renderer starts and compiles its shaders). This makes the render target
// the first window will draw through, and draws with it once, on a thread of its own
// while start-up goes on; the next use of the Direct2D factory waits for it to end.
// After InitDirect2D; a call while a warm-up runs, or its target waits, does nothing.
void StartDirect2DWarmUp();
// A window's render target: premultiplied, GDI-compatible, ClearType text and
// antialiased edges. The first after the warm-up is the one it made. Null on failure.
Microsoft::WRL::ComPtr<ID2D1DCRenderTarget> CreateWindowRenderTarget();

// The shared stroke style of a dash style: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot (GDI pen style numbers). Flat caps, miter joins. Null for
// any other number or when creation fails.
Microsoft::WRL::ComPtr<ID2D1StrokeStyle> GetStrokeStyle(int dashStyle);

}  // namespace Weft
