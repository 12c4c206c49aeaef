#pragma once

#include <memory>
#include <string>

#include "dialogs/overlay_dialog_manager.h"
#include "web/overlay_web_dialog.h"

namespace korvane {
class ReportHelper;
}

// Where a user signs in: "login.xml" on the overlay stack, whose one web view shows the
// bundle's login page. The page signs in at the user centre itself; the dialog stores the
// user it reports, tells the store's listeners and reports every outcome. UI thread only.
class LoginDialog : public OverlayWebDialog {
public:
    // What a page event meant, as OnLoginResult answers it.
    enum Outcome : int {
        kNotLoginEvent = 0,
        kLoginFailed = 2,
        kUserStored = 3,
        kCloseRequested = 4,
    };

    // Pushes a new login dialog; `onClose` (may be empty) hears how it closed.
    static void Show(OverlayCloseCallback onClose);

    // Works on the program's user store; the dialog need not exist any more, so a login
    // that arrives after Escape is still stored and reported.
    static int OnLoginResult(const std::wstring& eventName, const std::wstring& data);
    // The report queue OnLoginResult adds to: the program's, or a test's own; null restores
    // the program's.
    static void UseReports(korvane::ReportHelper* reports);

private:
    // Handlers hold the dialog only weakly: it lives exactly as long as its overlay entry.
    static void SetUpPage(const std::weak_ptr<LoginDialog>& dialog, WeftEx::KvWebView& view);
    // Tells the page that the user it reported was not stored.
    void TellPageRefused();
    // Closes this dialog's own entry, wherever it lies on the stack by now.
    void Finish(int outcome);
};
