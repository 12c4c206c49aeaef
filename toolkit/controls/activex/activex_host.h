#pragma once

#include <windows.h>

#include <ole2.h>

namespace Weft {

class CControlUI;
class IMessageFilterUI;

// What the site of an embedded object asks of the control that hosts it. UI thread only.
class IActiveXHostUI {
public:
    // The control itself: its window manager, focus, native window and rectangle.
    virtual CControlUI* GetHostControl() = 0;
    // Hands a window-less object the window's input.
    virtual IMessageFilterUI* GetHostFilter() = 0;
    // Null while there is no object.
    virtual IOleObject* GetHostedObject() const = 0;
    // The control's rectangle where a windowed object lives in it: at the origin.
    virtual RECT ObjectRect() const = 0;
    // The window the object draws in: its own child window, or the manager's for a
    // window-less one; null before activation.
    virtual HWND GetHostWindow() const = 0;
    virtual void SetHostWindow(HWND window) = 0;

protected:
    ~IActiveXHostUI() = default;
};

}  // namespace Weft
