/*
 * Copies a window's or the screen's pixels into m_snapshot and paints that bitmap as the
 * container's background, with the snapshot's origin at the control's top-left corner.
 */
#include "toolkit/controls/layout/trans_bk_container.h"

#include <cwchar>

#include "toolkit/render/gdi/gdi_draw_scope.h"

namespace Weft {

CTransBkContainerUI::~CTransBkContainerUI() {
    FreeSnapshot();
}

const wchar_t* CTransBkContainerUI::GetControlClass() const {
    return L"TransBkContainer";
}

void* CTransBkContainerUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"TransBkContainer") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

bool CTransBkContainerUI::CaptureBackground(HWND window, const RECT* area) {
    // The old snapshot is dropped first, so a failed capture leaves none to paint.
    FreeSnapshot();
    SIZE size = {};
    if (area != nullptr) {
        size = {area->right - area->left, area->bottom - area->top};
    } else if (window != nullptr) {
        RECT bounds = {};
        ::GetWindowRect(window, &bounds);
        size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    } else {
        size = {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    if (size.cx <= 0 || size.cy <= 0) return false;
    // A null window gives the screen's DC; once obtained it is released on every path.
    const HDC source = ::GetDC(window);
    if (source == nullptr) return false;
    const POINT from = area != nullptr ? POINT{area->left, area->top} : POINT{0, 0};
    // Only creating the surface decides the result; the copy's own result is not checked.
    const bool made = m_snapshot.CreateCompatible(source, size.cx, size.cy);
    if (made) ::BitBlt(m_snapshot.Dc(), 0, 0, size.cx, size.cy, source, from.x, from.y, SRCCOPY);
    ::ReleaseDC(window, source);
    return made;
}

void CTransBkContainerUI::FreeSnapshot() {
    m_snapshot.Reset();
}

void CTransBkContainerUI::PaintBkImage(HDC dc) {
    // Without a snapshot no background image is painted.
    if (!m_snapshot) return;
    RECT area;
    // Only the dirty part of the control is copied; e.g. an area starting 20 px right of the
    // control's left edge reads the snapshot from x = 20.
    if (!::IntersectRect(&area, &m_rcItem, &m_rcPaint)) return;
    CGdiDrawScope scope(dc, area, CGdiDrawScope::Content::kOpaque);
    if (scope.Dc() == nullptr) return;
    ::BitBlt(scope.Dc(), area.left, area.top, area.right - area.left, area.bottom - area.top, m_snapshot.Dc(),
             area.left - m_rcItem.left, area.top - m_rcItem.top, SRCCOPY);
}

}  // namespace Weft
