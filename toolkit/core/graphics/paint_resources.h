#pragma once

#include <d2d1_1.h>

#include <wrl/client.h>

namespace Weft {

// What drawing borrows from the window it paints: the window's Direct2D device
// context and its pool of layer bitmaps. The window manager lends them, so that an
// image record or a clip stack needs no more of the manager than this. UI thread only.
class IPaintResourcesUI {
public:
    // A reference of its own; null when the context cannot be made.
    virtual Microsoft::WRL::ComPtr<ID2D1DeviceContext> GetDeviceContext() = 0;
    // Layer bitmaps of the given size, pooled for one pass: the pool drops
    // other sizes and is emptied when the pass ends.
    virtual Microsoft::WRL::ComPtr<ID2D1Bitmap1> AcquireLayer(ID2D1DeviceContext* deviceContext, D2D1_SIZE_U size) = 0;
    virtual void ReleaseLayer(Microsoft::WRL::ComPtr<ID2D1Bitmap1> layer) = 0;

protected:
    ~IPaintResourcesUI() = default;
};

}  // namespace Weft
