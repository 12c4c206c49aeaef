#include "tests/toolkit/render/pixel_surface.h"

#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "tests/support/temp_folder.h"
#include "toolkit/core/graphics/graphics_factories.h"

namespace {

using Microsoft::WRL::ComPtr;

// The first pixel of a PNG file as premultiplied 0xAARRGGBB, 0 when it cannot be read.
uint32_t FirstPixelOf(const std::wstring& path) {
    const ComPtr<IWICImagingFactory> factory = Weft::GetWICFactory();
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    uint32_t pixel = 0;
    if (!factory ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom))) {
        return 0;
    }
    const WICRect first = {0, 0, 1, 1};
    if (FAILED(converter->CopyPixels(&first, 4, 4, reinterpret_cast<BYTE*>(&pixel)))) return 0;
    return pixel;
}

TEST(SavedPictures, GdiPicturesAreOpaqueAndOthersKeepTheirAlpha) {
    tarnvex::test::TempFolder folder;
    const struct {
        const char* name;
        uint32_t drawn;
        int savedAlpha;
    } cases[] = {
        // What GDI leaves: colour with alpha 0 everywhere.
        {"gdi", 0x00C02040, 255},
        {"translucent", 0x80800000, 128},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> pixels(4 * 4, c.drawn);
        const std::string name = std::string(c.name) + ".png";
        const std::wstring path = folder.file(std::wstring(name.begin(), name.end()));
        ASSERT_TRUE(toolkit_test::WritePng(path, pixels.data(), 4, 4)) << c.name;
        const uint32_t saved = FirstPixelOf(path);
        EXPECT_EQ(toolkit_test::A(saved), c.savedAlpha) << c.name;
        if (c.savedAlpha == 255) {
            EXPECT_EQ(saved & 0xFFFFFF, c.drawn & 0xFFFFFF) << c.name;
        }
    }
}

}  // namespace
