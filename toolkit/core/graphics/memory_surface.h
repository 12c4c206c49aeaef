#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "foundation/win/win_handle.h"

namespace Weft {

// A bitmap selected into a memory DC of its own, for drawing off the screen.
// The DC's first bitmap goes back in before the DC and the bitmap are deleted:
// a bitmap still selected into a DC cannot be. UI thread only.
class CMemorySurface {
public:
    CMemorySurface() = default;
    ~CMemorySurface() { Reset(); }
    CMemorySurface(const CMemorySurface&) = delete;
    CMemorySurface& operator=(const CMemorySurface&) = delete;

    // A 32-bit DIB section with bottom-up rows, its pixels at Bits().
    bool CreateDib(HDC compatible, int width, int height);
    // A bitmap in the format of `compatible`'s; a window DC gives the screen's.
    bool CreateCompatible(HDC compatible, int width, int height);
    void Reset();
    // Hands the bitmap over, deselected; the DC is deleted.
    utility::UniqueGdiObject<HBITMAP> ReleaseBitmap();

    explicit operator bool() const { return m_dc.valid(); }
    HDC Dc() const { return m_dc.get(); }
    HBITMAP Bitmap() const { return m_bitmap.get(); }
    // The bitmap's pixel bytes; 0 without one.
    size_t ByteCount() const;
    // Null unless the bitmap is a DIB section.
    uint32_t* Bits() const { return m_bits; }

private:
    bool Select(HDC compatible, utility::UniqueGdiObject<HBITMAP> bitmap);
    void Deselect();

    // Declared before the DC: whatever happens, the DC goes first.
    utility::UniqueGdiObject<HBITMAP> m_bitmap;
    utility::UniqueMemoryDc m_dc;
    HGDIOBJ m_oldBitmap = nullptr;
    uint32_t* m_bits = nullptr;
};

}  // namespace Weft
