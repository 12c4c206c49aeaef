#pragma once

#include <functional>

#include "web/overlay_web_dialog.h"

// The message centre: the bundle's "/message-manage" page in a dialog of the overlay stack,
// one at a time. The page reads and deletes the messages against the service; the dialog
// relays the unread state to its mark-all button and that button's click to the page.
// UI thread only.
class MyMessageDialog : public OverlayWebDialog {
public:
    // Opens the dialog unless it is open already, in which case the completion (may be
    // empty) is dropped uncalled; otherwise it runs once when the dialog closes.
    static void Show(std::function<void()> completion);
    static bool IsOpen();

private:
    // "msgReadStatus": the mark-all button shows exactly when the page reports unread
    // messages; data that is not an object with a boolean (or no) "hasUnreadMsg" is ignored.
    void OnReadStatus(const std::wstring& data) const;
    // The mark-all button's notifications: a click asks the page to mark everything read.
    bool OnMarkAllRead(void* param);

    WeftEx::KvWebView* view_ = nullptr;
};
