#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/core/base/weft_string.h"

namespace Weft {

class CControlUI;

// A control's notification as every handler receives it.
struct NotifyMessage {
    CWeftString sType;
    // The sender's virtual window, filled only while the window asks for it.
    CWeftString sVirtualWnd;
    CControlUI* pSender = nullptr;
    uint32_t dwTimestamp = 0;
    POINT ptMouse = {};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Kinds of ControlEvent.
enum EventKind : int {
    kEventKeyDown = 3,
    kEventKeyUp = 4,
    kEventChar = 5,
    kEventSysKey = 6,
    kEventMouseMove = 9,
    kEventMouseLeave = 10,
    kEventMouseEnter = 11,
    kEventMouseHover = 12,
    kEventButtonDown = 13,
    kEventButtonUp = 14,
    kEventRButtonDown = 15,
    kEventDoubleClick = 16,
    kEventContextMenu = 17,
    kEventScrollWheel = 18,
    kEventKillFocus = 20,
    kEventSetFocus = 21,
    kEventWindowSize = 22,
    kEventSetCursor = 23,
    kEventTimer = 24,
};

// The kinds that a control which is not mouse-enabled hands to its parent.
inline bool IsMouseEventKind(int kind) {
    return kind >= kEventMouseMove && kind <= kEventScrollWheel;
}

// An input event handed to a control's Event.
struct ControlEvent {
    int Type = 0;
    CControlUI* pSender = nullptr;
    uint64_t dwTimestamp = 0;
    POINT ptMouse = {};
    uint16_t chKey = 0;
    uint16_t wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Control flags (CControlUI::GetControlFlags).
enum ControlFlags : UINT {
    kFlagTabStop = 1,
    kFlagSetCursor = 2,
};

// Receives every notification of the window it is registered with.
class INotifyUI {
public:
    virtual void Notify(NotifyMessage& msg) = 0;

protected:
    ~INotifyUI() = default;
};

}  // namespace Weft
