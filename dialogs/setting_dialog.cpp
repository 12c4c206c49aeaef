/*
 * Builds and runs the settings overlay over the main window. Show loads the layout through the
 * overlay manager, which then holds the object. It then fills the three client options from the
 * settings model, picks the first tab, sets the update button and version labels, sets up the
 * account web page when a user is logged in, and binds the controls' notify handlers last. The
 * model, update source and report queue come through static slots that fall back to the program's
 * own instances while null. Clicks and selection changes write settings and report them. Account
 * page events are posted to the main thread and reach the dialog only through a weak reference.
 */
#include "dialogs/setting_dialog.h"

#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/user_info_model.h"
#include "adverts/advert_services.h"
#include "api/app_version.h"
#include "dialogs/settings_deployment.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "services/settings/setting_model.h"
#include "services/telemetry/report_helper.h"
#include "services/update_info.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/layout/tab_layout.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "web/kv_web_view.h"
#include "web/web_page_setup.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

// Indexed by kSystemTab, kAccountTab and kAboutTab, so SelectTab and OnTab depend on this order
// matching the constants.
constexpr const wchar_t* kTabNames[] = {L"tab_system", L"tab_account", L"tab_about"};
// Page labels sent with the click reports: option toggles use the system page, logout uses the
// account page.
constexpr char kSystemPage[] = "SystemSettings";
constexpr char kAccountPage[] = "AccountSettings";

// The default Updates, forwarding each call to the update manager's single instance.
class ProgramUpdates : public SettingDialog::Updates {
public:
    UpdateState GetState() override { return UpdateManager::GetInstance().GetState(); }
    bool StartPendingUpdate(int scenario) override { return UpdateManager::GetInstance().StartPendingUpdate(scenario); }
    void CheckForUpdatesUserInitiated() override { UpdateManager::GetInstance().CheckForUpdatesUserInitiated(); }
};

// Replacement set by SetModel; while it is null, model() uses the settings model's own instance.
SettingModel*& modelSlot() {
    static SettingModel* model = nullptr;
    return model;
}

SettingDialog::Updates*& updatesSlot() {
    static SettingDialog::Updates* updates = nullptr;
    return updates;
}

korvane::ReportHelper*& reportsSlot() {
    static korvane::ReportHelper* reports = nullptr;
    return reports;
}

// Each call checks the slot again, so a SetReports made while the dialog is open takes effect on
// the next report.
korvane::ReportHelper& reports() {
    return reportsSlot() != nullptr ? *reportsSlot() : korvane::ReportHelper::GetInstance();
}

SettingModel& model() {
    return modelSlot() != nullptr ? *modelSlot() : SettingModel::GetInstance();
}

// Same fallback rule as model(): the slot set by SetUpdates wins whenever it is not null.
SettingDialog::Updates& updates() {
    // Lives until the process ends, as the update manager does.
    static ProgramUpdates* const program = new ProgramUpdates();
    return updatesSlot() != nullptr ? *updatesSlot() : *program;
}

// Parts that do not apply are passed as empty strings, e.g. option toggles send no button and
// logout sends no switch name.
void reportClick(const std::string& switchName,
                 const std::string& state,
                 const std::string& page,
                 const std::string& button) {
    reports().ReportSettingsClick(switchName, state, page, button);
}

// The page's "report": an object with both "name" and "params" becomes an event.
void onReportEvent(const std::wstring& data) {
    // Anything thrown as a std::exception while parsing, converting or reading a non-string "name"
    // is caught and logged, so bad page data ends here.
    try {
        const nlohmann::json message = utility::parseBoundedJson(utility::wideToUtf8(data));
        if (!message.is_object() || !message.contains("name") || !message.contains("params")) return;
        const std::string name = message.at("name").get<std::string>();
        // "params" is forwarded as it is, whatever its JSON type.
        reports().QueueEventAndCheckFlush(name, message.at("params"));
        ULOG(L"SettingDialog: report event: %s", utility::utf8ToWide(name).c_str());
    } catch (const std::exception& error) {
        ULOG(L"SettingDialog: Failed to parse report message: %hs", error.what());
    }
}

// A missing or non-string field stays empty and the profile is still updated. For example,
// {"nickname":"A"} sets nickname "A" and an empty portrait, and a non-object message passes two
// empty strings.
void onUpdateUserInfo(const std::wstring& data) {
    try {
        const nlohmann::json message = utility::parseBoundedJson(utility::wideToUtf8(data));
        std::string nickname;
        std::string portrait;
        if (message.is_object()) {
            if (const auto found = message.find("nickname"); found != message.end() && found->is_string())
                nickname = found->get<std::string>();
            if (const auto found = message.find("portraiturl"); found != message.end() && found->is_string())
                portrait = found->get<std::string>();
        }
        const std::wstring wideNickname = utility::utf8ToWide(nickname);
        Tarnvex::UserInfoModel::GetInstance().UpdateProfile(wideNickname, utility::utf8ToWide(portrait));
        ULOG(L"SettingDialog: updateUserInfo - nickname=%s",
             wideNickname.empty() ? L"(not provided)" : wideNickname.c_str());
    } catch (const std::exception& error) {
        ULOG(L"SettingDialog: Failed to parse updateUserInfo message: %hs", error.what());
    }
}

// Every notify handler receives the toolkit's NotifyMessage as void*; this compares its event type
// with the given name.
bool isType(void* param, const wchar_t* type) {
    return static_cast<Weft::NotifyMessage*>(param)->sType == type;
}

// Empty when the message has no sender, so name comparisons simply fail.
std::wstring senderName(void* param) {
    const Weft::CControlUI* sender = static_cast<Weft::NotifyMessage*>(param)->pSender;
    return sender != nullptr ? std::wstring(sender->GetName().GetData()) : std::wstring();
}

}  // namespace

// The slot only stores the pointer; the caller keeps the object alive while it is set, and null
// restores the default.
void SettingDialog::SetModel(SettingModel* settings) {
    modelSlot() = settings;
}

void SettingDialog::SetReports(korvane::ReportHelper* queue) {
    reportsSlot() = queue;
}

void SettingDialog::SetUpdates(Updates* source) {
    updatesSlot() = source;
}

std::wstring SettingDialog::WebsiteUrl(const std::wstring& path) {
    return L"https://" + utility::utf8ToWide(kTarnvexWebsiteHost) + path;
}

std::weak_ptr<SettingDialog> SettingDialog::Show(int initialTab) {
    CHECK_ON_MAIN_THREAD();
    // new is used because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<SettingDialog> dialog(new SettingDialog());
    Weft::CControlUI* root = OverlayDialogManager::GetInstance().ShowFromXml(
        L"settingdlg.xml", [](OverlayResult) {}, true, dialog);
    // No layout root means nothing was shown; the caller gets an expired pointer.
    if (root == nullptr) return {};
    dialog->root_ = root;
    // The options are filled before Bind attaches OnOption, so setting their initial state neither
    // writes settings back nor sends reports.
    dialog->ApplySettingsToOptions();
    dialog->SelectTab(initialTab, false);
    // The tab may have closed the dialog already; then nothing below has a control to fill.
    if (!OverlayDialogManager::GetInstance().IsOpen(root)) return {};
    dialog->RefreshCheckUpdateButton();
    if (Weft::CControlUI* version = dialog->Find(L"lbl_version")) {
        const std::wstring text = L"版本:" + FormatDisplayVersion(utility::utf8ToWide(korvane::kAppVersion));
        version->SetText(text.c_str());
    }
    if (Weft::CControlUI* filing = dialog->Find(L"lbl_filing"))
        filing->SetText(utility::utf8ToWide(kTarnvexFilingNumber).c_str());
    // Sets up the account page only for a logged-in user; otherwise the web view is left without a
    // page.
    dialog->InitWebview(root);
    dialog->Bind();
    return dialog;
}

// Searches only under this dialog's root; null before root_ is set or when the overlay has no
// paint manager.
Weft::CControlUI* SettingDialog::Find(const wchar_t* name) const {
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    return manager != nullptr && root_ != nullptr ? manager->FindSubControlByName(root_, name) : nullptr;
}

// Null when the control is absent or does not answer to the "Option" interface.
Weft::COptionUI* SettingDialog::FindOption(const wchar_t* name) const {
    Weft::CControlUI* control = Find(name);
    return control != nullptr ? static_cast<Weft::COptionUI*>(control->QueryInterfaceByName(L"Option")) : nullptr;
}

void SettingDialog::ApplySettingsToOptions() {
    const SettingModel::Settings settings = model().GetSettings();
    if (Weft::COptionUI* option = FindOption(L"opt_autostart")) option->Selected(settings.autoStart, false);
    if (Weft::COptionUI* option = FindOption(L"opt_autologin")) option->Selected(settings.autoLogin, false);
    // The close behaviour is a pair of options, and only the one matching quitWhenClose is
    // selected.
    if (Weft::COptionUI* option = FindOption(settings.quitWhenClose ? L"opt_close_quit" : L"opt_close_minimize"))
        option->Selected(true, false);
}

// The index is clamped first: for example 7 becomes kAboutTab and -1 becomes kSystemTab.
void SettingDialog::SelectTab(int index, bool byUser) {
    CHECK_ON_MAIN_THREAD();
    index = index < kSystemTab ? kSystemTab : index > kAboutTab ? kAboutTab : index;
    // A logged-out user choosing the account tab closes the dialog, which releases this object.
    // The login prompt is posted to run after the current notify returns, and the method returns
    // at once without touching members.
    if (byUser && index == kAccountTab && Tarnvex::UserInfoModel::GetInstance().GetCurrentUser().uid.empty()) {
        OverlayDialogManager::GetInstance().Close(root_, kOverlayCancel);
        utility::postToMainThread([] {
            reports().ReportLoginPageView("账号设置");
            Tarnvex::UserInfoModel::GetInstance().EnsureLoggedIn();
        });
        return;
    }
    if (Weft::COptionUI* option = FindOption(kTabNames[kSystemTab]); option != nullptr && index == kSystemTab)
        option->Selected(true, false);
    if (Weft::COptionUI* option = FindOption(kTabNames[kAccountTab]); option != nullptr && index == kAccountTab)
        option->Selected(true, false);
    // Tab layout items are expected in the same order as the tab constants.
    if (Weft::CControlUI* tabs = Find(L"contentTabs")) {
        if (auto* layout = static_cast<Weft::CTabLayoutUI*>(tabs->QueryInterfaceByName(L"TabLayout")))
            layout->SelectItem(index, false);
    }
}

// The button's look follows the update source's current state; a missing button is skipped.
void SettingDialog::RefreshCheckUpdateButton() {
    Weft::CControlUI* button = Find(L"btn_checkupdate");
    if (button == nullptr) return;
    switch (updates().GetState()) {
        case UpdateState::Checking:
            button->SetText(L"正在检查更新...");
            button->SetEnabled(false);
            break;
        case UpdateState::UpToDate:
            button->SetVisible(false);
            break;
        case UpdateState::Downloading:
            button->SetText(L"正在下载更新...");
            button->SetEnabled(false);
            break;
        case UpdateState::ReadyToInstall:
            button->SetText(L"立即更新");
            button->SetEnabled(true);
            break;
        // Any other state offers a fresh check.
        default:
            button->SetText(L"检查更新");
            button->SetEnabled(true);
            break;
    }
}

// When an update is ready, the dialog closes with confirm and the pending update starts. If
// starting fails, a user check runs instead. source refers to the update source, not this dialog,
// so it stays usable after the close.
bool SettingDialog::OnOverlayCheckUpdate(void* param) {
    if (!isType(param, L"click")) return true;
    ULOG(L"SettingDialog: Check update button clicked");
    Updates& source = updates();
    if (source.GetState() == UpdateState::ReadyToInstall) {
        // Closing releases this object; nothing of it is used below.
        OverlayDialogManager::GetInstance().Close(root_, kOverlayConfirm);
        if (source.StartPendingUpdate(UpdateLaunchScenario::kUserRequested)) return true;
    }
    source.CheckForUpdatesUserInitiated();
    return true;
}

// Holds only a weak reference, so posted page work that runs after the overlay released the dialog
// finds nothing to lock and does nothing.
std::function<void()> SettingDialog::CloseLater() const {
    return [weak = weak_from_this()] {
        if (const std::shared_ptr<const SettingDialog> dialog = weak.lock())
            OverlayDialogManager::GetInstance().Close(dialog->root_, kOverlayCancel);
    };
}

// Each event copies its data and posts its work to the main thread. Logout clears the user,
// reports the click, then closes. closeWindow and loginFailed only close.
WeftEx::WebPageSetup SettingDialog::AccountPage() const {
    const std::function<void()> close = CloseLater();
    WeftEx::WebPageSetup setup;
    setup.path = L"/account-settings";
    setup.events = {
        {L"logout",
         [close](const std::wstring&) {
             utility::postToMainThread([close] {
                 Tarnvex::UserInfoModel::GetInstance().ClearUserInfo();
                 reportClick("", "", kAccountPage, "login_out");
                 close();
             });
         }},
        {L"closeWindow", [close](const std::wstring&) { utility::postToMainThread(close); }},
        {L"report", [](const std::wstring& data) { utility::postToMainThread([data] { onReportEvent(data); }); }},
        {L"updateUserInfo",
         [](const std::wstring& data) { utility::postToMainThread([data] { onUpdateUserInfo(data); }); }},
        {L"loginFailed", [close](const std::wstring&) { utility::postToMainThread(close); }},
    };
    return setup;
}

// Returns early for a logged-out user, and also when the control is not a KvWebView.
void SettingDialog::InitWebview(Weft::CControlUI* root) {
    if (Tarnvex::UserInfoModel::GetInstance().GetCurrentUser().uid.empty()) return;
    Weft::CWindowManagerUI* manager = OverlayDialogManager::GetInstance().GetPaintManager();
    Weft::CControlUI* control = manager->FindSubControlByName(root, L"webview_accountSetting");
    auto* view = dynamic_cast<WeftEx::KvWebView*>(control);
    if (view == nullptr) return;
    WeftEx::SetUpWebPage(*view, AccountPage());
}

// Each delegate holds this as a raw pointer. Controls that are not found are skipped silently, and
// every handler returns true.
void SettingDialog::Bind() {
    using Delegate = Weft::CDelegate<SettingDialog, SettingDialog>;
    const auto bind = [this](const wchar_t* name, bool (SettingDialog::*handler)(void*)) {
        if (Weft::CControlUI* control = Find(name)) control->OnNotify.Add(Delegate(this, handler));
    };
    bind(L"close_setting", &SettingDialog::OnClose);
    bind(L"btn_checkupdate", &SettingDialog::OnOverlayCheckUpdate);
    bind(L"btn_user_agreement", &SettingDialog::OnLink);
    bind(L"btn_privacy_policy", &SettingDialog::OnLink);
    for (const wchar_t* tab : kTabNames)
        bind(tab, &SettingDialog::OnTab);
    // All four options share OnOption, which tells them apart by sender name.
    for (const wchar_t* option : {L"opt_autostart", L"opt_autologin", L"opt_close_minimize", L"opt_close_quit"})
        bind(option, &SettingDialog::OnOption);
}

bool SettingDialog::OnClose(void* param) {
    if (isType(param, L"click")) OverlayDialogManager::GetInstance().Close(root_, kOverlayCancel);
    return true;
}

// Only clicks count. The user agreement button opens its page; any other sender opens the privacy
// policy. Without a registered link opener, the URL is only logged.
bool SettingDialog::OnLink(void* param) {
    if (!isType(param, L"click")) return true;
    const std::wstring url =
        WebsiteUrl(senderName(param) == L"btn_user_agreement" ? L"/user-agreement" : L"/privacy-policy");
    if (Tarnvex::LinkOpener* opener = Tarnvex::CurrentLinkOpener()) {
        opener->OpenInBrowser(url);
    } else {
        ULOG(L"SettingDialog: no browser registered for %s", url.c_str());
    }
    return true;
}

// Only selection changes count. The sender's name is looked up in kTabNames to get the tab index,
// and unknown names do nothing.
bool SettingDialog::OnTab(void* param) {
    if (!isType(param, L"selectchanged")) return true;
    const std::wstring name = senderName(param);
    for (int index = kSystemTab; index <= kAboutTab; ++index) {
        if (name == kTabNames[index]) {
            // A logged-out account tab closes the dialog, which releases this object.
            const std::shared_ptr<SettingDialog> keep = shared_from_this();
            SelectTab(index, true);
            break;
        }
    }
    return true;
}

// Reads the option's selection after the change. For the close pair, either event leaves the same
// value: minimize selected gives false, minimize cleared gives true, and quit selected gives true.
// Both close options always report "ON".
bool SettingDialog::OnOption(void* param) {
    if (!isType(param, L"selectchanged")) return true;
    const auto* message = static_cast<Weft::NotifyMessage*>(param);
    const auto* option = static_cast<Weft::COptionUI*>(message->pSender->QueryInterfaceByName(L"Option"));
    if (option == nullptr) return true;
    const bool selected = option->IsSelected();
    const std::wstring name = senderName(param);
    SettingModel& settings = model();
    if (name == L"opt_autostart") {
        settings.SetAutoStart(selected);
        reportClick("auto_launch", selected ? "ON" : "OFF", kSystemPage, "");
    } else if (name == L"opt_autologin") {
        settings.SetAutoLogin(selected);
        reportClick("auto_login", selected ? "ON" : "OFF", kSystemPage, "");
    } else if (name == L"opt_close_minimize") {
        settings.SetQuitWhenClose(!selected);
        reportClick("min_on_close", "ON", kSystemPage, "");
    } else if (name == L"opt_close_quit") {
        settings.SetQuitWhenClose(selected);
        reportClick("quit_on_close", "ON", kSystemPage, "");
    }
    return true;
}
