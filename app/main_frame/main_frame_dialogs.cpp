/*
 * Forwards each call to the matching function slot of the registered set. For most calls, an empty
 * slot logs one line and the call returns without effect; the message box, report and launch
 * choice lines also name the box text or game. The hide, move and relayout report calls skip the
 * log, and IsOverlayOpen answers false when its slot is empty.
 */
#include "app/main_frame/main_frame_dialogs.h"

#include "foundation/log/log.h"

MainFrameDialogs& MainFrameDialogs::Registered() {
    // Allocated once and never freed, so the set stays usable while other static objects are being
    // destroyed.
    static MainFrameDialogs* const dialogs = new MainFrameDialogs();
    return *dialogs;
}

void MainFrameDialogs::InitOverlay(Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback* builder) const {
    if (!initOverlay) {
        ULOG(L"no overlay dialog stack registered");
        return;
    }
    initOverlay(manager, builder);
}

void MainFrameDialogs::Escape() const {
    if (!escape) {
        ULOG(L"no overlay dialog stack registered");
        return;
    }
    escape();
}

void MainFrameDialogs::ShowMessageBox(const Box& box, MessageBoxCallback callback) const {
    // When the slot is empty, the callback is dropped without being run, so a caller waiting on it
    // never gets a result.
    if (!showMessageBox) {
        ULOG(L"no message box registered: %s", box.content.c_str());
        return;
    }
    showMessageBox(box, std::move(callback));
}

void MainFrameDialogs::ShowLogin() const {
    if (!showLogin) {
        ULOG(L"no login dialog registered");
        return;
    }
    showLogin();
}

void MainFrameDialogs::ShowSettings(int tab) const {
    if (!showSettings) {
        ULOG(L"no settings dialog registered");
        return;
    }
    showSettings(tab);
}

void MainFrameDialogs::ShowUpdate(const UpdateInfo& info) const {
    if (!showUpdate) {
        ULOG(L"no update dialog registered");
        return;
    }
    showUpdate(info);
}

bool MainFrameDialogs::IsOverlayOpen() const {
    // The slot is tested before the call because calling an empty std::function throws
    // std::bad_function_call.
    return isOverlayOpen && isOverlayOpen();
}

void MainFrameDialogs::ShowAccelReport(const AccelReportContext& report) const {
    if (!showAccelReport) {
        ULOG(L"no acceleration report dialog registered: %s", report.gameName.c_str());
        return;
    }
    showAccelReport(report);
}

void MainFrameDialogs::HideAccelReports() const {
    if (hideAccelReports) hideAccelReports();
}

void MainFrameDialogs::MoveOverAccelReports(int x, int y) const {
    if (moveOverAccelReports) moveOverAccelReports(x, y);
}

void MainFrameDialogs::RelayoutAccelReports() const {
    if (relayoutAccelReports) relayoutAccelReports();
}

void MainFrameDialogs::ShowPlatformSelection(const korvane::GameListPcVo& game, PlatformCallback callback) const {
    // As with the message box, an empty slot means the callback is never run.
    if (!showPlatformSelection) {
        ULOG(L"no launch choice dialog registered: %s", game.gameName.c_str());
        return;
    }
    showPlatformSelection(game, std::move(callback));
}

void MainFrameDialogs::ShowHelp(const HelpDialogOptions& options) const {
    if (!showHelp) {
        ULOG(L"no help dialog registered");
        return;
    }
    showHelp(options);
}

void MainFrameDialogs::ShowMyMessages() const {
    if (!showMyMessages) {
        ULOG(L"no messages dialog registered");
        return;
    }
    showMyMessages();
}

void MainFrameDialogs::LayoutTopOverlay() const {
    if (!layoutTopOverlay) {
        ULOG(L"no overlay dialog stack registered");
        return;
    }
    layoutTopOverlay();
}
