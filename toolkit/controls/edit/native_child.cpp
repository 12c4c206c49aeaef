/*
 * Helpers for controls that lay a native child window over themselves: clipping its rectangle to
 * the ancestors, answering the host's common events, and showing or hiding the window at the
 * result.
 */
#include "toolkit/controls/edit/native_child.h"

#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

bool ClipToAncestorClients(const CControlUI& control, RECT& area) {
    // Each ancestor up to the root cuts the area in turn; one hidden ancestor empties it even
    // where the rectangles overlap.
    for (const CControlUI* parent = control.GetParent(); parent != nullptr; parent = parent->GetParent()) {
        const RECT client = parent->GetClientPos();
        if (!parent->IsVisible() || !::IntersectRect(&area, &area, &client)) {
            area = {};
            return false;
        }
    }
    return true;
}

bool HandleNativeHostEvent(CControlUI& control, bool windowOpen, ControlEvent& event) {
    switch (event.Type) {
        case kEventSetCursor:
            if (!control.IsEnabled()) return false;
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            return true;
        case kEventWindowSize:
            // The focus is asked back only while the window is open; returning false leaves the
            // rest of the resize to the caller.
            if (windowOpen && control.GetManager() != nullptr) control.GetManager()->SetFocusNeeded(&control);
            return false;
        case kEventScrollWheel:
            return windowOpen;
        default:
            return false;
    }
}

void PlaceNativeChild(HWND window, const RECT& rect) {
    if (::IsRectEmpty(&rect)) {
        ::ShowWindow(window, SW_HIDE);
        return;
    }
    ::SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
}

}  // namespace Weft
