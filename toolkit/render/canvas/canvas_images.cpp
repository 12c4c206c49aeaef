/*
 * Parses an image description's attribute string into an ImageDrawInfo once and loads its image
 * through the window manager. It then paints the image with Direct2D when the device context has a
 * render state with a device context, and with GDI otherwise. Both back ends split source and
 * destination into a nine-part grid set by the corner insets, and they may tile the centre. Before
 * drawing the parts one by one, the Direct2D path tries to fill a deferred mask's shape or to draw
 * one picture composed once and cached by the window. SVG names are rasterised at their shown size
 * and cached by name and size. The CCanvas entry points go through Paint, which picks the back end
 * and, for image strips, the cell of four equal-width cells.
 */
#include <d2d1_1.h>
#include <stdlib.h>
#include <wchar.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <wrl/client.h>

#include "foundation/win/win_handle.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/canvas/svg_raster.h"
#include "toolkit/render/gdi/msimg32_functions.h"
#include "toolkit/render/html/attribute_pairs.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// What an attribute string says beyond the description's own fields.
struct ImageAttributes {
    // The image name, or the colour text when "color" was given.
    CWeftString name;
    // The resource type from "restype"; "*COLOR*" once a colour was given.
    CWeftString type;
    // "res" or "color" appeared: the name is a resource, loaded with the type.
    bool resource = false;
    // The name is a colour: it is loaded like a resource, with "*COLOR*" as its type.
    bool color = false;
    // Hexadecimal colour key handed to AddImage.
    uint32_t mask = 0;
    // Handed to AddImage as it stands.
    bool hsl = false;
    // Handed to AddImage only for a file image; resources, colours and strips pass 0.
    int cornerRadius = 0;
};

// Four integers separated by one character each; missing ones are 0.
RECT ParseRect(const wchar_t* text) {
    // "10,20,30,40" gives {10,20,30,40}; "5,6" stops at the terminator after 6 and gives
    // {5,6,0,0}. Any single character counts as the separator, since it is skipped without being
    // checked.
    long values[4] = {};
    const wchar_t* p = text;
    for (long& value : values) {
        wchar_t* end = nullptr;
        value = wcstol(p, &end, 10);
        p = end;
        // Stopping at the terminator keeps p from stepping past the end of the string.
        if (*p == L'\0') break;
        ++p;
    }
    return {values[0], values[1], values[2], values[3]};
}

// Keys not listed here are ignored. A later pair overwrites what an earlier one set, but it does
// not clear the resource or colour flag.
void ApplyPair(const CWeftString& key, const CWeftString& value, ImageDrawInfo& info, ImageAttributes& attributes) {
    if (key == L"file") {
        attributes.name = value;
    } else if (key == L"res") {
        attributes.name = value;
        attributes.resource = true;
    } else if (key == L"restype") {
        attributes.type = value;
    } else if (key == L"color") {
        attributes.name = value;
        attributes.color = true;
    } else if (key == L"dest") {
        info.destRect = ParseRect(value);
    } else if (key == L"source") {
        info.sourceRect = ParseRect(value);
    } else if (key == L"corner" || key == L"scale9") {
        info.cornerRect = ParseRect(value);
    } else if (key == L"mask") {
        // An optional leading '#' is skipped, so "#FF00FF" and "FF00FF" both give 0xFF00FF.
        attributes.mask = wcstoul(value.GetData() + (value[0] == L'#' ? 1 : 0), nullptr, 16);
    } else if (key == L"fade") {
        // Only the low byte is kept: "300" gives 300 & 0xFF = 44.
        info.fade = static_cast<BYTE>(wcstol(value, nullptr, 10) & 0xFF);
    } else if (key == L"hole") {
        // Only the exact text "true" sets a flag; any other value clears it.
        info.hole = value == L"true";
    } else if (key == L"xtiled") {
        info.xTiled = value == L"true";
    } else if (key == L"ytiled") {
        info.yTiled = value == L"true";
    } else if (key == L"hsl") {
        attributes.hsl = value == L"true";
    } else if (key == L"cornerRedius") {
        attributes.cornerRadius = static_cast<int>(wcstol(value, nullptr, 10));
    }
}

// The grammar: a bare name, or key='value' pairs separated by spaces. A
// malformed pair ends the parse; the pairs before it stay in force.
ImageAttributes ParseAttributeString(ImageDrawInfo& info) {
    // Fills the rectangles and flags of `info` directly and returns what info has no field for.
    ImageAttributes attributes;
    const wchar_t* text = info.attributeString;
    // The whole string stays the name unless a "file", "res" or "color" pair replaces it.
    attributes.name = text;
    if (wcschr(text, L'=') == nullptr) return attributes;
    ForEachAttributePair(
        text, [&](const CWeftString& key, const CWeftString& value) { ApplyPair(key, value, info, attributes); });
    // Set after every pair, so a "restype" pair cannot change a colour's type.
    if (attributes.color) attributes.type = L"*COLOR*";
    return attributes;
}

bool IsSvgName(const CWeftString& name) {
    const int length = name.GetLength();
    // Case-insensitive: "Logo.SVG" counts.
    return length >= 4 && name.Mid(length - 4).CompareNoCase(L".svg") == 0;
}

bool IsZero(const RECT& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

// kDirect2D alone recognises SVG names. kGdiStrip loads without DPI scaling of rectangles, without
// corner radius and with noDpiScale passed as false.
enum class ParseFor { kDirect2D, kGdi, kGdiStrip };

// Runs once per info. The first call's `use` decides how the image is loaded and scaled, and later
// calls only report that outcome.
bool Parse(ImageDrawInfo& info, CWindowManagerUI* manager, ParseFor use) {
    if (manager == nullptr) return false;
    // True when the first call found an SVG or loaded an image.
    if (info.parsed) return info.isSvg || info.image != nullptr;
    info.parsed = true;
    info.isSvg = false;
    // An empty string stays marked parsed, so every later call also fails.
    if (info.attributeString.IsEmpty()) return false;
    const ImageAttributes attributes = ParseAttributeString(info);
    info.imageName = attributes.name;
    const bool scale = IsDpiScaling() && !info.noDpiScale && use != ParseFor::kGdiStrip;
    if (use == ParseFor::kDirect2D && IsSvgName(info.imageName)) {
        info.isSvg = true;
        // Only the destination is scaled: an SVG's source is the raster size chosen when it is
        // painted.
        if (scale) info.destRect = ScaleRect(info.destRect);
        return true;
    }
    const bool resource = attributes.resource || attributes.color;
    const bool strip = use == ParseFor::kGdiStrip;
    // The type goes to AddImage only for resources and colours, where a null type would otherwise
    // apply.
    info.image = manager->AddImage(info.imageName, resource ? attributes.type.GetData() : nullptr, attributes.mask,
                                   attributes.hsl, strip ? false : info.noDpiScale,
                                   resource || strip ? 0 : attributes.cornerRadius);
    if (info.image == nullptr) return false;
    if (scale) {
        info.sourceRect = ScaleRect(info.sourceRect);
        info.destRect = ScaleRect(info.destRect);
        info.cornerRect = ScaleRect(info.cornerRect);
    }
    // A zero source means the whole image. It is set after scaling, so the image's own width and
    // height are used as they are.
    if (IsZero(info.sourceRect)) info.sourceRect = {0, 0, info.image->width, info.image->height};
    return true;
}

// Where the image goes: the control rectangle, or the destination offsets
// inside it; false when that misses the control or the paint rectangle.
bool Destination(const RECT& control, const RECT& paint, const RECT& dest, RECT* out) {
    *out = IsZero(dest) ? control
                        : RECT{control.left + dest.left, control.top + dest.top,
                               std::min<LONG>(control.right, control.left + dest.right),
                               std::min<LONG>(control.bottom, control.top + dest.bottom)};
    // Control {100,50,300,150} with dest {10,10,60,40} gives {110,60,160,90}; dest {10,10,500,40}
    // has its right edge cut to the control's 300.
    RECT ignored;
    return ::IntersectRect(&ignored, out, &control) && ::IntersectRect(&ignored, out, &paint);
}

struct Part {
    RECT dest;
    RECT source;
    // True for a tile; it picks linear sampling in Direct2D and BitBlt in GDI when both axes tile.
    bool tiled;
};

bool Intersects(const RECT& a, const RECT& b) {
    RECT ignored;
    return ::IntersectRect(&ignored, &a, &b) != FALSE;
}

// The tiles of a tiled part: source-sized steps, the last one cut.
void AddTiles(const Part& part, bool xTiled, bool yTiled, std::vector<Part>& out) {
    // Dest 100 wide with a source 30 wide, x tiled only, gives tiles at 0, 30, 60 and 90. The last
    // tile is 10 wide and its source is cut to 10 too, while each tile's height stretches the full
    // source height.
    const int sourceWidth = part.source.right - part.source.left;
    const int sourceHeight = part.source.bottom - part.source.top;
    // A source with no area has nothing to repeat.
    if (sourceWidth <= 0 || sourceHeight <= 0) return;
    const int stepX = xTiled ? sourceWidth : part.dest.right - part.dest.left;
    const int stepY = yTiled ? sourceHeight : part.dest.bottom - part.dest.top;
    // A zero step would never advance the loops below.
    if (stepX <= 0 || stepY <= 0) return;
    for (LONG top = part.dest.top; top < part.dest.bottom; top += stepY) {
        for (LONG left = part.dest.left; left < part.dest.right; left += stepX) {
            Part tile = {{left, top, std::min<LONG>(left + stepX, part.dest.right),
                          std::min<LONG>(top + stepY, part.dest.bottom)},
                         part.source,
                         true};
            if (xTiled) tile.source.right = tile.source.left + (tile.dest.right - tile.dest.left);
            if (yTiled) tile.source.bottom = tile.source.top + (tile.dest.bottom - tile.dest.top);
            out.push_back(tile);
        }
    }
}

// The nine-part grid in drawing order (centre, corners, edges), without the
// parts outside the paint rectangle; a tiled centre comes as its tiles.
std::vector<Part>
NineParts(const RECT& d, const RECT& paint, const RECT& s, const RECT& c, bool hole, bool xTiled, bool yTiled) {
    // d is the destination, s the source and c the corner insets, each inset counted from its own
    // side.
    std::vector<Part> parts;
    const auto add = [&](bool present, RECT dest, RECT source) {
        if (present && Intersects(dest, paint)) parts.push_back({dest, source, false});
    };
    // A hole leaves the centre out, so only the frame is drawn.
    if (!hole) {
        // The centre is both rectangles shrunk by the insets: d {0,0,100,50}, s {0,0,20,20} and c
        // {4,4,4,4} give dest {4,4,96,46} and source {4,4,16,16}.
        const Part centre = {{d.left + c.left, d.top + c.top, d.right - c.right, d.bottom - c.bottom},
                             {s.left + c.left, s.top + c.top, s.right - c.right, s.bottom - c.bottom},
                             false};
        if (xTiled || yTiled) {
            std::vector<Part> tiles;
            AddTiles(centre, xTiled, yTiled, tiles);
            for (const Part& tile : tiles) {
                // Each tile is tested against the paint rectangle on its own, so only the visible
                // tiles are drawn.
                if (Intersects(tile.dest, paint)) parts.push_back(tile);
            }
        } else {
            add(true, centre.dest, centre.source);
        }
    }
    // A corner needs both of its insets; an edge needs only its own one.
    add(c.left > 0 && c.top > 0, {d.left, d.top, d.left + c.left, d.top + c.top},
        {s.left, s.top, s.left + c.left, s.top + c.top});
    add(c.right > 0 && c.top > 0, {d.right - c.right, d.top, d.right, d.top + c.top},
        {s.right - c.right, s.top, s.right, s.top + c.top});
    add(c.left > 0 && c.bottom > 0, {d.left, d.bottom - c.bottom, d.left + c.left, d.bottom},
        {s.left, s.bottom - c.bottom, s.left + c.left, s.bottom});
    add(c.right > 0 && c.bottom > 0, {d.right - c.right, d.bottom - c.bottom, d.right, d.bottom},
        {s.right - c.right, s.bottom - c.bottom, s.right, s.bottom});
    add(c.top > 0, {d.left + c.left, d.top, d.right - c.right, d.top + c.top},
        {s.left + c.left, s.top, s.right - c.right, s.top + c.top});
    add(c.bottom > 0, {d.left + c.left, d.bottom - c.bottom, d.right - c.right, d.bottom},
        {s.left + c.left, s.bottom - c.bottom, s.right - c.right, s.bottom});
    add(c.left > 0, {d.left, d.top + c.top, d.left + c.left, d.bottom - c.bottom},
        {s.left, s.top + c.top, s.left + c.left, s.bottom - c.bottom});
    add(c.right > 0, {d.right - c.right, d.top + c.top, d.right, d.bottom - c.bottom},
        {s.right - c.right, s.top + c.top, s.right, s.bottom - c.bottom});
    return parts;
}

// The part of `dest` inside the paint rectangle, from the matching part of a
// same-sized source; false when the image is not drawn in one piece.
bool OnePiece(const RECT& dest, const RECT& paint, const RECT& source, const RECT& corners, Part* piece) {
    // Only a same-sized, cornerless source is drawn as one piece, cut to the paint rectangle.
    if (dest.right - dest.left != source.right - source.left || dest.bottom - dest.top != source.bottom - source.top ||
        !IsZero(corners)) {
        return false;
    }
    RECT inside;
    // No overlap still counts as one piece, with an empty rectangle that callers check or pass on.
    if (!::IntersectRect(&inside, &dest, &paint)) inside = {};
    const int dx = inside.left - dest.left;
    const int dy = inside.top - dest.top;
    *piece = {inside,
              {source.left + dx, source.top + dy, source.left + dx + (inside.right - inside.left),
               source.top + dy + (inside.bottom - inside.top)},
              false};
    return true;
}

void DrawNinePartDirect2D(ID2D1DeviceContext* context,
                          ID2D1Bitmap* bitmap,
                          const RECT& dest,
                          const RECT& paint,
                          const RECT& source,
                          const ImageDrawInfo& info,
                          float opacity) {
    Part piece;
    // A one-piece image is drawn at its own size, so linear sampling reproduces its pixels.
    if (OnePiece(dest, paint, source, info.cornerRect, &piece)) {
        // An empty piece means nothing shows through the paint rectangle.
        if (piece.dest.right > piece.dest.left && piece.dest.bottom > piece.dest.top) {
            const D2D1_RECT_F from = ToRectF(piece.source);
            context->DrawBitmap(bitmap, ToRectF(piece.dest), opacity, D2D1_INTERPOLATION_MODE_LINEAR, &from, nullptr);
        }
        return;
    }
    // Stretched parts use high-quality cubic sampling; tiles are drawn at source size and use
    // linear.
    for (const Part& part : NineParts(dest, paint, source, info.cornerRect, info.hole, info.xTiled, info.yTiled)) {
        const D2D1_RECT_F from = ToRectF(part.source);
        context->DrawBitmap(bitmap, ToRectF(part.dest), opacity,
                            part.tiled ? D2D1_INTERPOLATION_MODE_LINEAR : D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                            &from, nullptr);
    }
}

// Whether the image is the whole bitmap stretched in one piece, as DrawNinePartDirect2D
// draws an image without corners, holes or tiles.
bool WholeStretched(ID2D1Bitmap* bitmap, const RECT& source, const ImageDrawInfo& info) {
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    return IsZero(info.cornerRect) && !info.hole && !info.xTiled && !info.yTiled && source.left == 0 &&
           source.top == 0 && source.right == static_cast<LONG>(size.width) &&
           source.bottom == static_cast<LONG>(size.height);
}

// The image's nine parts composed at `size`, kept by the window; null when it
// cannot be made or is too large to keep.
ComPtr<ID2D1Bitmap1> ComposedNineParts(D2DRenderState& state,
                                       CWindowManagerUI* manager,
                                       ID2D1Bitmap* bitmap,
                                       SIZE size,
                                       const RECT& source,
                                       const ImageDrawInfo& info) {
    // Pictures over the window's pixel limit are not made. Width times height is computed in 32
    // unsigned bits.
    if (static_cast<UINT32>(size.cx) * static_cast<UINT32>(size.cy) > CWindowManagerUI::kMostCachedPicturePixels) {
        return nullptr;
    }
    const RECT& c = info.cornerRect;
    CWeftString key;
    // The key holds the bitmap's address, source, corners, size and flags, so any change of these
    // yields a different picture.
    key.SmallFormat(L"%p|%d,%d,%d,%d|%d,%d,%d,%d|%d,%d|%d%d%d", static_cast<void*>(bitmap), source.left, source.top,
                    source.right, source.bottom, c.left, c.top, c.right, c.bottom, size.cx, size.cy, info.hole,
                    info.xTiled, info.yTiled);
    ComPtr<ID2D1Bitmap1> picture = manager->FindPicture(key);
    if (picture) return picture;
    const RECT whole = {0, 0, size.cx, size.cy};
    // Drawn with the whole picture as both destination and paint rectangle, at full opacity.
    picture = DrawPicture(
        state, {static_cast<UINT32>(size.cx), static_cast<UINT32>(size.cy)},
        [&](ID2D1DeviceContext* context) { DrawNinePartDirect2D(context, bitmap, whole, whole, source, info, 1.0f); });
    if (!picture) return nullptr;
    // Cached together with the bitmap it was drawn from.
    manager->CachePicture(key, picture, bitmap);
    return picture;
}

// Draws an image of several pieces as one picture composed once at the size it
// is shown, and an image over a whole rounded control through the control's
// shape without making its layer: under Wine every draw has a high fixed price,
// and a grid of tiles draws the same picture many times. The pixels are those
// of the pieces drawn one by one. False (nothing drawn) where that does not hold.
bool DrawComposed(D2DRenderState& state,
                  CWindowManagerUI* manager,
                  ID2D1Bitmap* bitmap,
                  const RECT& dest,
                  const RECT& paint,
                  const RECT& source,
                  const ImageDrawInfo& info) {
    ID2D1DeviceContext* context = state.deviceContext.Get();
    D2D1_MATRIX_3X2_F world;
    context->GetTransform(&world);
    // Only a transform moving by whole pixels, at full opacity, keeps the pixels the same as
    // drawing the pieces one by one.
    if (!state.manager || manager == nullptr || info.fade != 255 || !IsWholePixelShift(world)) return false;
    // Whether dest lies within the control's deferred rounded mask, which can be filled directly.
    const bool masked = state.manager->CoversDeferredMask(ToRectF(dest));
    // The shape filled with `image` placed by `transform`, sampled as its drawing would be.
    const auto fillShape = [&](ID2D1Bitmap* image, const D2D1_MATRIX_3X2_F& transform, D2D1_INTERPOLATION_MODE mode) {
        const D2D1_BITMAP_BRUSH_PROPERTIES1 properties = {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, mode};
        ComPtr<ID2D1BitmapBrush1> brush;
        if (FAILED(context->CreateBitmapBrush(image, &properties, nullptr, &brush))) return false;
        brush->SetTransform(transform);
        return state.manager->FillWithinDeferredMask(ToRectF(dest), brush.Get());
    };
    Part piece;
    const bool onePiece = OnePiece(dest, paint, source, info.cornerRect, &piece);
    // An image drawn in one piece fills the shape itself, however large: at its own size
    // from any part of it, stretched only when whole, as a part's edges would otherwise
    // blend with what lies beside it.
    if (masked && (onePiece || WholeStretched(bitmap, source, info))) {
        const float scaleX =
            static_cast<float>(dest.right - dest.left) / static_cast<float>(source.right - source.left);
        const float scaleY =
            static_cast<float>(dest.bottom - dest.top) / static_cast<float>(source.bottom - source.top);
        return fillShape(bitmap,
                         {scaleX, 0.0f, 0.0f, scaleY, dest.left - source.left * scaleX, dest.top - source.top * scaleY},
                         onePiece ? D2D1_INTERPOLATION_MODE_LINEAR : D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
    }
    // Without a mask, composing pays only when at least two parts are drawn. The parts are counted
    // over the whole of dest, not just the paint rectangle.
    if (!masked &&
        (onePiece || NineParts(dest, dest, source, info.cornerRect, info.hole, info.xTiled, info.yTiled).size() < 2)) {
        return false;
    }
    // The picture has the size of dest, so it is placed by translation alone.
    const SIZE size = {dest.right - dest.left, dest.bottom - dest.top};
    const ComPtr<ID2D1Bitmap1> picture = ComposedNineParts(state, manager, bitmap, size, source, info);
    if (!picture) return false;
    if (masked) {
        return fillShape(picture.Get(),
                         {1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(dest.left), static_cast<float>(dest.top)},
                         D2D1_INTERPOLATION_MODE_LINEAR);
    }
    RECT shown;
    // The picture was still made and cached; nothing of it shows in the paint rectangle.
    if (!::IntersectRect(&shown, &dest, &paint)) return true;
    const D2D1_RECT_F from =
        ToRectF({shown.left - dest.left, shown.top - dest.top, shown.right - dest.left, shown.bottom - dest.top});
    context->DrawBitmap(picture.Get(), ToRectF(shown), 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, &from);
    return true;
}

// An SVG document rasterised at the size it is shown, kept in the window's cache by
// name and size. False when it cannot be read or rasterised, as where Direct2D has no
// SVG support.
bool PaintSvg(D2DRenderState& state,
              CWindowManagerUI* manager,
              const RECT& control,
              const RECT& paint,
              const ImageDrawInfo& info) {
    RECT dest;
    // Nothing to draw counts as success.
    if (!Destination(control, paint, info.destRect, &dest)) return true;
    // The raster size comes from destRect's own width and height, or from the control's when
    // destRect is zero. A 120 by 40 control gives a 120 by 40 raster, and each size is at least 1.
    const RECT& shown = IsZero(info.destRect) ? control : info.destRect;
    const int width = std::max<int>(1, shown.right - shown.left);
    const int height = std::max<int>(1, shown.bottom - shown.top);
    CWeftString size;
    size.SmallFormat(L"%d|%d", width, height);
    // The key joins the name, "svg" and the size, so each size is rasterised and cached
    // separately.
    const CWeftString key = info.imageName + L"|svg|" + size;
    ComPtr<ID2D1Bitmap1> bitmap = manager->FindSvgBitmap(key);
    if (!bitmap) {
        size_t length = 0;
        // The read bytes are released with free once rasterising ends, whether or not it succeeds.
        const std::unique_ptr<void, decltype(&free)> bytes(ReadResourceFile(info.imageName, &length), &free);
        bitmap = RasterizeSvg(&state, bytes.get(), length, width, height);
        if (!bitmap) return false;
        manager->CacheSvgBitmap(key, bitmap);
    }
    // The whole raster is the source. It is stretched when Destination cut dest short of the shown
    // size.
    DrawNinePartDirect2D(state.deviceContext.Get(), bitmap.Get(), dest, paint, {0, 0, width, height}, info,
                         static_cast<float>(info.fade) / 255.0f);
    return true;
}

bool PaintDirect2D(D2DRenderState& state,
                   CWindowManagerUI* manager,
                   const RECT& control,
                   const RECT& paint,
                   ImageDrawInfo& info,
                   const RECT* cell) {
    if (!Parse(info, manager, ParseFor::kDirect2D)) return false;
    if (info.isSvg) {
        // SVG is drawn directly, so any deferred layer must be made first.
        if (state.manager) state.manager->RealizeDeferred();
        return PaintSvg(state, manager, control, paint, info);
    }
    ImageData* image = info.image;
    // A cell already lies inside the image; a plain source is clamped to the image's size.
    if (cell == nullptr) {
        info.sourceRect.right = std::min<LONG>(info.sourceRect.right, image->width);
        info.sourceRect.bottom = std::min<LONG>(info.sourceRect.bottom, image->height);
    }
    ID2D1Bitmap* bitmap = EnsureD2DBitmap(state.deviceContext.Get(), image);
    if (bitmap == nullptr) return false;
    RECT dest;
    // A destination outside the control or paint rectangle counts as painted.
    if (!Destination(control, paint, info.destRect, &dest)) return true;
    const RECT& source = cell != nullptr ? *cell : info.sourceRect;
    // True when the picture was composed or the mask was filled.
    if (DrawComposed(state, manager, bitmap, dest, paint, source, info)) return true;
    // Drawing the parts one by one needs the deferred layer in place.
    if (state.manager) state.manager->RealizeDeferred();
    // fade 255 is fully opaque; 128 gives about 0.5.
    DrawNinePartDirect2D(state.deviceContext.Get(), bitmap, dest, paint, source, info,
                         static_cast<float>(info.fade) / 255.0f);
    return true;
}

bool PaintGdi(HDC dc,
              CWindowManagerUI* manager,
              const RECT& control,
              const RECT& paint,
              ImageDrawInfo& info,
              const RECT* cell) {
    // An info already parsed as SVG has no image, so GDI cannot draw it.
    if (!Parse(info, manager, cell != nullptr ? ParseFor::kGdiStrip : ParseFor::kGdi) || info.image == nullptr) {
        return false;
    }
    ImageData* image = info.image;
    info.sourceRect.right = std::min<LONG>(info.sourceRect.right, image->width);
    info.sourceRect.bottom = std::min<LONG>(info.sourceRect.bottom, image->height);
    // A null device context only parses and clamps.
    if (dc == nullptr) return true;
    RECT dest;
    if (!Destination(control, paint, info.destRect, &dest)) return true;
    // The source is the cell when one was chosen, otherwise the clamped source rectangle.
    CCanvas::DrawImage(dc, ImageData::EnsureBitmap(image), dest, paint, cell != nullptr ? *cell : info.sourceRect,
                       info.cornerRect, image->hasAlpha, info.fade, info.hole, info.xTiled, info.yTiled);
    return true;
}

// cell is -1 for the whole image, or 0 to 3 for one quarter of a strip.
bool Paint(HDC dc, CWindowManagerUI* manager, const RECT& control, const RECT& paint, ImageDrawInfo& info, int cell) {
    // The Direct2D drawing below makes a deferred layer itself unless it can stay inside its mask.
    D2DRenderState* state = CWindowManagerUI::FindRenderStateWithinMask(dc);
    const bool direct2D = state != nullptr && state->deviceContext;
    // Without a device context only the parse runs, as Direct2D would parse it, and success is
    // reported.
    if (dc == nullptr || direct2D) {
        if (!Parse(info, manager, ParseFor::kDirect2D)) return false;
        if (!direct2D) return true;
    }
    RECT cellSource;
    const RECT* source = nullptr;
    if (cell >= 0) {
        // This returns the first parse's outcome when the info was parsed above.
        if (!Parse(info, manager, direct2D ? ParseFor::kDirect2D : ParseFor::kGdiStrip)) return false;
        if (info.image != nullptr) {
            const int width = info.image->width;
            // Cells are quarters of the width: width 100 with cell 2 gives {50,0,75,h}; width 10
            // with cell 1 gives {2,0,5,h}.
            cellSource = {cell * width / 4, 0, (cell + 1) * width / 4, info.image->height};
            // Also kept in info, so later draws of this info use the same cell.
            info.sourceRect = cellSource;
            source = &cellSource;
        }
    }
    return direct2D ? PaintDirect2D(*state, manager, control, paint, info, source)
                    : PaintGdi(dc, manager, control, paint, info, source);
}

}  // namespace

bool CCanvas::ParseImageAttributes(ImageDrawInfo& info, CWindowManagerUI* manager) {
    // Parsed as Direct2D would, so SVG names are recognised.
    return Parse(info, manager, ParseFor::kDirect2D);
}

bool CCanvas::PaintImage(HDC dc,
                         CWindowManagerUI* manager,
                         const RECT& control,
                         const RECT& paint,
                         ImageDrawInfo& info) {
    // -1 chooses the whole image rather than a cell.
    return Paint(dc, manager, control, paint, info, -1);
}

bool CCanvas::PaintImageString(HDC dc,
                               CWindowManagerUI* manager,
                               const RECT& control,
                               const RECT& paint,
                               ImageDrawInfo& info,
                               int index) {
    // Any index maps to one of the four cells: 7 becomes 3 and -2 becomes 0.
    return Paint(dc, manager, control, paint, info, std::clamp(index, 0, 3));
}

void CCanvas::DrawImage(HDC dc,
                        HBITMAP bitmap,
                        const RECT& dest,
                        const RECT& paint,
                        const RECT& source,
                        const RECT& corners,
                        bool hasAlpha,
                        BYTE fade,
                        bool hole,
                        bool xTiled,
                        bool yTiled) {
    // A device context with a render state is drawn by Direct2D, so GDI leaves it alone.
    if (dc == nullptr || bitmap == nullptr || CWindowManagerUI::FindRenderState(dc) != nullptr) return;
    const utility::UniqueMemoryDc owner(::CreateCompatibleDC(dc));
    if (!owner) return;
    const HDC memory = owner.get();
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SetStretchBltMode(dc, HALFTONE);
    const auto width = [](const RECT& r) { return r.right - r.left; };
    const auto height = [](const RECT& r) { return r.bottom - r.top; };
    const auto alphaBlend = GetMsimg32Functions().alphaBlend;
    Part piece;
    if (hasAlpha || fade != 255) {
        // fade becomes the constant alpha and AC_SRC_ALPHA applies the bitmap's own alpha. This
        // path always draws the nine parts, even where one piece would do.
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
        for (const Part& part : NineParts(dest, paint, source, corners, hole, xTiled, yTiled)) {
            alphaBlend(dc, part.dest.left, part.dest.top, width(part.dest), height(part.dest), memory, part.source.left,
                       part.source.top, width(part.source), height(part.source), blend);
        }
    } else if (OnePiece(dest, paint, source, corners, &piece)) {
        ::BitBlt(dc, piece.dest.left, piece.dest.top, width(piece.dest), height(piece.dest), memory, piece.source.left,
                 piece.source.top, SRCCOPY);
    } else {
        for (const Part& part : NineParts(dest, paint, source, corners, hole, xTiled, yTiled)) {
            // A tile of a grid tiled both ways has a source as large as its dest, so a straight
            // copy suffices; a tile along one axis stretches along the other.
            if (part.tiled && xTiled && yTiled) {
                ::BitBlt(dc, part.dest.left, part.dest.top, width(part.dest), height(part.dest), memory,
                         part.source.left, part.source.top, SRCCOPY);
            } else {
                ::StretchBlt(dc, part.dest.left, part.dest.top, width(part.dest), height(part.dest), memory,
                             part.source.left, part.source.top, width(part.source), height(part.source), SRCCOPY);
            }
        }
    }
    ::SelectObject(memory, old);
}

}  // namespace Weft
