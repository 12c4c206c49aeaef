#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "foundation/task/main_thread.h"
#include "toolkit/core/graphics/memory_surface.h"
#include "toolkit/core/window_manager/window_impl_base.h"

// The start-up animation: a top-most per-pixel-alpha window of 300 x 300 that plays the
// skin's frames "splash\%05d.png" once, decoded as the window is made, each for one tick
// of its timer, while the hidden main window gets ready; then it shows the main window in
// front, starts the first fetch of the recommended games and closes. The object deletes
// itself when its window is gone. UI thread only.
class SplashWindow : public Weft::WindowImplBase {
public:
    static constexpr int kFrameCount = 34;
    static constexpr uint32_t kIntervalMs = 17;
    static constexpr int kSize = 300;

    // Where the ticks come from: the UI-thread timer unless a test steps them.
    struct Timer {
        std::function<bool(utility::MainThreadTimerKey& key, uint32_t intervalMs, std::function<void()> tick)> start;
        std::function<void(utility::MainThreadTimerKey& key)> cancel;
    };
    // Empty members restore the UI-thread timer.
    static void SetTimer(Timer timer);
    // The main window the splash hands over to; the source answers null while there is
    // none. Registered at start-up.
    static void SetMainWindowSource(std::function<HWND()> source);

    // Creates the splash centred on the work area, shown on top; null when no window
    // could be made.
    static SplashWindow* Show();

    void OnFrameTimer();

protected:
    const wchar_t* GetWindowClassName() const override { return L"SplashWindow"; }
    UINT GetClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
    void OnFinalMessage(HWND window) override;
    void InitWindow() override;
    Weft::CWeftString GetSkinFolder() override { return L""; }
    Weft::CWeftString GetSkinFile() override { return L"splashwindow.xml"; }
    LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    SplashWindow();
    ~SplashWindow() override;

    void DrawFrame(int index);
    // Copies the image into the kept GDI copy; false leaves no copy.
    bool CopyFrame(const Weft::ImageData& image);
    void Push();
    void StopTimer();

    // The frame the next tick draws.
    int frameIndex_ = 0;
    utility::MainThreadTimerKey timer_;
    bool timerRunning_ = false;
    // Set once creation has succeeded: from then on the window's end deletes the object. A
    // creation that fails, even after the window procedure has run, leaves it to Show.
    bool ownedByWindow_ = false;
    // The GDI copy of the frame last drawn, by its name; one bitmap serves every frame.
    Weft::CMemorySurface frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    std::wstring frameName_;
};
