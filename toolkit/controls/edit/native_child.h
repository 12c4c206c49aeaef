#pragma once

#include <windows.h>

#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/core/window_manager/window_wnd.h"

namespace Weft {

class CControlUI;

// A native child window that a control lays over itself (an edit box, a date
// picker) must never show outside what the control's ancestors show.

// `area` cut by the client rectangle of every ancestor of `control`; false
// (and `area` emptied) when an ancestor is hidden or nothing is left.
bool ClipToAncestorClients(const CControlUI& control, RECT& area);

// An empty rectangle hides the window, which stays open; any other shows it
// there without activating it or changing its place in the z-order.
void PlaceNativeChild(HWND window, const RECT& rect);

// The events every control with a native window treats alike: the I-beam
// over it while enabled, the focus back to it after the window was resized,
// wheel turns kept from what lies below while the native window is open.
// True when the event is finished.
bool HandleNativeHostEvent(CControlUI& control, bool windowOpen, ControlEvent& event);

// The native window over a control of class `Owner` while that control has
// the focus. It lives as long as its window and deletes itself after it.
// UI thread only.
template <typename Owner>
class CNativeChildWnd : public CWindowWnd {
public:
    // The owner goes away first: the window is destroyed without telling it.
    template <typename Window>
    static void DestroyWithOwner(Window*& window) {
        if (window == nullptr) return;
        Window* closing = window;
        window = nullptr;
        closing->m_pOwner = nullptr;
        ::DestroyWindow(closing->GetHWND());
    }

protected:
    // After the default handling of WM_KILLFOCUS: the manager's window learns
    // of the loss too unless it took the focus itself, and the window closes.
    // Closing deletes this object: nothing of it may be touched afterwards.
    // Without an owner the window is being destroyed already.
    void CloseOnFocusLoss(WPARAM wParam, LPARAM lParam) {
        if (m_pOwner == nullptr) return;
        const HWND managerWindow = m_pManager->GetPaintWindow();
        if (reinterpret_cast<HWND>(wParam) != managerWindow) {
            ::SendMessageW(managerWindow, WM_KILLFOCUS, wParam, lParam);
        }
        const HWND self = m_hWnd;
        ::SendMessageW(self, WM_CLOSE, 0, 0);
    }
    // The last message: the manager forgets the window, the object goes.
    void Finish(HWND window) {
        m_pManager->RemoveNativeWindow(window);
        delete this;
    }

    Owner* m_pOwner = nullptr;
    CWindowManagerUI* m_pManager = nullptr;
};

}  // namespace Weft
