#pragma once

#include <windows.h>

#include "toolkit/core/graphics/memory_surface.h"

namespace Weft {

struct D2DRenderState;

// Gives GDI drawing (BitBlt, GDI+, an OLE object's Draw) a real DC over a
// rectangle of the paint pass, in client coordinates. In a GDI pass that is
// the pass's own DC. In a Direct2D pass the pass's "DC" is only a key, so the
// scope hands out a 32-bit DIB of the rectangle instead and draws it into the
// pass as a bitmap when it ends. UI thread only.
class CGdiDrawScope {
public:
    enum class Content {
        // The drawing covers the rectangle (a snapshot, an image frame).
        kOpaque,
        // Text and shapes on nothing: only what GDI wrote shows.
        kOnTransparent,
    };

    CGdiDrawScope(HDC dc, const RECT& rect, Content content);
    ~CGdiDrawScope();
    CGdiDrawScope(const CGdiDrawScope&) = delete;
    CGdiDrawScope& operator=(const CGdiDrawScope&) = delete;

    // Null when the rectangle is empty or the DIB cannot be made.
    HDC Dc() const;

private:
    HDC m_dc;
    RECT m_rect;
    Content m_content;
    D2DRenderState* m_state = nullptr;
    CMemorySurface m_surface;
};

}  // namespace Weft
