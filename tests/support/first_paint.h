#pragma once

#include <windows.h>

#include <chrono>

#include "tests/support/programs/program_driver.h"

namespace tarnvex::test {

// How often a benchmark looks for the moment it times.
constexpr std::chrono::milliseconds kFinePoll{5};

// The main window's colours at two points, which the plain baseline windows paint as well.
constexpr COLORREF kTitleBarColour = RGB(0x1B, 0x1D, 0x22);
constexpr COLORREF kPageColour = RGB(0x14, 0x16, 0x1A);
constexpr POINT kTitlePoint = {400, 48};
constexpr POINT kPagePoint = {20, 600};

// Whether the window shows a complete paint: its title bar and its page in those colours.
inline bool ShowsCompletePaint(HWND window) {
    return window != nullptr && ::IsWindowVisible(window) && ScreenColour(window, kTitlePoint) == kTitleBarColour &&
           ScreenColour(window, kPagePoint) == kPageColour;
}

}  // namespace tarnvex::test
