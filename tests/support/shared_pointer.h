#pragma once

#include <windows.h>

#include <chrono>

namespace tarnvex::test {

// Programs that move the display's pointer run alone (cmake/Testing.cmake), yet Wine may
// report an older place for a moment after a move, and a program it starts may move the
// pointer too: a step that reads the pointer counts only while it is still where the test
// put it.
inline bool PointerAt(POINT screen) {
    POINT cursor = {};
    return ::GetCursorPos(&cursor) && cursor.x == screen.x && cursor.y == screen.y;
}

// Moves the pointer and waits until it reads back there; false when it does not. The
// messages the move queues are left for the caller: handling them here would send the
// window events of its own.
inline bool PlacePointer(POINT screen, std::chrono::milliseconds limit = std::chrono::milliseconds(1000)) {
    ::SetCursorPos(screen.x, screen.y);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!PointerAt(screen)) {
        if (std::chrono::steady_clock::now() > end) return false;
        ::Sleep(5);
    }
    return true;
}

// Puts the pointer in the screen's bottom right corner, off every test window: a pointer that
// an earlier program left over a tile would show its hover views over the cover.
inline void ParkPointer() {
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
}

}  // namespace tarnvex::test
