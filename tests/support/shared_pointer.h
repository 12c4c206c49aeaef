#pragma once

#include <windows.h>

#include <chrono>

namespace tarnvex::test {

// The display's one pointer is shared with every test program running beside this one,
// and Wine may report an older place for a moment after a move: a step that reads the
// pointer counts only while it is still where the test put it.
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

}  // namespace tarnvex::test
