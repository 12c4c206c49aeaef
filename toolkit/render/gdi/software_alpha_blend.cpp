#include "toolkit/render/gdi/software_alpha_blend.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/core/graphics/memory_surface.h"

namespace Weft {

namespace {

constexpr uint32_t kFull = 255 * 255;

// One channel of a premultiplied source over the destination: the source
// scaled by the constant alpha, the destination by what the source leaves. A
// colour above its own alpha (not premultiplied) would pass 255: it stops there.
uint32_t Over(uint32_t source, uint32_t dest, uint32_t constant, uint32_t cover) {
    return std::min<uint32_t>((source * constant * 255 + dest * (kFull - cover) + kFull / 2) / kFull, 255);
}

}  // namespace

BOOL WINAPI SoftwareAlphaBlend(HDC dest,
                               int destX,
                               int destY,
                               int destWidth,
                               int destHeight,
                               HDC source,
                               int sourceX,
                               int sourceY,
                               int sourceWidth,
                               int sourceHeight,
                               BLENDFUNCTION blend) {
    if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return FALSE;
    CMemorySurface above;
    CMemorySurface below;
    if (!above.CreateDib(dest, destWidth, destHeight) || !below.CreateDib(dest, destWidth, destHeight)) return FALSE;
    // Colour on colour keeps every byte of a 32-bit pixel, its alpha included.
    ::SetStretchBltMode(above.Dc(), COLORONCOLOR);
    ::StretchBlt(above.Dc(), 0, 0, destWidth, destHeight, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
    ::BitBlt(below.Dc(), 0, 0, destWidth, destHeight, dest, destX, destY, SRCCOPY);
    ::GdiFlush();
    const uint32_t constant = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const uint32_t* top = above.Bits();
    uint32_t* pixels = below.Bits();
    for (int i = 0; i < destWidth * destHeight; ++i) {
        const uint32_t s = top[i];
        const uint32_t d = pixels[i];
        // Without per-pixel alpha the source counts as opaque.
        const uint32_t cover = constant * (perPixel ? s >> 24 : 255);
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
            result |= Over((s >> shift) & 0xFF, (d >> shift) & 0xFF, constant, cover) << shift;
        pixels[i] = result;
    }
    ::BitBlt(dest, destX, destY, destWidth, destHeight, below.Dc(), 0, 0, SRCCOPY);
    return TRUE;
}

}  // namespace Weft
