#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/core/image/image_draw_info.h"

namespace Weft {

class CWindowManagerUI;

// The drawing functions with which the control base and the window manager
// paint. They belong to the drawing layer above the core, which installs them
// once at start-up (InstallCanvasLink); until then nothing is drawn. Each takes
// a GDI DC or the key of a Direct2D paint pass. UI thread only.
class ICanvasLink {
public:
    virtual void FillColor(HDC dc, const RECT& rect, uint32_t color) = 0;
    virtual void FillGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical, int steps) = 0;
    virtual void DrawLine(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle) = 0;
    virtual void DrawRect(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle) = 0;
    virtual void DrawRoundRect(HDC dc,
                               const RECT& rect,
                               int width,
                               int cornerWidth,
                               int cornerHeight,
                               uint32_t color,
                               int dashStyle) = 0;
    // A null dc only parses the description and loads its image.
    virtual bool PaintImage(HDC dc,
                            CWindowManagerUI* manager,
                            const RECT& control,
                            const RECT& paint,
                            ImageDrawInfo& info) = 0;
    // Runs `draw` clipped to `rect` and to a rounded rectangle over `outline`.
    virtual void WithRoundedClip(HDC dc,
                                 const RECT& rect,
                                 const RECT& outline,
                                 int cornerWidth,
                                 int cornerHeight,
                                 void (*draw)(void* context),
                                 void* context) = 0;

protected:
    ~ICanvasLink() = default;
};

void SetCanvasLink(ICanvasLink* link);
// Null until the drawing layer is installed.
ICanvasLink* GetCanvasLink();

}  // namespace Weft
