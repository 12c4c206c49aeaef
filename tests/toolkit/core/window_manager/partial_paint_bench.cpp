// Times one small repaint (a search box's 260x32 rectangle in a 960x640 window)
// drawn through a DC render target bound to that rectangle, the ways a paint pass
// can take, and prints each against the window manager's former way: the whole
// pass drawn into a window-sized bitmap and the rectangle copied back. Each way's
// time is split into the drawing (up to a flush) and EndDraw, which under Wine
// presents the bound rectangle, and its CPU time per frame is printed beside the
// wall time, since an idle window's cost is CPU time. The frames run back to back,
// then again apart (`gap` ms between them, as an idle window's repaints come): under
// Wine each frame after a pause costs what its renderer's command thread spends
// after the frame, whatever the frame draws.
// Usage: toolkit_partial_paint_bench [frames] [gap]
#include <windows.h>

#include <d2d1.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <functional>

#include <wrl/client.h>

#include "tests/support/bench_timing.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
using Microsoft::WRL::ComPtr;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr RECT kPaint = {600, 24, 860, 56};

// How one frame reaches the DC.
enum class Way {
    kWindowSizedBitmap,    // the former pass: a window-sized bitmap, its rectangle copied back
    kPaintSizedBitmap,     // a bitmap of the rectangle's size, drawn with an offset transform
    kStraight,             // straight onto the bound DC target with an offset transform
    kStraightWithoutText,  // the same without the line of text
    kClearOnly,            // the floor: the bound rectangle cleared, nothing drawn
};

struct Timing {
    double bindMs = 0;
    double drawMs = 0;
    double endDrawMs = 0;
    double cpuMs = 0;
};

double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME& time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

class Painter {
public:
    explicit Painter(HWND window) : window_(window), dc_(::GetDC(window)) {
        target_ = Weft::CreateWindowRenderTarget();
        if (target_) target_.As(&context_);
        if (!context_) return;
        context_->CreateSolidColorBrush({0.95f, 0.95f, 0.97f, 1.0f}, &field_);
        context_->CreateSolidColorBrush({0.44f, 0.44f, 0.44f, 1.0f}, &ink_);
        Weft::GetDWriteFactory()->CreateTextFormat(L"Microsoft YaHei", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                   DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 14.0f,
                                                   L"zh-cn", &format_);
    }
    ~Painter() { ::ReleaseDC(window_, dc_); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    bool ready() const { return context_ && field_ && ink_; }

    Timing Time(Way way, int frames, DWORD gapMs) {
        Frame(way);
        Timing timing;
        const double cpuStart = ProcessCpuMs();
        for (int i = 0; i < frames; ++i) {
            if (gapMs > 0) ::Sleep(gapMs);
            const Clock::time_point start = Clock::now();
            Clock::time_point bound = start;
            Clock::time_point drawn = start;
            Frame(
                way, [&] { bound = Clock::now(); }, [&] { drawn = Clock::now(); });
            const Clock::time_point end = Clock::now();
            timing.bindMs += Ms(bound - start);
            timing.drawMs += Ms(drawn - bound);
            timing.endDrawMs += Ms(end - drawn);
        }
        timing.cpuMs = (ProcessCpuMs() - cpuStart) / frames;
        timing.bindMs /= frames;
        timing.endDrawMs /= frames;
        timing.drawMs /= frames;
        return timing;
    }

private:
    // What the search box draws: its field, a small mark and a line of placeholder text.
    void Content(bool withText) {
        const D2D1_RECT_F field = Weft::ToRectF(kPaint);
        context_->FillRoundedRectangle({field, 16.0f, 16.0f}, field_.Get());
        context_->FillRectangle({field.right - 30.0f, field.top + 8.0f, field.right - 14.0f, field.bottom - 8.0f},
                                ink_.Get());
        if (!withText || !format_) return;
        static const wchar_t kText[] = L"\x82f1\x96c4\x8054\x76df Search";
        context_->DrawText(kText, static_cast<UINT32>(wcslen(kText)), format_.Get(),
                           {field.left + 14.0f, field.top, field.right - 40.0f, field.bottom}, ink_.Get());
    }

    // `bound` and `flushed` mark the ends of BindDC and of the drawing.
    void Frame(
        Way way,
        const std::function<void()>& bound = [] {},
        const std::function<void()>& flushed = [] {}) {
        target_->BindDC(dc_, &kPaint);
        bound();
        target_->BeginDraw();
        const D2D1_MATRIX_3X2_F offset = {
            1.0f, 0.0f, 0.0f, 1.0f, -static_cast<float>(kPaint.left), -static_cast<float>(kPaint.top)};
        const D2D1_RECT_F paint = Weft::ToRectF(kPaint);
        const D2D1_RECT_F local = {0.0f, 0.0f, paint.right - paint.left, paint.bottom - paint.top};
        if (way == Way::kStraight || way == Way::kStraightWithoutText || way == Way::kClearOnly) {
            context_->SetTransform(offset);
            context_->Clear({0.0f, 0.0f, 0.0f, 0.0f});
            if (way != Way::kClearOnly) Content(way == Way::kStraight);
        } else {
            ComPtr<ID2D1Image> dcTarget;
            context_->GetTarget(&dcTarget);
            const bool windowSized = way == Way::kWindowSizedBitmap;
            ComPtr<ID2D1Bitmap1>& bitmap = windowSized ? windowBitmap_ : paintBitmap_;
            if (!bitmap) {
                const D2D1_SIZE_U size = windowSized ? D2D1_SIZE_U{kWidth, kHeight}
                                                     : D2D1_SIZE_U{static_cast<UINT32>(kPaint.right - kPaint.left),
                                                                   static_cast<UINT32>(kPaint.bottom - kPaint.top)};
                bitmap = Weft::CreateTargetBitmap(context_.Get(), size);
            }
            context_->SetTarget(bitmap.Get());
            context_->SetTransform(windowSized ? D2D1::Matrix3x2F::Identity() : offset);
            context_->PushAxisAlignedClip(paint, D2D1_ANTIALIAS_MODE_ALIASED);
            context_->Clear({0.0f, 0.0f, 0.0f, 0.0f});
            Content(true);
            context_->PopAxisAlignedClip();
            context_->SetTarget(dcTarget.Get());
            context_->SetTransform(D2D1::Matrix3x2F::Identity());
            context_->Clear({0.0f, 0.0f, 0.0f, 0.0f});
            context_->DrawBitmap(bitmap.Get(), &local, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                                 windowSized ? &paint : &local, nullptr);
        }
        context_->Flush(nullptr, nullptr);
        flushed();
        target_->EndDraw();
    }

    HWND window_;
    HDC dc_;
    ComPtr<ID2D1DCRenderTarget> target_;
    ComPtr<ID2D1DeviceContext> context_;
    ComPtr<ID2D1SolidColorBrush> field_;
    ComPtr<ID2D1SolidColorBrush> ink_;
    ComPtr<IDWriteTextFormat> format_;
    ComPtr<ID2D1Bitmap1> windowBitmap_;
    ComPtr<ID2D1Bitmap1> paintBitmap_;
};

void Print(const wchar_t* what, const Timing& timing, const Timing& former) {
    wprintf(
        L"%-40ls BindDC %6.2f ms  draw+flush %6.2f ms  EndDraw %6.2f ms  CPU %6.2f ms/frame  (CPU / former way %.2f)\n",
        what, timing.bindMs, timing.drawMs, timing.endDrawMs, timing.cpuMs,
        former.cpuMs > 0 ? timing.cpuMs / former.cpuMs : 0.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int frames = argc > 1 ? _wtoi(argv[1]) : 100;
    const int gapMs = argc > 2 ? _wtoi(argv[2]) : 200;
    if (frames <= 0 || gapMs <= 0) {
        fwprintf(stderr, L"usage: toolkit_partial_paint_bench [frames] [gap]\n");
        return 2;
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        tarnvex::test::ScopedMainThread mainThread;
        Weft::CWindowManagerUI manager;
        toolkit_test::TestWindow window(manager, true, kWidth, kHeight);
        Painter painter(window.hwnd());
        if (!painter.ready()) {
            fwprintf(stderr, L"no Direct2D target\n");
            return 1;
        }
        double ratio = 0;
        for (const DWORD gap : {DWORD{0}, static_cast<DWORD>(gapMs)}) {
            // Fewer frames apart: each costs the gap besides.
            const int count = gap == 0 ? frames : std::max(1, frames / 10);
            const Timing former = painter.Time(Way::kWindowSizedBitmap, count, gap);
            const Timing paintSized = painter.Time(Way::kPaintSizedBitmap, count, gap);
            const Timing straight = painter.Time(Way::kStraight, count, gap);
            const Timing withoutText = painter.Time(Way::kStraightWithoutText, count, gap);
            const Timing floor = painter.Time(Way::kClearOnly, count, gap);
            wprintf(L"a %ldx%ld repaint of a %dx%d window, %d frames %lu ms apart:\n", kPaint.right - kPaint.left,
                    kPaint.bottom - kPaint.top, kWidth, kHeight, count, gap);
            Print(L"window-sized pass bitmap (former)", former, former);
            Print(L"pass bitmap of the paint rectangle", paintSized, former);
            Print(L"straight onto the DC target", straight, former);
            Print(L"the same without the text", withoutText, former);
            Print(L"the rectangle cleared, nothing drawn", floor, former);
            if (gap == 0 && former.cpuMs > 0) ratio = straight.cpuMs / former.cpuMs;
        }
        tarnvex::test::PrintRatio(L"small repaint CPU back to back, straight / window-sized pass bitmap", ratio,
                                  tarnvex::test::Aim::AtMost, 1.0);
    }
    ::CoUninitialize();
    return 0;
}
