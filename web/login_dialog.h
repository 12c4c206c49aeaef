#pragma once

#include <memory>
#include <string>

#include "web/overlay_web_dialog.h"
#include "web/web_page_setup.h"
#include "window_base/overlay_dialog_manager.h"

namespace korvane {
class ReportHelper;
}

// What one opening of the login page is given; made afresh for each.
using LoginPageSetup = WeftEx::PageMount;

// Where a user signs in: "login.xml" on the overlay stack, whose one web view shows the
// bundle's login page. The page signs in at the user centre itself; the dialog stores the
// user it reports, tells the store's listeners and reports every outcome. UI thread only.
class LoginDialog : public OverlayWebDialog, public std::enable_shared_from_this<LoginDialog> {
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

    // The page's configuration for the current environment; its script hands the
    // configuration only to the page's own origins.
    static LoginPageSetup InjectAppConfig();
    // Gives the "loginview" below `root` a fresh setup and opens the page; nothing without one.
    static void InitLoginView(Weft::CControlUI* root);
    // Hears the page's three events on the "loginview" below `root`. The handlers hold this
    // dialog only weakly: it lives exactly as long as its overlay entry.
    void RegisterWebEvents(Weft::CControlUI* root);
    // What the three handlers share: the outcome, then this dialog's close when it asks for one.
    void OnWebEvent(const std::wstring& eventName, const std::wstring& data);

    // Works on the program's user store; the dialog need not exist any more, so a login
    // that arrives after Escape is still stored and reported.
    static int OnLoginResult(const std::wstring& eventName, const std::wstring& data);
    // The report queue OnLoginResult adds to: the program's, or a test's own; null restores
    // the program's.
    static void UseReports(korvane::ReportHelper* reports);

private:
    // Closes this dialog's own entry, wherever it lies on the stack by now.
    void Finish(int outcome);
};
