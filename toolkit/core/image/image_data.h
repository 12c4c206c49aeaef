#pragma once

#include <windows.h>

#include <d2d1_1.h>

#include <cstdint>

#include <wrl/client.h>

#include "foundation/win/win_handle.h"
#include "toolkit/core/base/pointer_array.h"
#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/image/picture_budget.h"

namespace Weft {

class IPaintResourcesUI;

// A decoded image: 32-bit pixels in blue, green, red, alpha byte order
// (0xAARRGGBB read as a 32-bit value), colour premultiplied by alpha, rows top
// to bottom; with lazily made GDI and Direct2D copies. An animated record shows
// one of its frames, whose buffers it borrows; its GDI copy is the frame's own,
// so stepping through the frames neither remakes nor loses one. UI thread only.
struct ImageData {
    ImageData();
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // The GDI copy this record made or was given; none on an animated record.
    utility::UniqueGdiObject<HBITMAP> bitmap;
    uint8_t* pixels = nullptr;
    // The pixels before the hue, saturation and lightness adjustment.
    uint8_t* sourcePixels = nullptr;
    bool ownsPixels = false;
    bool ownsSourcePixels = false;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool useHsl = false;
    CWeftString name;
    CWeftString resourceType;
    uint32_t maskColor = 0;
    bool noDpiVariant = false;
    int cornerRadius = 0;
    // The pixels may be read again from `name`, and so dropped after upload.
    bool reloadable = false;
    // Reads the pixels again as the decoder that made the record first read them;
    // null for a record made from pixels.
    ImageData* (*reload)(const ImageData& image) = nullptr;
    bool releasable = false;
    Microsoft::WRL::ComPtr<ID2D1Bitmap> d2dBitmap;
    bool animated = false;
    // ImageData* frames, each owning its buffers.
    CPointerArray frames;
    int frameIndex = 0;
    int frameDelay = 0;
    // The decoded bytes of a picture from the network, counted while the record holds a
    // copy of it. To make room for another, the budget may let the picture go: the record
    // then holds no copy and reads the picture again when it is drawn.
    PictureCharge charge;

    // True when the pixels exist or could be read again.
    static bool EnsurePixels(ImageData* image);
    // The GDI copy (of the current frame for an animated record): a top-down
    // 32-bit DIB section, made on first use and kept by the record.
    static HBITMAP EnsureBitmap(ImageData* image);
    // Drops the pixels of an image that can read them again and has its
    // Direct2D copy.
    static void ReleasePixels(ImageData* image);

    // Make the next (or the first) frame of an animated image the current one;
    // its Direct2D copy is made on the manager's device context.
    void SelectFrame(IPaintResourcesUI* manager);
    void SelectFirstFrame(IPaintResourcesUI* manager);
};

// Drops the Direct2D copies of the record and of its frames (their device is gone).
void ReleaseDeviceBitmaps(ImageData* image);

// Frees the frames and the owned buffers; with `deleteRecord` the record too.
void FreeImageData(ImageData* image, bool deleteRecord);

// The Direct2D copy of an image's pixels on a device context, or null.
Microsoft::WRL::ComPtr<ID2D1Bitmap> CreateD2DBitmapFromImage(ID2D1DeviceContext* deviceContext, ImageData* image);
// The image's Direct2D copy, made on first use (its pixels are then dropped when
// they can be read again); null when it cannot be made.
ID2D1Bitmap* EnsureD2DBitmap(ID2D1DeviceContext* deviceContext, ImageData* image);

}  // namespace Weft
