#pragma once

#include <windows.h>

namespace Weft {

// Sees a window's messages before the toolkit handles them (message filters)
// or before the message loop dispatches them (pre-message filters). Setting
// `handled` ends the handling with the answer returned.
class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

protected:
    ~IMessageFilterUI() = default;
};

// Offered every queued message of its window before dispatch; S_OK consumes it.
class ITranslateAccelerator {
public:
    virtual LRESULT TranslateAccelerator(MSG* msg) = 0;

protected:
    ~ITranslateAccelerator() = default;
};

}  // namespace Weft
