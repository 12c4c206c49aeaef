/*
 * Keeps the copies of a decoded image record alive only as long as they are needed, and remakes
 * them on demand. EnsureD2DBitmap uploads the pixels and then lets ReleasePixels drop them. The
 * budget can also drop every copy through LetPictureGo. After either, EnsurePixels reads the
 * picture again through the record's `reload` function, and EnsureBitmap builds the GDI copy from
 * those pixels. An animated record borrows the buffers and the Direct2D copy of its current frame,
 * which ShowFrame swaps in. The frames own what they hold, so FreeImageData frees them before the
 * record.
 */
#include "toolkit/core/image/image_data.h"

#include <stdlib.h>
#include <string.h>

#include <utility>

#include "toolkit/core/graphics/paint_resources.h"
#include "toolkit/core/image/argb_bitmap.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// The record shows frame `index`: it borrows the frame's buffers and Direct2D copy.
void ShowFrame(ImageData& image, int index, ID2D1DeviceContext* deviceContext) {
    // A frame that is not there leaves the record showing what it showed.
    auto* frame = static_cast<ImageData*>(image.frames.GetAt(index));
    if (frame == nullptr) return;
    image.frameIndex = index;
    image.pixels = frame->pixels;
    image.sourcePixels = frame->sourcePixels;
    // Clearing the ownership flags keeps a later FreeImageData on the record from freeing buffers
    // that the frame still owns and frees itself.
    image.ownsPixels = false;
    image.ownsSourcePixels = false;
    image.width = frame->width;
    image.height = frame->height;
    image.hasAlpha = frame->hasAlpha;
    image.useHsl = frame->useHsl;
    image.maskColor = frame->maskColor;
    // The copy is made once and kept on the frame, so later cycles reuse it. Without a device
    // context the record takes whatever copy the frame has, possibly none.
    if (!frame->d2dBitmap && deviceContext != nullptr) {
        frame->d2dBitmap = CreateD2DBitmapFromImage(deviceContext, frame);
    }
    image.frameDelay = frame->frameDelay;
    image.d2dBitmap = frame->d2dBitmap;
}

// `holder` keeps a reference to the device context while the caller uses the raw pointer.
ID2D1DeviceContext* DeviceContextOf(IPaintResourcesUI* manager, ComPtr<ID2D1DeviceContext>& holder) {
    holder = manager->GetDeviceContext();
    return holder.Get();
}

// Whether the record can read its picture again from where it names: a still picture
// read by a decoder, without the changes made to it after reading.
bool ReadsAgain(const ImageData& image) {
    // Hue adjustment and rounded corners are applied after reading, and animations hold frames, so
    // a plain reread could not restore any of these records.
    return image.reload != nullptr && !image.name.IsEmpty() && !image.animated && !image.useHsl &&
           image.cornerRadius == 0;
}

// Drops every copy of a picture that can be read again, and what it is charged for; the
// record keeps its size and settings for the controls that hold it.
bool LetPictureGo(ImageData* image) {
    if (!ReadsAgain(*image)) return false;
    image->bitmap.reset();
    if (image->ownsPixels) free(image->pixels);
    image->pixels = nullptr;
    image->ownsPixels = false;
    image->d2dBitmap.Reset();
    // Once the charge is let go, its WasLetGo lets EnsurePixels read the picture again even for a
    // record not marked reloadable.
    image->charge.LetGo();
    return true;
}

}  // namespace

// The charge is bound to this record, with LetPictureGo as the way the budget drops its copies.
ImageData::ImageData() : charge(this, &LetPictureGo) {}

void ReleaseDeviceBitmaps(ImageData* image) {
    if (image == nullptr) return;
    // The frames' copies go too, because an animated record's `d2dBitmap` is a reference to its
    // current frame's copy.
    for (int i = 0; i < image->frames.GetSize(); ++i)
        static_cast<ImageData*>(image->frames[i])->d2dBitmap.Reset();
    image->d2dBitmap.Reset();
    // A picture whose pixels went after the upload is held by nothing now.
    if (image->pixels == nullptr && !image->bitmap && image->charge.bytes() != 0) image->charge.reset();
}

void FreeImageData(ImageData* image, bool deleteRecord) {
    if (image == nullptr) return;
    // Each frame is freed with its record first. The animated record only borrows frame buffers,
    // and its ownership flags are false, so nothing is freed twice.
    for (int i = 0; i < image->frames.GetSize(); ++i)
        FreeImageData(static_cast<ImageData*>(image->frames[i]), true);
    image->frames.Empty();
    image->animated = false;
    image->bitmap.reset();
    if (image->ownsPixels) free(image->pixels);
    image->pixels = nullptr;
    if (image->ownsSourcePixels) free(image->sourcePixels);
    image->sourcePixels = nullptr;
    image->d2dBitmap.Reset();
    image->charge.reset();
    if (deleteRecord) delete image;
}

bool ImageData::EnsurePixels(ImageData* image) {
    if (image == nullptr) return false;
    if (image->pixels != nullptr) return true;
    // Missing pixels are read again only when the record may drop them (`reloadable`) or the
    // budget let them go, and only for a record that ReadsAgain accepts.
    if (!(image->reloadable || image->charge.WasLetGo()) || !ReadsAgain(*image)) return false;
    // The copies the record still holds stay counted until the picture read again
    // replaces them: a failed read leaves them as they were.
    ImageData* fresh = image->reload(*image);
    if (fresh == nullptr) return false;
    // A file that became an animation since: its frames would go with `fresh`.
    if (fresh->animated) {
        FreeImageData(fresh, true);
        return false;
    }
    image->charge = std::move(fresh->charge);
    image->pixels = fresh->pixels;
    image->ownsPixels = fresh->ownsPixels;
    image->width = fresh->width;
    image->height = fresh->height;
    image->hasAlpha = fresh->hasAlpha;
    // Taking the buffer out of `fresh` before freeing it leaves the pixels with the record, which
    // now owns them as `fresh` did.
    fresh->pixels = nullptr;
    fresh->ownsPixels = false;
    FreeImageData(fresh, true);
    return true;
}

HBITMAP ImageData::EnsureBitmap(ImageData* image) {
    if (image == nullptr) return nullptr;
    // Every request marks the picture drawn, even when a copy already exists.
    image->charge.MarkDrawn();
    if (image->animated) {
        auto* frame = static_cast<ImageData*>(image->frames.GetAt(image->frameIndex));
        // The DIB is made and kept on the current frame, so stepping through frames reuses each
        // frame's copy.
        return frame != nullptr ? EnsureBitmap(frame) : nullptr;
    }
    if (image->bitmap) return image->bitmap.get();
    if (!EnsurePixels(image) || image->width <= 0 || image->height <= 0) return nullptr;
    void* bits = nullptr;
    // The negative height makes the DIB top-down, matching the row order of `pixels`, so one copy
    // moves every row. For example, 10 x 4 pixels copy 160 bytes.
    utility::UniqueGdiObject<HBITMAP> bitmap(CreateArgbDibSection(nullptr, image->width, -image->height, &bits));
    if (!bitmap || bits == nullptr) return nullptr;
    memcpy(bits, image->pixels, static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4);
    image->bitmap = std::move(bitmap);
    return image->bitmap.get();
}

void ImageData::ReleasePixels(ImageData* image) {
    // Pixels are dropped only from a still, owned, reloadable record with no hue source buffer,
    // and only once its Direct2D copy exists so drawing goes on without them.
    if (image == nullptr || !image->releasable || !image->reloadable || image->animated || image->useHsl ||
        image->sourcePixels != nullptr || !image->ownsPixels || !image->d2dBitmap) {
        return;
    }
    free(image->pixels);
    image->pixels = nullptr;
    image->ownsPixels = false;
}

void ImageData::SelectFrame(IPaintResourcesUI* manager) {
    if (!animated || frames.IsEmpty() || manager == nullptr) return;
    ComPtr<ID2D1DeviceContext> holder;
    // The index wraps around: with 3 frames, index 2 steps to 0.
    ShowFrame(*this, (frameIndex + 1) % frames.GetSize(), DeviceContextOf(manager, holder));
}

void ImageData::SelectFirstFrame(IPaintResourcesUI* manager) {
    if (!animated || frames.IsEmpty()) return;
    ComPtr<ID2D1DeviceContext> holder;
    // Without a manager no Direct2D copy is made, and the frame's existing copy, if any, is shown.
    ShowFrame(*this, 0, manager != nullptr ? DeviceContextOf(manager, holder) : nullptr);
}

ComPtr<ID2D1Bitmap> CreateD2DBitmapFromImage(ID2D1DeviceContext* deviceContext, ImageData* image) {
    if (deviceContext == nullptr || image == nullptr || !ImageData::EnsurePixels(image) || image->width < 1 ||
        image->height < 1) {
        return nullptr;
    }
    // Blue, green, red, alpha with premultiplied alpha is exactly the record's pixel layout, so
    // the bytes upload unchanged. At 96 DPI one pixel is one device-independent unit.
    D2D1_BITMAP_PROPERTIES properties = {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    ComPtr<ID2D1Bitmap> bitmap;
    const D2D1_SIZE_U size = {static_cast<UINT32>(image->width), static_cast<UINT32>(image->height)};
    // The cast selects the render target's CreateBitmap, which takes D2D1_BITMAP_PROPERTIES and
    // yields an ID2D1Bitmap. Each row is `width` * 4 bytes.
    if (FAILED(static_cast<ID2D1RenderTarget*>(deviceContext)
                   ->CreateBitmap(size, image->pixels, static_cast<UINT32>(image->width) * 4, &properties, &bitmap))) {
        return nullptr;
    }
    return bitmap;
}

ID2D1Bitmap* EnsureD2DBitmap(ID2D1DeviceContext* deviceContext, ImageData* image) {
    if (image == nullptr) return nullptr;
    image->charge.MarkDrawn();
    if (!image->d2dBitmap) {
        image->d2dBitmap = CreateD2DBitmapFromImage(deviceContext, image);
        if (!image->d2dBitmap) return nullptr;
        // Drops the pixels right after a successful upload when the record allows it. A later copy
        // reads them again through EnsurePixels.
        ImageData::ReleasePixels(image);
    }
    return image->d2dBitmap.Get();
}

}  // namespace Weft
