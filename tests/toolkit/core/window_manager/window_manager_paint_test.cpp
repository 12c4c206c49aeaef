/*
 * Checks what a window manager puts on a real 120 x 120 window, mostly once on Direct2D and once
 * on GDI, by reading the window's pixels back and saving each capture as a PNG. WindowPaint
 * attaches a white root holding one control built from an attribute string, forces a paint through
 * invalidate, UpdateWindow and a pump, and compares probed pixels, or a whole repainted rectangle
 * against a full paint. Other tests cover the memory report, CCanvas::CaptureWindowArea and how
 * many tree paints it costs, and a Direct2D pass that fails and is retried. The rest cover layered
 * windows driven by the layered timer, partial repaints beneath a blurred overlay, and rounded
 * controls drawn with and without their clip layer. Paint counts come from a global and a static
 * map incremented by OnPaint delegates, so each test resets them before counting.
 */
#include <d2d1_1.h>
#include <d2d1effects.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/memory_use.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::A;
using toolkit_test::B;
using toolkit_test::Backend;
using toolkit_test::G;
using toolkit_test::PixelSurface;
using toolkit_test::R;
using Weft::CControlUI;

// Both sides of every test window and of the surfaces captured from it.
constexpr int kSize = 120;

// Drops the alpha byte, since a pixel read back from a window carries no reliable alpha.
uint32_t Rgb(uint32_t pixel) {
    return pixel & 0x00FFFFFF;
}

// Incremented by CountPaint on each root paint; every test that uses it sets it to zero before
// counting.
int g_rootPaints = 0;

// Returns true after counting, as the other OnPaint hooks here do.
bool CountPaint(void*) {
    ++g_rootPaints;
    return true;
}

// A shown window of 120 x 120 pixels whose tree paints through the manager
// on Direct2D or on GDI; each case reads the window back and saves a PNG.
class WindowPaint : public ::testing::TestWithParam<Backend> {
protected:
    // The canvas link is installed before the manager paints, and the resource path points at the
    // fixture images so "file='g.png'" resolves.
    WindowPaint() {
        Weft::InstallCanvasLink();
        Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str());
        // The test parameter chooses the backend.
        manager.SetD2DEnabled(GetParam() == Backend::kDirect2D);
    }
    // The resource path is set on the class, so it is reset here to keep it from leaking into
    // later tests.
    ~WindowPaint() override { Weft::CWindowManagerUI::SetResourcePath(nullptr); }

    // A white root holding one control made from `attributes`.
    CControlUI* Show(const wchar_t* attributes) {
        // Each call attaches a fresh root, replacing the tree of the previous case.
        auto* root = new toolkit_test::TestContainer;
        root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
        auto* child = new CControlUI;
        child->ApplyAttributeList(attributes);
        root->Add(child);
        manager.AttachDialog(root);
        // The child is returned only after the window has painted it.
        Repaint();
        return child;
    }
    // Invalidates the whole window without erasing, then UpdateWindow sends WM_PAINT at once and
    // the pump drains whatever that queued.
    void Repaint() {
        ::InvalidateRect(window.hwnd(), nullptr, FALSE);
        ::UpdateWindow(window.hwnd());
        toolkit_test::TestWindow::Pump();
    }
    // The window's pixels as they are on the screen.
    void Capture(PixelSurface& surface, const std::string& name) {
        // Copies the window's client area from the screen, so what it checks is what the window
        // shows and not any buffer of the manager's.
        const HDC dc = ::GetDC(window.hwnd());
        ::BitBlt(surface.dc(), 0, 0, kSize, kSize, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window.hwnd(), dc);
        ::GdiFlush();
        // For example "window_no_root_" plus the backend's name.
        const std::string file = "window_" + name + "_" + toolkit_test::BackendName(GetParam());
        surface.SavePng(std::wstring(file.begin(), file.end()));
    }
    bool direct2D() const { return GetParam() == Backend::kDirect2D; }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, true, kSize, kSize};
};

// With nothing attached the manager still paints the window, in black.
TEST_P(WindowPaint, WithoutARootTheWindowIsBlack) {
    Repaint();
    PixelSurface surface(kSize, kSize);
    // The surface is filled with a colour first, so a capture that copied nothing would not read
    // as black.
    surface.Fill(0xFF123456);
    Capture(surface, "no_root");
    EXPECT_EQ(Rgb(surface.At(60, 60)), 0u);
}

// With "showdirty" on, the repainted rectangle is outlined in red; a full repaint puts that
// outline on the window's edges.
TEST_P(WindowPaint, ShowDirtyOutlinesTheRepaintedArea) {
    manager.SetWindowAttribute(L"showdirty", L"TRUE");
    Show(L"pos=\"10,10,60,60\" bkcolor=\"#FF3366CC\"");
    PixelSurface surface(kSize, kSize);
    Capture(surface, "show_dirty");
    // (0,60) lies on the left edge and (60,0) on the top edge, both in 0xDC0000; (80,80) inside is
    // the white root.
    EXPECT_EQ(Rgb(surface.At(0, 60)), 0xDC0000u);
    EXPECT_EQ(Rgb(surface.At(60, 0)), 0xDC0000u);
    EXPECT_EQ(Rgb(surface.At(80, 80)), 0xFFFFFFu);
}

TEST_P(WindowPaint, APartialRepaintCopiesOnlyItsOwnArea) {
    // The changed control covers only the top-left 20 x 20 pixels, so its repaint should touch
    // nothing near the mark.
    CControlUI* changed = Show(L"pos=\"0,0,20,20\" bkcolor=\"#FF3366CC\"");
    // A mark the window's own pass never draws: a repaint that copies more than its
    // area wipes it.
    const HDC dc = ::GetDC(window.hwnd());
    // The mark covers 60..120 on both axes, well away from the changed control.
    const RECT mark = {60, 60, kSize, kSize};
    const HBRUSH magenta = ::CreateSolidBrush(RGB(0xFF, 0x00, 0xFF));
    ::FillRect(dc, &mark, magenta);
    ::DeleteObject(magenta);
    ::ReleaseDC(window.hwnd(), dc);
    ::GdiFlush();
    // Changing the colour invalidates the control; UpdateWindow then runs the partial repaint
    // synchronously.
    changed->SetBkColor(0xFF00FF00);
    ::UpdateWindow(window.hwnd());
    toolkit_test::TestWindow::Pump();
    PixelSurface surface(kSize, kSize);
    Capture(surface, "partial_repaint");
    EXPECT_EQ(Rgb(surface.At(10, 10)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface.At(40, 40)), 0xFFFFFFu);
    // The mark survives at (90,90), so the partial repaint copied no more than its own area.
    EXPECT_EQ(Rgb(surface.At(90, 90)), 0xFF00FFu);
}

// A repaint of a rectangle away from the window's corner draws there what a repaint of
// the whole window draws: shapes, images, text and controls composed through layers.
TEST_P(WindowPaint, APartialRepaintDrawsWhatAWholeOneDraws) {
    struct Case {
        const char* name;
        const wchar_t* attributes;
    } cases[] = {
        {"rounded_border", L"bkcolor=\"#FF3366CC\" borderround=\"12,12\" bordersize=\"2\" bordercolor=\"#FFCC1A1A\""},
        {"nine_grid", L"bkimage=\"file='g.png' corner='10,10,10,10'\""},
        {"translucent", L"bkcolor=\"#803366CC\" borderround=\"10,10\""},
        {"ellipse_layer", L"bkcolor=\"#FF0000FF\" clipshape=\"ellipse\""},
        {"alpha_layer", L"bkcolor=\"#FF0000FF\" bkimage=\"file='g.png'\" alpha=\"128\""},
    };
    // The part overlaps the control at 30,40,100,100 without touching the window's corner, so any
    // offset error in a partial paint shows up as differing pixels.
    const RECT part = {50, 55, 110, 110};
    for (const Case& c : cases) {
        CControlUI* child = Show((std::wstring(L"float=\"true\" pos=\"30,40,100,100\" ") + c.attributes).c_str());
        ASSERT_NE(child, nullptr);
        // A full paint is forced first, so the whole capture does not depend on what an earlier
        // case left on screen.
        ASSERT_TRUE(window.PaintAll());
        PixelSurface whole(kSize, kSize);
        // Only the part is then invalidated and repainted, and everything outside it is left from
        // the whole paint.
        Capture(whole, std::string("whole_") + c.name);
        ::InvalidateRect(window.hwnd(), &part, FALSE);
        ::UpdateWindow(window.hwnd());
        PixelSurface partial(kSize, kSize);
        Capture(partial, std::string("partial_") + c.name);
        int differing = 0;
        std::string first;
        for (int y = part.top; y < part.bottom; ++y) {
            for (int x = part.left; x < part.right; ++x) {
                const uint32_t a = whole.At(x, y);
                const uint32_t b = partial.At(x, y);
                // Each channel may differ by up to 2, which absorbs rounding differences between
                // passes.
                if (std::abs(R(a) - R(b)) <= 2 && std::abs(G(a) - G(b)) <= 2 && std::abs(B(a) - B(b)) <= 2) continue;
                // The first differing pixel is recorded for the failure message, then the count
                // keeps going.
                if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
            }
        }
        EXPECT_EQ(differing, 0) << c.name << ", first at " << first;
    }
}

// The memory report counts the tree's controls and the windows that hold a Direct2D
// target, hidden ones apart: a hidden window keeps none.
TEST_P(WindowPaint, MemoryUseCountsControlsAndRenderTargets) {
    using Weft::MemoryItem;
    // Reads one entry of the process-wide memory report, indexed by the MemoryItem value.
    const auto count = [](MemoryItem item) {
        return Weft::CWindowManagerUI::MeasureMemoryUse()[static_cast<size_t>(item)];
    };
    Show(L"pos=\"0,0,20,20\" bkcolor=\"#FF3366CC\"");
    // Shown: only Direct2D holds a render target for the window; GDI holds none.
    const size_t targets = direct2D() ? 1 : 0;
    struct Case {
        MemoryItem item;
        size_t shown;
        size_t hidden;
    } cases[] = {{MemoryItem::kControls, 2, 2},
                 {MemoryItem::kRenderTargets, targets, 0},
                 {MemoryItem::kHiddenRenderTargets, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(count(c.item), c.shown) << "shown, item " << static_cast<int>(c.item);
    ::ShowWindow(window.hwnd(), SW_HIDE);
    // Hiding the window is expected to release its render target, so the hidden column counts
    // none.
    toolkit_test::TestWindow::Pump();
    for (const Case& c : cases)
        EXPECT_EQ(count(c.item), c.hidden) << "hidden, item " << static_cast<int>(c.item);
    // The report counts controls as items; window bitmaps are not counted this way.
    EXPECT_TRUE(Weft::IsMemoryCount(MemoryItem::kControls));
    EXPECT_FALSE(Weft::IsMemoryCount(MemoryItem::kWindowBitmaps));
}

// Under Direct2D every repaint, whole or partial, draws straight onto the window; GDI
// paints into its offscreen bitmap. No layout adds a bitmap of the window's size to these.
TEST_P(WindowPaint, AWindowHoldsAtMostOneWindowSizedBitmap) {
    // Whole and partial repaints are both checked against the report of window-sized bitmaps.
    CControlUI* child = Show(L"pos=\"0,0,20,20\" bkcolor=\"#FF3366CC\"");
    // A 32-bit bitmap of the whole window: 120 * 120 * 4 = 57600 bytes.
    const size_t windowSized = static_cast<size_t>(kSize) * kSize * 4;
    const auto windowBitmaps = [] {
        return Weft::CWindowManagerUI::MeasureMemoryUse()[static_cast<size_t>(Weft::MemoryItem::kWindowBitmaps)];
    };
    for (int i = 0; i < 2; ++i) {
        // Marking the root for update twice makes two whole repaints, which must not add a second
        // bitmap.
        manager.GetRoot()->NeedUpdate();
        ::UpdateWindow(window.hwnd());
        toolkit_test::TestWindow::Pump();
    }
    // GDI keeps exactly one offscreen bitmap of the window's size, and Direct2D keeps none.
    EXPECT_EQ(windowBitmaps(), direct2D() ? 0u : windowSized);
    // The one GDI paints into.
    BITMAP offscreen = {};
    // GetObjectW gives nonzero only when the manager returns a real bitmap, which only GDI has.
    EXPECT_EQ(::GetObjectW(manager.GetOffscreenBitmap(), sizeof(offscreen), &offscreen) != 0, !direct2D());
    // Under Direct2D the BITMAP stays zeroed, so its width reads 0.
    EXPECT_EQ(offscreen.bmWidth, direct2D() ? 0 : kSize);
    child->SetBkColor(0xFF00FF00);
    ::UpdateWindow(window.hwnd());
    toolkit_test::TestWindow::Pump();
    EXPECT_EQ(windowBitmaps(), direct2D() ? 0u : windowSized);
    PixelSurface surface(kSize, kSize);
    Capture(surface, "partial_after_whole");
    EXPECT_EQ(Rgb(surface.At(10, 10)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface.At(60, 60)), 0xFFFFFFu);
}

// Each case replaces the tree and probes pixels, each with its own tolerance per channel.
TEST_P(WindowPaint, BackgroundColoursGradientsAndImages) {
    struct Probe {
        int x, y;
        uint32_t rgb;
        int tolerance;
    };
    struct Case {
        const char* name;
        const wchar_t* attributes;
        std::vector<Probe> probes;
    } cases[] = {
        {"opaque", L"pos=\"10,10,60,60\" bkcolor=\"#FF3366CC\"", {{30, 30, 0x3366CC, 0}, {80, 80, 0xFFFFFF, 0}}},
        // Rows 0 to 49 run from colour 1 to 2, rows 50 to 100 from 2 to 3.
        {"three_colours",
         L"pos=\"0,0,40,101\" bkcolor=\"#FFFF0000\" bkcolor2=\"#FF00FF00\" bkcolor3=\"#FF0000FF\"",
         {{20, 0, 0xFF0000, 40}, {20, 50, 0x00FF00, 40}, {20, 100, 0x0000FF, 40}}},
        {"colour_over_image",
         L"pos=\"10,10,40,40\" bkcolor=\"#FF00FF00\" bkimage=\"file='g.png'\"",
         {{12, 12, 0x00FF00, 0}, {25, 25, 0x00FF00, 0}}},
        {"nine_grid",
         L"pos=\"0,0,100,70\" bkimage=\"file='g.png' corner='10,10,10,10'\"",
         {{2, 2, 0xFF0000, 0}, {97, 2, 0x00FF00, 0}, {2, 67, 0x0000FF, 0}, {50, 5, 0x00FFFF, 0}}},
    };
    // Each case shows its own control and checks its probes against the expected colours.
    for (const Case& c : cases) {
        Show(c.attributes);
        PixelSurface surface(kSize, kSize);
        Capture(surface, c.name);
        for (const Probe& p : c.probes) {
            const uint32_t got = surface.At(p.x, p.y);
            // The expected colour is split into channels by shifts, for example 0x3366CC into
            // 0x33, 0x66 and 0xCC.
            EXPECT_NEAR(R(got), static_cast<int>(p.rgb >> 16), p.tolerance) << c.name << " " << p.x << "," << p.y;
            EXPECT_NEAR(G(got), static_cast<int>((p.rgb >> 8) & 0xFF), p.tolerance)
                << c.name << " " << p.x << "," << p.y;
            EXPECT_NEAR(B(got), static_cast<int>(p.rgb & 0xFF), p.tolerance) << c.name << " " << p.x << "," << p.y;
        }
    }
}

// Each case has an expected colour for each backend, since clipping and opacity are drawn
// differently on the two.
TEST_P(WindowPaint, BordersClipsAndOpacity) {
    struct Case {
        const char* name;
        const wchar_t* attributes;
        int x, y;
        uint32_t direct2D, gdi;
    } cases[] = {
        // The corner shows the white parent, the middle of each side the border.
        {"round_corner", L"pos=\"10,10,90,90\" bordersize=\"2\" bordercolor=\"#FFFF0000\" borderround=\"20,20\"", 10,
         10, 0xFFFFFF, 0xFFFFFF},
        {"round_left_side", L"pos=\"10,10,90,90\" bordersize=\"2\" bordercolor=\"#FFFF0000\" borderround=\"20,20\"", 10,
         50, 0xFF0000, 0xFF0000},
        {"round_top_side", L"pos=\"10,10,90,90\" bordersize=\"2\" bordercolor=\"#FFFF0000\" borderround=\"20,20\"", 50,
         10, 0xFF0000, 0xFF0000},
        {"no_left_width", L"pos=\"10,10,90,90\" bordersize=\"0,2,2,2\" bordercolor=\"#FFFF0000\"", 50, 10, 0xFFFFFF,
         0xFFFFFF},
        // An ellipse clips only on Direct2D.
        {"ellipse_corner", L"pos=\"10,10,90,90\" bkcolor=\"#FF0000FF\" clipshape=\"ellipse\"", 12, 12, 0xFFFFFF,
         0x0000FF},
        {"ellipse_centre", L"pos=\"10,10,90,90\" bkcolor=\"#FF0000FF\" clipshape=\"ellipse\"", 50, 50, 0x0000FF,
         0x0000FF},
        // Opacity is a Direct2D layer; GDI paints the control opaque.
        {"alpha_half", L"pos=\"10,10,90,90\" bkcolor=\"#FF0000FF\" alpha=\"128\"", 50, 50, 0x7F7FFF, 0x0000FF},
    };
    // For alpha_half, blue at alpha 128 over white gives red and green of 255 * 127 / 255 = 127,
    // or 0x7F, with blue at 255, which is the 0x7F7FFF expected on Direct2D.
    for (const Case& c : cases) {
        Show(c.attributes);
        PixelSurface surface(kSize, kSize);
        Capture(surface, c.name);
        // The expected colour is chosen by the backend under test.
        const uint32_t expected = direct2D() ? c.direct2D : c.gdi;
        const uint32_t got = surface.At(c.x, c.y);
        EXPECT_NEAR(R(got), static_cast<int>(expected >> 16), 2) << c.name;
        EXPECT_NEAR(G(got), static_cast<int>((expected >> 8) & 0xFF), 2) << c.name;
        EXPECT_NEAR(B(got), static_cast<int>(expected & 0xFF), 2) << c.name;
    }
}

// The control is painted on its own into a surface, with a paint rectangle covering only its left
// half.
TEST_P(WindowPaint, TranslucentColourFillsTheWholeItemOpaqueOnlyThePaintedPart) {
    struct Case {
        const char* name;
        uint32_t color;
        bool rightHalfFilled;
    } cases[] = {{"opaque", 0xFF0000FF, false}, {"translucent", 0x800000FF, true}};
    for (const Case& c : cases) {
        CControlUI control;
        // The control is placed by hand at 40 x 20, without a tree or a window.
        control.SetPos({0, 0, 40, 20}, false);
        control.SetBkColor(c.color);
        PixelSurface surface(40, 20);
        // Pixels the paint leaves untouched keep a blue channel of 0.
        surface.Fill(0);
        // Only the left half is being painted.
        ASSERT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, [&](HDC dc) {
            // The paint rectangle covers x 0 to 20 of the 40 pixels the control spans.
            control.Paint(dc, {0, 0, 20, 20}, nullptr);
        }));
        const std::string file = std::string("partial_") + c.name + "_" + toolkit_test::BackendName(GetParam());
        surface.SavePng(std::wstring(file.begin(), file.end()));
        EXPECT_GT(B(surface.At(5, 10)), 0) << c.name;
        // The pixel at x 35 lies outside the paint rectangle; the test expects blue there only for
        // the translucent colour.
        EXPECT_EQ(B(surface.At(35, 10)) > 0, c.rightHalfFilled) << c.name;
    }
}

// A captured 32-bit bottom-up DIB section, read back as 0xAARRGGBB pixels.
class CapturedArea {
public:
    // GetObjectW fills the whole DIBSECTION only for a DIB section; for any other bitmap, or for
    // null, every field keeps its default and bits stays null.
    explicit CapturedArea(HBITMAP bitmap) {
        DIBSECTION dib = {};
        if (bitmap == nullptr || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib)) return;
        width = dib.dsBm.bmWidth;
        height = dib.dsBm.bmHeight;
        bitsPerPixel = dib.dsBm.bmBitsPixel;
        // A positive height in the header means rows are stored bottom row first.
        bottomUp = dib.dsBmih.biHeight > 0;
        bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
    }
    // Flips the row for bottom-up storage; for an 80 x 80 capture, y 0 reads stored row 79. No
    // bounds are checked.
    uint32_t At(int x, int y) const { return bits[(bottomUp ? height - 1 - y : y) * width + x]; }

    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool bottomUp = false;
    const uint32_t* bits = nullptr;
};

// Captures different areas of a painted window, checking the bitmap's form, its pixels and how
// many root paints each capture costs.
TEST_P(WindowPaint, CaptureWindowAreaCopiesWhatTheWindowShows) {
    CControlUI* child = Show(L"pos=\"10,10,60,60\" bkcolor=\"#FF3366CC\"");
    // Added after the first paint, so only paints made by the captures are counted.
    manager.GetRoot()->OnPaint += CountPaint;
    struct Probe {
        int x, y;
        uint32_t argb;
        bool wholePixel;
    };
    struct Case {
        const char* name;
        RECT area;
        bool stopAtChild;
        uint32_t color;
        // Tree paints the capture costs: GDI copies its last paint unless a
        // control stops it; Direct2D keeps no picture and always paints.
        int gdiPaints, direct2DPaints;
        std::vector<Probe> probes;
    } cases[] = {
        {"whole", {0, 0, 80, 80}, false, 0, 0, 1, {{30, 30, 0x3366CC, false}, {70, 70, 0xFFFFFF, false}}},
        {"offset", {20, 20, 70, 70}, false, 0, 0, 1, {{0, 0, 0x3366CC, false}, {45, 45, 0xFFFFFF, false}}},
        // The tree is painted up to the child: what lies behind it.
        {"behind_child", {0, 0, 80, 80}, true, 0, 1, 1, {{30, 30, 0xFFFFFF, false}, {5, 5, 0xFFFFFF, false}}},
        {"clear_colour", {0, 0, 80, 80}, false, 0x00FF0000, 0, 1, {{30, 30, 0x3366CC, false}}},
        {"opaque_colour", {0, 0, 80, 80}, false, 0xFF00FF00, 0, 1, {{30, 30, 0x00FF00, false}}},
        // Half red over the child: 0x80 + c * 127 / 255 per channel.
        {"half_red", {0, 0, 80, 80}, false, 0x80FF0000, 0, 1, {{30, 30, 0x993366, false}}},
        // Beyond the client area nothing shows, not even black.
        {"partly_outside",
         {100, 100, 140, 140},
         false,
         0,
         0,
         1,
         {{10, 10, 0xFFFFFF, false}, {30, 30, 0, true}, {30, 5, 0, true}}},
        {"outside", {200, 200, 210, 220}, false, 0, 0, 0, {{0, 0, 0, true}, {9, 19, 0, true}}},
    };
    for (const Case& c : cases) {
        // The counter is reset per case, so each count covers one capture only.
        g_rootPaints = 0;
        // The child is passed only for cases that stop at it; the colour is passed through as is.
        const utility::UniqueGdiObject<HBITMAP> bitmap =
            Weft::CCanvas::CaptureWindowArea(&manager, c.area, c.stopAtChild ? child : nullptr, c.color);
        ASSERT_TRUE(bitmap) << c.name;
        // The test expects GDI to copy its last paint unless painting must stop at a child, and
        // Direct2D to paint the tree for every area inside the window.
        EXPECT_EQ(g_rootPaints, direct2D() ? c.direct2DPaints : c.gdiPaints) << c.name;
        const CapturedArea captured(bitmap.get());
        ASSERT_NE(captured.bits, nullptr) << c.name;
        // The bitmap has exactly the area's size, even when part or all of it lies outside the
        // window.
        EXPECT_EQ(captured.width, c.area.right - c.area.left) << c.name;
        EXPECT_EQ(captured.height, c.area.bottom - c.area.top) << c.name;
        EXPECT_EQ(captured.bitsPerPixel, 32) << c.name;
        EXPECT_TRUE(captured.bottomUp) << c.name;
        for (const Probe& p : c.probes) {
            const uint32_t got = captured.At(p.x, p.y);
            // Pixels outside the client area must be exactly zero, alpha included.
            if (p.wholePixel) {
                EXPECT_EQ(got, p.argb) << c.name << " " << p.x << "," << p.y;
                continue;
            }
            // Other probes compare colour channels within 2 and ignore alpha.
            EXPECT_NEAR(R(got), static_cast<int>(p.argb >> 16), 2) << c.name << " " << p.x << "," << p.y;
            EXPECT_NEAR(G(got), static_cast<int>((p.argb >> 8) & 0xFF), 2) << c.name << " " << p.x << "," << p.y;
            EXPECT_NEAR(B(got), static_cast<int>(p.argb & 0xFF), 2) << c.name << " " << p.x << "," << p.y;
        }
    }

    // The window keeps its own picture: a later repaint of another part
    // still shows the child that the capture left out.
    const RECT elsewhere = {100, 100, 110, 110};
    ::InvalidateRect(window.hwnd(), &elsewhere, FALSE);
    ::UpdateWindow(window.hwnd());
    // After the captures, the window's own pixels at the child still show the child.
    toolkit_test::TestWindow::Pump();
    PixelSurface surface(kSize, kSize);
    Capture(surface, "after_capture");
    EXPECT_EQ(Rgb(surface.At(30, 30)), 0x3366CCu);
}

// A layered window keeps no picture a capture could copy, so the capture is expected to paint the
// tree once.
TEST_P(WindowPaint, CaptureWindowAreaOfALayeredWindowPaintsAfresh) {
    Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    // These two calls come before layering is turned on.
    manager.SetSystemRoundCorner(false);
    Show(L"pos=\"10,10,60,60\" bkcolor=\"#FF3366CC\"");
    manager.SetLayered(true);
    ASSERT_TRUE(manager.IsLayered());
    // Two ticks of the layered timer give the window its first picture before the count starts.
    for (int i = 0; i < 2; ++i)
        manager.HandleTimer(Weft::CWindowManagerUI::kLayeredTimerId, 0);
    manager.GetRoot()->OnPaint += CountPaint;
    g_rootPaints = 0;
    const utility::UniqueGdiObject<HBITMAP> bitmap =
        Weft::CCanvas::CaptureWindowArea(&manager, {0, 0, 80, 80}, nullptr, 0);
    ASSERT_TRUE(bitmap);
    // One tree paint, and the pixel at (30,30) shows the child.
    EXPECT_EQ(g_rootPaints, 1);
    EXPECT_EQ(Rgb(CapturedArea(bitmap.get()).At(30, 30)), 0x3366CCu);
}

// Every request the capture cannot serve returns an empty bitmap.
TEST_P(WindowPaint, CaptureWindowAreaGivesNothingWithoutAManagerOrAnArea) {
    Show(L"pos=\"10,10,60,60\" bkcolor=\"#FF3366CC\"");
    // Without a manager there is no tree to draw.
    EXPECT_FALSE(Weft::CCanvas::CaptureWindowArea(nullptr, {0, 0, 10, 10}, nullptr, 0));
    // Zero width, zero height and an inverted rectangle are all refused.
    for (const RECT& area : {RECT{10, 10, 10, 20}, RECT{10, 10, 20, 10}, RECT{20, 20, 10, 10}}) {
        EXPECT_FALSE(Weft::CCanvas::CaptureWindowArea(&manager, area, nullptr, 0)) << area.left << "," << area.right;
    }
    // Too large for any bitmap.
    EXPECT_FALSE(Weft::CCanvas::CaptureWindowArea(&manager, {-0x7FFFFFFF, 0, 0x7FFFFFFF, 0x7FFFFFFF}, nullptr, 0));
}

// Each WindowPaint test runs once per backend, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends,
                         WindowPaint,
                         ::testing::Values(Backend::kDirect2D, Backend::kGdi),
                         [](const auto& info) { return toolkit_test::BackendName(info.param); });

// Tests that need Direct2D behaviour alone, on a shown window of kSize pixels.
class Direct2DWindow : public ::testing::Test {
protected:
    // The canvas link is installed before the window is created by the member initialiser.
    Direct2DWindow() { Weft::InstallCanvasLink(); }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window{manager, true, kSize, kSize};
};

// Two forced Direct2D failures, then checks that one invalidation paints twice, the pass and one
// retry, and never more.
TEST_F(Direct2DWindow, AFailedPassIsRetriedExactlyOnce) {
    auto* root = new toolkit_test::TestContainer;
    root->SetAttribute(L"bkcolor", L"#FF00FF00");
    manager.AttachDialog(root);
    ::UpdateWindow(window.hwnd());
    toolkit_test::TestWindow::Pump();
    // Called after a good first paint, so only the passes that follow are made to fail.
    manager.FailDirect2DPassesForTesting(2);
    const int before = window.paints();
    ::InvalidateRect(window.hwnd(), nullptr, FALSE);
    ::UpdateWindow(window.hwnd());
    toolkit_test::TestWindow::Pump();
    ::UpdateWindow(window.hwnd());
    toolkit_test::TestWindow::Pump();
    // Two paints in all across both UpdateWindow calls: the second finds nothing more to retry.
    EXPECT_EQ(window.paints() - before, 2);

    // After the failures a pass succeeds again and the window shows the tree.
    ::InvalidateRect(window.hwnd(), nullptr, FALSE);
    ::UpdateWindow(window.hwnd());
    PixelSurface surface(kSize, kSize);
    const HDC dc = ::GetDC(window.hwnd());
    ::BitBlt(surface.dc(), 0, 0, kSize, kSize, dc, 0, 0, SRCCOPY);
    ::ReleaseDC(window.hwnd(), dc);
    // The next pass succeeds, and the window shows the root's green.
    EXPECT_EQ(Rgb(surface.At(60, 60)), 0x00FF00u);
}

// Once the layered timer has painted everything dirty, neither another tick nor a WM_PAINT paints
// the tree again.
TEST_F(Direct2DWindow, ALayeredWindowWithNothingDirtyDrawsNothing) {
    Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    manager.SetSystemRoundCorner(false);
    auto* root = new toolkit_test::TestContainer;
    root->SetAttribute(L"bkcolor", L"#FF00FF00");
    root->OnPaint += CountPaint;
    manager.AttachDialog(root);
    manager.SetLayered(true);
    ASSERT_TRUE(manager.IsLayered());
    g_rootPaints = 0;
    // The layered timer paints what is dirty: the whole window, and once more
    // what the first layout placed.
    for (int i = 0; i < 4; ++i)
        manager.HandleTimer(Weft::CWindowManagerUI::kLayeredTimerId, 0);
    // One or two root paints in the four ticks, never more.
    const int painted = g_rootPaints;
    EXPECT_GE(painted, 1);
    EXPECT_LE(painted, 2);
    // A fifth tick finds nothing dirty.
    manager.HandleTimer(Weft::CWindowManagerUI::kLayeredTimerId, 0);
    ::InvalidateRect(window.hwnd(), nullptr, FALSE);
    ::UpdateWindow(window.hwnd());
    toolkit_test::TestWindow::Pump();
    // A full invalidation and WM_PAINT of a layered window do not paint the tree.
    EXPECT_EQ(g_rootPaints, painted);
}

// A white window with a control in each top corner beneath a blurred overlay that
// covers it all and holds a small picture, as the pop-up advert lies over the main
// window; `partner` is a second blurred control, shown or hidden.
class BlurredOverlay : public Direct2DWindow {
protected:
    // The layout is checked visually on Direct2D: a white root, controls at the top-left and
    // top-right corners, a hidden blurred partner at the bottom-left, and a translucent blurred
    // overlay over all of it with a red picture in its middle.
    BlurredOverlay() {
        auto* root = new toolkit_test::TestContainer;
        root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
        left = Add(root, L"pos=\"0,0,20,20\" bkcolor=\"#FF3366CC\"");
        right = Add(root, L"pos=\"100,0,120,20\" bkcolor=\"#FF3366CC\"");
        // Hidden at first; the cases show it when they need a second blur.
        partner = Add(root, L"pos=\"0,100,20,120\" bkblurradius=\"2\" visible=\"false\"");
        auto* overlay = new toolkit_test::TestContainer;
        // A 25% black fill over the whole window, blurred with radius 3, which dims the corner
        // controls beneath it.
        overlay->ApplyAttributeList(L"pos=\"0,0,120,120\" bkcolor=\"#40000000\" bkblurradius=\"3\"");
        root->Add(overlay);
        picture = Add(overlay, L"pos=\"50,50,70,70\" bkcolor=\"#FFFF0000\"");
        manager.AttachDialog(root);
        // Only the two corner controls are counted, which shows whether a repaint reached beneath
        // the overlay.
        for (CControlUI* counted : {left, right})
            counted->OnPaint += CountControlPaint;
        // A full paint before any case, so each starts from a finished window.
        EXPECT_TRUE(window.PaintAll());
    }
    static CControlUI* Add(toolkit_test::TestContainer* parent, const wchar_t* attributes) {
        auto* control = new CControlUI;
        control->ApplyAttributeList(attributes);
        parent->Add(control);
        return control;
    }
    // The OnPaint parameter is used as the key, which the tests compare with the control pointers.
    static bool CountControlPaint(void* control) {
        ++paints[control];
        return true;
    }
    void Repaint() {
        ::UpdateWindow(window.hwnd());
        toolkit_test::TestWindow::Pump();
    }
    // Returns the RGB of one on-screen pixel, without saving a PNG.
    uint32_t Shown(int x, int y) {
        PixelSurface surface(kSize, kSize);
        const HDC dc = ::GetDC(window.hwnd());
        ::BitBlt(surface.dc(), 0, 0, kSize, kSize, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window.hwnd(), dc);
        ::GdiFlush();
        return Rgb(surface.At(x, y));
    }

    // Static so the static CountControlPaint can reach it; the test clears it before counting.
    static inline std::map<void*, int> paints;
    CControlUI* left = nullptr;
    CControlUI* right = nullptr;
    CControlUI* partner = nullptr;
    CControlUI* picture = nullptr;
};

TEST_F(BlurredOverlay, AChangeOverTheBlurRepaintsOnlyItsAreaAndAChangeUnderItTheWholeWindow) {
    // Wine's Direct2D cannot blur: the overlay then paints unblurred, and no change
    // beneath it needs the whole window.
    Microsoft::WRL::ComPtr<ID2D1Effect> effect;
    // Blurring is tested through the manager's own device context, and canBlur is false if the
    // Gaussian blur effect cannot be created.
    const Microsoft::WRL::ComPtr<ID2D1DeviceContext> context = manager.GetDeviceContext();
    const bool canBlur = context && SUCCEEDED(context->CreateEffect(CLSID_D2D1GaussianBlur, &effect));
    struct Case {
        const char* name;
        bool partnerShown;
        // What changes, to which colour: a control over the blur or one beneath it.
        CControlUI* changed;
        uint32_t colour;
        bool underABlur;
    } cases[] = {
        {"over the blur", false, picture, 0xFF00FF00, false},
        {"under the blur", false, left, 0xFFFFFF00, true},
        {"over one blur, under another", true, picture, 0xFF00FFFF, true},
    };
    // The blue control as seen through the dimming overlay, the reference every case is compared
    // with.
    const uint32_t dimmedBlue = Shown(10, 10);
    for (const Case& c : cases) {
        // Shown or hidden before the counters are cleared, so that change does not count.
        partner->SetVisible(c.partnerShown);
        Repaint();
        paints.clear();
        // The backdrop version should change only when the changed control lies beneath a blur.
        const uint32_t version = manager.GetBackdropVersion();
        c.changed->SetBkColor(c.colour);
        EXPECT_EQ(manager.GetBackdropVersion() != version, c.underABlur) << c.name;
        Repaint();
        // A change beneath a blur repaints the whole window, and so the right control too, only
        // when blurring works.
        const int wholeWindow = c.underABlur && canBlur ? 1 : 0;
        EXPECT_EQ(paints[right], wholeWindow) << c.name;
        // The left control is painted once when it is the one that changed, otherwise as often as
        // the whole window is repainted.
        EXPECT_EQ(paints[left], c.changed == left ? 1 : wholeWindow) << c.name;
        // Nothing the partial repaint left out is lost or drawn twice.
        EXPECT_EQ(Shown(110, 10), dimmedBlue) << c.name;
        // The left control is put back to its first colour, so each case starts from the same
        // pixels.
        left->SetBkColor(0xFF3366CC);
        Repaint();
        EXPECT_EQ(Shown(10, 10), dimmedBlue) << c.name;
    }
    // An animation over the blur: each frame repaints only its own rectangle, in its colours.
    partner->SetVisible(false);
    Repaint();
    paints.clear();
    // Two colours in turn, each of which must show at the picture's centre (60,60) after its
    // repaint.
    for (const uint32_t frame : {0xFF0000FFu, 0xFFFF0000u}) {
        picture->SetBkColor(frame);
        Repaint();
        EXPECT_EQ(Shown(60, 60), frame & 0x00FFFFFF);
    }
    // No frame reached beneath the overlay.
    EXPECT_EQ(paints[left] + paints[right], 0);
}

// After the layered timer has painted everything, the timer is stopped; an invalidation starts it
// again.
TEST_F(Direct2DWindow, ALayeredWindowWakesOnlyWhileAnAreaWaitsToBePainted) {
    Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    manager.SetSystemRoundCorner(false);
    auto* root = new toolkit_test::TestContainer;
    root->SetAttribute(L"bkcolor", L"#FF00FF00");
    manager.AttachDialog(root);
    manager.SetLayered(true);
    ASSERT_TRUE(manager.IsLayered());
    // Four ticks are enough to paint the first layout and leave nothing dirty.
    for (int i = 0; i < 4; ++i)
        manager.HandleTimer(Weft::CWindowManagerUI::kLayeredTimerId, 0);
    // KillTimer answers whether the timer was running.
    EXPECT_FALSE(::KillTimer(window.hwnd(), Weft::CWindowManagerUI::kLayeredTimerId));
    // An invalidated area restarts the layered timer, so this KillTimer finds it running.
    manager.Invalidate({0, 0, 10, 10});
    EXPECT_TRUE(::KillTimer(window.hwnd(), Weft::CWindowManagerUI::kLayeredTimerId));
}

// Each case's control is drawn twice side by side: as it is, and at alpha 254,
// which always draws it through its clip layer. A rounded control whose drawing
// stays inside its shape is drawn without that layer: the pixels must agree, on
// a whole paint and on one that cuts through its corner.
TEST_F(Direct2DWindow, ARoundedControlDrawsTheSamePixelsAsThroughItsLayer) {
    Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str());
    // Both copies sit kAt pixels from the top; the plain one also kAt from the left.
    constexpr int kAt = 2;
    // The layered copy starts at x 60, so its pixels are read kBeside - kAt = 58 to the right of
    // the plain copy's.
    constexpr int kBeside = 60;
    const std::wstring border = L" bordersize=\"1\" bordercolor=\"#FFCC1A1A\"";
    struct Case {
        const char* name;
        std::wstring attributes;
        int width, height;
    } cases[] = {
        {"colour tile", L"bkcolor=\"#FF3366CC\" borderround=\"4,4\"" + border, 14, 14},
        {"image tile", L"bkimage=\"file='g.png' corner='4,4,4,4'\" borderround=\"4,4\"" + border, 14, 14},
        {"wide border", L"bkcolor=\"#FF3366CC\" borderround=\"12,8\" bordersize=\"3\" bordercolor=\"#FFCC1A1A\"", 50,
         40},
        {"translucent fill", L"bkcolor=\"#803366CC\" borderround=\"10,10\" bordersize=\"2\" bordercolor=\"#FF00AA00\"",
         50, 40},
        {"stretched image", L"bkimage=\"file='g.png'\" borderround=\"20,20\"", 50, 50},
        {"image inside", L"bkimage=\"file='g.png' dest='5,5,30,30' corner='4,4,4,4'\" borderround=\"8,8\"", 40, 40},
        {"ellipse", L"bkcolor=\"#FF3366CC\" clipshape=\"ellipse\" bordersize=\"2\" bordercolor=\"#FFCC1A1A\"", 50, 30},
    };
    // Compares the area around the plain copy, its size plus kAt on each side, with the same area
    // around the layered copy.
    const auto compare = [&](const Case& c, const char* paint) {
        PixelSurface surface(kSize, kSize);
        const HDC dc = ::GetDC(window.hwnd());
        ::BitBlt(surface.dc(), 0, 0, kSize, kSize, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window.hwnd(), dc);
        ::GdiFlush();
        int differing = 0;
        std::string first;
        for (int y = 0; y < c.height + 2 * kAt; ++y) {
            for (int x = 0; x < c.width + 2 * kAt; ++x) {
                const uint32_t plain = surface.At(x, y);
                // The widest case is 50 + 4 = 54 pixels, so the two areas, at x 0..53 and 58..111,
                // never overlap and stay inside the window.
                const uint32_t layered = surface.At(x + kBeside - kAt, y);
                if (std::abs(R(plain) - R(layered)) <= 2 && std::abs(G(plain) - G(layered)) <= 2 &&
                    std::abs(B(plain) - B(layered)) <= 2) {
                    continue;
                }
                if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
            }
        }
        EXPECT_EQ(differing, 0) << c.name << ", " << paint << " paint, first at " << first;
    };
    for (const Case& c : cases) {
        auto* root = new toolkit_test::TestContainer;
        root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
        // The plain copy at x kAt, and the copy at alpha 254 at x kBeside, which is drawn through
        // its clip layer.
        for (const auto& [left, alpha] : {std::pair{kAt, L""}, {kBeside, L" alpha=\"254\""}}) {
            auto* control = new CControlUI;
            // For the 14 x 14 tiles the positions read "2,2,16,16" and "60,2,74,16".
            const std::wstring pos = std::to_wstring(left) + L"," + std::to_wstring(kAt) + L"," +
                                     std::to_wstring(left + c.width) + L"," + std::to_wstring(kAt + c.height);
            control->ApplyAttributeList((L"float=\"true\" pos=\"" + pos + L"\" " + c.attributes + alpha).c_str());
            root->Add(control);
        }
        manager.AttachDialog(root);
        ASSERT_TRUE(window.PaintAll());
        compare(c, "whole");
        // The same corner cut on both copies: for a 14 x 14 tile {0,0,9,6} and {58,0,67,6}.
        for (const int left : {0, kBeside - kAt}) {
            const RECT corner = {left, 0, left + kAt + c.width / 2, kAt + c.height / 3};
            ::InvalidateRect(window.hwnd(), &corner, FALSE);
        }
        ::UpdateWindow(window.hwnd());
        compare(c, "corner");
    }
    // Reset here, since this test sets the resource path itself and the fixture does not reset it.
    Weft::CWindowManagerUI::SetResourcePath(nullptr);
}

}  // namespace
