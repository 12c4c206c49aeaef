/*
 * Turns image bytes from the resource module, the skin or a disk file into premultiplied,
 * blue-first image records. Before anything is decoded, the size a file declares is checked
 * against the picture budget. Stills and animations in WebP go through libwebp; other formats go
 * through stb_image. Both paths end in ImageFromPixels, which reorders channels, applies the mask
 * colour and premultiplies. LoadImageData then gives each record ReadAgain as its `reload` and
 * charges the budget for the decoded bytes of all frames. The remaining helpers round corners on
 * RGBA buffers before premultiplying, and shift a record's colours in hue, saturation and
 * lightness from its source copy.
 */
#include "toolkit/core/image/image_decoder.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include <stb/stb_image.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "foundation/log/log.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/image/argb_bitmap.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Frees a malloc'd or stb_image buffer at scope end.
struct FreeWith {
    void operator()(void* p) const { free(p); }
};

// Hue 180 with saturation and lightness at 100 percent leaves colours as they are. The hue shift
// is `hue` minus 180, and the other two are percent factors.
constexpr int kNeutralHue = 180;
constexpr int kNeutralPercent = 100;

bool IsNeutral(int hue, int saturation, int lightness) {
    return hue == kNeutralHue && saturation == kNeutralPercent && lightness == kNeutralPercent;
}

// The image bytes of a resource of the resource module; empty when missing.
std::string ReadImageResource(const XmlSource& name, const wchar_t* type) {
    const HMODULE module = CWindowManagerUI::GetResourceInstance();
    const HRSRC resource = ::FindResourceW(module, name.GetPacked(), type);
    const HGLOBAL loaded = resource == nullptr ? nullptr : ::LoadResource(module, resource);
    const void* data = loaded == nullptr ? nullptr : ::LockResource(loaded);
    // The length is taken only for a resource that was found; any missing step yields an empty
    // string.
    const DWORD length = resource == nullptr ? 0 : ::SizeofResource(module, resource);
    if (data == nullptr || length == 0) return std::string();
    return std::string(static_cast<const char*>(data), length);
}

std::string ReadSkinImage(const wchar_t* name, bool noDpiVariant) {
    size_t size = 0;
    // The buffer from ReadSkinImageFile is copied into the string and freed with free at scope
    // end.
    std::unique_ptr<void, FreeWith> bytes(ReadSkinImageFile(name, &size, noDpiVariant));
    return bytes ? std::string(static_cast<const char*>(bytes.get()), size) : std::string();
}

ImageData* DecodeWebPWithin(const uint8_t* bytes, size_t length, uint32_t maskColor, const DecodeBudget& budget);

// Every decoder is asked for the declared size first: nothing is decoded past the budget.
ImageData* DecodeImageBytes(const std::string& bytes,
                            uint32_t maskColor,
                            int cornerRadius,
                            const DecodeBudget& budget) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // WebP is routed before the size check, since its path also counts animation frames against
    // the budget.
    if (CImageDecoder::IsWebP(data, bytes.size())) return DecodeWebPWithin(data, bytes.size(), maskColor, budget);
    // stb_image takes an int length, so longer inputs are refused.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    const int length = static_cast<int>(bytes.size());
    // stbi_info_from_memory reads only the header. The budget sees width x height as one frame
    // before any pixel is decoded.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) ||
        !PictureBudget::Admits(budget, static_cast<uint64_t>(width), static_cast<uint64_t>(height), 1)) {
        return nullptr;
    }
    // Four channels are requested whatever the file holds, so the buffer is always RGBA.
    // `channels` still reports the file's own count.
    std::unique_ptr<stbi_uc, FreeWith> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!rgba) return nullptr;
    // The radius is DPI-scaled, and the edge width of 1 gives a one-pixel soft rim. Rounding
    // happens before ImageFromRgba premultiplies.
    if (cornerRadius != 0) CImageDecoder::RoundImageCorners(rgba.get(), width, height, ScaleValue(cornerRadius), 1);
    return CImageDecoder::ImageFromRgba(rgba.get(), width, height, maskColor);
}

// Byte positions of red, green and blue within a pixel of the input order.
struct ChannelOrder {
    int red;
    int green;
    int blue;
};

ImageData* ImageFromPixels(const uint8_t* input, int width, int height, uint32_t maskColor, ChannelOrder order) {
    // Keeps width * height * 4 within INT32_MAX. For example, a height of 1000 admits widths up to
    // 536870.
    if (input == nullptr || width <= 0 || height <= 0 || width > INT32_MAX / 4 / height) return nullptr;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* pixels = static_cast<uint8_t*>(malloc(count * 4));
    if (pixels == nullptr) return nullptr;
    auto* image = new (std::nothrow) ImageData;
    if (image == nullptr) {
        free(pixels);
        return nullptr;
    }
    // The mask colour is read as 0x..RRGGBB. A zero `maskColor` turns masking off, so pure black
    // cannot be a mask.
    const uint8_t maskRed = static_cast<uint8_t>(maskColor >> 16);
    const uint8_t maskGreen = static_cast<uint8_t>(maskColor >> 8);
    const uint8_t maskBlue = static_cast<uint8_t>(maskColor);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* in = input + i * 4;
        uint8_t* out = pixels + i * 4;
        const uint8_t red = in[order.red];
        const uint8_t green = in[order.green];
        const uint8_t blue = in[order.blue];
        const uint8_t alpha = in[3];
        const bool masked = maskColor != 0 && red == maskRed && green == maskGreen && blue == maskBlue;
        // Masked and fully transparent pixels become all zero, as premultiplied colour must be at
        // alpha 0. `hasAlpha` is set only when some pixel is not opaque.
        if (masked || alpha == 0) {
            memset(out, 0, 4);
            image->hasAlpha = true;
        } else if (alpha == 255) {
            out[0] = blue;
            out[1] = green;
            out[2] = red;
            out[3] = 255;
        } else {
            // (c * a + 128) >> 8 approximates c * a / 255 with rounding. For example, 255 at alpha
            // 128 gives (32640 + 128) >> 8 = 128.
            out[0] = static_cast<uint8_t>((blue * alpha + 128) >> 8);
            out[1] = static_cast<uint8_t>((green * alpha + 128) >> 8);
            out[2] = static_cast<uint8_t>((red * alpha + 128) >> 8);
            out[3] = alpha;
            image->hasAlpha = true;
        }
    }
    image->pixels = pixels;
    image->ownsPixels = true;
    image->width = width;
    image->height = height;
    return image;
}

// The number of frames of an animation, read from its container without decoding any; 0
// when it cannot be read.
uint64_t CountFrames(const uint8_t* bytes, size_t length) {
    // Demuxing parses only the container's chunks, which is enough to count frames without
    // decoding.
    const WebPData data = {bytes, length};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr) return 0;
    const uint64_t frames = WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT);
    WebPDemuxDelete(demuxer);
    return frames;
}

// An animation admitted as `frames` frames of `width` x `height`; nothing when its decoder
// reads it otherwise.
ImageData* DecodeAnimatedWebP(const uint8_t* bytes,
                              size_t length,
                              uint32_t maskColor,
                              uint64_t width,
                              uint64_t height,
                              uint64_t frames) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return nullptr;
    // BGRA output lets the frames go through ImageFromBgra.
    options.color_mode = MODE_BGRA;
    const WebPData data = {bytes, length};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) return nullptr;
    // Every frame is decoded at the canvas's size, however small its own rectangle.
    WebPAnimInfo info;
    // The decoder is used only if it reads the same canvas and frame count that the budget
    // admitted; otherwise no record is made and the loop is skipped.
    const bool asAdmitted = WebPAnimDecoderGetInfo(decoder, &info) && info.canvas_width == width &&
                            info.canvas_height == height && info.frame_count == frames;
    auto* image = asAdmitted ? new (std::nothrow) ImageData : nullptr;
    int previous = 0;
    while (image != nullptr && WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* buffer = nullptr;
        int timestamp = 0;
        // The decoder owns `buffer` until its next frame, and ImageFromBgra copies it into the
        // frame's own pixels.
        if (!WebPAnimDecoderGetNext(decoder, &buffer, &timestamp)) break;
        ImageData* frame = CImageDecoder::ImageFromBgra(buffer, static_cast<int>(info.canvas_width),
                                                        static_cast<int>(info.canvas_height), maskColor);
        if (frame == nullptr) break;
        // Very short delays are what browsers also stretch: they mean "as fast as possible".
        const int delay = timestamp - previous;
        frame->frameDelay = delay < 11 ? 100 : delay;
        previous = timestamp;
        // A frame the array cannot take is freed, and decoding stops with the frames gathered so
        // far.
        if (!image->frames.Add(frame)) {
            FreeImageData(frame, true);
            break;
        }
    }
    WebPAnimDecoderDelete(decoder);
    if (image == nullptr) return nullptr;
    // An animation that yielded no frame gives no record at all.
    if (image->frames.IsEmpty()) {
        FreeImageData(image, true);
        return nullptr;
    }
    image->animated = true;
    // With no manager, this only makes the record borrow frame 0's buffers and delay; no Direct2D
    // copy is made.
    image->SelectFirstFrame(nullptr);
    return image;
}

ImageData* DecodeWebPWithin(const uint8_t* bytes, size_t length, uint32_t maskColor, const DecodeBudget& budget) {
    WebPBitstreamFeatures features;
    // WebPGetFeatures reads only the header, so the budget check below comes before any
    // allocation.
    if (WebPGetFeatures(bytes, length, &features) != VP8_STATUS_OK) return nullptr;
    // For an animation this is the canvas, which its decoder allocates at once, and each
    // frame is decoded at its size: the count decides before any of that.
    const auto width = static_cast<uint64_t>(features.width);
    const auto height = static_cast<uint64_t>(features.height);
    // A still counts as one frame.
    const uint64_t frames = features.has_animation ? CountFrames(bytes, length) : 1;
    if (!PictureBudget::Admits(budget, width, height, frames)) return nullptr;
    if (features.has_animation) return DecodeAnimatedWebP(bytes, length, maskColor, width, height, frames);
    int decodedWidth = 0;
    int decodedHeight = 0;
    // libwebp's buffer is freed with WebPFree once ImageFromBgra has copied it.
    uint8_t* bgra = WebPDecodeBGRA(bytes, length, &decodedWidth, &decodedHeight);
    if (bgra == nullptr) return nullptr;
    ImageData* image = CImageDecoder::ImageFromBgra(bgra, decodedWidth, decodedHeight, maskColor);
    WebPFree(bgra);
    return image;
}

// The decoded bytes of a record, all its frames together.
uint64_t DecodedBytes(const ImageData& image) {
    // For example, a 100 x 50 still counts 20000 bytes.
    if (!image.animated) return static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) * 4;
    uint64_t bytes = 0;
    // The record borrows its current frame's buffers, so only the frames, each at canvas size, are
    // counted.
    for (int i = 0; i < image.frames.GetSize(); ++i)
        bytes += DecodedBytes(*static_cast<const ImageData*>(image.frames.GetAt(i)));
    return bytes;
}

// Reads a record's pixels again from where it names, as LoadImageData first read them.
ImageData* ReadAgain(const ImageData& image) {
    // Corner radius 0 is passed because ReadsAgain excludes rounded records. An empty type means
    // the picture came from the skin or disk.
    return CImageDecoder::LoadImageData(image.name.GetData(),
                                        image.resourceType.IsEmpty() ? nullptr : image.resourceType.GetData(),
                                        image.maskColor, image.noDpiVariant, 0);
}

}  // namespace

ImageData* CImageDecoder::LoadImageData(XmlSource name,
                                        const wchar_t* type,
                                        uint32_t maskColor,
                                        bool noDpiVariant,
                                        int cornerRadius) {
    if (type != nullptr && wcscmp(type, L"*COLOR*") == 0) return nullptr;
    // A picture refused before is not read again just to be refused again.
    const DecodeBudget budget = PictureBudget::For(type == nullptr ? name.GetText() : nullptr);
    if (PictureBudget::RefusedBefore(budget)) return nullptr;
    std::string bytes;
    if (type != nullptr) {
        bytes = ReadImageResource(name, type);
    } else if (name.GetText() != nullptr) {
        bytes = ReadSkinImage(name.GetText(), noDpiVariant);
    }
    // Bytes that are missing from the resource or skin are tried as a disk file by the same name,
    // with no size limit on the read.
    if (bytes.empty()) {
        if (name.GetText() == nullptr || !ReadDiskFile(name.GetText(), UINT64_MAX, bytes) || bytes.empty()) {
            return nullptr;
        }
    }
    ImageData* image = DecodeImageBytes(bytes, maskColor, cornerRadius, budget);
    if (image == nullptr) return nullptr;
    // Every record from this path can be read again; ReadsAgain decides when that is used.
    image->reload = &ReadAgain;
    // The charge covers all frames' decoded bytes, measured after decoding.
    image->charge = PictureBudget::Charge(budget, DecodedBytes(*image));
    return image;
}

ImageData* CImageDecoder::ImageFromRgba(const uint8_t* rgba, int width, int height, uint32_t maskColor) {
    // In RGBA input red is byte 0 and blue byte 2; BGRA below is the reverse.
    return ImageFromPixels(rgba, width, height, maskColor, {0, 1, 2});
}

ImageData* CImageDecoder::ImageFromBgra(const uint8_t* bgra, int width, int height, uint32_t maskColor) {
    return ImageFromPixels(bgra, width, height, maskColor, {2, 1, 0});
}

bool CImageDecoder::IsWebP(const uint8_t* bytes, size_t length) {
    // A RIFF header followed by "WEBP" at offset 8 needs at least 12 bytes.
    return bytes != nullptr && length >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WEBP", 4) == 0;
}

ImageData* CImageDecoder::DecodeWebP(const uint8_t* bytes, size_t length, uint32_t maskColor, int cornerRadius) {
    (void)cornerRadius;  // WebP images keep their corners.
    // WebP decoded here gets the budget that has no name.
    return DecodeWebPWithin(bytes, length, maskColor, PictureBudget::For(nullptr));
}

void CImageDecoder::RoundImageCorners(uint8_t* rgba, int width, int height, int radius, int edgeWidth) {
    if (rgba == nullptr || radius <= 0 || edgeWidth <= 0) return;
    struct Corner {
        int x, y;
        int signX, signY;  // the side of the centre on which the corner lies
    } const corners[4] = {{radius, radius, -1, -1},
                          {width - radius - 1, radius, 1, -1},
                          {radius, height - radius - 1, -1, 1},
                          {width - radius - 1, height - radius - 1, 1, 1}};
    const double inner = static_cast<double>(radius) * radius;
    const double outer = static_cast<double>(radius + edgeWidth) * (radius + edgeWidth);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double factor = 1.0;
            for (const Corner& corner : corners) {
                // A pixel belongs to a corner only if it lies beyond that corner's centre on both
                // axes.
                if ((x - corner.x) * corner.signX < 0 || (y - corner.y) * corner.signY < 0) continue;
                const double dx = x - corner.x;
                const double dy = y - corner.y;
                const double squared = dx * dx + dy * dy;
                // Pixels within `radius` of the centre keep their alpha.
                if (squared <= inner) continue;
                // Past radius + edgeWidth alpha goes to zero; between, it falls linearly. For
                // example, radius 4 and edge 1 at distance 4.5 give factor 0.5.
                factor = squared > outer ? 0.0 : 1.0 - (std::sqrt(squared) - radius) / edgeWidth;
                // The first corner whose region holds the pixel decides its factor.
                break;
            }
            uint8_t& alpha = rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
            // Only alpha is scaled, which is correct only while the colour is not yet
            // premultiplied.
            alpha = static_cast<uint8_t>(alpha * factor);
        }
    }
}

HBITMAP CImageDecoder::CreateArgbBitmap(HDC dc, int width, int height, void** pixels) {
    return CreateArgbDibSection(dc, width, height, pixels);
}

uint32_t CImageDecoder::AdjustColorHsl(uint32_t color, int hue, int saturation, int lightness) {
    if (IsNeutral(hue, saturation, lightness)) return color;
    float h = 0;
    float s = 0;
    float l = 0;
    RgbToHsl(color, &h, &s, &l);
    // The hue moves by `hue` minus 180 degrees; for example, 200 adds 20. Non-positive results
    // wrap by 360.
    float newHue = static_cast<float>(hue - kNeutralHue) + h;
    if (newHue <= 0.0f) newHue += 360.0f;
    // Saturation and lightness are scaled by their percentages, so 100 keeps them.
    HslToRgb(&color, newHue, s * static_cast<float>(saturation) / 100.0f, l * static_cast<float>(lightness) / 100.0f);
    return color;
}

void CImageDecoder::AdjustImageHsl(bool on, ImageData* image, int hue, int saturation, int lightness) {
    // Works only on records that use hue adjustment and hold both the adjusted buffer and its
    // source.
    if (image == nullptr || !image->useHsl || image->pixels == nullptr || image->sourcePixels == nullptr) return;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    if (!on || IsNeutral(hue, saturation, lightness)) {
        // Turning the adjustment off, or neutral settings, restores the source pixels exactly.
        memcpy(image->pixels, image->sourcePixels, count * 4);
    } else {
        const auto* source = reinterpret_cast<const uint32_t*>(image->sourcePixels);
        auto* target = reinterpret_cast<uint32_t*>(image->pixels);
        // Each pixel is read as 0xAARRGGBB; HslToRgb keeps its alpha byte.
        for (size_t i = 0; i < count; ++i)
            target[i] = AdjustColorHsl(source[i], hue, saturation, lightness);
    }
    // Both copies are dropped so the next draw rebuilds them from the adjusted pixels.
    image->d2dBitmap.Reset();
    image->bitmap.reset();
}

void CImageDecoder::RgbToHsl(uint32_t color, float* hue, float* saturation, float* lightness) {
    const float red = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    const float green = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    const float blue = static_cast<float>(color & 0xFF) / 255.0f;
    const float high = std::max({red, green, blue});
    const float low = std::min({red, green, blue});
    *lightness = (high + low) / 2.0f;
    // A grey has no hue and no saturation.
    if (high == low) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return;
    }
    const float range = high - low;
    *saturation = *lightness <= 0.5f ? range / (high + low) : range / (2.0f - high - low);
    float sector;
    // The lowest channel picks the 60-degree sector. For pure red, green is lowest: 5 - (0 - 1) /
    // 1 = 6, which wraps to hue 0.
    if (red == low) {
        sector = 3.0f - (green - blue) / range;
    } else if (green == low) {
        sector = 5.0f - (blue - red) / range;
    } else {
        sector = 1.0f - (red - green) / range;
    }
    if (sector >= 6.0f) sector -= 6.0f;
    *hue = sector * 60.0f;
}

void CImageDecoder::HslToRgb(uint32_t* color, float hue, float saturation, float lightness) {
    // `q` and `p` are the highest and lowest channel values for this lightness and saturation.
    const float q =
        2.0f * lightness < 1.0f ? (1.0f + saturation) * lightness : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    const auto channel = [&](float t) {
        // Each channel's hue fraction wraps into 0..1 before it is mapped.
        if (t < 0.0f) t += 1.0f;
        if (t > 1.0f) t -= 1.0f;
        float value;
        if (6.0f * t < 1.0f) {
            value = p + (q - p) * 6.0f * t;
        } else if (2.0f * t < 1.0f) {
            value = q;
        } else if (3.0f * t < 2.0f) {
            value = p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
        } else {
            value = p;
        }
        // The result is clamped to 0..255 and truncated.
        return static_cast<uint32_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
    };
    const float position = hue / 360.0f;
    *color = (*color & 0xFF000000u) | channel(position + 1.0f / 3.0f) << 16 | channel(position) << 8 |
             channel(position - 1.0f / 3.0f);
}

}  // namespace Weft
