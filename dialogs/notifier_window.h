#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "adverts/advert_services.h"
#include "toolkit/core/window_manager/window_impl_base.h"

namespace Weft {
class CControlUI;
}

// The toast at the bottom-right corner of the work area: a title and one line of text
// from a server message, over every window and never taking the focus. It stays until
// the close box closes it or a click on the title or the text opens the message centre
// and closes it. The object deletes itself when its window is gone and runs the
// caller's completion after that. UI thread only.
class NotifierWindow : public Weft::WindowImplBase {
public:
    // Each call opens a window of its own. The message's markup is dropped, its
    // entities are left as they are. A window that cannot be created still runs the
    // completion, at once.
    static void Show(std::function<void()> completion, const std::wstring& title, const std::wstring& message);
    // As Show, but false when the window cannot be created: the completion then stays
    // with the caller, unrun, so that a message never shown is not taken for one seen.
    static bool TryShow(std::function<void()>& completion, const std::wstring& title, const std::wstring& message);
    // The corner notifier as the message-slot model reaches it; lives until the process ends.
    static Tarnvex::MessageNotifier& AsMessageNotifier();
    // The message centre the title and the text open; registered at start-up. Without
    // one the click only closes the toast.
    static void SetMessageCentreOpener(std::function<void()> opener);
    // The message without its tags; unchanged when the expression fails on it.
    static std::wstring StripMarkup(const std::wstring& message);

    void InitWindow() override;

protected:
    const wchar_t* GetWindowClassName() const override { return L"NotifierWindow"; }
    UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW; }
    void OnFinalMessage(HWND window) override;
    Weft::CWeftString GetSkinFolder() override { return L""; }
    Weft::CWeftString GetSkinFile() override { return L"notifierwindow.xml"; }
    const Weft::NotifyTable* GetNotifyTable() const override;

private:
    NotifierWindow() = default;
    ~NotifierWindow() override = default;

    void OnOpenMessages(Weft::NotifyMessage& msg);

    Weft::CControlUI* title_ = nullptr;
    Weft::CControlUI* message_ = nullptr;
    std::function<void()> completion_;
    // Set once creation has succeeded: from then on the window's end deletes the object. A
    // creation that fails, even after the window procedure has run, leaves it to Show.
    bool ownedByWindow_ = false;
};
