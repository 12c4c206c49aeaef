#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "services/telemetry/report_events.h"
#include "services/telemetry/report_helper.h"
#include "web/overlay_web_dialog.h"

// What an opener preselects in the feedback form; each may be absent.
struct HelpDialogOptions {
    std::optional<int32_t> problemType;
    std::optional<int32_t> questionType;
    // Empty counts as absent.
    std::optional<std::wstring> description;
};

// Help and feedback: the bundle's "/help" page in a dialog of the overlay stack. The page's
// links open in the user's browser, its telemetry events are queued, and its feedback form
// goes to the feedback model with the program's logs. UI thread only.
class HelpDialog : public OverlayWebDialog {
public:
    // What a finished submission reports, kept from its form.
    struct SubmitOutcome {
        bool success = false;
        int64_t feedbackId = 0;
        // Empty on a success.
        std::string error;
        std::string problemTypeName;
        std::string questionTypeName;
        bool hasScreenshot = false;
        // UTF-16 units of the submitted description.
        int descriptionLength = 0;
    };

    // onClosed (may be empty) runs once when the dialog closes, however; it is dropped
    // uncalled when nothing could be shown.
    static void Show(const HelpDialogOptions& options, std::function<void()> onClosed);
    static void Show(std::function<void()> onClosed);

    // The page's configuration, with the preselection under "query", the bundle and the
    // page's address. Nothing without a view.
    static void InjectAppConfig(WeftEx::KvWebView* view, const HelpDialogOptions& options);
    // The page's four events; `closeWindow` handles the page's request to close.
    static void RegisterWebEventsInPanel(WeftEx::KvWebView* view, WeftEx::WebEventHandler closeWindow);

    // Only http and https addresses with a host reach the user's browser.
    static void OnOpenOuterBrowser(const std::wstring& data);
    static void OnReport(const std::wstring& data);
    // Submits the form with the logs; the submission outlives the dialog and never
    // touches it.
    static void OnUserFeedBackAdd(const std::wstring& data);
    static void OnSubmitResult(const SubmitOutcome& outcome);
    // FeedbackSubmit for a success, FeedbackSubmitResult for a failure.
    static korvane::ReportEvents::BuiltEvent SubmitReport(const SubmitOutcome& outcome);

    // The report queue the page's reports and the submissions' outcomes go to: the
    // program's, or a test's own; null restores the program's.
    static void UseReports(korvane::ReportHelper* reports);

    // "未知" outside 1 to 6.
    static std::string ProblemTypeName(int32_t type);
    static std::string QuestionTypeName(int32_t type);
};
