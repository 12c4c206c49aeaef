/*
 * Provides the pixel helpers shared by render tests: a top-down 32-bit DIB surface with its own
 * memory DC, capture of a window's client area, and a Paint wrapper that draws with GDI or through
 * the window manager's Direct2D pass. It also writes PNG files through WIC and scans for inked
 * bounds or tinted pixels. GDI may batch drawing, so the steps that write, capture or save pixel
 * memory flush GDI first.
 */
#include "tests/toolkit/render/pixel_surface.h"

#include <wincodec.h>

#include <algorithm>
#include <vector>

#include <wrl/client.h>

#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace toolkit_test {

using Microsoft::WRL::ComPtr;

std::unique_ptr<PixelSurface> CaptureClient(HWND window, int width, int height, const std::wstring& name) {
    auto surface = std::make_unique<PixelSurface>(width, height);
    // Copies from the window's DC at (0, 0); the flush lands the copy in memory before it is
    // saved.
    const HDC dc = ::GetDC(window);
    ::BitBlt(surface->dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(window, dc);
    ::GdiFlush();
    surface->SavePng(name);
    return surface;
}

PixelSurface::PixelSurface(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y of At is the y-th row from the top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    pixels_ = static_cast<uint32_t*>(bits);
    dc_.reset(CreateCompatibleDC(nullptr));
    // The previous bitmap is kept so the destructor can select it back before the DC and bitmap
    // are released.
    oldBitmap_ = SelectObject(dc_.get(), bitmap_.get());
    Fill(0);
}

PixelSurface::~PixelSurface() {
    SelectObject(dc_.get(), oldBitmap_);
}

void PixelSurface::Fill(uint32_t argb) {
    // Pending GDI drawing must land before the CPU overwrites the memory.
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i)
        pixels_[i] = argb;
}

void PixelSurface::MakeOpaque() {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i)
        pixels_[i] |= 0xFF000000;
}

void PixelSurface::SavePng(const std::wstring& name) const {
    GdiFlush();
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder(module);
    // The folder is "pixels" beside the running program; CreateDirectoryW failing because it
    // already exists is ignored.
    folder = folder.substr(0, folder.rfind(L'\\') + 1) + L"pixels";
    CreateDirectoryW(folder.c_str(), nullptr);
    WritePng(folder + L"\\" + name + L".png", pixels_, width_, height_);
}

std::string BackendName(Backend backend) {
    return backend == Backend::kDirect2D ? "Direct2D" : "Gdi";
}

bool Paint(Backend backend,
           Weft::CWindowManagerUI& manager,
           PixelSurface& surface,
           const std::function<void(HDC)>& draw) {
    if (backend == Backend::kGdi) {
        draw(surface.dc());
        GdiFlush();
        return true;
    }
    // The pass covers the whole surface, given as both rectangles, and hands the callback its HDC
    // key.
    const RECT client = {0, 0, surface.width(), surface.height()};
    const bool painted =
        manager.RunDirect2DPass(surface.dc(), client, client, [&](HDC key, const RECT&) { draw(key); });
    GdiFlush();
    return painted;
}

bool DrawsIntoThePass(const Weft::D2DRenderState& state) {
    ComPtr<ID2D1Image> target;
    state.deviceContext->GetTarget(&target);
    // True only when the device context's current target is the state's own target, not a layer
    // bitmap set over it.
    return target.Get() == static_cast<ID2D1Image*>(state.target.Get());
}

bool WritePng(const std::wstring& path, const uint32_t* pixels, int width, int height) {
    const ComPtr<IWICImagingFactory> factory = Weft::GetWICFactory();
    if (!factory) return false;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    if (FAILED(factory->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height))) {
        return false;
    }
    // SetPixelFormat may replace the request with the nearest format the encoder supports, so the
    // check below accepts only the two 32-bit BGRA layouts.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppPBGRA;
    if (FAILED(frame->SetPixelFormat(&format))) return false;
    // A copy, so forcing alpha leaves the caller's pixels untouched.
    std::vector<uint32_t> rows(pixels, pixels + width * height);
    // GDI leaves the alpha byte 0 in every pixel it draws or reads from a
    // window: such a picture is opaque, and a viewer would show it clear.
    if (std::none_of(rows.begin(), rows.end(), [](uint32_t pixel) { return (pixel >> 24) != 0; })) {
        for (uint32_t& pixel : rows)
            pixel |= 0xFF000000;
    }
    if (format != GUID_WICPixelFormat32bppPBGRA && format != GUID_WICPixelFormat32bppBGRA) return false;
    // Stride is width * 4 bytes because rows are packed 32-bit pixels.
    return SUCCEEDED(frame->WritePixels(height, width * 4, width * height * 4, reinterpret_cast<BYTE*>(rows.data()))) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

namespace {

// The region's rows and columns that lie on the surface.
RECT OnSurface(const PixelSurface& surface, const RECT& region) {
    // A region like kWholeSurface clamps to the surface size; a region wholly off the surface ends
    // with left >= right or top >= bottom, so the scans visit nothing.
    return {std::max<LONG>(region.left, 0), std::max<LONG>(region.top, 0),
            std::min<LONG>(region.right, surface.width()), std::min<LONG>(region.bottom, surface.height())};
}

}  // namespace

Ink InkOf(const PixelSurface& surface, const RECT& region) {
    const RECT area = OnSurface(surface, region);
    Ink ink;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            // Only green is tested, which suits white text on a clear surface; right and bottom
            // keep the last inked column and row, inclusive.
            if (G(surface.At(x, y)) < 96) continue;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    // With no inked pixel the defaults remain and any() is false.
    return ink;
}

int CountTinted(const PixelSurface& surface, uint32_t rgb, const RECT& region) {
    const RECT area = OnSurface(surface, region);
    const int wanted[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                           static_cast<int>(rgb & 0xFF)};
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t p = surface.At(x, y);
            const int channels[3] = {R(p), G(p), B(p)};
            bool match = true;
            for (int i = 0; i < 3; ++i)
                match = match && (wanted[i] != 0 ? channels[i] > 160 : channels[i] < 60);
            count += match ? 1 : 0;
        }
    }
    return count;
}

}  // namespace toolkit_test
