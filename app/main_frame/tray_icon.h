#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

// The main window's icon in the notification area, with its left-click and its menu.
// UI thread only.
class TrayIcon {
public:
    // Commands of the menu, posted to the window as messages of the same number.
    static constexpr UINT kShowMainWindowCommand = 1124;
    static constexpr UINT kExitCommand = 1125;

    struct MenuItem {
        UINT id;
        std::wstring text;
    };
    // Shows the menu at the cursor and answers the chosen id, 0 for none. The system's
    // menu runs a modal loop of its own, so tests put another in its place.
    using MenuTracker = std::function<UINT(HWND window, const std::vector<MenuItem>& items)>;

    TrayIcon();
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Registers the callback message and adds the icon; nothing without the message.
    void Add(HWND window);
    void Remove();
    // The callback's mouse message; handled for the clicks the icon answers.
    void HandleMessage(LPARAM lParam, HWND window, bool& handled);
    void SetDefaultTip();
    void SetMenuTracker(MenuTracker tracker) { menuTracker_ = std::move(tracker); }

    UINT CallbackMessage() const { return callbackMessage_; }
    bool IsAdded() const { return added_; }

    // Restores a minimised window, shows it and brings it to the foreground.
    static void ShowInFront(HWND window);

private:
    static UINT TrackSystemMenu(HWND window, const std::vector<MenuItem>& items);

    NOTIFYICONDATAW data_;
    UINT callbackMessage_ = 0;
    HICON icon_ = nullptr;
    bool added_ = false;
    MenuTracker menuTracker_;
};
