#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

namespace Weft {

// What the toolkit holds, item by item, counted when asked: the pictures of every image
// cache (window and shared) with their GDI and Direct2D copies, the window-sized
// bitmaps of the paint passes, the SVG rasters, the skin package and the in-memory
// fonts. Records made outside the caches (decorates, rich text) are not counted.
enum class MemoryItem {
    kPictures,               // records in the image caches (a count, not bytes)
    kDecodedPixels,          // CPU pixels of pictures and their frames, source copies included
    kGdiPictureCopies,       // DIB sections made for GDI drawing
    kDirect2DPictureCopies,  // Direct2D bitmaps uploaded from pictures
    kSvgRasters,             // SVG documents rasterised at their shown size
    kWindowBitmaps,          // pass bitmaps, pooled layers, offscreen and mask surfaces
    kSkinPackage,            // the unpacked skin files
    kMemoryFonts,            // font files held for DirectWrite
    kCount
};

using MemoryUse = std::array<size_t, static_cast<size_t>(MemoryItem::kCount)>;

// Sent to a toolkit window (wParam: a MemoryItem), it answers that item in KiB (the
// picture count as it is): how a benchmark reads what the process holds without a
// debugger.
constexpr wchar_t kMemoryUseMessageName[] = L"Weft.MemoryUse";

// The registered message of kMemoryUseMessageName.
UINT MemoryUseMessage();

}  // namespace Weft
