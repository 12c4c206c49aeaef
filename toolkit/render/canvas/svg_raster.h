#pragma once

#include <windows.h>

#include <d2d1_1.h>
#include <objidl.h>

#include <cstddef>

#include <wrl/client.h>

#include "toolkit/core/graphics/render_state.h"

namespace Weft {

// An SVG document drawn into a new `width` x `height` target bitmap of the render
// state's device, the document's view box fitted into it; null without a device context,
// bytes or size, where Direct2D has no SVG support (Wine), or when the document cannot be
// read or drawn. UI thread only.
Microsoft::WRL::ComPtr<ID2D1Bitmap1> RasterizeSvg(D2DRenderState* state,
                                                  const void* bytes,
                                                  size_t size,
                                                  int width,
                                                  int height);

// A stream over a copy of the bytes in movable global memory, freed with the stream; null
// for no bytes or when memory runs out.
Microsoft::WRL::ComPtr<IStream> CreateStreamFromBytes(const void* bytes, size_t size);

}  // namespace Weft
