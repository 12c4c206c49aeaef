/*
 * Builds a 32-bit uncompressed DIB section header field by field and returns the section, with its
 * pixel memory passed back through `pixels`.
 */
#include "toolkit/core/image/argb_bitmap.h"

namespace Weft {

HBITMAP CreateArgbDibSection(HDC dc, int width, int height, void** pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The row count's magnitude is used, so a negative, top-down height sizes the same buffer as a
    // positive one.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height < 0 ? -height : height) * 4;
    return ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

}  // namespace Weft
