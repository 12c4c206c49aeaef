/*
 * Adapts CCanvas's static drawing functions to the ICanvasLink interface and installs one instance
 * for the life of the process through SetCanvasLink. Each override forwards its arguments
 * unchanged, except WithRoundedClip, which pushes a rounded clip and keeps it while the callback
 * runs.
 */
#include "toolkit/render/canvas/canvas_link_install.h"

#include "toolkit/core/graphics/canvas_link.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

class CanvasLink final : public ICanvasLink {
public:
    void FillColor(HDC dc, const RECT& rect, uint32_t color) override { CCanvas::FillColor(dc, rect, color); }
    void FillGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical, int steps) override {
        CCanvas::FillGradient(dc, rect, first, second, vertical, steps);
    }
    void DrawLine(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle) override {
        CCanvas::DrawLine(dc, rect, width, color, dashStyle);
    }
    void DrawRect(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle) override {
        CCanvas::DrawRect(dc, rect, width, color, dashStyle);
    }
    void DrawRoundRect(HDC dc,
                       const RECT& rect,
                       int width,
                       int cornerWidth,
                       int cornerHeight,
                       uint32_t color,
                       int dashStyle) override {
        CCanvas::DrawRoundRect(dc, rect, width, cornerWidth, cornerHeight, color, dashStyle);
    }
    bool PaintImage(HDC dc,
                    CWindowManagerUI* manager,
                    const RECT& control,
                    const RECT& paint,
                    ImageDrawInfo& info) override {
        return CCanvas::PaintImage(dc, manager, control, paint, info);
    }
    void WithRoundedClip(HDC dc,
                         const RECT& rect,
                         const RECT& outline,
                         int cornerWidth,
                         int cornerHeight,
                         void (*draw)(void* context),
                         void* context) override {
        // The clip lasts while `draw` runs and is released when `scope` goes out of scope at the
        // closing brace.
        CClipScope scope;
        CClipScope::PushRounded(dc, rect, outline, cornerWidth, cornerHeight, scope);
        draw(context);
    }
};

}  // namespace

void InstallCanvasLink() {
    // Lives as long as the process: the link is read by every paint.
    static CanvasLink link;
    // Installed once; calling again installs the same static instance.
    SetCanvasLink(&link);
}

}  // namespace Weft
