/*
 * Gives CMemorySurface a bitmap selected into a memory DC of its own, made either as a 32-bit DIB
 * section whose pixels can be written directly or as a bitmap compatible with a given DC. Both
 * creators call Reset first, so a surface holds at most one bitmap at a time. Select takes
 * ownership only when both the DC and the bitmap exist. Deselect puts the DC's first bitmap back
 * before the DC goes, and Reset and ReleaseBitmap both rely on it.
 */
#include "toolkit/core/graphics/memory_surface.h"

#include <utility>

#include "toolkit/core/image/image_decoder.h"

namespace Weft {

bool CMemorySurface::CreateDib(HDC compatible, int width, int height) {
    Reset();
    void* bits = nullptr;
    utility::UniqueGdiObject<HBITMAP> bitmap(CImageDecoder::CreateArgbBitmap(compatible, width, height, &bits));
    if (bits == nullptr || !Select(compatible, std::move(bitmap))) return false;
    m_bits = static_cast<uint32_t*>(bits);
    return true;
}

bool CMemorySurface::CreateCompatible(HDC compatible, int width, int height) {
    Reset();
    return Select(compatible, utility::UniqueGdiObject<HBITMAP>(::CreateCompatibleBitmap(compatible, width, height)));
}

bool CMemorySurface::Select(HDC compatible, utility::UniqueGdiObject<HBITMAP> bitmap) {
    utility::UniqueMemoryDc dc(::CreateCompatibleDC(compatible));
    if (!dc || !bitmap) return false;
    // The bitmap SelectObject returns is kept so that Deselect can put it back.
    m_oldBitmap = ::SelectObject(dc.get(), bitmap.get());
    m_bitmap = std::move(bitmap);
    m_dc = std::move(dc);
    return true;
}

void CMemorySurface::Deselect() {
    if (m_dc && m_oldBitmap != nullptr) ::SelectObject(m_dc.get(), m_oldBitmap);
    m_oldBitmap = nullptr;
    m_dc.reset();
    m_bits = nullptr;
}

void CMemorySurface::Reset() {
    Deselect();
    m_bitmap.reset();
}

size_t CMemorySurface::ByteCount() const {
    BITMAP info = {};
    if (!m_bitmap || ::GetObjectW(m_bitmap.get(), sizeof(info), &info) == 0) return 0;
    // Rows are padded, so bytes are bmWidthBytes times the row count, not width times four.
    return static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(info.bmHeight);
}

utility::UniqueGdiObject<HBITMAP> CMemorySurface::ReleaseBitmap() {
    Deselect();
    return std::move(m_bitmap);
}

}  // namespace Weft
