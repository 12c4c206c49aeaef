/*
 * Shows the login overlay from a skin, mounts the app page into its web view and turns three page
 * events into a stored login, a reported failure or a close. Show owns the dialog through a shared
 * pointer so the event handlers can hold it weakly. OnLoginResult maps each event to an outcome,
 * and Finish closes the overlay only for a stored user or a close request. Reports go to the
 * helper set by UseReports, or to the shared instance while none is set.
 */
#include "web/login_dialog.h"

#include <string_view>

#include "account/user_info_model.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "services/telemetry/report_helper.h"
#include "web/kv_web_view.h"
#include "web/web_page_setup.h"

namespace {

constexpr wchar_t kSkin[] = L"login.xml";
constexpr wchar_t kViewName[] = L"loginview";
constexpr wchar_t kLoginSucceededEvent[] = L"loginSucceeded";
constexpr wchar_t kLoginFailedEvent[] = L"loginFailed";
constexpr wchar_t kCloseWindowEvent[] = L"closeWindow";

// Null means ReportLogin uses the shared ReportHelper instance.
korvane::ReportHelper* g_reports = nullptr;

void ReportLogin(const char* result, const char* reason) {
    (g_reports ? *g_reports : korvane::ReportHelper::GetInstance()).ReportLoginResult("unknown", result, reason);
}

}  // namespace

void LoginDialog::Show(OverlayCloseCallback onClose) {
    CHECK_ON_MAIN_THREAD();
    const auto dialog = std::make_shared<LoginDialog>();
    dialog->root_ = OverlayDialogManager::GetInstance().ShowFromXml(
        kSkin,
        [onClose = std::move(onClose)](OverlayResult result) {
            if (onClose) onClose(result);
        },
        /*escClosable=*/true, dialog);
    // A skin that fails to load yields null, and then nothing is mounted and no event is
    // registered.
    if (dialog->root_ == nullptr) return;
    InitLoginView(dialog->root_);
    dialog->RegisterWebEvents(dialog->root_);
}

LoginPageSetup LoginDialog::InjectAppConfig() {
    WeftEx::WebPageSetup page;
    page.path = L"/";
    page.productionAliasInTest = true;
    return WeftEx::MountFor(page);
}

void LoginDialog::InitLoginView(Weft::CControlUI* root) {
    CHECK_ON_MAIN_THREAD();
    if (WeftEx::KvWebView* view = FindWebViewBelow(root, kViewName)) WeftEx::MountPage(*view, InjectAppConfig());
}

void LoginDialog::RegisterWebEvents(Weft::CControlUI* root) {
    CHECK_ON_MAIN_THREAD();
    WeftEx::KvWebView* view = FindWebViewBelow(root, kViewName);
    if (view == nullptr) return;
    for (const wchar_t* name : {kLoginSucceededEvent, kLoginFailedEvent, kCloseWindowEvent}) {
        // The handler captures a pointer to a static constant, so the pointer outlives the
        // handler. weak_from_this needs the shared ownership that Show creates.
        view->RegisterWebEvent(name, [dialog = weak_from_this(), name](const std::wstring& data) {
            if (const std::shared_ptr<LoginDialog> open = dialog.lock())
                open->OnWebEvent(name, data);
            else
                OnLoginResult(name, data);  // a login after the dialog went is still stored
        });
    }
}

void LoginDialog::OnWebEvent(const std::wstring& eventName, const std::wstring& data) {
    Finish(OnLoginResult(eventName, data));
}

void LoginDialog::Finish(int outcome) {
    // A failed login or an unknown event leaves the dialog open.
    if (outcome != kUserStored && outcome != kCloseRequested) return;
    if (WeftEx::KvWebView* view = FindWebView(kViewName)) view->SetVisible(false);
    // A stored user closes the dialog with confirm, and a close request closes it with cancel.
    OverlayDialogManager::GetInstance().Close(root_, outcome == kUserStored ? kOverlayConfirm : kOverlayCancel);
}

int LoginDialog::OnLoginResult(const std::wstring& eventName, const std::wstring& data) {
    CHECK_ON_MAIN_THREAD();
    Tarnvex::UserInfoModel& users = Tarnvex::UserInfoModel::GetInstance();
    if (eventName == kLoginSucceededEvent) {
        // The store's reading of the record is the only check: no field is required.
        if (!users.ApplyUserJson(utility::wideToUtf8(data))) {
            ReportLogin("FAIL", "json_process_failed");
            return kLoginFailed;
        }
        users.RefreshAccount();
        users.NotifyLoginResult(true);
        ReportLogin("SUCCESS", "");
        return kUserStored;
    }
    if (eventName == kLoginFailedEvent) {
        users.NotifyLoginResult(false);
        ReportLogin("FAIL", "");
        return kLoginFailed;
    }
    // A close request changes no user state and sends no report.
    if (eventName == kCloseWindowEvent) return kCloseRequested;
    return kNotLoginEvent;
}

// Passing null restores the shared instance.
void LoginDialog::UseReports(korvane::ReportHelper* reports) {
    CHECK_ON_MAIN_THREAD();
    g_reports = reports;
}
