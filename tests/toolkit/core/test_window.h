#pragma once

#include <windows.h>

#include "toolkit/core/window_manager/window_manager.h"

namespace toolkit_test {

// A window that hands every message to its manager first. `visible` makes a shown top-level window of the client size;
// otherwise a message-only window. With a parent, a shown child window of it. A shown
// top-level window adds `extraStyle` to WS_POPUP.
class TestWindow {
public:
    TestWindow(Weft::CWindowManagerUI& manager,
               bool visible,
               int width = 0,
               int height = 0,
               HWND parent = nullptr,
               DWORD extraStyle = 0);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // A message sent to the window now.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
        return ::SendMessageW(hwnd_, message, wParam, lParam);
    }
    // A client point in screen coordinates, packed as mouse messages carry it.
    LPARAM ScreenPoint(int x, int y) const {
        POINT point = {x, y};
        ::ClientToScreen(hwnd_, &point);
        return MAKELPARAM(point.x, point.y);
    }
    // Invalidates the client area and pumps until the window has painted with no
    // layout or repaint left due; false when that did not happen in time.
    bool PaintAll();
    // Handles every message waiting now (no waiting for new ones).
    static void Pump();
    // How many WM_PAINT messages the window received.
    int paints() const { return paints_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    Weft::CWindowManagerUI& manager_;
    HWND hwnd_ = nullptr;
    int paints_ = 0;
};

}  // namespace toolkit_test
