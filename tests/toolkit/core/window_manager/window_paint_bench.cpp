// Times the window manager's full repaint of 1000 tile-like controls against
// the same picture drawn straight through a DC render target on the same
// window, and prints the ratio: rounded tiles, half filled with a colour, half
// with a bitmap through their rounded shape, each with its outline. A second
// baseline clips each tile through an offscreen layer, as Direct2D without
// layers (Wine's) requires where a control's drawing may leave its shape.
// Usage: toolkit_window_paint_bench [frames]
#include <windows.h>

#include <d2d1.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include <wrl/client.h>

#include "tests/support/bench_timing.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using Clock = std::chrono::steady_clock;
using Microsoft::WRL::ComPtr;

// A 40 by 25 grid of 16-pixel cells gives 1000 tiles and a 640 by 400 client area; both timing
// paths and the control tree use these same constants.
constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kTile = 16;
constexpr int kWidth = kColumns * kTile;
constexpr int kHeight = kRows * kTile;

// Maps a row-major index to its cell and insets it by one pixel on every side, so each tile is 14
// by 14. Example: index 41 is column 1, row 1, giving x = y = 16 and the rect {17, 17, 31, 31}.
RECT TileRect(int index) {
    const int x = (index % kColumns) * kTile;
    const int y = (index / kColumns) * kTile;
    return {x + 1, y + 1, x + kTile - 1, y + kTile - 1};
}

// Averages the total over the timed frames; wmain rejects a frame count of zero or less, so the
// division always has a positive divisor.
double MillisecondsPerFrame(Clock::duration total, int frames) {
    return std::chrono::duration<double, std::milli>(total).count() / frames;
}

// Every frame lays the tree out again and repaints the whole window.
Clock::duration TimeTiles(Weft::CWindowManagerUI& manager, HWND window, int frames) {
    // NeedUpdate makes each frame lay the tree out again. InvalidateRect with FALSE skips erasing
    // the background. UpdateWindow sends WM_PAINT synchronously, so the paint finishes inside the
    // timed span.
    const auto frame = [&] {
        manager.GetRoot()->NeedUpdate();
        ::InvalidateRect(window, nullptr, FALSE);
        ::UpdateWindow(window);
    };
    // One untimed frame first keeps first-paint costs out of the measurement.
    frame();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    return Clock::now() - start;
}

// With `throughLayers`, each tile is clipped to its rounded shape the way the
// window manager must where Direct2D layers are missing (Wine's PushLayer does
// nothing): drawn into an offscreen bitmap, then composed through the shape.
// It tells how much of the paint pass's cost the clipping itself explains.
Clock::duration TimeDirect(HWND window, int frames, bool throughLayers) {
    // If creating the render target or its device-context interface fails, this returns a zero
    // duration; wmain guards its ratios against that zero.
    ComPtr<ID2D1DCRenderTarget> target;
    D2D1_RENDER_TARGET_PROPERTIES properties = {};
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    properties.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
    if (FAILED(Weft::GetD2DFactory()->CreateDCRenderTarget(&properties, &target))) return {};
    ComPtr<ID2D1DeviceContext> context;
    if (FAILED(target.As(&context))) return {};
    // A 30 by 30 source image filled with one opaque colour value; its row stride is 30 * 4 bytes,
    // as passed to CreateBitmap.
    std::vector<uint32_t> pixels(30 * 30, 0xFF2080C0);
    ComPtr<ID2D1Bitmap> bitmap;
    ComPtr<ID2D1SolidColorBrush> fill;
    ComPtr<ID2D1SolidColorBrush> border;
    const HDC dc = ::GetDC(window);
    const RECT client = {0, 0, kWidth, kHeight};
    target->BindDC(dc, &client);
    target->CreateBitmap({30, 30}, pixels.data(), 30 * 4,
                         D2D1::BitmapProperties({DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}), &bitmap);
    target->CreateSolidColorBrush({0.2f, 0.4f, 0.8f, 1.0f}, &fill);
    target->CreateSolidColorBrush({0.8f, 0.1f, 0.1f, 1.0f}, &border);
    ComPtr<ID2D1BitmapBrush> picture;
    target->CreateBitmapBrush(bitmap.Get(), &picture);
    // The layer spans the whole window, so tiles are drawn into it at their window coordinates.
    // One layer is reused by every tile.
    const ComPtr<ID2D1Bitmap1> layer = Weft::CreateTargetBitmap(context.Get(), {kWidth, kHeight});
    std::vector<ComPtr<ID2D1RoundedRectangleGeometry>> shapes;
    // The shapes are built only when throughLayers is set. Otherwise the vector stays empty, and
    // clippedTile, the only code that indexes it, never runs.
    for (int k = 0; throughLayers && k < kColumns * kRows; ++k) {
        const RECT r = TileRect(k);
        const D2D1_ROUNDED_RECT shape = {{static_cast<float>(r.left), static_cast<float>(r.top),
                                          static_cast<float>(r.right), static_cast<float>(r.bottom)},
                                         4.0f,
                                         4.0f};
        ComPtr<ID2D1RoundedRectangleGeometry> geometry;
        Weft::GetD2DFactory()->CreateRoundedRectangleGeometry(&shape, &geometry);
        shapes.push_back(geometry);
    }
    const auto tile = [&](int i) {
        const RECT r = TileRect(i);
        const D2D1_RECT_F rect = {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                                  static_cast<float>(r.bottom)};
        if (i % 2 == 0) {
            // Even tiles get the solid colour and odd tiles get the bitmap, matching the split in
            // the control tree built in wmain.
            context->FillRoundedRectangle({rect, 4.0f, 4.0f}, fill.Get());
        } else {
            // The bitmap stretched over the tile, cut to its rounded shape.
            const float scale = (rect.right - rect.left) / 30.0f;
            picture->SetTransform({scale, 0.0f, 0.0f, scale, rect.left, rect.top});
            context->FillRoundedRectangle({rect, 4.0f, 4.0f}, picture.Get());
        }
        // The outline is drawn after the fill so it sits on top of it.
        context->DrawRoundedRectangle({rect, 4.0f, 4.0f}, border.Get(), 1.0f);
    };
    const auto clippedTile = [&](int i) {
        const RECT r = TileRect(i);
        // The current target is saved so drawing can return to the window's surface after the tile
        // is rendered into the layer.
        ComPtr<ID2D1Image> below;
        context->GetTarget(&below);
        context->SetTarget(layer.Get());
        // The clip limits Clear to this tile's rect, so only that part of the layer is reset to
        // transparent before the tile is drawn.
        context->PushAxisAlignedClip(Weft::ToRectF(r), D2D1_ANTIALIAS_MODE_ALIASED);
        context->Clear({0.0f, 0.0f, 0.0f, 0.0f});
        context->PopAxisAlignedClip();
        tile(i);
        context->SetTarget(below.Get());
        ComPtr<ID2D1BitmapBrush> brush;
        // A new brush is made from the layer for each tile. With no transform, the layer's pixels
        // line up with window coordinates, so filling the rounded geometry copies only the inside
        // of the tile's shape.
        context->CreateBitmapBrush(layer.Get(), &brush);
        context->FillGeometry(shapes[i].Get(), brush.Get());
    };
    const auto frame = [&] {
        // The DC is bound again inside every frame, so the binding cost falls within each timed
        // frame.
        target->BindDC(dc, &client);
        target->BeginDraw();
        target->Clear({1.0f, 1.0f, 1.0f, 1.0f});
        for (int i = 0; i < kColumns * kRows; ++i) {
            if (throughLayers) {
                clippedTile(i);
            } else {
                tile(i);
            }
        }
        target->EndDraw();
    };
    // An untimed warm-up frame, as in TimeTiles, before the timed loop.
    frame();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    const Clock::duration total = Clock::now() - start;
    ::ReleaseDC(window, dc);
    return total;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // _wtoi yields 0 for non-numeric text, so a bad argument takes the usage path and exits with
    // status 2.
    const int frames = argc > 1 ? _wtoi(argv[1]) : 50;
    if (frames <= 0) {
        fwprintf(stderr, L"usage: toolkit_window_paint_bench [frames]\n");
        return 2;
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // This inner scope ends before CoUninitialize, so the manager, the window and the
        // main-thread guard are all destroyed first.
        tarnvex::test::ScopedMainThread mainThread;
        Weft::InstallCanvasLink();
        // g.png is looked up under this fixture directory; the path is reset to null before the
        // scope ends.
        Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str());
        Weft::CWindowManagerUI manager;
        toolkit_test::TestWindow window(manager, true, kWidth, kHeight);
        auto* root = new toolkit_test::TestContainer;
        root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
        for (int i = 0; i < kColumns * kRows; ++i) {
            auto* tile = new Weft::CControlUI;
            const RECT r = TileRect(i);
            // The pos string repeats TileRect's coordinates, e.g. "17,17,31,31" for index 41, so
            // the control tree and the direct baselines draw the same geometry.
            const std::wstring pos = std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
                                     std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
            tile->SetAttribute(L"float", L"true");
            tile->SetAttribute(L"pos", pos.c_str());
            tile->SetAttribute(L"borderround", L"4,4");
            tile->SetAttribute(L"bordersize", L"1");
            tile->SetAttribute(L"bordercolor", L"#FFCC1A1A");
            // Half colour, half nine-part image: a colour hides the image.
            if (i % 2 == 0) {
                tile->SetAttribute(L"bkcolor", L"#FF3366CC");
            } else {
                // The 4-pixel corners in the nine-part image match the 4-pixel border rounding set
                // above.
                tile->SetAttribute(L"bkimage", L"file='g.png' corner='4,4,4,4'");
            }
            root->Add(tile);
        }
        manager.AttachDialog(root);
        // Pending messages are pumped after attaching the tree, so they are handled before any
        // timing begins.
        toolkit_test::TestWindow::Pump();
        const Clock::duration tiles = TimeTiles(manager, window.hwnd(), frames);
        const Clock::duration direct = TimeDirect(window.hwnd(), frames, false);
        // All three measurements run one after another on the same window and client size, which
        // keeps the per-frame figures comparable.
        const Clock::duration throughLayers = TimeDirect(window.hwnd(), frames, true);
        const double tileMs = MillisecondsPerFrame(tiles, frames);
        const double directMs = MillisecondsPerFrame(direct, frames);
        const double layersMs = MillisecondsPerFrame(throughLayers, frames);
        wprintf(
            L"1000 tiles, %d frames: paint pass %.2f ms/frame, direct drawing %.2f ms/frame, "
            L"direct drawing with each rounded clip as an offscreen layer %.2f ms/frame\n",
            frames, tileMs, directMs, layersMs);
        // When the direct path failed and returned zero, the ratio prints as 0 instead of dividing
        // by zero.
        wprintf(L"direct drawing through layers / direct drawing: %.2f\n", directMs > 0 ? layersMs / directMs : 0.0);
        // The paint pass is compared with the plain direct baseline, not the layered one, and the
        // aim passed is a ratio of at most 1.5.
        tarnvex::test::PrintRatio(L"paint pass / direct drawing per frame", directMs > 0 ? tileMs / directMs : 0.0,
                                  tarnvex::test::Aim::AtMost, 1.5);
        Weft::CWindowManagerUI::SetResourcePath(nullptr);
    }
    ::CoUninitialize();
    return 0;
}
