#pragma once

#include <windows.h>

#include <dwrite.h>

#include <cstdint>
#include <memory>

#include "foundation/win/win_handle.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/image/image_decoder.h"
#include "toolkit/core/image/image_draw_info.h"

namespace Weft {

// The toolkit's drawing functions. Each takes either a GDI DC or the key of a
// Direct2D paint pass (CWindowManagerUI::FindRenderState) and draws with
// Direct2D when the key has a render state. Colours are 0xAARRGGBB. The image
// decoding functions come from the toolkit core, whose image cache uses them.
// UI thread only.
class CControlUI;
class CWindowManagerUI;

// Effects of one text: a shadow, an outline, a gradient fill and a glow.
struct TextEffects {
    bool shadowEnabled = false;
    uint32_t shadowColor = 0xFF000000;
    // The shadow's colour at the bottom; 0xFFFFFFFF (-1) for the same as `shadowColor`.
    uint32_t shadowColor2 = 0xFFFFFFFF;
    float shadowOffsetX = 0;
    float shadowOffsetY = 0;
    bool strokeEnabled = false;
    uint32_t strokeColor = 0;
    bool gradientEnabled = false;
    // 0 or 0xFFFFFFFF (-1): none.
    uint32_t textColor2 = 0;
    // Horizontal offset of the gradient's start, in pixels.
    int gradientAngle = 0;
    // Below 1: the rectangle's height.
    int gradientLength = 0;
    bool luminousEnabled = false;
    float luminousFactor = 3.0f;
};

class CCanvas : public CImageDecoder {
public:
    // Parses the description's attribute string once and loads its image
    // through the window manager's cache; false for a bad string or no image.
    static bool ParseImageAttributes(ImageDrawInfo& info, CWindowManagerUI* manager);
    // Draws the described image into the control rectangle; a null dc only
    // parses and loads. False when the parse fails or the image cannot be
    // drawn (an SVG document only draws with Direct2D, where it has SVG support),
    // true otherwise.
    static bool PaintImage(HDC dc,
                           CWindowManagerUI* manager,
                           const RECT& control,
                           const RECT& paint,
                           ImageDrawInfo& info);
    // The same with cell `index` (0 to 3) of a strip of four equal cells as the source.
    static bool PaintImageString(HDC dc,
                                 CWindowManagerUI* manager,
                                 const RECT& control,
                                 const RECT& paint,
                                 ImageDrawInfo& info,
                                 int index);
    // Draws `text` ("@key" translated) in the rectangle with the window's font
    // `fontId` and DrawText style flags. With DT_CALCRECT it measures instead
    // and sets the rectangle's right and bottom; a window that paints with
    // Direct2D measures with DirectWrite even outside a pass. `spacing` and
    // `baseline` (both above 0) give Direct2D text a uniform line spacing.
    static void PaintText(HDC dc,
                          CWindowManagerUI* manager,
                          RECT& rect,
                          const wchar_t* text,
                          uint32_t color,
                          int fontId,
                          UINT style,
                          unsigned int spacing = 0,
                          unsigned int baseline = 0);
    // PaintText with effects, drawn in layers (glow, shadow, outline, text) with
    // Direct2D, or with GDI+ on a GDI DC.
    static void PaintTextEx(HDC dc,
                            CWindowManagerUI* manager,
                            RECT& rect,
                            const wchar_t* text,
                            uint32_t color,
                            int fontId,
                            UINT style,
                            const TextEffects& effects,
                            unsigned int spacing = 0,
                            unsigned int baseline = 0);
    // Draws HTML-like rich text: tags for bold, italic, underline, colours,
    // fonts, links, inline images, line breaks and spacing. With DT_CALCRECT it
    // measures instead and sets the rectangle's right and bottom. When both
    // arrays are given, `linkCount` is their capacity on entry; the rectangles
    // and targets of the text's links (one per link and line) are copied into
    // them, and `linkCount` becomes the number the text has (Direct2D) or the
    // number copied (GDI). A link under the window's mouse position takes the
    // link-hover colour. `noDpiScale` reaches GDI's fonts and images only.
    static void PaintHtmlText(HDC dc,
                              CWindowManagerUI* manager,
                              RECT& rect,
                              const wchar_t* text,
                              uint32_t color,
                              RECT* linkRects,
                              CWeftString* linkTexts,
                              int& linkCount,
                              int fontId,
                              UINT style,
                              bool noDpiScale = false);
    // PaintHtmlText's GDI path: each line measured, then drawn.
    static void DrawRichTextGdi(HDC dc,
                                CWindowManagerUI* manager,
                                RECT& rect,
                                const wchar_t* text,
                                uint32_t color,
                                RECT* linkRects,
                                CWeftString* linkTexts,
                                int& linkCount,
                                int fontId,
                                UINT style,
                                bool noDpiScale = false);
    // The DirectWrite size of the text laid out in the rectangle; zero without one.
    static SIZE MeasureText(CWindowManagerUI* manager,
                            const RECT& rect,
                            const wchar_t* text,
                            int fontId,
                            UINT style,
                            unsigned int spacing = 0,
                            unsigned int baseline = 0);
    // Sets alignment, paragraph alignment, wrapping and trimming of a shared
    // text format from DrawText style flags, all four on every call.
    static void ApplyTextStyle(UINT style, IDWriteTextFormat* format);

    // The GDI blit of a bitmap as a nine-part grid; nothing on a Direct2D key.

    static void DrawImage(HDC dc,
                          HBITMAP bitmap,
                          const RECT& dest,
                          const RECT& paint,
                          const RECT& source,
                          const RECT& corners,
                          bool hasAlpha,
                          BYTE fade,
                          bool hole,
                          bool xTiled,
                          bool yTiled);

    // Alpha 0 draws nothing.
    static void FillColor(HDC dc, const RECT& rect, uint32_t color);
    // From `first` at the top (vertical) or left edge to `second` at the
    // bottom or right; `steps` sets the band count where GDI lacks GradientFill.
    static void FillGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical, int steps);
    // Direct2D draws lines and outlines opaque, whatever the colour's alpha.
    static void DrawLine(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle);
    // Outlines drawn inside the rectangle.
    static void DrawRect(HDC dc, const RECT& rect, int width, uint32_t color, int dashStyle);
    static void DrawRoundRect(HDC dc,
                              const RECT& rect,
                              int width,
                              int cornerWidth,
                              int cornerHeight,
                              uint32_t color,
                              int dashStyle);

    // What the window shows in `area` (client coordinates) as a new 32-bit
    // DIB section with bottom-up rows, covered with `color` unless its alpha
    // is 0. With `stopControl` the tree is painted afresh without that control
    // and what follows it, so a control can show what lies behind it. Parts
    // outside the client area stay transparent. Null without a manager, for
    // an empty area, or when the bitmap or the paint cannot be made.
    static utility::UniqueGdiObject<HBITMAP> CaptureWindowArea(CWindowManagerUI* manager,
                                                               const RECT& area,
                                                               CControlUI* stopControl,
                                                               uint32_t color);

private:
    // Plain text, or text with effects when `effects` is given.
    static void PaintTextWith(HDC dc,
                              CWindowManagerUI* manager,
                              RECT& rect,
                              const wchar_t* text,
                              uint32_t color,
                              int fontId,
                              UINT style,
                              const TextEffects* effects,
                              unsigned int spacing,
                              unsigned int baseline);
};

// Clips drawing for the scope's life and then restores the clip in force
// before. Scopes nest and end in reverse order.
class CClipScope {
public:
    CClipScope() = default;
    ~CClipScope();
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

    static void Push(HDC dc, const RECT& rect, CClipScope& scope);
    // GDI only: the clip rectangle AND a rounded rectangle over `outline`.
    static void PushRounded(HDC dc,
                            const RECT& rect,
                            const RECT& outline,
                            int cornerWidth,
                            int cornerHeight,
                            CClipScope& scope);
    // Switch a GDI scope between the clip before it and its own.
    static void SelectSavedClip(HDC dc, const CClipScope& scope);
    static void SelectRectClip(HDC dc, const CClipScope& scope);

private:
    // Saves the clip box in force and ANDs `region` (owned from here) into the clip.
    void ClipGdi(HDC dc, const RECT& rect, HRGN region);

    RECT m_rect = {};
    HDC m_dc = nullptr;
    utility::UniqueGdiObject<HRGN> m_clipRegion;
    utility::UniqueGdiObject<HRGN> m_savedRegion;
    bool m_direct2D = false;
    bool m_rounded = false;
    std::shared_ptr<CD2DRenderStateManager> m_manager;
};

}  // namespace Weft
