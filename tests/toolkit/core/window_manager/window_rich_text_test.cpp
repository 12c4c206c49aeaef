/*
 * Checks that a link drawn as rich text repaints in the window's link-hover colour once the mouse
 * moves over it. The test draws into a real window, copies the window's pixels to a surface and
 * counts the pixels near each link colour. RichTextControl draws the whole string as one link and
 * invalidates itself on each mouse move, so the capture taken after the move shows the hover state
 * the window manager now reports.
 */
#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::PixelSurface;

// Font id registered with AddFontInfo in the test and read by PaintText; the two uses must name
// the same id or the link has no font.
constexpr int kFont = 7;
constexpr int kWidth = 160;
constexpr int kHeight = 40;

// Draws a line of rich text with one link and repaints whenever the mouse moves over it.
class RichTextControl : public Weft::CControlUI {
public:
    void PaintText(HDC dc) override {
        RECT rect = GetPos();
        int count = 0;
        // The whole string sits inside one <a> tag, so every glyph pixel takes a link colour
        // rather than the plain text colour; DT_VCENTER with no horizontal flag keeps the text at
        // the control's left edge.
        Weft::CCanvas::PaintHtmlText(dc, GetManager(), rect, L"<a go>linklinklink</a>", 0xFFFFFFFF, nullptr, nullptr,
                                     count, kFont, DT_SINGLELINE | DT_VCENTER);
    }
    void DoEvent(Weft::ControlEvent& event) override {
        // Without this the hover state would change but nothing would redraw, and the second
        // capture would still show the normal link colour.
        if (event.Type == Weft::kEventMouseMove) Invalidate();
        CControlUI::DoEvent(event);
    }
};

// Pixels of the window whose colour is near `rgb`.
int CountNear(const PixelSurface& surface, uint32_t rgb) {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = surface.At(x, y);
            // A channel matches when it differs by less than 48, which lets anti-aliased edge
            // pixels count: 0x10 against 0x00 differs by 16 and passes, 0x40 against 0x00 differs
            // by 64 and fails.
            const auto close = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) < 48; };
            // Red sits in bits 16 to 23, green in bits 8 to 15 and blue in the low byte; the top
            // byte is never compared.
            if (close((pixel >> 16) & 0xFF, (rgb >> 16) & 0xFF) && close((pixel >> 8) & 0xFF, (rgb >> 8) & 0xFF) &&
                close(pixel & 0xFF, rgb & 0xFF)) {
                ++count;
            }
        }
    }
    return count;
}

// A mouse move over a rich-text link repaints it in the window's link-hover colour.
TEST(WindowRichText, ALinkUnderTheMouseTakesTheHoverColour) {
    tarnvex::test::ScopedMainThread mainThread;
    Weft::InstallCanvasLink();
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window(manager, true, kWidth, kHeight);
    // The font must be registered before the first paint, and a null result would leave kFont
    // unresolved for every capture.
    ASSERT_NE(manager.AddFontInfo(kFont, toolkit_test::kPrefixLatinFace, 16, 400, false, false, false), nullptr);
    // The expectations below look for the last six hex digits of these strings as RGB: 0x00FFFF
    // before the hover and 0x00FF00 after it.
    manager.SetWindowAttribute(L"linkfontcolor", L"#FF00FFFF");
    manager.SetWindowAttribute(L"linkhoverfontcolor", L"#FF00FF00");
    auto* root = new toolkit_test::TestContainer;
    // A black background matches neither link colour, so every counted pixel comes from the text.
    root->SetAttribute(L"bkcolor", L"#FF000000");
    auto* text = new RichTextControl;
    // The control covers the whole 160 x 40 window, so the mouse point sent below falls inside it.
    text->ApplyAttributeList(L"pos=\"0,0,160,40\"");
    root->Add(text);
    manager.AttachDialog(root);
    // Forces a synchronous repaint and pumps pending messages, then copies the client area into
    // the surface; GdiFlush makes sure the batched blit has finished before pixels are read, and
    // the PNG is kept for inspection.
    const auto capture = [&](PixelSurface& surface, const wchar_t* name) {
        ::InvalidateRect(window.hwnd(), nullptr, FALSE);
        ::UpdateWindow(window.hwnd());
        toolkit_test::TestWindow::Pump();
        const HDC dc = ::GetDC(window.hwnd());
        ::BitBlt(surface.dc(), 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window.hwnd(), dc);
        ::GdiFlush();
        surface.SavePng(name);
    };
    PixelSurface before(kWidth, kHeight);
    capture(before, L"window_rich_link");
    // More than 10 pixels rules out a few stray edge pixels passing the test by chance.
    EXPECT_GT(CountNear(before, 0x00FFFF), 10);
    EXPECT_EQ(CountNear(before, 0x00FF00), 0);

    ::SendMessageW(window.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    PixelSurface after(kWidth, kHeight);
    capture(after, L"window_rich_link_hover");
    EXPECT_GT(CountNear(after, 0x00FF00), 10);
    // No pixel near the old colour remains, so the whole link changed colour and not just the part
    // under the mouse.
    EXPECT_EQ(CountNear(after, 0x00FFFF), 0);
}

}  // namespace
