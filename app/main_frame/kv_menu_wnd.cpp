/*
 * Pops up a menu window that owns itself, at a screen point. Popup builds it, and ShowAt creates
 * the window, finds the skin's list, sizes the window to the list's visible items and keeps it
 * inside the monitor's work area. InitWindow drops the logged-in-only items when the login check
 * fails. A click reports the item's user data and index to the callback. Close then hides the
 * window and posts WM_CLOSE, and OnFinalMessage deletes the object once the window is destroyed,
 * so no member may be used after that.
 */
#include "app/main_frame/kv_menu_wnd.h"

#include "account/user_info_model.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/custom_control_factory.h"

namespace {

constexpr int kMenuWidth = 140;
// The list's own top and bottom margins together.
constexpr int kMenuMargins = 20;
constexpr int kDefaultFontSize = 14;
// Items a logged-out user does not get, highest index first.
constexpr int kLoggedInOnlyItems[] = {3, 2};

// Logged in means the current user's uid is not empty.
bool StoreHasUser() {
    return !Tarnvex::UserInfoModel::GetInstance().GetCurrentUser().uid.empty();
}

}  // namespace

KvMenuWnd::KvMenuWnd(std::wstring skin, ItemCallback callback, LoginCheck loggedIn)
    : skin_(std::move(skin)), callback_(std::move(callback)), loggedIn_(std::move(loggedIn)) {}

KvMenuWnd* KvMenuWnd::Popup(int x, int y, ItemCallback callback, const std::wstring& skin, LoginCheck loggedIn) {
    // An empty check falls back to StoreHasUser, so loggedIn_ is always callable in InitWindow.
    auto* menu = new KvMenuWnd(skin, std::move(callback), loggedIn ? std::move(loggedIn) : LoginCheck(StoreHasUser));
    menu->ShowAt(x, y);
    return menu;
}

void KvMenuWnd::ShowAt(int x, int y) {
    CreateDefault(nullptr, L"KvMenuWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    PlaceAt(x, y);
    // Foreground activation gives the menu the focus, so a later loss of focus reaches OnKillFocus
    // and closes the menu.
    ShowWindow(true, true);
    ::SetForegroundWindow(GetHWND());
}

// Example: at (1800, 900), size 140x200, work area right 1920 and bottom 1040. The right edge 1940
// overflows, so the rect becomes 1660..1800. The bottom 1100 overflows, so it becomes 700..900.
RECT KvMenuWnd::PlaceRect(POINT at, SIZE size, const RECT& work) {
    RECT rect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
    if (rect.right > work.right) {
        rect.right = at.x;
        rect.left = at.x - size.cx;
    }
    if (rect.bottom > work.bottom) {
        rect.bottom = at.y;
        rect.top = at.y - size.cy;
    }
    // The clamps run after the flips, so a menu that fits on neither side of the point ends up
    // against the work area's left or top edge.
    if (rect.left < work.left) {
        rect.left = work.left;
        rect.right = rect.left + size.cx;
    }
    if (rect.top < work.top) {
        rect.top = work.top;
        rect.bottom = rect.top + size.cy;
    }
    return rect;
}

void KvMenuWnd::PlaceAt(int x, int y) {
    // The lookup is retried here when InitWindow found no list; without a list the height is only
    // the scaled margins.
    if (list_ == nullptr) FindMenuList();
    int height = Weft::ScaleValue(kMenuMargins);
    if (list_ != nullptr) {
        const SIZE available = {Weft::ScaleValue(300), 10000};
        // Height is the scaled margins plus each visible item's estimated height and vertical
        // padding. Null and hidden items add nothing. For example, at 100% scaling, margins of 20
        // plus three 30-pixel items without padding give 110.
        for (int i = 0; i < list_->GetCount(); ++i) {
            Weft::CControlUI* item = list_->GetItemAtIndex(i);
            if (item == nullptr || !item->IsVisible()) continue;
            const RECT padding = item->GetPadding();
            height += item->EstimateSize(available).cy + padding.top + padding.bottom;
        }
    }
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT rect = PlaceRect(POINT{x, y}, SIZE{Weft::ScaleValue(kMenuWidth), height}, monitor.rcWork);
    ::SetWindowPos(GetHWND(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// Looks only at the root and its direct children; a list nested deeper is not found, and list_
// stays null.
void KvMenuWnd::FindMenuList() {
    Weft::CControlUI* root = m_pm.GetRoot();
    if (root == nullptr) return;
    if (auto* list = dynamic_cast<Weft::CListUI*>(root)) {
        list_ = list;
        return;
    }
    auto* container = static_cast<Weft::IContainerUI*>(root->QueryInterfaceByName(L"IContainer"));
    if (container == nullptr) return;
    for (int i = 0; i < container->GetCount(); ++i) {
        if (auto* list = dynamic_cast<Weft::CListUI*>(container->GetItemAtIndex(i))) {
            list_ = list;
            return;
        }
    }
}

void KvMenuWnd::InitWindow() {
    m_pm.InitDefaultFonts();
    m_pm.SetDefaultFont(m_pm.GetDefaultFontFace(), kDefaultFontSize, false, false, false, false);
    FindMenuList();
    // Without a list nothing is removed, and the menu shows every item from the skin.
    if (list_ != nullptr && !loggedIn_())
        for (int index : kLoggedInOnlyItems)
            list_->RemoveAt(index, false);
}

void KvMenuWnd::Notify(Weft::NotifyMessage& msg) {
    if (msg.sType != L"itemclick") return;
    // The index is -1 when no list was found. The name comes from the clicked control's user data
    // and is empty for a null sender.
    const int index = list_ != nullptr ? list_->GetItemIndex(msg.pSender) : -1;
    const Weft::CWeftString name = msg.pSender != nullptr ? msg.pSender->GetUserData() : Weft::CWeftString();
    // The callback runs while the window still exists; Close afterwards only hides it and posts
    // WM_CLOSE.
    if (callback_) callback_(name, index);
    Close();
}

void KvMenuWnd::Close() {
    // Does nothing when the window was never created or is already destroyed.
    if (GetHWND() == nullptr || !::IsWindow(GetHWND())) return;
    // Hiding first makes the menu vanish at once. WM_CLOSE is posted rather than sent, so the
    // destruction, and the delete in OnFinalMessage, come after the current message returns.
    ShowWindow(false, false);
    PostMessage(WM_CLOSE);
}

LRESULT KvMenuWnd::OnKillFocus(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, bool& handled) {
    Close();
    // handled stays false so the base class still processes the focus loss.
    handled = false;
    return 0;
}

Weft::CControlUI* KvMenuWnd::CreateControl(const wchar_t* className) {
    return CreateCustomControl(className);
}

void KvMenuWnd::OnFinalMessage(HWND window) {
    WindowImplBase::OnFinalMessage(window);
    // The base handling runs first because nothing of the object may be touched after the delete.
    delete this;
}
