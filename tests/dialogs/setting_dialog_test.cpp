#include "dialogs/setting_dialog.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/user_info_model.h"
#include "adverts/advert_services.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "services/settings/setting_model.h"
#include "tests/services/settings/fake_run_key.h"
#include "tests/services/staged_updates.h"
#include "tests/support/fakes/held_flush_reports.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/core/control/control.h"
#include "web/kv_web_view.h"
#include "window_base/kv_message_box.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using json = nlohmann::json;
using tarnvex::test::FakeRunKey;
using tarnvex::test::LogCapture;
using tarnvex::test::OverlayTestWindow;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::StandinService;
using tarnvex::test::WriteFileBytes;

// SetUp and the click table expect the Run value to hold this path wrapped in double quotes.
const std::wstring kProgram = L"C:\\Tarnvex\\tarnvex.exe";
// Requests to this path carry the reports: each request's body is a JSON array of events, which
// Collected unpacks.
constexpr char kCollectorPath[] = "/collection/upload";
// Counting requests to this path shows when the update manager has asked for the version again.
constexpr char kVersionPath[] = "/api/start/pcVersion";

// Lets a test pick the state the About tab reads at opening, and records what the dialog asks of
// it.
class FakeUpdates : public SettingDialog::Updates {
public:
    UpdateState GetState() override { return state; }
    // Records the scenario and returns false, so a click on a ready update takes the path where
    // the package cannot start; the update-button test expects that path to close the dialog and
    // make one user check.
    bool StartPendingUpdate(int scenario) override {
        starts.push_back(scenario);
        return false;
    }
    void CheckForUpdatesUserInitiated() override { ++checks; }

    UpdateState state = UpdateState::Idle;
    std::vector<int> starts;
    int checks = 0;
};

// Keeps each URL in call order, so a test can tell links opened outside from pages embedded in the
// app.
class FakeBrowser : public Tarnvex::LinkOpener {
public:
    void ShowEmbeddedPage(const std::wstring& url) override { embedded.push_back(url); }
    void OpenInBrowser(const std::wstring& url) override { opened.push_back(url); }
    std::vector<std::wstring> embedded;
    std::vector<std::wstring> opened;
};

// Factory for the window's custom controls: it builds only KvWebView and returns nullptr for any
// other name.
Weft::CControlUI* MakeWebView(const wchar_t* name) {
    return std::wstring(name) == L"KvWebView" ? new WeftEx::KvWebView() : nullptr;
}

class SettingsDialog : public tarnvex::test::StandinServiceTest {
protected:
    // dataFolder_ reads data_.path() here, which works only because data_ is declared before it;
    // the override points the app's data folder at the temporary folder.
    SettingsDialog() : dataFolder_(data_.path()) {}

    void SetUp() override {
        StandinServiceTest::SetUp();
        reports_ = std::make_unique<tarnvex::test::HeldFlushReports>();
        // Reports are installed before anything touches the dialog, so each click in a test lands
        // in the held queue that CollectedOnceThere flushes.
        SettingDialog::SetReports(&reports_->reports());
        auto registry = std::make_unique<FakeRunKey>();
        registry_ = registry.get();
        // The Run value says auto-start is on while the file written next says it is off, so the
        // first test can tell which source the option follows.
        registry_->values[{HKEY_CURRENT_USER, SettingModel::kRunValueName}] = L"\"" + kProgram + L"\"";
        WriteFileBytes(data_.file(SettingModel::kFileName),
                       R"({"autoStart":false,"autoLogin":true,"quitWhenClose":false})");
        // The model is built only after the file exists, and it takes ownership of the fake
        // registry; registry_ stays a borrowed pointer for reading values back.
        model_ = std::make_unique<SettingModel>(std::move(registry), kProgram);
        SettingDialog::SetModel(model_.get());
        SettingDialog::SetUpdates(&updates_);
        Tarnvex::SetLinkOpener(&browser_);
    }
    void TearDown() override {
        // Unhooks in reverse: the dialog's reports pointer is cleared before the object it points
        // to is destroyed, and the user is logged out so no test inherits a session.
        Tarnvex::SetLinkOpener(nullptr);
        SettingDialog::SetReports(nullptr);
        reports_.reset();
        SettingDialog::SetUpdates(nullptr);
        SettingDialog::SetModel(nullptr);
        Tarnvex::UserInfoModel::GetInstance().ClearUserInfo();
        StandinServiceTest::TearDown();
    }

    // Returns nullptr when no control has that name, so a test can assert on the result before
    // using it.
    Weft::COptionUI* Option(const wchar_t* name) {
        Weft::CControlUI* control = window_.Find(name);
        return control != nullptr ? static_cast<Weft::COptionUI*>(control->QueryInterfaceByName(L"Option")) : nullptr;
    }
    std::wstring Text(const wchar_t* name) { return window_.Find(name)->GetText().GetData(); }
    bool IsEmpty() const { return OverlayDialogManager::GetInstance().IsEmpty(); }
    // The events the collector has received with that key, by their properties, once at
    // least that many have arrived; what is queued is sent meanwhile.
    std::vector<json> CollectedOnceThere(const std::string& key, size_t count) {
        EXPECT_TRUE(PumpMessagesUntil([&] {
            reports_->Flush();
            return Collected(key).size() >= count;
        }));
        return Collected(key);
    }
    // The events the collector has received so far with that key, by their properties.
    static std::vector<json> Collected(const std::string& key) {
        std::vector<json> found;
        // Each collector request stores its body as a string, and parsing it yields the array of
        // events sent in that request. Only events whose eventKey matches contribute their
        // properties, in arrival order. json::parse throws if a body is not JSON.
        for (const json& request : StandinService::Requests(kCollectorPath)) {
            for (const json& event : json::parse(request["body"].get<std::string>())) {
                if (event["eventKey"] == key) found.push_back(event["properties"]);
            }
        }
        return found;
    }
    void LogIn() {
        // The page-event test later checks that the token given here never reaches the log.
        const json user = {{"uid", "10086001"}, {"token", "tok-7f3e21c9a4b8"}, {"username", "lanjing"}};
        ASSERT_TRUE(Tarnvex::UserInfoModel::GetInstance().ApplyUserJson(user.dump()));
    }
    // Runs one page event's posted work.
    static void Send(const WeftEx::WebPageSetup& page, const std::wstring& name, const std::wstring& data) {
        // Every handler registered under that name runs, so a name registered twice runs twice.
        for (const auto& [event, handler] : page.events) {
            if (event == name) handler(data);
        }
        // A marker posted after the handlers is pumped until it runs, giving work the handlers
        // posted to the main thread its turn first. The shared_ptr keeps the flag alive for the
        // posted lambda even if the pump gives up and this function returns.
        auto drained = std::make_shared<bool>(false);
        utility::postToMainThread([drained] { *drained = true; });
        EXPECT_TRUE(PumpMessagesUntil([&] { return *drained; }));
    }

    // Members are built in declaration order: the main-thread marker, the folder, its override,
    // then the window the dialog opens into. They are destroyed in reverse.
    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder data_;
    AppPaths::ScopedOverride dataFolder_;
    OverlayTestWindow window_{&MakeWebView};
    FakeRunKey* registry_ = nullptr;
    std::unique_ptr<SettingModel> model_;
    FakeUpdates updates_;
    FakeBrowser browser_;
    std::unique_ptr<tarnvex::test::HeldFlushReports> reports_;
};

TEST_F(SettingsDialog, OpensOnTheSystemTabWithTheRegistrysAutoStartAndEachOptionSavesAndReportsOnce) {
    // The system tab opens with auto-start selected although the file says false, because the
    // option follows the Run value seeded in SetUp.
    SettingDialog::Show(SettingDialog::kSystemTab);
    ASSERT_NE(Option(L"opt_autostart"), nullptr);
    EXPECT_TRUE(Option(L"opt_autostart")->IsSelected()) << "the Run value, not the file";
    EXPECT_TRUE(Option(L"opt_autologin")->IsSelected());
    EXPECT_TRUE(Option(L"opt_close_minimize")->IsSelected());
    EXPECT_FALSE(Option(L"opt_close_quit")->IsSelected());
    EXPECT_TRUE(Option(L"tab_system")->IsSelected());
    EXPECT_TRUE(window_.Find(L"page_system")->IsVisible());
    EXPECT_EQ(Text(L"lbl_version"), L"版本:1.2.25");
    toolkit_test::PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window_.Capture(surface, L"settings_system_tab");
    const RECT tab = window_.Find(L"tab_system")->GetPos();
    // Samples the pixel 4 px in from the tab's left edge at mid-height, with the alpha byte masked
    // off, against the colour the selected tab draws there.
    EXPECT_EQ(surface.At(tab.left + 4, (tab.top + tab.bottom) / 2) & 0xFFFFFF, 0x2B2E34u);

    const std::wstring quoted = L"\"" + kProgram + L"\"";
    const struct {
        const wchar_t* option;
        const char* file;
        std::wstring userRun, machineRun;
    } clicks[] = {
        {L"opt_autostart", R"("autoStart":false)", L"<none>", L"<none>"},
        {L"opt_autostart", R"("autoStart":true)", L"<none>", quoted},
        {L"opt_autologin", R"("autoLogin":false)", L"<none>", quoted},
        {L"opt_close_quit", R"("quitWhenClose":true)", L"<none>", quoted},
        {L"opt_close_minimize", R"("quitWhenClose":false)", L"<none>", quoted},
        {L"opt_close_minimize", R"("quitWhenClose":false)", L"<none>", quoted},
    };
    for (const auto& c : clicks) {
        window_.ClickCentre(window_.Find(c.option));
        EXPECT_NE(ReadFileBytes(data_.file(SettingModel::kFileName)).find(c.file), std::string::npos) << c.file;
        EXPECT_EQ(registry_->Value(HKEY_CURRENT_USER), c.userRun) << c.file;
        EXPECT_EQ(registry_->Value(HKEY_LOCAL_MACHINE), c.machineRun) << c.file;
    }
    // Five events for six clicks: the second click on the already selected minimize option reports
    // nothing.
    const std::vector<json> expected = {
        {{"switch_name", "auto_launch"}, {"switch_state", "OFF"}, {"toggle_page", "SystemSettings"}},
        {{"switch_name", "auto_launch"}, {"switch_state", "ON"}, {"toggle_page", "SystemSettings"}},
        {{"switch_name", "auto_login"}, {"switch_state", "OFF"}, {"toggle_page", "SystemSettings"}},
        {{"switch_name", "quit_on_close"}, {"switch_state", "ON"}, {"toggle_page", "SystemSettings"}},
        {{"switch_name", "min_on_close"}, {"switch_state", "ON"}, {"toggle_page", "SystemSettings"}},
    };
    std::vector<json> clicked;
    // Only the three compared properties are kept, so any other properties an event carries do not
    // affect the comparison.
    for (const json& properties : CollectedOnceThere("SettingsClick", 5))
        clicked.push_back({{"switch_name", properties["switch_name"]},
                           {"switch_state", properties["switch_state"]},
                           {"toggle_page", properties["toggle_page"]}});
    EXPECT_EQ(clicked, expected);
}

TEST_F(SettingsDialog, TheAccountTabLoggedOutClosesAndAsksForALogin) {
    int loginAsked = 0;
    // The listener captures this stack frame by reference, so it is removed at the end of the
    // test.
    Tarnvex::UserInfoModel::GetInstance().AddLoginRequiredListener(L"test", [&] { ++loginAsked; });
    SettingDialog::Show(SettingDialog::kSystemTab);
    // While logged out, picking the account tab closes the dialog instead of showing the page,
    // then asks for a login once and reports a login page view.
    window_.ClickCentre(window_.Find(L"tab_account"));
    EXPECT_TRUE(IsEmpty());
    EXPECT_TRUE(PumpMessagesUntil([&] { return loginAsked == 1; }));
    const std::vector<json> views = CollectedOnceThere("LoginPageView", 1);
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views[0]["login_type"], "账号设置");
    Tarnvex::UserInfoModel::GetInstance().RemoveLoginRequiredListener(L"test");
}

TEST_F(SettingsDialog, TheUpdateButtonFollowsTheStateAtOpening) {
    const struct {
        UpdateState state;
        const wchar_t* text;
        bool enabled;
        bool visible;
    } cases[] = {
        {UpdateState::Idle, L"检查更新", true, true},
        {UpdateState::Checking, L"正在检查更新...", false, true},
        {UpdateState::UpToDate, L"检查更新", true, false},
        {UpdateState::UpdateFound, L"检查更新", true, true},
        {UpdateState::UnusableAnswer, L"检查更新", true, true},
        {UpdateState::Downloading, L"正在下载更新...", false, true},
        {UpdateState::ReadyToInstall, L"立即更新", true, true},
        {UpdateState::DownloadFailed, L"检查更新", true, true},
        {UpdateState::CheckFailed, L"检查更新", true, true},
    };
    // Each case sets the fake's state before opening a fresh About tab, because the button follows
    // the state at opening. Each case then closes the tab with a cancel so the next Show starts
    // clean. In the table, UpToDate is the only state that hides the button, and Checking and
    // Downloading are the only ones that disable it.
    for (const auto& c : cases) {
        updates_.state = c.state;
        SettingDialog::Show(SettingDialog::kAboutTab);
        Weft::CControlUI* button = window_.Find(L"btn_checkupdate");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Text(L"btn_checkupdate"), c.text) << static_cast<int>(c.state);
        EXPECT_EQ(button->IsEnabled(), c.enabled) << static_cast<int>(c.state);
        EXPECT_EQ(button->IsVisible(), c.visible) << static_cast<int>(c.state);
        OverlayDialogManager::GetInstance().CloseTop(kOverlayCancel);
    }
    // Ready, but the package cannot start: closed, then a check of the user's own.
    updates_.state = UpdateState::ReadyToInstall;
    // With the fake refusing to start, the click closes the dialog, asks to start scenario 0 once,
    // then makes one user-initiated check.
    SettingDialog::Show(SettingDialog::kAboutTab);
    window_.ClickCentre(window_.Find(L"btn_checkupdate"));
    EXPECT_TRUE(IsEmpty());
    EXPECT_EQ(updates_.starts, std::vector<int>{0});
    EXPECT_EQ(updates_.checks, 1);
}

TEST_F(SettingsDialog, AReadyPackageStartsOurInstallerAfterTheDialogHasGoneAndAMissingOneChecksAgain) {
    SettingDialog::SetUpdates(nullptr);
    UpdateManager& manager = UpdateManager::GetInstance();
    // Waits out both busy states so the next assertion sees a resting state.
    const auto settle = [&] {
        EXPECT_TRUE(PumpMessagesUntil([&] {
            const UpdateState state = manager.GetState();
            return state != UpdateState::Checking && state != UpdateState::Downloading;
        }));
    };
    manager.CheckForUpdatesUserInitiated();
    settle();
    ASSERT_EQ(manager.GetState(), UpdateState::ReadyToInstall);
    // Created after the download; its Report stays empty until the staged installer has run.
    const tarnvex::test::StagedUpdates staged;
    SettingDialog::Show(SettingDialog::kAboutTab);
    EXPECT_EQ(Text(L"btn_checkupdate"), L"立即更新");
    window_.ClickCentre(window_.Find(L"btn_checkupdate"));
    EXPECT_TRUE(IsEmpty());
    // The installer runs from its copy in a folder of its own.
    std::string report;
    // report is reassigned on every pump pass, so after the wait it holds the first non-empty
    // report.
    EXPECT_TRUE(PumpMessagesUntil([&] { return !(report = staged.Report()).empty(); }));
    EXPECT_NE(report.find("from=update"), std::string::npos);

    // The record went with the start; the state still says ready.
    const size_t versionChecks = StandinService::Requests(kVersionPath).size();
    // The count is taken before the second click; one new version request shows that the click
    // made a fresh check.
    SettingDialog::Show(SettingDialog::kAboutTab);
    window_.ClickCentre(window_.Find(L"btn_checkupdate"));
    EXPECT_TRUE(IsEmpty());
    EXPECT_TRUE(PumpMessagesUntil([&] { return StandinService::Requests(kVersionPath).size() == versionChecks + 1; }));
    settle();
    // The downloaded package is removed under the pump, retried until removeFile succeeds.
    EXPECT_TRUE(
        PumpMessagesUntil([&] { return utility::ufile::removeFile(data_.file(L"updates\\TarnvexSetup_1.2.26.exe")); }));
}

TEST_F(SettingsDialog, TheLinksOpenTheWebsitesPagesInTheBrowser) {
    SettingDialog::Show(SettingDialog::kAboutTab);
    window_.ClickCentre(window_.Find(L"btn_user_agreement"));
    window_.ClickCentre(window_.Find(L"btn_privacy_policy"));
    // Both links go to the outside browser in click order, as URLs that WebsiteUrl builds from
    // their paths, and nothing is embedded.
    EXPECT_EQ(browser_.opened, (std::vector<std::wstring>{SettingDialog::WebsiteUrl(L"/user-agreement"),
                                                          SettingDialog::WebsiteUrl(L"/privacy-policy")}));
    EXPECT_EQ(SettingDialog::WebsiteUrl(L"/x").rfind(L"https://", 0), 0u);
    EXPECT_TRUE(browser_.embedded.empty());
}

TEST_F(SettingsDialog, PageEventsCopyTheirDataAndCloseOnlyTheirOwnDialog) {
    LogIn();
    // Show returns a weak pointer, so the test can watch the dialog go away without keeping it
    // alive.
    const std::weak_ptr<SettingDialog> dialog = SettingDialog::Show(SettingDialog::kAccountTab);
    ASSERT_FALSE(dialog.expired());
    EXPECT_TRUE(window_.Find(L"page_account")->IsVisible());
    const WeftEx::WebPageSetup page = dialog.lock()->AccountPage();
    EXPECT_EQ(page.path, L"/account-settings");
    {
        // Log lines are captured only within this block.
        LogCapture log;
        // Five events in turn: a report without params, a report that is not JSON, a report with
        // params, a nickname that is not a string, and a string nickname. Only the last one
        // changes the user.
        Send(page, L"report", LR"({"name":"X"})");
        Send(page, L"report", L"not json");
        Send(page, L"report", LR"({"name":"PageShown","params":{"a":1}})");
        Send(page, L"updateUserInfo", LR"({"nickname":5})");
        Send(page, L"updateUserInfo", LR"({"nickname":"新名字"})");
        EXPECT_FALSE(log.contains(L"report event: X"));
        EXPECT_TRUE(log.contains(L"SettingDialog: Failed to parse report message: "));
        EXPECT_TRUE(log.contains(L"SettingDialog: report event: PageShown"));
        EXPECT_TRUE(log.contains(L"SettingDialog: updateUserInfo - nickname=(not provided)"));
        EXPECT_TRUE(log.contains(L"SettingDialog: updateUserInfo - nickname=新名字"));
        EXPECT_EQ(Tarnvex::UserInfoModel::GetInstance().GetCurrentUser().nickname, L"新名字");
        // The token applied in LogIn must not appear in any captured line.
        EXPECT_FALSE(log.contains(L"tok-7f3e21c9a4b8"));
    }

    // Under a message box, the page closes the settings and leaves the box.
    auto box = KvMessageBox::Create();
    // The message box, opened after the dialog, sits above it in the overlay stack.
    box->SetText(L"on top");
    std::vector<int> answers;
    box->Show(true, [&](MessageBoxResult result) { answers.push_back(result); });
    // closeWindow closes the settings dialog even though it is not on top, leaving the box shown
    // and unanswered.
    Send(page, L"closeWindow", L"");
    EXPECT_TRUE(dialog.expired());
    EXPECT_FALSE(IsEmpty());
    EXPECT_NE(window_.Find(L"mb_text"), nullptr);
    EXPECT_TRUE(answers.empty());
    // Once it has gone, the other closing events close nothing, and logout still logs out.
    Send(page, L"loginFailed", L"");
    // After the dialog is gone, loginFailed and logout close nothing else, while logout still
    // clears the current user's uid.
    Send(page, L"logout", L"");
    EXPECT_FALSE(IsEmpty());
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(Tarnvex::UserInfoModel::GetInstance().GetCurrentUser().uid.empty());
}

}  // namespace
