/*
 * Plays a fixed run of numbered PNG frames in a topmost, layered, fixed-size popup, then shows the
 * main window and closes itself. Show creates the window, which from then on deletes the object on
 * its final message. InitWindow decodes every frame and starts a repeating main-thread timer. Each
 * tick copies one frame into a bitmap and pushes it with UpdateLayeredWindow. After the last
 * frame, the timer stops, the registered main window is shown, recommendations are fetched once
 * and the window closes. The timer and the main-window source are process-wide statics. Main
 * thread only.
 */
#include "dialogs/splash_window.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/log/log.h"
#include "foundation/win/screen.h"
#include "library/recommend_game_model.h"
#include "toolkit/core/image/image_data.h"

namespace {

SplashWindow::Timer& timerSource() {
    static SplashWindow::Timer timer;
    return timer;
}

std::function<HWND()>& mainWindowSource() {
    static std::function<HWND()> source;
    return source;
}

// For example, index 7 gives "splash\00007.png".
std::wstring frameName(int index) {
    wchar_t name[32] = {};
    std::swprintf(name, 32, L"splash\\%05d.png", index);
    return name;
}

}  // namespace

// A timer missing either function is replaced as a whole by the main-thread timer pair.
void SplashWindow::SetTimer(Timer timer) {
    CHECK_ON_MAIN_THREAD();
    if (!timer.start || !timer.cancel) {
        timer.start = &utility::StartMainThreadTimer;
        timer.cancel = &utility::CancelMainThreadTasks;
    }
    timerSource() = std::move(timer);
}

void SplashWindow::SetMainWindowSource(std::function<HWND()> source) {
    CHECK_ON_MAIN_THREAD();
    mainWindowSource() = std::move(source);
}

// On a creation failure the error is logged, the object is deleted and the caller gets null.
// ownedByWindow_ is set only once the window exists; after that the window deletes the object, so
// the caller must not.
SplashWindow* SplashWindow::Show() {
    CHECK_ON_MAIN_THREAD();
    auto* splash = new SplashWindow();
    if (splash->CreateDefault(nullptr, L"", WS_POPUP, WS_EX_LAYERED | WS_EX_TOPMOST) == nullptr) {
        ULOG(L"SplashWindow::Show: the window cannot be created (%lu)", ::GetLastError());
        delete splash;
        return nullptr;
    }
    splash->ownedByWindow_ = true;
    ::SetWindowPos(splash->GetHWND(), nullptr, 0, 0, kSize, kSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    splash->CenterWindow();
    splash->ShowWindow(true, true);
    utility::bringWindowToFront(splash->GetHWND());
    return splash;
}

SplashWindow::SplashWindow() {
    SetDpiMode(kDpiFixedSize);
    // Installs the default timer when none was set before.
    if (!timerSource().start) SetTimer({});
}

// Cancels a running timer, whose callback captures this, and then drops the cached frames.
SplashWindow::~SplashWindow() {
    StopTimer();
    for (int index = 0; index < kFrameCount; ++index)
        m_pm.RemoveImage(frameName(index).c_str(), false);
}

// Base handling runs first; deleting the object is the last step.
void SplashWindow::OnFinalMessage(HWND window) {
    WindowImplBase::OnFinalMessage(window);
    if (ownedByWindow_) delete this;
}

void SplashWindow::InitWindow() {
    m_pm.SetLayered(true);
    // Everything the splash shows is its frames, copied through GDI: drawing its empty
    // layout through Direct2D would only make the process's first Direct2D target, which
    // takes seconds under Wine, on this thread in the middle of the play.
    m_pm.SetD2DEnabled(false);
    // Decoded once, here, so that a tick only copies a frame; one that cannot be read is
    // left out and its tick draws nothing.
    for (int index = 0; index < kFrameCount; ++index) {
        if (Weft::ImageData* image = m_pm.AddImage(frameName(index).c_str(), nullptr, 0, false, false, 0))
            Weft::ImageData::EnsurePixels(image);
    }
    // timer_ identifies this timer to cancel; StopTimer and the destructor depend on timerRunning_
    // to know whether to cancel.
    timerRunning_ = timerSource().start(timer_, kIntervalMs, [this] { OnFrameTimer(); });
    if (!timerRunning_) ULOG(L"SplashWindow::InitWindow: no frame timer");
}

void SplashWindow::OnFrameTimer() {
    CHECK_ON_MAIN_THREAD();
    // Tick n draws frame n, so a run takes kFrameCount + 1 ticks, the last one only finishing.
    if (frameIndex_ < kFrameCount) {
        DrawFrame(frameIndex_++);
        return;
    }
    StopTimer();
    const std::function<HWND()>& source = mainWindowSource();
    // Without a source, or when it returns null, no window is shown.
    if (const HWND main = source ? source() : nullptr; main != nullptr) {
        ::ShowWindow(main, SW_SHOWNORMAL);
        utility::bringWindowToFront(main);
    }
    Tarnvex::RecommendGameModel::GetInstance().FetchAllOnce();
    // Closing leads to OnFinalMessage, which deletes this object, so nothing may follow.
    Close(1);
}

// timerRunning_ keeps the timer from being cancelled twice, once on finishing and again in the
// destructor.
void SplashWindow::StopTimer() {
    if (!timerRunning_) return;
    timerRunning_ = false;
    timerSource().cancel(timer_);
}

void SplashWindow::DrawFrame(int index) {
    const std::wstring name = frameName(index);
    // The frame is copied again only when the name changes. frameName_ is cleared before copying,
    // so a failed copy never leaves a stale name that matches.
    if (!frame_ || frameName_ != name) {
        Weft::ImageData* image = m_pm.GetImage(Weft::CWindowManagerUI::MakeImageKey(name.c_str(), 0));
        // An unreadable frame returns without pushing, and the previous frame stays on screen.
        if (image == nullptr || !Weft::ImageData::EnsurePixels(image)) return;
        frameName_.clear();
        if (!CopyFrame(*image)) return;
        frameName_ = name;
    }
    Push();
}

bool SplashWindow::CopyFrame(const Weft::ImageData& image) {
    if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr) {
        frame_.Reset();
        return false;
    }
    // The bitmap is recreated only when the frame's size changes.
    if (!frame_ || frameWidth_ != image.width || frameHeight_ != image.height) {
        const HDC screen = ::GetDC(nullptr);
        const bool made = frame_.CreateDib(screen, image.width, image.height);
        ::ReleaseDC(nullptr, screen);
        frameWidth_ = image.width;
        frameHeight_ = image.height;
        if (!made) frame_.Reset();
    }
    if (!frame_ || frame_.Bits() == nullptr) {
        ULOG(L"SplashWindow::CopyFrame: no bitmap of %dx%d", image.width, image.height);
        frame_.Reset();
        return false;
    }
    // The cache keeps premultiplied rows top down, as the layered window wants them;
    // the surface's rows run bottom up.
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    for (int row = 0; row < image.height; ++row) {
        // The destination is indexed in 32-bit pixels and the source in bytes. For a height of 3,
        // source row 0 goes to surface row 2.
        std::memcpy(frame_.Bits() + static_cast<size_t>(image.height - 1 - row) * image.width,
                    image.pixels + row * rowBytes, rowBytes);
    }
    return true;
}

// Places the bitmap at the window's screen position, using per-pixel alpha with a constant alpha
// of 255.
void SplashWindow::Push() {
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    POINT destination = {window.left, window.top};
    SIZE size = {frameWidth_, frameHeight_};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const HDC screen = ::GetDC(nullptr);
    if (!::UpdateLayeredWindow(m_hWnd, screen, &destination, &size, frame_.Dc(), &source, 0, &blend, ULW_ALPHA))
        ULOG(L"SplashWindow::Push: UpdateLayeredWindow failed (%lu)", ::GetLastError());
    ::ReleaseDC(nullptr, screen);
}

// Pins both the maximized size and the tracking size to kSize, so the window cannot be resized.
LRESULT SplashWindow::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMaxSize = {kSize, kSize};
    info->ptMinTrackSize = {kSize, kSize};
    info->ptMaxTrackSize = {kSize, kSize};
    handled = true;
    return 0;
}

// Once a frame exists, a paint validates the window and pushes the frame again; before that, the
// message goes to default handling.
LRESULT SplashWindow::HandleCustomMessage(UINT message, WPARAM, LPARAM, bool& handled) {
    if (message == WM_PAINT && frame_) {
        PAINTSTRUCT paint = {};
        ::BeginPaint(m_hWnd, &paint);
        ::EndPaint(m_hWnd, &paint);
        Push();
        return 0;
    }
    handled = false;
    return 0;
}
