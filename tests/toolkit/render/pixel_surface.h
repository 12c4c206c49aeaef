#pragma once

#include <windows.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/win/win_handle.h"

namespace Weft {
class CWindowManagerUI;
struct D2DRenderState;
}  // namespace Weft

namespace toolkit_test {

// A 32-bit top-down DIB selected into a memory DC, read back as 0xAARRGGBB pixels.
class PixelSurface {
public:
    PixelSurface(int width, int height);
    ~PixelSurface();
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    HDC dc() const { return dc_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t At(int x, int y) const { return pixels_[y * width_ + x]; }
    void Fill(uint32_t argb);
    // GDI leaves the alpha byte 0: what was read from the screen is made opaque.
    void MakeOpaque();
    // Writes the pixels as a PNG into "pixels" beside the test program, for a look by eye.
    void SavePng(const std::wstring& name) const;

private:
    int width_;
    int height_;
    // The DC goes first, the bitmap selected out of it by then.
    utility::UniqueGdiObject<HBITMAP> bitmap_;
    utility::UniqueMemoryDc dc_;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

// What a window's client area shows now, from (0, 0), also left as a PNG (see SavePng).
std::unique_ptr<PixelSurface> CaptureClient(HWND window, int width, int height, const std::wstring& name);

// How a canvas case draws: through a Direct2D pass over the DIB, or on its DC with GDI.
enum class Backend { kDirect2D, kGdi };
std::string BackendName(Backend backend);

// Runs `draw` with the DC it should draw on; false when the Direct2D pass failed.
bool Paint(Backend backend,
           Weft::CWindowManagerUI& manager,
           PixelSurface& surface,
           const std::function<void(HDC)>& draw);

// Whether a Direct2D pass draws onto its own target now, not into a layer's bitmap.
bool DrawsIntoThePass(const Weft::D2DRenderState& state);

// Writes 32-bit top-down premultiplied pixels (0xAARRGGBB) as a PNG file through WIC;
// pixels without any alpha at all (GDI's) are written opaque.
bool WritePng(const std::wstring& path, const uint32_t* pixels, int width, int height);

// Channels of a pixel, for readable expectations.
inline int A(uint32_t p) {
    return static_cast<int>(p >> 24);
}
inline int R(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int G(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int B(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// The bounding box of the pixels a text inked: green 96 and more (white text
// on a clear surface), inside `region`.
struct Ink {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
    int centreX() const { return (left + right + 1) / 2; }
    int centreY() const { return (top + bottom + 1) / 2; }
};
constexpr RECT kWholeSurface = {0, 0, INT_MAX, INT_MAX};
Ink InkOf(const PixelSurface& surface, const RECT& region = kWholeSurface);

// Pixels inside `region` that are mostly the channels of `rgb`: above 160 where it has
// one, below 60 where it has none.
int CountTinted(const PixelSurface& surface, uint32_t rgb, const RECT& region = kWholeSurface);

}  // namespace toolkit_test
