#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "toolkit/core/image/image_data.h"
#include "toolkit/core/skin/xml_source.h"

namespace Weft {

// Turns image bytes into ImageData: libwebp for WebP (animated too),
// stb_image for PNG, JPEG, GIF and BMP. Masked pixels, fully transparent ones
// and the colour of partly transparent ones are stored premultiplied. An image
// declaring frames larger than the decoder's budget, or more frames or pixels in all
// than PictureBudget takes, is refused before anything is decoded. The
// canvas offers these as its own (CCanvas derives from this class). UI thread only.
class CImageDecoder {
public:
    // Looks for the bytes as a resource of the resource module (with a type),
    // as a skin file (the double-size variant first while DPI scaling is on,
    // unless `noDpiVariant`), then on disk. The type "*COLOR*" names no image.
    // A non-zero `cornerRadius` rounds the corners of a non-WebP image.
    // Returns a record the caller owns, or null.
    static ImageData* LoadImageData(XmlSource name,
                                    const wchar_t* type,
                                    uint32_t maskColor,
                                    bool noDpiVariant,
                                    int cornerRadius);

    // Records from decoded pixels (the input stays the caller's);
    // `maskColor` (0xAARRGGBB, alpha ignored; 0 for none) becomes transparent.
    static ImageData* ImageFromRgba(const uint8_t* rgba, int width, int height, uint32_t maskColor);
    static ImageData* ImageFromBgra(const uint8_t* bgra, int width, int height, uint32_t maskColor);

    static bool IsWebP(const uint8_t* bytes, size_t length);
    // Animated images get their frames, each with its delay in milliseconds.
    static ImageData* DecodeWebP(const uint8_t* bytes, size_t length, uint32_t maskColor, int cornerRadius);

    // Fades the alpha of red-green-blue-alpha pixels outside a rounded
    // rectangle of radius `radius` over an edge `edgeWidth` wide.
    static void RoundImageCorners(uint8_t* rgba, int width, int height, int radius, int edgeWidth);

    // A 32-bit DIB section; a positive height gives bottom-up rows.
    static HBITMAP CreateArgbBitmap(HDC dc, int width, int height, void** pixels);

    // Hue 180, saturation 100 and lightness 100 leave colours as they are.
    static uint32_t AdjustColorHsl(uint32_t color, int hue, int saturation, int lightness);
    static void AdjustImageHsl(bool on, ImageData* image, int hue, int saturation, int lightness);
    static void RgbToHsl(uint32_t color, float* hue, float* saturation, float* lightness);
    static void HslToRgb(uint32_t* color, float hue, float saturation, float lightness);
};

}  // namespace Weft
