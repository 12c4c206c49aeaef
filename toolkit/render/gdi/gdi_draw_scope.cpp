#include "toolkit/render/gdi/gdi_draw_scope.h"

#include <cstdint>
#include <vector>

#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// GDI writes the colour bytes of a 32-bit DIB and leaves the fourth byte 0:
// before drawing on nothing every pixel is marked with this, and a pixel
// without the mark afterwards is one that GDI wrote.
constexpr uint32_t kUntouched = 0xFF000000;

}  // namespace

CGdiDrawScope::CGdiDrawScope(HDC dc, const RECT& rect, Content content) : m_dc(dc), m_rect(rect), m_content(content) {
    m_state = CWindowManagerUI::FindRenderState(dc);
    if (m_state == nullptr || !m_state->deviceContext || ::IsRectEmpty(&rect)) return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!m_surface.CreateDib(nullptr, width, height)) return;
    if (content == Content::kOnTransparent) {
        uint32_t* bits = m_surface.Bits();
        for (size_t i = 0, count = static_cast<size_t>(width) * height; i < count; ++i)
            bits[i] = kUntouched;
    }
    // Drawing at client coordinates lands in the DIB.
    ::SetViewportOrgEx(m_surface.Dc(), -rect.left, -rect.top, nullptr);
}

CGdiDrawScope::~CGdiDrawScope() {
    if (m_state == nullptr || !m_surface) return;
    ::GdiFlush();
    const int width = m_rect.right - m_rect.left;
    const int height = m_rect.bottom - m_rect.top;
    // The DIB's rows run bottom-up; Direct2D takes them top-down and premultiplied.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const uint32_t* bits = m_surface.Bits();
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = bits + static_cast<size_t>(height - 1 - y) * width;
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (m_content == Content::kOpaque) {
                out[x] = row[x] | 0xFF000000;
            } else {
                out[x] = row[x] == kUntouched ? 0 : (row[x] | 0xFF000000);
            }
        }
    }
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties({DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED});
    if (FAILED(m_state->deviceContext->CreateBitmap(D2D1::SizeU(width, height), pixels.data(), width * 4, properties,
                                                    &bitmap))) {
        return;
    }
    m_state->deviceContext->DrawBitmap(bitmap.Get(), ToRectF(m_rect), 1.0f,
                                       D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
}

HDC CGdiDrawScope::Dc() const {
    if (m_state == nullptr) return ::IsRectEmpty(&m_rect) ? nullptr : m_dc;
    return m_surface.Dc();
}

}  // namespace Weft
