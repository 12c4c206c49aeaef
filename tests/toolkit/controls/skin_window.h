#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace toolkit_test {

// Lines "type:sender" of the notifications the controls send (not the window's own).
struct NotifyLines : Weft::INotifyUI {
    void Notify(Weft::NotifyMessage& msg) override;
    std::vector<std::string> lines;
};

// A skin built by the stock classes into a shown, topmost window of its own
// place on the test display, so pictures taken from the screen show it and
// its child windows.
class SkinWindow {
public:
    // `registerClasses` may replace stock classes before the skin is built.
    SkinWindow(const wchar_t* skin,
               int width,
               int height,
               bool direct2D = true,
               const std::function<void()>& registerClasses = {});
    ~SkinWindow();
    SkinWindow(const SkinWindow&) = delete;
    SkinWindow& operator=(const SkinWindow&) = delete;

    Weft::CWindowManagerUI& manager() { return manager_; }
    HWND hwnd() const { return window_.hwnd(); }
    template <typename Control>
    Control* Find(const wchar_t* name) {
        return static_cast<Control*>(manager_.FindSubControlByName(nullptr, name));
    }
    // Lays out and paints everything due; false when the window never settled.
    bool Layout();
    // A left press and release at a client point, as the window receives them.
    void Click(int x, int y);
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return window_.Send(message, wParam, lParam); }
    // What the screen shows over the client area, child windows included,
    // once `shows` holds for it (the display takes a window's drawing a
    // little later); also left as a PNG.
    std::unique_ptr<PixelSurface> CaptureScreen(const wchar_t* name,
                                                const std::function<bool(const PixelSurface&)>& shows);
    // The rectangle of a child window in client coordinates.
    RECT ChildRect(HWND child) const;

    NotifyLines notes;

private:
    tarnvex::test::ScopedMainThread mainThread_;
    Weft::CWindowManagerUI manager_;
    TestWindow window_;
    int width_;
    int height_;
};

std::string Narrow(const wchar_t* text);

}  // namespace toolkit_test
