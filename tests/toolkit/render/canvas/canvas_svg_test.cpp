#include <d2d1_1.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/render/fake_svg_context.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/canvas/d2d_svg_interfaces.h"
#include "toolkit/render/canvas/svg_raster.h"

namespace {

using Microsoft::WRL::ComPtr;
using toolkit_test::Backend;
using toolkit_test::PixelSurface;
using toolkit_test::SvgRecord;
using Weft::CCanvas;
using Weft::CWindowManagerUI;
using Weft::D2DRenderState;

const std::string kSquareSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<rect width=\"16\" height=\"16\" fill=\"#16D998\"/></svg>";
constexpr uint32_t kFillRgb = 0x16D998;
constexpr D2D1_COLOR_F kFill = {0x16 / 255.0f, 0xD9 / 255.0f, 0x98 / 255.0f, 1.0f};

uint32_t Rgb(uint32_t pixel) {
    return pixel & 0x00FFFFFF;
}

class SvgDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        CWindowManagerUI::SetResourcePath(nullptr);
        Weft::AddArchiveFile(L"img/kvtest_square.svg", kSquareSvg.data(), kSquareSvg.size());
    }
    void TearDown() override {
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    // One Direct2D pass over the surface; `draw` gets the pass's real render state and a
    // copy of it whose device context has SVG support, registered under its own key.
    void Pass(PixelSurface& surface,
              const std::function<void(D2DRenderState& real, D2DRenderState& svg, HDC svgKey)>& draw,
              const char* picture) {
        ASSERT_TRUE(toolkit_test::Paint(Backend::kDirect2D, manager, surface, [&](HDC key) {
            D2DRenderState* real = CWindowManagerUI::FindRenderState(key);
            ASSERT_NE(real, nullptr);
            D2DRenderState svg = *real;
            svg.deviceContext = toolkit_test::MakeFakeSvgContext(real->deviceContext, record, kFill);
            const Weft::D2DRenderStateRegistration registration(&svg);
            draw(*real, svg, registration.key());
        }));
        surface.SavePng(std::wstring(picture, picture + strlen(picture)));
    }

    tarnvex::test::ScopedMainThread mainThread;
    CWindowManagerUI manager;
    std::shared_ptr<SvgRecord> record = std::make_shared<SvgRecord>();
};

// Calls through raw slot numbers: the declared interfaces must put the methods where
// Direct2D's own objects have them, or a real SVG-capable context would be called wrongly.
TEST(SvgInterfaces, MethodsSitInTheirDocumentedSlots) {
    auto record = std::make_shared<SvgRecord>();
    const ComPtr<ID2D1DeviceContext> context = toolkit_test::MakeFakeSvgContext(nullptr, record, kFill);
    ComPtr<ID2D1DeviceContext5> svgContext;
    ASSERT_TRUE(SUCCEEDED(context.As(&svgContext)));
    const auto slot = [](IUnknown* object, int index) { return (*reinterpret_cast<void***>(object))[index]; };

    using CreateDocument = HRESULT(STDMETHODCALLTYPE*)(ID2D1DeviceContext5*, IStream*, D2D1_SIZE_F, ID2D1SvgDocument**);
    const ComPtr<IStream> stream = Weft::CreateStreamFromBytes(kSquareSvg.data(), kSquareSvg.size());
    ComPtr<ID2D1SvgDocument> document;
    ASSERT_TRUE(SUCCEEDED(reinterpret_cast<CreateDocument>(slot(svgContext.Get(), 115))(
        svgContext.Get(), stream.Get(), D2D1_SIZE_F{1.0f, 1.0f}, &document)));
    EXPECT_EQ(record->documents, 1);
    EXPECT_EQ(record->bytes, kSquareSvg);

    using SetViewport = HRESULT(STDMETHODCALLTYPE*)(ID2D1SvgDocument*, D2D1_SIZE_F);
    using GetRoot = void(STDMETHODCALLTYPE*)(ID2D1SvgDocument*, ID2D1SvgElement**);
    using RemoveAttribute = HRESULT(STDMETHODCALLTYPE*)(ID2D1SvgElement*, PCWSTR);
    reinterpret_cast<SetViewport>(slot(document.Get(), 4))(document.Get(), D2D1_SIZE_F{7.0f, 9.0f});
    EXPECT_EQ(record->viewport.width, 7.0f);
    EXPECT_EQ(record->viewport.height, 9.0f);
    ComPtr<ID2D1SvgElement> root;
    reinterpret_cast<GetRoot>(slot(document.Get(), 7))(document.Get(), &root);
    ASSERT_TRUE(root);
    reinterpret_cast<RemoveAttribute>(slot(root.Get(), 23))(root.Get(), L"width");
    EXPECT_EQ(record->removedAttributes, std::vector<std::wstring>{L"width"});
}

TEST(SvgInterfaces, StreamHoldsACopyOfTheBytes) {
    EXPECT_FALSE(Weft::CreateStreamFromBytes(nullptr, 4));
    EXPECT_FALSE(Weft::CreateStreamFromBytes("abc", 0));
    std::string bytes = "abc";
    const ComPtr<IStream> stream = Weft::CreateStreamFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stream);
    bytes = "xyz";
    char read[8] = {};
    ULONG count = 0;
    ASSERT_TRUE(SUCCEEDED(stream->Read(read, sizeof(read), &count)));
    EXPECT_EQ(std::string(read, count), "abc");
}

// A document of 16 x 16 rasterised at 32 x 32 loses its own size, so that its view box
// fills the whole bitmap.
TEST_F(SvgDrawing, RasterFitsTheDocumentIntoTheAskedSize) {
    PixelSurface surface(48, 48);
    Pass(
        surface,
        [&](D2DRenderState& real, D2DRenderState& svg, HDC) {
            const ComPtr<ID2D1Bitmap1> bitmap = Weft::RasterizeSvg(&svg, kSquareSvg.data(), kSquareSvg.size(), 32, 32);
            ASSERT_TRUE(bitmap);
            const D2D1_SIZE_U size = bitmap->GetPixelSize();
            EXPECT_EQ(size.width, 32u);
            EXPECT_EQ(size.height, 32u);
            real.deviceContext->DrawBitmap(bitmap.Get(), nullptr, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                                           nullptr, nullptr);
        },
        "svg_raster_32");
    EXPECT_EQ(record->bytes, kSquareSvg);
    EXPECT_EQ(record->initialViewport.width, 1.0f);
    EXPECT_EQ(record->initialViewport.height, 1.0f);
    EXPECT_EQ(record->removedAttributes, (std::vector<std::wstring>{L"width", L"height"}));
    EXPECT_EQ(record->viewport.width, 32.0f);
    EXPECT_EQ(record->viewport.height, 32.0f);
    EXPECT_EQ(record->draws, 1);
    for (const POINT p : {POINT{0, 0}, POINT{31, 0}, POINT{0, 31}, POINT{31, 31}})
        EXPECT_EQ(Rgb(surface.At(p.x, p.y)), kFillRgb) << p.x << "," << p.y;
    EXPECT_EQ(surface.At(32, 32), 0u);
}

// Wine's Direct2D has no SVG-capable device context: the raster and the drawing of an SVG
// name give the null result and draw nothing. Without a context, bytes or size no document
// is read at all.
TEST_F(SvgDrawing, NoSvgSupportOrNoInputGivesNoRaster) {
    PixelSurface surface(40, 40);
    Pass(
        surface,
        [&](D2DRenderState& real, D2DRenderState& svg, HDC) {
            const char* bytes = kSquareSvg.data();
            const size_t size = kSquareSvg.size();
            D2DRenderState noContext;
            EXPECT_FALSE(Weft::RasterizeSvg(&real, bytes, size, 16, 16)) << "Wine";
            EXPECT_FALSE(Weft::RasterizeSvg(nullptr, bytes, size, 16, 16));
            EXPECT_FALSE(Weft::RasterizeSvg(&noContext, bytes, size, 16, 16));
            EXPECT_FALSE(Weft::RasterizeSvg(&svg, nullptr, size, 16, 16));
            EXPECT_FALSE(Weft::RasterizeSvg(&svg, bytes, 0, 16, 16));
            EXPECT_FALSE(Weft::RasterizeSvg(&svg, bytes, size, 0, 16));
            EXPECT_FALSE(Weft::RasterizeSvg(&svg, bytes, size, 16, 0));
        },
        "svg_no_support");
    EXPECT_EQ(record->documents, 0);
    PixelSurface drawn(40, 40);
    Weft::ImageDrawInfo info(L"img/kvtest_square.svg");
    const RECT control = {0, 0, 40, 40};
    bool result = true;
    ASSERT_TRUE(toolkit_test::Paint(Backend::kDirect2D, manager, drawn, [&](HDC key) {
        result = CCanvas::PaintImage(key, &manager, control, control, info);
    }));
    EXPECT_FALSE(result);
    EXPECT_EQ(drawn.At(20, 20), 0u);
}

// The drawing path: the name and destination give the raster size, the raster is kept by
// name and size and placed at the destination, and the cache goes with the device.
TEST_F(SvgDrawing, DestinationSizesPlacesAndCachesTheRaster) {
    PixelSurface surface(160, 60);
    const RECT control = {0, 0, 160, 60};
    Weft::ImageDrawInfo placed(L"file='img/kvtest_square.svg' dest='110,12,134,36'");
    Weft::ImageDrawInfo missing(L"file='img/kvtest_missing.svg'");
    bool drawn = false;
    bool drawnAgain = false;
    bool missingDrawn = true;
    Pass(
        surface,
        [&](D2DRenderState&, D2DRenderState&, HDC key) {
            drawn = CCanvas::PaintImage(key, &manager, control, control, placed);
            drawnAgain = CCanvas::PaintImage(key, &manager, control, control, placed);
            missingDrawn = CCanvas::PaintImage(key, &manager, control, control, missing);
        },
        "svg_placed_24");
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(drawnAgain);
    EXPECT_FALSE(missingDrawn);
    EXPECT_EQ(record->documents, 1) << "the second paint takes the cached raster";
    EXPECT_EQ(record->viewport.width, 24.0f);
    EXPECT_EQ(record->viewport.height, 24.0f);
    for (const POINT p : {POINT{110, 12}, POINT{133, 12}, POINT{110, 35}, POINT{133, 35}})
        EXPECT_EQ(Rgb(surface.At(p.x, p.y)), kFillRgb) << p.x << "," << p.y;
    for (const POINT p : {POINT{109, 20}, POINT{134, 20}, POINT{120, 11}, POINT{120, 36}})
        EXPECT_EQ(surface.At(p.x, p.y), 0u) << p.x << "," << p.y;
    EXPECT_TRUE(manager.FindSvgBitmap(L"img/kvtest_square.svg|svg|24|24"));
    manager.ReleaseDeviceResources();
    EXPECT_FALSE(manager.FindSvgBitmap(L"img/kvtest_square.svg|svg|24|24"));
}

// A bare name fills the control; at 200 % the destination, and so the raster, doubles.
TEST_F(SvgDrawing, BareNameFillsTheControlAndScaledDestinationDoubles) {
    PixelSurface surface(80, 60);
    const RECT control = {0, 0, 40, 30};
    Weft::ImageDrawInfo bare(L"img/kvtest_square.svg");
    Pass(
        surface,
        [&](D2DRenderState&, D2DRenderState&, HDC key) {
            EXPECT_TRUE(CCanvas::PaintImage(key, &manager, control, control, bare));
        },
        "svg_bare");
    EXPECT_EQ(record->viewport.width, 40.0f);
    EXPECT_EQ(record->viewport.height, 30.0f);
    EXPECT_EQ(Rgb(surface.At(39, 29)), kFillRgb);
    EXPECT_EQ(surface.At(40, 29), 0u);

    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(2.0f);
    PixelSurface scaled(80, 60);
    const RECT wide = {0, 0, 80, 60};
    Weft::ImageDrawInfo placed(L"file='img/kvtest_square.svg' dest='10,5,30,25'");
    Pass(
        scaled,
        [&](D2DRenderState&, D2DRenderState&, HDC key) {
            EXPECT_TRUE(CCanvas::PaintImage(key, &manager, wide, wide, placed));
        },
        "svg_scaled_200");
    EXPECT_EQ(record->viewport.width, 40.0f);
    EXPECT_EQ(record->viewport.height, 40.0f);
    EXPECT_EQ(Rgb(scaled.At(20, 10)), kFillRgb);
    EXPECT_EQ(Rgb(scaled.At(59, 49)), kFillRgb);
    EXPECT_EQ(scaled.At(60, 49), 0u);
    EXPECT_EQ(scaled.At(19, 10), 0u);
}

}  // namespace
