/*
 * Puts the window's icon in the notification area with a callback message registered by name, and
 * turns that message's mouse events into actions. Left clicks bring the window forward; a right
 * click asks the menu tracker for a choice and posts it to the window as a message of the same
 * number. Remove runs from the destructor and acts only once the icon was added.
 */
#include "app/main_frame/tray_icon.h"

#include <cwchar>

#include "foundation/log/log.h"
#include "foundation/win/win_handle.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

constexpr wchar_t kCallbackMessageName[] = L"VOSTREL_TRAYICON_MESSAGE";
constexpr UINT kIconId = 1;
constexpr UINT kIconResource = 107;
constexpr wchar_t kDefaultTip[] = L"澜岳加速器";
constexpr wchar_t kShowText[] = L"显示主窗口";
constexpr wchar_t kExitText[] = L"退出";

}  // namespace

TrayIcon::TrayIcon() : data_{}, menuTracker_(&TrayIcon::TrackSystemMenu) {
    data_.cbSize = sizeof(data_);
}

TrayIcon::~TrayIcon() {
    Remove();
}

void TrayIcon::Add(HWND window) {
    // The same name yields the same message id in every process; 0 is a failure and leaves the
    // icon unadded.
    callbackMessage_ = ::RegisterWindowMessageW(kCallbackMessageName);
    if (callbackMessage_ == 0) {
        ULOG(L"the tray message cannot be registered: %lu", ::GetLastError());
        return;
    }
    data_ = {};
    data_.cbSize = sizeof(data_);
    data_.hWnd = window;
    data_.uID = kIconId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = callbackMessage_;
    icon_ = static_cast<HICON>(::LoadImageW(Weft::CWindowManagerUI::GetInstance(), MAKEINTRESOURCEW(kIconResource),
                                            IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                            ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    // Without the resource icon the window class's icon is used.
    if (icon_ == nullptr) icon_ = reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICON));
    data_.hIcon = icon_;
    SetDefaultTip();
    added_ = ::Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    if (!added_) ULOG(L"the tray icon cannot be added");
}

void TrayIcon::Remove() {
    if (!added_) return;
    ::Shell_NotifyIconW(NIM_DELETE, &data_);
    added_ = false;
}

void TrayIcon::SetDefaultTip() {
    wcscpy_s(data_.szTip, std::size(data_.szTip), kDefaultTip);
}

void TrayIcon::ShowInFront(HWND window) {
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
}

void TrayIcon::HandleMessage(LPARAM lParam, HWND window, bool& handled) {
    handled = false;
    // The icon's callback carries the mouse message in lParam.
    switch (static_cast<UINT>(lParam)) {
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            ShowInFront(window);
            handled = true;
            break;
        case WM_RBUTTONUP: {
            handled = true;
            const UINT chosen = menuTracker_(window, {{kShowMainWindowCommand, kShowText}, {kExitCommand, kExitText}});
            // A cancelled menu answers 0 and posts nothing; the right click still counts as
            // handled.
            if (chosen == kShowMainWindowCommand || chosen == kExitCommand) ::PostMessageW(window, chosen, 0, 0);
            break;
        }
        default:
            break;
    }
}

UINT TrayIcon::TrackSystemMenu(HWND window, const std::vector<MenuItem>& items) {
    const utility::UniqueMenu menu(::CreatePopupMenu());
    if (!menu) return 0;
    UINT position = 0;
    for (const MenuItem& item : items) {
        ::InsertMenuW(menu.get(), position++, MF_BYPOSITION | MF_STRING, item.id, item.text.c_str());
    }
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    ::SetForegroundWindow(window);
    return static_cast<UINT>(
        ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr));
}
