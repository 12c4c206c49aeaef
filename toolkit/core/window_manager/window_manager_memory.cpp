/*
 * Measures memory per MemoryItem slot for the registered diagnostic message: picture sets, SVG
 * rasters, window bitmaps, control counts and render targets of each window, plus process-wide
 * totals for the skin package, memory fonts and busy heap blocks. MeasureMemoryUse counts the
 * shared picture set, then lets each manager add its share through AddMemoryUse. Pixel sizes are
 * estimated at four bytes per pixel whatever the real format. The slots IsMemoryCount names hold
 * counts; all others hold bytes.
 */
#include <vector>

#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/memory_font_collection.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/memory_use.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Gives a reference so callers add to the slot in place.
size_t& Item(MemoryUse& use, MemoryItem item) {
    return use[static_cast<size_t>(item)];
}

// The product is taken in size_t: 100 by 50 gives 20000 bytes, and a zero or negative side gives
// 0.
size_t PixelBytes(int width, int height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 4 : 0;
}

size_t BitmapBytes(ID2D1Bitmap* bitmap) {
    if (bitmap == nullptr) return 0;
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    return PixelBytes(static_cast<int>(size.width), static_cast<int>(size.height));
}

// An animated record borrows its frame's buffers: only what a record owns counts.
void AddPicture(const ImageData& image, MemoryItem pixels, MemoryUse& use) {
    // Pixels and source pixels are each charged the picture's full width times height.
    const size_t bytes = PixelBytes(image.width, image.height);
    if (image.ownsPixels && image.pixels != nullptr) Item(use, pixels) += bytes;
    if (image.ownsSourcePixels && image.sourcePixels != nullptr) Item(use, pixels) += bytes;
    // A GDI copy is charged the same pixel size as the picture itself.
    if (image.bitmap) Item(use, MemoryItem::kGdiPictureCopies) += bytes;
    if (!image.animated) Item(use, MemoryItem::kDirect2DPictureCopies) += BitmapBytes(image.d2dBitmap.Get());
    // Frames are charged to the animation slot, and their own frames likewise.
    for (int i = 0; i < image.frames.GetSize(); ++i)
        AddPicture(*static_cast<ImageData*>(image.frames[i]), MemoryItem::kAnimationFrames, use);
}

// kPictures counts records; their bytes go to the slot passed on to AddPicture.
void AddPictures(CStringPointerMap& pictures, MemoryUse& use) {
    for (int i = 0; i < pictures.GetSize(); ++i) {
        const wchar_t* key = pictures.GetAt(i);
        const auto* image = key != nullptr ? static_cast<const ImageData*>(pictures.Find(key, false)) : nullptr;
        if (image == nullptr) continue;
        ++Item(use, MemoryItem::kPictures);
        AddPicture(*image, MemoryItem::kDecodedPixels, use);
    }
}

// Each heap is locked while it is walked: the other threads' allocations wait that long.
size_t HeapBlockBytes() {
    // The first call only asks how many heaps there are, to size the buffer.
    std::vector<HANDLE> heaps(::GetProcessHeaps(0, nullptr));
    heaps.resize(::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    size_t bytes = 0;
    for (HANDLE heap : heaps) {
        // A heap that cannot be locked is left out of the total.
        if (heap == nullptr || !::HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (::HeapWalk(heap, &entry)) {
            // Only allocated blocks count; cbData is their data size, without heap overhead.
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += entry.cbData;
        }
        ::HeapUnlock(heap);
    }
    return bytes;
}

// Returns null so the walk goes on and every control it visits is counted.
CControlUI* CountControl(CControlUI*, void* count) {
    ++*static_cast<size_t*>(count);
    return nullptr;
}

}  // namespace

// Counts are reported as they are; byte slots are divided by 1024 when reported.
bool IsMemoryCount(MemoryItem item) {
    switch (item) {
        case MemoryItem::kPictures:
        case MemoryItem::kControls:
        case MemoryItem::kRenderTargets:
        case MemoryItem::kHiddenRenderTargets:
            return true;
        default:
            return false;
    }
}

// Registered on the first call and kept; every caller that registers the same name gets the same
// message number.
UINT MemoryUseMessage() {
    static const UINT message = ::RegisterWindowMessageW(kMemoryUseMessageName);
    return message;
}

MemoryUse CWindowManagerUI::MeasureMemoryUse() {
    MemoryUse use = {};
    AddPictures(SharedSet().images, use);
    for (CWindowManagerUI* manager : GetManagers())
        manager->AddMemoryUse(use);
    // Process-wide figures are set, not added, so they are counted once whatever the number of
    // managers.
    Item(use, MemoryItem::kSkinPackage) = PackageByteCount();
    Item(use, MemoryItem::kMemoryFonts) = MemoryFontByteCount();
    Item(use, MemoryItem::kHeapBlocks) = HeapBlockBytes();
    return use;
}

void CWindowManagerUI::AddMemoryUse(MemoryUse& use) {
    AddPictures(m_resources.images, use);
    for (const auto& svg : m_svgBitmaps)
        Item(use, MemoryItem::kSvgRasters) += BitmapBytes(svg.second.Get());
    size_t& windowBitmaps = Item(use, MemoryItem::kWindowBitmaps);
    windowBitmaps += m_offscreen.ByteCount() + m_mask.ByteCount();
    for (const auto& layer : m_layerPool)
        windowBitmaps += BitmapBytes(layer.Get());
    // The kControls slot is the counter that CountControl increments.
    if (m_pRoot != nullptr) m_pRoot->FindControl(&CountControl, &Item(use, MemoryItem::kControls), 0);
    if (m_dcRenderTarget) {
        ++Item(use, MemoryItem::kRenderTargets);
        // A render target of a window that is missing or hidden is also counted as hidden.
        if (m_window == nullptr || !::IsWindowVisible(m_window)) ++Item(use, MemoryItem::kHiddenRenderTargets);
    }
}

}  // namespace Weft
