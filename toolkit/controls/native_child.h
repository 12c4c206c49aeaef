#pragma once

#include <windows.h>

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

}  // namespace Weft
