#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "api/records/game_record.h"
#include "dialogs/accel_report_dialog.h"
#include "services/update_info.h"
#include "web/help_dialog.h"

struct PlatformSelectionResult;

namespace Weft {
class CWindowManagerUI;
class IDialogBuilderCallback;
}  // namespace Weft

// The dialogs the main window opens. Each dialog's own code fills its slot at start-up;
// a call to an empty slot logs one line and does nothing. UI thread only.
struct MainFrameDialogs {
    struct Box {
        std::wstring title;
        std::wstring content;
        // Bit 0 OK, bit 1 Cancel.
        int32_t buttons = 1;
        // Replaces the OK button's default text when not empty.
        std::wstring okText;
    };
    // 1 OK, 2 Cancel or Escape, 8 the close box.
    static constexpr int32_t kOk = 1;
    using MessageBoxCallback = std::function<void(int32_t result)>;

    // Binds the overlay stack to the window's "overlay_root", with the window's builder
    // callback for the dialogs' layouts; a null manager empties the stack.
    std::function<void(Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback* builder)> initOverlay;
    // Escape: the top dialog closes as cancelled when it allows that.
    std::function<void()> escape;
    // Shown over the main window, closed by Escape too.
    std::function<void(const Box& box, MessageBoxCallback callback)> showMessageBox;
    std::function<void()> showLogin;
    // The settings centre on a tab: 0 system, 1 account, 2 about.
    std::function<void(int tab)> showSettings;
    std::function<void(const UpdateInfo& info)> showUpdate;
    // A dialog is open over the window.
    std::function<bool()> isOverlayOpen;
    std::function<void(const AccelReportContext& report)> showAccelReport;
    std::function<void(const HelpDialogOptions& options)> showHelp;
    std::function<void()> showMyMessages;
    // Lays the top overlay dialog out again after the window's DPI changed.
    std::function<void()> layoutTopOverlay;
    // The launch choice; the callback runs when it closes (confirmed or not).
    using PlatformCallback = std::function<void(const PlatformSelectionResult& result)>;
    std::function<void(const korvane::GameListPcVo& game, PlatformCallback callback)> showPlatformSelection;
    // Closes the report popups; every page switch calls it.
    std::function<void()> hideAccelReports;
    // The pointer moved to (x, y) in the window's client area: a report popup that shows
    // holds its countdown while the pointer is over it.
    std::function<void(int x, int y)> moveOverAccelReports;
    // After a relayout a showing report popup redraws its countdown bar and measures the
    // pointer again.
    std::function<void()> relayoutAccelReports;

    // The program's set; lives until the process ends.
    static MainFrameDialogs& Registered();

    void InitOverlay(Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback* builder) const;
    void Escape() const;
    void ShowMessageBox(const Box& box, MessageBoxCallback callback) const;
    void ShowLogin() const;
    void ShowSettings(int tab) const;
    void ShowUpdate(const UpdateInfo& info) const;
    // False without a stack.
    bool IsOverlayOpen() const;
    void ShowAccelReport(const AccelReportContext& report) const;
    void ShowHelp(const HelpDialogOptions& options) const;
    void ShowMyMessages() const;
    void LayoutTopOverlay() const;
    void ShowPlatformSelection(const korvane::GameListPcVo& game, PlatformCallback callback) const;
    // Silent without a slot: then no popup can be showing.
    void HideAccelReports() const;
    void MoveOverAccelReports(int x, int y) const;
    void RelayoutAccelReports() const;
};
