#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "toolkit/core/window_manager/window_impl_base.h"

namespace Weft {
class CListUI;
}

// A popup menu at a screen point: a skin whose list items report their "userdata"
// and index to a callback. It closes on a click, on Escape and when it loses the
// keyboard focus, and deletes itself once its window is gone; nobody keeps it after
// Popup. UI thread only.
class KvMenuWnd : public Weft::WindowImplBase {
public:
    using ItemCallback = std::function<void(const Weft::CWeftString& name, int index)>;
    using LoginCheck = std::function<bool()>;

    // A logged-out user's menu lacks the items at indexes 3 and 2. Without a check the
    // user store decides.
    static KvMenuWnd* Popup(int x, int y, ItemCallback callback, const std::wstring& skin, LoginCheck loggedIn = {});
    // Opens to the left or upwards where the work area ends, then is pushed inside it.
    static RECT PlaceRect(POINT at, SIZE size, const RECT& workArea);

    void ShowAt(int x, int y);
    void PlaceAt(int x, int y);
    void Close();
    Weft::CListUI* GetMenuList() const { return list_; }

    const wchar_t* GetWindowClassName() const override { return L"KvMenuWnd"; }
    void Notify(Weft::NotifyMessage& msg) override;
    Weft::CControlUI* CreateControl(const wchar_t* className) override;

protected:
    void OnFinalMessage(HWND window) override;
    void InitWindow() override;
    Weft::CWeftString GetSkinFolder() override { return L""; }
    Weft::CWeftString GetSkinFile() override { return skin_.c_str(); }
    LRESULT OnKillFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    KvMenuWnd(std::wstring skin, ItemCallback callback, LoginCheck loggedIn);
    ~KvMenuWnd() override = default;
    void FindMenuList();

    std::wstring skin_;
    Weft::CListUI* list_ = nullptr;
    ItemCallback callback_;
    LoginCheck loggedIn_;
};
