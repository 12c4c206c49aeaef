// Times a game grid of 1000 compact tiles, built from the program's skin package, in a
// 928 x 600 window against baselines of the same run and prints the ratios: a whole rebuild
// (until the window's clean-up has deleted the replaced tiles) against building one tile's
// four layouts 1000 times, the longest the UI thread was held by one step of a rebuild (the
// call, which builds every tile, or the clean-up) against 100 ms, a layout pass against
// placing the tiles at precomputed rectangles, a full paint against painting only the tiles
// that meet the view, and a wheel step with its repaint against the full paint. Layout plus
// paint is compared with the 16 ms of one frame, beside what the direct painting alone
// takes of it.
// Usage: library_game_grid_bench [rounds]
#include <windows.h>

#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "library/ui/accel_animation.h"
#include "library/ui/game_grid_ui.h"
#include "library/ui/game_item_ui.h"
#include "tests/support/bench_timing.h"
#include "tests/support/fakes/fake_game_acceleration.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/skin/custom_control_factory.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

constexpr int kTiles = 1000;
constexpr int kViewWidth = 928;
constexpr int kViewHeight = 600;
constexpr double kFrameGoalMs = 16.0;
constexpr double kLongestBlockGoalMs = 100.0;
constexpr double kRebuildAim = 2.0;
// A rebuild builds every tile before it returns, and the tiles it replaces live until the
// window's clean-up after the notification that may have asked for it: both rebuild aims
// are out of reach while the grid works so.
constexpr tarnvex::test::Reach kRebuildReach = tarnvex::test::Reach::OutOfReach;
constexpr const wchar_t* kTileLayouts[] = {L"gameitem_bk_min.xml", L"float_go_accel_min.xml",
                                           L"float_accel_detail_min.xml", L"accel_animation_min.xml"};

// Idle tiles whose covers are never downloaded.
struct QuietServices : Weft::GameTileServices {
    std::wstring CachedCoverPath(const std::wstring&) override { return L""; }
    uint64_t StartDownload(const std::wstring&, CachedDownloader::Callback) override { return 0; }
    void CancelDownload(uint64_t) override {}
    void ShowStopOverlay(tarnvex::AccelError, const std::wstring&, std::function<void()>) override {}

    tarnvex::test::FakeGameAcceleration acceleration;
};

class TileAdapter : public Tarnvex::IGameGridAdapter {
public:
    explicit TileAdapter(QuietServices& services) : services_(services) {}

    ItemSize GetItemSize() override { return {168, 324}; }
    int32_t GetItemCount() override { return kTiles; }
    std::unique_ptr<Tarnvex::GameGridCell> CreateItemControl(int32_t index, Tarnvex::IGameGrid*) override {
        auto tile = std::make_unique<Weft::CGameItemUI>(services_, services_.acceleration);
        tile->SetCompact(true);
        GameInfo game;
        game.internalId = index + 1;
        game.detail.id = index + 1;
        game.detail.gameName = L"Game " + std::to_wstring(index + 1);
        tile->SetInfo(game);
        return tile;
    }

private:
    QuietServices& services_;
};

// A 32-bit top-down DIB selected into a memory DC, for the paints.
struct Surface {
    Surface() {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kViewWidth;
        info.bmiHeader.biHeight = -kViewHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = ::CreateCompatibleDC(nullptr);
        bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = ::SelectObject(dc, bitmap);
    }
    ~Surface() {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

double MillisecondsOf(const std::function<void()>& work) {
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Handles what the UI thread has queued, as the program's message loop would (the
// window's messages go to its manager first); the longest single message.
double RunQueuedMessages(HWND window, Weft::CWindowManagerUI& manager) {
    double longest = 0;
    MSG msg = {};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        longest =
            std::max(longest, MillisecondsOf([&] {
                         LRESULT result = 0;
                         if (msg.hwnd != window || !manager.MessageHandler(msg.message, msg.wParam, msg.lParam, result))
                             ::DispatchMessageW(&msg);
                     }));
    }
    return longest;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 10;
    if (rounds <= 0) {
        fwprintf(stderr, L"usage: library_game_grid_bench [rounds]\n");
        return 2;
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        tarnvex::test::ScopedMainThread mainThread;
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        RegisterCustomControl(L"AccelAnimation",
                              [] { return static_cast<Weft::CControlUI*>(new Weft::CAccelAnimationUI()); });
        Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        Weft::LoadSkinArchiveResource(Weft::kSkinArchiveResourceId, L"multi_language.tsv");
        const HWND window = ::CreateWindowExW(0, L"STATIC", L"grid", WS_POPUP, 0, 0, kViewWidth, kViewHeight, nullptr,
                                              nullptr, nullptr, nullptr);
        {
            Weft::CWindowManagerUI manager;
            manager.Init(window, L"grid");
            auto* grid = new Weft::CGameGridUI();
            manager.AttachDialog(grid);
            QuietServices services;
            grid->SetAdapter(std::make_shared<TileAdapter>(services));
            const RECT view = {0, 0, kViewWidth, kViewHeight};
            grid->SetPos(view, false);

            // Before any rebuild: the heap the tiles of earlier rounds leave behind slows every
            // later allocation down alike.
            const double builder = tarnvex::test::MillisecondsPerRound(
                [&] {
                    for (int i = 0; i < kTiles; ++i) {
                        for (const wchar_t* layout : kTileLayouts) {
                            Weft::CLayoutBuilder build;
                            if (Weft::CControlUI* built = build.Create(layout, nullptr, nullptr, &manager))
                                built->Delete();
                        }
                    }
                },
                rounds);
            double longestCall = 0;
            double longestMessage = 0;
            const double rebuild = tarnvex::test::MillisecondsPerRound(
                [&] {
                    longestCall = std::max(longestCall, MillisecondsOf([&] { grid->Rebuild(); }));
                    longestMessage = std::max(longestMessage, RunQueuedMessages(window, manager));
                },
                rounds);
            tarnvex::test::ReportRatio(L"Rebuild of 1000 compact tiles", rebuild, L"four tile layouts built 1000 times",
                                       builder);
            tarnvex::test::PrintRatio(L"rebuild of 1000 tiles / bare layouts", rebuild / builder,
                                      tarnvex::test::Aim::AtMost, kRebuildAim, kRebuildReach);
            const double longestBlock = std::max(longestCall, longestMessage);
            wprintf(L"longest block of the UI thread in a rebuild %.3f ms (the call %.3f ms, the clean-up %.3f ms)\n",
                    longestBlock, longestCall, longestMessage);
            tarnvex::test::PrintRatio(L"longest block of a rebuild / 100 ms", longestBlock / kLongestBlockGoalMs,
                                      tarnvex::test::Aim::AtMost, 1.0, kRebuildReach);

            Weft::CTileLayoutUI* tiles = grid->GetTileLayout();
            grid->SetPos(view, false);
            std::vector<RECT> placed;
            for (int i = 0; i < tiles->GetCount(); ++i)
                placed.push_back(tiles->GetItemAtIndex(i)->GetPos());
            const double layout = tarnvex::test::MillisecondsPerRound([&] { grid->SetPos(view, false); }, rounds);
            const double place = tarnvex::test::MillisecondsPerRound(
                [&] {
                    for (size_t i = 0; i < placed.size(); ++i)
                        tiles->GetItemAtIndex(static_cast<int>(i))->SetPos(placed[i], false);
                },
                rounds);
            tarnvex::test::ReportRatio(L"layout pass", layout, L"SetPos of the tiles at precomputed rectangles", place);

            Surface surface;
            const double paint = tarnvex::test::MillisecondsPerRound(
                [&] {
                    manager.PaintTreeInto(surface.dc, {kViewWidth, kViewHeight}, view, nullptr);
                },
                rounds);
            std::vector<Weft::CControlUI*> visible;
            for (int i = 0; i < tiles->GetCount(); ++i) {
                RECT common;
                if (::IntersectRect(&common, &tiles->GetItemAtIndex(i)->GetPos(), &view))
                    visible.push_back(tiles->GetItemAtIndex(i));
            }
            const double direct = tarnvex::test::MillisecondsPerRound(
                [&] {
                    manager.RunDirect2DPass(surface.dc, view, view, [&](HDC pass, const RECT& area) {
                        for (Weft::CControlUI* tile : visible)
                            tile->Paint(pass, area, nullptr);
                    });
                },
                rounds);
            tarnvex::test::ReportRatio(L"full paint", paint, L"painting the visible tiles directly", direct);

            bool down = true;
            const double wheel = tarnvex::test::MillisecondsPerRound(
                [&] {
                    if (down) {
                        tiles->ScrollLineDown();
                    } else {
                        tiles->ScrollLineUp();
                    }
                    down = !down;
                    manager.PaintTreeInto(surface.dc, {kViewWidth, kViewHeight}, view, nullptr);
                },
                rounds);
            tarnvex::test::ReportRatio(L"wheel step with its repaint", wheel, L"full paint", paint);
            wprintf(L"layout plus paint %.3f ms, goal %.1f ms\n", layout + paint, kFrameGoalMs);
            // Wine's software Direct2D alone can put the frame goal out of reach: the same
            // tiles painted straight into the pass show how far.
            wprintf(L"painting the visible tiles directly alone: %.3f ms, %.2f frames of %.0f ms\n", direct,
                    direct / kFrameGoalMs, kFrameGoalMs);
            tarnvex::test::PrintRatio(L"layout plus paint / 16 ms frame", (layout + paint) / kFrameGoalMs,
                                      tarnvex::test::Aim::AtMost, 1.0);
            manager.AttachDialog(nullptr);
        }
        ::DestroyWindow(window);
    }
    ::CoUninitialize();
    return 0;
}
