#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

namespace Weft {

// What the toolkit holds, item by item, counted when asked: the pictures of every image
// cache (window and shared) with their GDI and Direct2D copies, the windows' pooled
// layers and offscreen surfaces, the SVG rasters, the skin package and the in-memory
// fonts; and, as counts, the controls and the windows that hold a render target.
// Records made outside the caches (decorates, rich text) are not counted. Beside them
// stands what every heap of the process holds, whoever allocated it, so that what the
// toolkit's items leave unexplained shows.
enum class MemoryItem {
    kPictures,               // records in the image caches (a count, not bytes)
    kDecodedPixels,          // CPU pixels of still pictures, source copies included
    kAnimationFrames,        // CPU pixels of the frames of animated pictures
    kGdiPictureCopies,       // DIB sections made for GDI drawing
    kDirect2DPictureCopies,  // Direct2D bitmaps uploaded from pictures
    kSvgRasters,             // SVG documents rasterised at their shown size
    kWindowBitmaps,          // pooled layers, offscreen and mask surfaces
    kSkinPackage,            // the unpacked skin files
    kMemoryFonts,            // font files held for DirectWrite
    kControls,               // controls in the windows' trees (a count)
    kRenderTargets,          // windows holding a Direct2D render target (a count)
    kHiddenRenderTargets,    // of those, the hidden ones (a count)
    kHeapBlocks,             // busy blocks of every heap of the process
    kCount
};

// Whether the item is a count rather than bytes.
bool IsMemoryCount(MemoryItem item);

using MemoryUse = std::array<size_t, static_cast<size_t>(MemoryItem::kCount)>;

// Sent to a toolkit window (wParam: a MemoryItem), it answers that item in KiB (a
// count as it is): how a benchmark reads what the process holds without a
// debugger.
constexpr wchar_t kMemoryUseMessageName[] = L"Weft.MemoryUse";

// The registered message of kMemoryUseMessageName.
UINT MemoryUseMessage();

}  // namespace Weft
