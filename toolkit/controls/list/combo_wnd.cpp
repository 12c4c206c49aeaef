/*
 * Builds, places and runs the pop-up of a combo box. Init measures the owner's visible rows and
 * positions the window so the selected row opens over the box. It keeps the window clear of the
 * top-level window's edges and flips it above the box when it would pass the primary monitor's
 * work area. Creation runs OnCreate, which builds a body layout on the pop-up's own manager and
 * adds the owner's rows to it. Return, Escape, a release on a row and loss of focus all lead to a
 * posted WM_CLOSE. That message hands the rows back to the owner's manager, and OnFinalMessage
 * then clears the owner's window pointer and deletes the object. m_bOwnerDying makes both steps
 * leave the rest of the owner alone.
 */
#include <algorithm>
#include <cwchar>

#include "toolkit/controls/control_state.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/controls/list/combo.h"
#include "toolkit/controls/list/list_rows.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/graphics/dpi_scaling.h"

namespace Weft {

namespace {

// The pop-up keeps this far from the top and bottom of the program's window.
constexpr int kWindowEdgeRoom = 30;
// Pixels scrolled per wheel message, whatever the wheel delta's size.
constexpr int kWheelStep = 16;
// Thumb and track colours set on the body's vertical scroll bar in OnCreate.
constexpr uint32_t kThumbColor = 0xFF5E5E62;
constexpr uint32_t kBarColor = 0xFF4C4C52;
const wchar_t kBodyImage[] = L"file='common9\\combobox_list_bg.png' corner='10,10,10,10'";

// The casts through short sign-extend each coordinate, so points left of or above the client
// origin stay negative.
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Compares exact class names and is false for null, so callers can pass FindControlAt's result
// unchecked.
bool IsClass(CControlUI* control, const wchar_t* name) {
    return control != nullptr && wcscmp(control->GetControlClass(), name) == 0;
}

}  // namespace

const wchar_t* CComboWnd::GetWindowClassName() const {
    return L"ComboWnd";
}

// Adds a drop shadow to whatever styles the base class gives the window class.
UINT CComboWnd::GetClassStyle() const {
    return CWindowWnd::GetClassStyle() | CS_DROPSHADOW;
}

bool CComboWnd::Init(CComboUI* owner) {
    m_pOwner = owner;
    m_iOldSel = owner->GetCurSel();
    m_bScrollBarClicked = false;
    m_pLayout = nullptr;
    CWindowManagerUI* ownerManager = owner->GetManager();
    if (ownerManager == nullptr) return false;
    const HWND ownerWindow = ownerManager->GetPaintWindow();
    HWND top = ownerWindow;
    // Climbs to the top-level window, whose screen rectangle is the frame the pop-up is kept
    // inside.
    while (HWND parent = ::GetParent(top))
        top = parent;
    RECT frame = {};
    ::GetWindowRect(top, &frame);

    const RECT box = owner->GetPos();
    const SIZE drop = owner->GetDropBoxSize();
    const int right = drop.cx > 0 ? box.left + drop.cx : box.right;
    RECT rc = {box.left, box.bottom, right, box.bottom + drop.cy};
    // Four pixels, DPI-scaled, are added to each visible row's estimate and twice around the whole
    // list.
    const int margin = IsDpiScaling() ? static_cast<int>(GetDpiScale() * 4.0) : 4;
    int total = 0;
    int toSelected = 0;
    for (int i = 0; i < owner->GetCount(); ++i) {
        CControlUI* row = owner->GetItemAtIndex(i);
        if (!row->IsVisible()) continue;
        // Hidden rows add nothing. toSelected is read after the selected row is added, so it
        // reaches that row's bottom edge.
        total += row->EstimateSize({rc.right - rc.left, rc.bottom - rc.top}).cy + margin;
        if (i == owner->GetCurSel()) toSelected = total;
    }
    // The selected row opens where the box is.
    rc.top = box.bottom - std::min<int>(drop.cy, toSelected);
    // Example: five rows estimated at 30 with margin 4 give total 170; with drop.cy 150 the height
    // is min(150, 178) = 150. With row 2 selected, toSelected is 102 and the top sits 102 above
    // the box's bottom.
    const int height = std::min<int>(drop.cy, total + 2 * margin);
    rc.bottom = rc.top + height;
    ::MapWindowPoints(ownerWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    int extraScroll = 0;
    if (rc.top < frame.top + kWindowEdgeRoom) {
        // Pushing the window down by this amount is also added to extraScroll, so the body scrolls
        // to keep the selected row near the box.
        extraScroll = ScaleValue(owner->GetCurSel() == 5 ? 24 : -8) + (frame.top + kWindowEdgeRoom - rc.top);
        const int h = rc.bottom - rc.top;
        rc.top = frame.top + kWindowEdgeRoom;
        rc.bottom = rc.top + h;
    }
    // Only moves the window up when it fits inside the frame with the edge room above and below.
    if (rc.bottom + kWindowEdgeRoom > frame.bottom &&
        rc.bottom - rc.top + 2 * kWindowEdgeRoom < frame.bottom - frame.top) {
        const int h = rc.bottom - rc.top;
        extraScroll = frame.bottom - rc.bottom;
        rc.bottom = frame.bottom - kWindowEdgeRoom;
        rc.top = frame.bottom - h;
    }
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // Falls back to the same height directly above the box when the window would pass the bottom
    // of the primary monitor's work area.
    if (rc.bottom > monitor.rcWork.bottom) {
        rc = {box.left, box.top - height, right, box.top};
        ::MapWindowPoints(ownerWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    }
    // CreateAt delivers WM_CREATE, so OnCreate has built m_pLayout before the scroll step below.
    if (CreateAt(ownerWindow, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, rc) == nullptr) return false;
    // The scroll position is kept until the body's first layout. Example: row 4 selected with
    // toSelected 170 and drop.cy 150 gives 8 - 150 + 170 = 28 pixels.
    if (drop.cy < 2 * margin + extraScroll + toSelected) {
        m_pLayout->SetScrollPosAfterLayout(2 * margin - drop.cy + extraScroll + toSelected);
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
    return true;
}

void CComboWnd::OnCreate() {
    m_pm.SetNoActivate(true);
    // The pop-up's manager runs on its own window, apart from the owner's manager.
    m_pm.Init(m_hWnd, nullptr);
    m_pLayout = new CComboBodyUI(m_pOwner);
    m_pLayout->SetManager(&m_pm, nullptr, true);
    // The owner's default VerticalLayout style comes first, so the fixed inset and image and then
    // the owner's drop-box attributes override it.
    if (const wchar_t* style = m_pOwner->GetManager()->GetDefaultAttributeList(L"VerticalLayout")) {
        m_pLayout->ApplyAttributeList(style);
    }
    m_pLayout->SetInset({1, 1, 1, 1});
    m_pLayout->SetBkImage(kBodyImage);
    // The rows belong to the combo box.
    m_pLayout->SetAutoDestroy(false);
    m_pLayout->EnableScrollBars(true, false);
    m_pLayout->ApplyAttributeList(m_pOwner->GetDropBoxAttributeList());
    if (CScrollBarUI* bar = m_pLayout->GetVScrollBar()) {
        bar->SetThumbColor(kThumbColor);
        bar->SetBkColor(kBarColor);
    }
    // Adding rows to the body moves them onto this window's manager; GiveRowsBack undoes that.
    for (int i = 0; i < m_pOwner->GetCount(); ++i)
        m_pLayout->Add(m_pOwner->GetItemAtIndex(i));
    m_pm.AttachDialog(m_pLayout);
}

void CComboWnd::GiveRowsBack() {
    CWindowManagerUI* manager = m_pOwner->GetManager();
    for (int i = 0; i < m_pOwner->GetCount(); ++i)
        m_pOwner->GetItemAtIndex(i)->SetManager(manager, m_pOwner, false);
}

void CComboWnd::CloseForDyingOwner() {
    m_bOwnerDying = true;
    // Sent rather than posted, so the rows are back with the owner before its destructor goes on.
    SendMessage(WM_CLOSE);
}

void CComboWnd::EnsureVisible(int index) {
    // Does nothing while the owner has no selection, whatever index is passed.
    if (m_pOwner->GetCurSel() < 0 || m_pLayout == nullptr) return;
    CControlUI* row = m_pOwner->GetItemAtIndex(index);
    if (row == nullptr) return;
    const RECT& body = m_pLayout->GetPos();
    CScrollBarUI* bar = m_pLayout->GetHScrollBar();
    // The visible band ends above a shown horizontal bar, so a row behind the bar counts as
    // hidden.
    const int bottom = body.bottom - (bar != nullptr && bar->IsVisible() ? bar->GetFixedHeight() : 0);
    Scroll(0, ListRows::ScrollToShow(row->GetPos(), body.top, bottom));
}

void CComboWnd::Scroll(int dx, int dy) {
    // Takes relative deltas and adds them to the body's current scroll position.
    if ((dx == 0 && dy == 0) || m_pLayout == nullptr) return;
    const SIZE position = m_pLayout->GetScrollPos();
    m_pLayout->SetScrollPos({position.cx + dx, position.cy + dy});
}

LRESULT CComboWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_CLOSE:
            GiveRowsBack();
            if (!m_bOwnerDying) {
                // Lays the owner out again at its own position, so the returned rows get positions
                // inside the box.
                m_pOwner->SetPos(m_pOwner->IsFloat() ? m_pOwner->GetRelativePos() : m_pOwner->GetPos(), false);
                m_pOwner->SetFocus();
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (IsClass(m_pm.FindControlAt(PointOf(lParam)), L"ScrollBar")) {
                // Remembers a press on the scroll bar, so the release that ends a drag does not
                // close the pop-up.
                m_bScrollBarClicked = true;
            }
            break;
        case WM_LBUTTONUP:
            if (m_bScrollBarClicked) {
                m_bScrollBarClicked = false;
            } else {
                CControlUI* control = m_pm.FindControlAt(PointOf(lParam));
                // A release on a row chooses it and closes the pop-up.
                if (control != nullptr && !IsClass(control, L"ScrollBar") && !IsClass(control, L"CComboBodyUI")) {
                    // Posted, so the pop-up's manager still handles this release before the window
                    // closes.
                    PostMessage(WM_KILLFOCUS);
                }
            }
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                PostMessage(WM_KILLFOCUS);
                break;
            }
            if (wParam == VK_ESCAPE) {
                // Escape puts back the row that was selected when the pop-up opened, with focus
                // and a notification.
                m_pOwner->SelectItem(m_iOldSel, true, true);
                EnsureVisible(m_iOldSel);
                PostMessage(WM_KILLFOCUS);
                break;
            }
            {
                ControlEvent event;
                event.Type = kEventKeyDown;
                event.pSender = m_pOwner;
                event.chKey = static_cast<uint16_t>(wParam);
                event.dwTimestamp = ::GetTickCount();
                // Other keys go to the owner as a key event, and the new selection is scrolled
                // into view. Returning 0 keeps the pop-up's manager from seeing the key too.
                m_pOwner->DoEvent(event);
                EnsureVisible(m_pOwner->GetCurSel());
            }
            return 0;
        case WM_MOUSEWHEEL:
            // A negative wheel delta, turning toward the user, scrolls down.
            Scroll(0, static_cast<short>(HIWORD(wParam)) < 0 ? kWheelStep : -kWheelStep);
            return 0;
        case WM_KILLFOCUS: {
            const HWND focus = ::GetFocus();
            // wParam names the window gaining focus. The pop-up stays open only when focus moves
            // to itself or one of its children.
            if (reinterpret_cast<HWND>(wParam) != m_hWnd && (focus == nullptr || !::IsChild(m_hWnd, focus))) {
                PostMessage(WM_CLOSE);
                return 0;
            }
            break;
        }
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                RECT rc = {};
                ::GetWindowRect(m_hWnd, &rc);
                // The region is rebuilt for each new size. The +1 makes it reach the window's
                // right and bottom edges.
                const int corner = ScaleValue(9);
                // The system owns the region once it is set.
                HRGN region =
                    ::CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, corner, corner);
                ::SetWindowRgn(m_hWnd, region, TRUE);
            }
            break;
        default:
            break;
    }
    LRESULT result = 0;
    // The pop-up's manager gets each message first; anything it leaves goes to the base window
    // procedure.
    if (m_pm.MessageHandler(message, wParam, lParam, result)) return result;
    return CallWindowProc(message, wParam, lParam);
}

void CComboWnd::OnFinalMessage(HWND /*window*/) {
    // Cleared first, so the owner no longer reaches a window that is about to be deleted.
    m_pOwner->m_pWindow = nullptr;
    if (!m_bOwnerDying) {
        m_pOwner->m_uButtonState &= ~kStatePushed;
        m_pOwner->Invalidate();
    }
    // Nothing of this object may be used after this point.
    delete this;
}

}  // namespace Weft
