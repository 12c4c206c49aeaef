// Times a tile layout of 1000 cells against baselines of the same run and
// prints the ratios: a layout pass against placing the same children at
// precomputed rectangles, a scroll step against moving them, and painting a
// 928 x 600 viewport of the grid against painting only the cells that meet it.
// Usage: toolkit_tile_layout_bench [rounds]
#include <windows.h>

#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <vector>

#include "tests/support/bench_timing.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

constexpr int kItems = 1000;
constexpr int kViewWidth = 928;
constexpr int kViewHeight = 600;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 50;
    if (rounds <= 0) {
        fwprintf(stderr, L"usage: toolkit_tile_layout_bench [rounds]\n");
        return 2;
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        tarnvex::test::ScopedMainThread mainThread;
        Weft::InstallCanvasLink();
        Weft::CWindowManagerUI manager;
        toolkit_test::TestWindow window(manager, true, kViewWidth, kViewHeight);
        auto* tile = new Weft::CTileLayoutUI;
        tile->SetAttribute(L"bkcolor", L"#FFFFFFFF");
        tile->SetAttribute(L"itemsize", L"168,324");
        tile->SetAttribute(L"childpadding", L"20");
        tile->EnableScrollBars(true, false);
        for (int i = 0; i < kItems; ++i) {
            auto* cell = new Weft::CControlUI;
            cell->SetAttribute(L"bkcolor", i % 2 == 0 ? L"#FF3366CC" : L"#FFCC6633");
            tile->Add(cell);
        }
        manager.AttachDialog(tile);
        toolkit_test::TestWindow::Pump();
        const RECT view = {0, 0, kViewWidth, kViewHeight};
        tile->SetPos(view, false);
        std::vector<RECT> placed;
        for (int i = 0; i < kItems; ++i)
            placed.push_back(tile->GetItemAtIndex(i)->GetPos());

        const double layout = tarnvex::test::MillisecondsPerRound([&] { tile->SetPos(view, false); }, rounds);
        const double place = tarnvex::test::MillisecondsPerRound(
            [&] {
                for (int i = 0; i < kItems; ++i)
                    tile->GetItemAtIndex(i)->SetPos(placed[i], false);
            },
            rounds);
        tarnvex::test::ReportRatio(L"layout pass of 1000 cells", layout, L"SetPos at precomputed rectangles", place);

        int step = 0;
        const double scroll = tarnvex::test::MillisecondsPerRound(
            [&] {
                step = 1 - step;
                tile->SetScrollPos({0, step * 40});
            },
            rounds);
        const double move = tarnvex::test::MillisecondsPerRound(
            [&] {
                step = 1 - step;
                const SIZE by = {0, step == 1 ? -40 : 40};
                for (int i = 0; i < kItems; ++i)
                    tile->GetItemAtIndex(i)->Move(by, false);
            },
            rounds);
        tarnvex::test::ReportRatio(L"scroll step", scroll, L"Move of the 1000 cells", move);

        // Both paint into the same 32-bit DIB through a Direct2D pass.
        toolkit_test::PixelSurface surface(kViewWidth, kViewHeight);
        const HDC dc = surface.dc();
        const double viewport = tarnvex::test::MillisecondsPerRound(
            [&] {
                manager.PaintTreeInto(dc, {kViewWidth, kViewHeight}, view, nullptr);
            },
            rounds);
        // The baseline paints only the cells that meet the viewport, each on its own.
        std::vector<Weft::CControlUI*> visible;
        for (int i = 0; i < kItems; ++i) {
            RECT common;
            if (::IntersectRect(&common, &tile->GetItemAtIndex(i)->GetPos(), &view)) {
                visible.push_back(tile->GetItemAtIndex(i));
            }
        }
        const double cells = tarnvex::test::MillisecondsPerRound(
            [&] {
                manager.RunDirect2DPass(dc, view, view, [&](HDC pass, const RECT& paint) {
                    for (Weft::CControlUI* cell : visible)
                        cell->Paint(pass, paint, nullptr);
                });
            },
            rounds);
        tarnvex::test::ReportRatio(L"painting a 928 x 600 viewport", viewport, L"painting the cells that meet it",
                                   cells);
    }
    ::CoUninitialize();
    return 0;
}
