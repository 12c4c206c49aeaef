// The login dialog in the overlay test window: its outcomes as a table, then the real login
// page in our stand-in browser signing in at the stand-in service, and the page messages whose
// handlers run after the dialog has changed under them.

#include "web/login_dialog.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "account/user_info_model.h"
#include "api/api_endpoints.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/win/com_new.h"
#include "tests/support/fakes/held_flush_reports.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/web/fake_web_message.h"
#include "web/kv_web_view.h"
#include "web/web_page_setup.h"
#include "window_base/kv_message_box.h"

namespace {

using json = nlohmann::json;
using tarnvex::test::OverlayTestWindow;
using tarnvex::test::PumpMessagesFor;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;

// The phone number and code the page is made to type; the login request body must carry them as
// userName and auth.
constexpr wchar_t kPhone[] = L"13800138000";
constexpr wchar_t kCode[] = L"246810";
constexpr char kPhoneUid[] = "10086003";
constexpr char kPhoneToken[] = "tok-5c2e90a7d13f";
constexpr char kPhoneSign[] = "sgn-91b4f6e02a8d";
constexpr wchar_t kPhoneUser[] =
    LR"({"uid":"10086003","token":"tok-5c2e90a7d13f","sign":"sgn-91b4f6e02a8d","nickname":"x"})";

// The dialog's place in the 1080 x 692 window, and the page's inside the skin's padding.
constexpr int kDialogX = 254, kDialogY = 175, kDialogW = 572, kDialogH = 342;
// The page's CSS (0, 0) sits 16 pixels right of and 1 below the dialog's corner: (254 + 16, 175 +
// 1) = (270, 176) in the window.
constexpr int kPageX = kDialogX + 16, kPageY = kDialogY + 1;
// Centres of the login page's parts in CSS pixels, from its style sheet, and a point of the
// button clear of its label.
constexpr POINT kPhoneField{270, 107}, kCodeField{270, 159}, kLoginButton{270, 212}, kCloseButton{514, 22};
// Same row as the button's centre but 130 CSS pixels to its left, where only the button's fill
// colour shows.
constexpr POINT kLoginButtonFace{140, 212};
// Rows 246 to 265 are the band under the button where the page writes its error text;
// WaitForPageMessage scans it.
constexpr int kMessageTop = 246, kMessageBottom = 266;
// Colours are compared as 0xRRGGBB against what the window shows; the probe page paints kProbeRed
// when it has no configuration.
constexpr DWORD kBackgroundImage = 0x24324A, kPageBackground = 0x1E2127, kButton = 0x16D998;
constexpr DWORD kProbeGreen = 0x00FF00, kProbeRed = 0xFF0000;

// The login host of each environment, used to build the page's origin and the URLs navigated to.
std::string TestWebHost() {
    return korvane::ApiEndpoints::GetServiceHost(korvane::ApiEnv::Test, "login");
}
std::string ProdWebHost() {
    return korvane::ApiEndpoints::GetServiceHost(korvane::ApiEnv::Prod, "login");
}

// Request headers are recorded as [name, value] pairs; the first exact name match wins, and
// "<missing>" makes a failed comparison show the header was absent.
std::string Header(const json& request, const std::string& name) {
    for (const auto& header : request["headers"]) {
        if (header[0] == name) return header[1];
    }
    return "<missing>";
}

// A page message as the browser hands it over, from the page's own origin.
Microsoft::WRL::ComPtr<webview_test::FakeMessage> PageMessage(const std::wstring& text) {
    // The origin is the Test host's, so the handler treats the message as coming from the login
    // page itself.
    return utility::makeComObject<webview_test::FakeMessage>(L"https://" + utility::utf8ToWide(TestWebHost()) + L"/",
                                                             text);
}

class LoginDialogTest : public tarnvex::test::StandinServiceTest {
protected:
    void SetUp() override {
        // The SDK must finish its initialisation before any test; the callback sets the flag on
        // the main thread, so the pump waits for it.
        StandinServiceTest::SetUp();
        bool sid = false;
        korvane::UserCenterClient::InitSdk([&sid](const utility::RESTTaskResult&) { sid = true; });
        ASSERT_TRUE(PumpMessagesUntil([&] { return sid; }));
        // The user store is a singleton shared by all tests, so it is emptied first.
        Users().ClearUserInfo();
        Users().AddListener(L"Recorder", [this](bool loggedIn) { heard_.push_back(loggedIn); });
        // Lets any notification already queued by ClearUserInfo reach the listener before heard_
        // is emptied, so each test sees only its own.
        PumpMessagesFor(std::chrono::milliseconds(0));
        heard_.clear();

        // Reports are held until CollectedLoginResults flushes them.
        reports_ = std::make_unique<tarnvex::test::HeldFlushReports>();
        LoginDialog::UseReports(&reports_->reports());
    }

    void TearDown() override {
        // The window goes first so the dialog and its browser are torn down, and the pump gives
        // their closing messages time to run.
        window_.reset();
        PumpMessagesFor(std::chrono::milliseconds(100));
        // The dialog is detached from the reports before they are destroyed.
        LoginDialog::UseReports(nullptr);
        reports_.reset();
        // The listener captures this and must go before the fixture does.
        Users().RemoveListener(L"Recorder");
        // Some tests switch to Prod; the next test must start in Test.
        korvane::SetApiEnv(korvane::ApiEnv::Test);
        StandinServiceTest::TearDown();
    }

    static Tarnvex::UserInfoModel& Users() { return Tarnvex::UserInfoModel::GetInstance(); }

    void OpenWindow() {
        // The overlay window's factory builds a plain KvWebView for every KvWebView element and
        // leaves all other classes to the toolkit.
        window_ = std::make_unique<OverlayTestWindow>([](const wchar_t* className) -> Weft::CControlUI* {
            return ::_wcsicmp(className, L"KvWebView") == 0 ? new WeftEx::KvWebView() : nullptr;
        });
    }

    // Opens the window and one login dialog whose closes are recorded.
    WeftEx::KvWebView* ShowLogin() {
        // The window is opened once, so a second ShowLogin in one test shows another dialog in the
        // same window.
        if (!window_) OpenWindow();
        LoginDialog::Show([this](OverlayResult result) { closes_.push_back(result); });
        return static_cast<WeftEx::KvWebView*>(window_->Find(L"loginview"));
    }

    // CSS pixels map one to one onto window pixels here, shifted by page_.
    DWORD PagePixel(POINT css) const { return window_->ShownPixel(page_.x + css.x, page_.y + css.y); }
    bool WaitForPagePixel(POINT css, DWORD colour) {
        return PumpMessagesUntil([&] { return PagePixel(css) == colour; });
    }

    // Posts to the browser's window under the page point, as the system would.
    void PostToPage(POINT css, UINT message, WPARAM wParam) {
        window_->PostToChild({page_.x + css.x, page_.y + css.y}, message, wParam);
    }
    void ClickPage(POINT css) { window_->ClickChild({page_.x + css.x, page_.y + css.y}); }
    void TypeInto(POINT field, const std::wstring& text) {
        // The click gives the field focus, so the WM_CHAR messages that follow go into it, one per
        // UTF-16 unit.
        ClickPage(field);
        for (wchar_t c : text)
            PostToPage(field, WM_CHAR, c);
    }

    void LogInThroughThePage(const std::wstring& code) {
        // Typing waits until the button has drawn in its colour, the sign that the page has
        // loaded.
        ASSERT_TRUE(WaitForPagePixel(kLoginButtonFace, kButton)) << "the login page never showed";
        TypeInto(kPhoneField, kPhone);
        TypeInto(kCodeField, code);
        ClickPage(kLoginButton);
    }

    // Whether the page's message came to show in red under the button.
    bool WaitForPageMessage() {
        // Counts a pixel as the red message when red is above 0xC0 and green below 0x90: 0xE04040
        // passes, while the button 0x16D998 and white 0xFFFFFF both fail.
        return PumpMessagesUntil([&] {
            for (int x = 180; x < 360; ++x) {
                for (int y = kMessageTop; y < kMessageBottom; ++y) {
                    const DWORD c = PagePixel({x, y});
                    if ((c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x90) return true;
                }
            }
            return false;
        });
    }

    // What the page probe told its server about the configuration; empty when it never did.
    static std::string Verdict() {
        json asked;
        // The assignment inside the condition keeps the last answer, which stays empty if the
        // probe never asked before the pump gave up.
        PumpMessagesUntil([&] { return !(asked = StandinService::Requests("/_pages/verdict.txt")).empty(); });
        // Cuts the path and "?configuration=" (sizeof counts its NUL, hence -1) from the target:
        // "/_pages/verdict.txt?configuration=yes" drops 19 + 15 characters and leaves "yes".
        return asked.empty() ? std::string()
                             : asked[0]["target"].get<std::string>().substr(asked[0]["path"].get<std::string>().size() +
                                                                            sizeof("?configuration=") - 1);
    }

    // Every task posted so far has run once a task posted now has.
    static void Drain() {
        bool done = false;
        // Relies on main-thread tasks running in the order they were posted.
        utility::postToMainThread([&done] { done = true; });
        ASSERT_TRUE(PumpMessagesUntil([&done] { return done; }));
    }

    // The LoginResult events the collector received after what was queued was sent, each as
    // its result and, when it has one, ":" and its reason.
    std::vector<std::string> CollectedLoginResults() {
        // Flush only counts as done once the service has recorded one more upload than before it.
        const size_t before = StandinService::Requests("/collection/upload").size();
        if (reports_->Flush()) {
            EXPECT_TRUE(
                PumpMessagesUntil([&] { return StandinService::Requests("/collection/upload").size() > before; }));
        }
        std::vector<std::string> results;
        // Reads every upload recorded so far, so results flushed earlier in the same test are
        // returned again.
        for (const json& upload : StandinService::Requests("/collection/upload")) {
            for (const json& event : json::parse(upload["body"].get<std::string>())) {
                if (event["eventKey"] != "LoginResult") continue;
                const json& properties = event["properties"];
                // Every LoginResult, whatever its outcome, must carry login_type "unknown".
                EXPECT_EQ(properties["login_type"], "unknown");
                std::string text = properties["login_result"];
                if (properties.contains("failure_reason"))
                    text += ":" + properties["failure_reason"].get<std::string>();
                results.push_back(text);
            }
        }
        return results;
    }

    // mainThread_ is declared first, so it is built before every other member and outlives them
    // all.
    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    // Points the application's data folder at folder_, declared just above it; userinfo.data is
    // written and read there.
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    std::unique_ptr<tarnvex::test::HeldFlushReports> reports_;
    std::unique_ptr<OverlayTestWindow> window_;
    // Where the page's CSS pixel (0, 0) lies in the window.
    POINT page_{kPageX, kPageY};
    // heard_ gets each logged-in flag the store's listener reports, and closes_ each result the
    // login dialog closes with.
    std::vector<bool> heard_;
    std::vector<int> closes_;
};

// OnLoginResult is called directly here, without a window or page.
TEST_F(LoginDialogTest, PageEventsStoreReportAndTellAsTheirOutcomeSays) {
    const struct {
        const wchar_t* event;
        const wchar_t* data;
        int outcome;
        std::vector<bool> heard;
        // The report field is the expected result, with ":" and the failure reason when there is
        // one.
        const char* report;  // empty: nothing reported
        const wchar_t* uid;  // the store's user afterwards
    } cases[] = {
        {L"loginSucceeded", L"[]", LoginDialog::kLoginFailed, {}, "FAIL:json_process_failed", L""},
        {L"loginSucceeded", L"null", LoginDialog::kLoginFailed, {}, "FAIL:json_process_failed", L""},
        {L"loginSucceeded", L"not json", LoginDialog::kLoginFailed, {}, "FAIL:json_process_failed", L""},
        {L"loginSucceeded",
         LR"({"uid":5,"token":"t"})",
         LoginDialog::kLoginFailed,
         {},
         "FAIL:json_process_failed",
         L""},
        // No field is required: a record without uid and token is a user all the same.
        {L"loginSucceeded", L"{}", LoginDialog::kUserStored, {true}, "SUCCESS", L""},
        {L"loginSucceeded", LR"({"uid":""})", LoginDialog::kUserStored, {true}, "SUCCESS", L""},
        {L"loginFailed", L"登录失败，请稍后重试", LoginDialog::kLoginFailed, {false}, "FAIL", L""},
        {L"loginFailed", L"", LoginDialog::kLoginFailed, {false}, "FAIL", L""},
        {L"closeWindow", L"", LoginDialog::kCloseRequested, {}, "", L""},
        {L"another", kPhoneUser, LoginDialog::kNotLoginEvent, {}, "", L""},
        {L"LoginSucceeded", kPhoneUser, LoginDialog::kNotLoginEvent, {}, "", L""},
        {L"loginSucceeded", kPhoneUser, LoginDialog::kUserStored, {true}, "SUCCESS", L"10086003"},
    };
    // Holds the expected reports in row order; rows that report nothing add none.
    std::vector<std::string> reports;
    for (const auto& c : cases) {
        SCOPED_TRACE(utility::wideToUtf8(std::wstring(c.event) + L" " + c.data));
        heard_.clear();
        EXPECT_EQ(LoginDialog::OnLoginResult(c.event, c.data), c.outcome);
        // The listener is told through a posted task, so heard_ only fills once the queue has been
        // drained.
        Drain();
        EXPECT_EQ(heard_, c.heard);
        // The store is not cleared between rows: each row's uid is what the store holds after all
        // rows up to it, and the only row with a uid comes last.
        EXPECT_EQ(Users().GetCurrentUser().uid, c.uid);
        if (*c.report) reports.emplace_back(c.report);
    }
    // All the rows' reports go out in one flush and must arrive in row order.
    EXPECT_EQ(CollectedLoginResults(), reports);
}

TEST_F(LoginDialogTest, TheRightCodeSignsInOnceStoresTheUserAndClosesWithConfirm) {
    // The capture starts before the dialog, so everything logged during the login is searched at
    // the end.
    tarnvex::test::LogCapture log;
    WeftEx::KvWebView* view = ShowLogin();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogInThroughThePage(kCode));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !closes_.empty(); }));
    EXPECT_EQ(closes_, std::vector<int>{kOverlayConfirm});

    // One signed login that the stand-in accepted, with the phone number and its code.
    const json logins = StandinService::Requests("/user/login");
    ASSERT_EQ(logins.size(), 1u);
    const json body = json::parse(logins[0]["body"].get<std::string>());
    EXPECT_EQ(body["userName"], utility::wideToUtf8(kPhone));
    EXPECT_EQ(body["auth"], utility::wideToUtf8(kCode));
    EXPECT_EQ(body["loginMode"], "username");
    EXPECT_EQ(body["deviceId"], Header(logins[0], "device_id"));
    // 36 characters is the textual length of a UUID in 8-4-4-4-12 form.
    EXPECT_EQ(Header(logins[0], "request_id").size(), 36u);

    EXPECT_EQ(Users().GetCurrentUser().uid, utility::utf8ToWide(kPhoneUid));
    EXPECT_EQ(Users().GetCurrentUser().token, utility::utf8ToWide(kPhoneToken));
    std::string stored;
    // The saved user file holds a JSON array whose first element is the stored user.
    ASSERT_TRUE(EncryptedDataFile::Load(L"userinfo.data", stored, nullptr));
    EXPECT_EQ(json::parse(stored)[0]["uid"], kPhoneUid);
    // The account info request follows the login, signed with the user's uid and their sign as
    // Authorization.
    ASSERT_TRUE(PumpMessagesUntil([] { return !StandinService::Requests("/api/account/getAccountInfo").empty(); }));
    const json account = StandinService::Requests("/api/account/getAccountInfo");
    EXPECT_EQ(Header(account[0], "Uid"), kPhoneUid);
    EXPECT_EQ(Header(account[0], "Authorization"), kPhoneSign);
    Drain();
    EXPECT_EQ(heard_, std::vector<bool>{true});
    EXPECT_EQ(CollectedLoginResults(), std::vector<std::string>{"SUCCESS"});

    // Nothing secret reached the log: not the page's configuration, nor the user's token or sign.
    const json config = json::parse(korvane::UserCenterClient::BuildWebAppConfig(korvane::ApiEnv::Test));
    // "__APP_CONFIG" is the name the init script assigns, so the script's text must not be logged
    // either.
    for (const std::string& secret : {config["secretKey"].get<std::string>(), std::string(kPhoneToken),
                                      std::string(kPhoneSign), std::string("__APP_CONFIG")}) {
        EXPECT_FALSE(log.contains(utility::utf8ToWide(secret))) << secret;
    }
}

TEST_F(LoginDialogTest, DialogSitsCentredWithItsImageAroundThePageAndAWrongCodeKeepsItOpen) {
    ShowLogin();
    ASSERT_NO_FATAL_FAILURE(LogInThroughThePage(L"000000"));
    // The capture is taken only once the red message is on screen.
    ASSERT_TRUE(WaitForPageMessage());
    toolkit_test::PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
    window_->Capture(surface, L"login_wrong_code");
    Drain();
    // A wrong code tells the listener false once, leaves the store empty and closes nothing.
    EXPECT_EQ(heard_, std::vector<bool>{false});
    EXPECT_TRUE(closes_.empty());
    EXPECT_EQ(Users().GetCurrentUser().uid, L"");
    EXPECT_EQ(CollectedLoginResults(), std::vector<std::string>{"FAIL"});

    // 572 x 342 centred: the dialog's image in the padding, the page's background inside.
    EXPECT_EQ(window_->ShownPixel(kDialogX + 8, kDialogY + kDialogH / 2), kBackgroundImage);
    EXPECT_EQ(window_->ShownPixel(kDialogX + kDialogW - 8, kDialogY + kDialogH / 2), kBackgroundImage);
    EXPECT_NE(window_->ShownPixel(kDialogX - 2, kDialogY + kDialogH / 2), kBackgroundImage);
    // The dialog's bottom row, y = 175 + 342 - 1 = 516, still shows the image.
    EXPECT_EQ(window_->ShownPixel(kDialogX + kDialogW / 2, kDialogY + kDialogH - 1), kBackgroundImage);
    // CSS (4, 200) is window (274, 376), inside the page and clear of its controls.
    EXPECT_EQ(PagePixel({4, 200}), kPageBackground);
    EXPECT_EQ(PagePixel(kLoginButtonFace), kButton);
}

TEST_F(LoginDialogTest, AUserRecordWithoutAStringUidIsRefusedAndTheDialogStaysOpen) {
    StandinService::AddRule({{"path", "/user/login"}, {"outcome", "numeric_uid"}});
    ShowLogin();
    ASSERT_NO_FATAL_FAILURE(LogInThroughThePage(kCode));
    std::vector<std::string> results;
    // Nothing closes to wait for, so the test polls the reports instead; each poll flushes again.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !(results = CollectedLoginResults()).empty(); }));
    EXPECT_EQ(results, std::vector<std::string>{"FAIL:json_process_failed"});
    Drain();
    EXPECT_TRUE(closes_.empty());
    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(Users().GetCurrentUser().uid, L"");
}

TEST_F(LoginDialogTest, AUserRecordWithoutAUidIsStoredAndClosesTheDialogWithConfirm) {
    StandinService::AddRule({{"path", "/user/login"}, {"outcome", "uid_missing"}});
    ShowLogin();
    ASSERT_NO_FATAL_FAILURE(LogInThroughThePage(kCode));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !closes_.empty(); }));
    EXPECT_EQ(closes_, std::vector<int>{kOverlayConfirm});
    Drain();
    EXPECT_EQ(heard_, std::vector<bool>{true});
    // The record is stored anyway: no uid, but the token it carried.
    EXPECT_EQ(Users().GetCurrentUser().uid, L"");
    EXPECT_EQ(Users().GetCurrentUser().token, utility::utf8ToWide(kPhoneToken));
    EXPECT_EQ(CollectedLoginResults(), std::vector<std::string>{"SUCCESS"});
}

TEST_F(LoginDialogTest, ThePagesCloseEndsTheDialogWithCancelAndReportsNothing) {
    ShowLogin();
    ASSERT_TRUE(WaitForPagePixel(kLoginButtonFace, kButton));
    // (514, 22) is the page's own close button, not the dialog's.
    ClickPage(kCloseButton);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !closes_.empty(); }));
    EXPECT_EQ(closes_, std::vector<int>{kOverlayCancel});
    // The login dialog was the only overlay, so none remains.
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
    Drain();
    EXPECT_TRUE(heard_.empty());
    EXPECT_TRUE(CollectedLoginResults().empty());
}

TEST_F(LoginDialogTest, OnlyThePagesOwnOriginsGetTheConfigurationAndAreHeard) {
    WeftEx::KvWebView* view = ShowLogin();
    ASSERT_TRUE(WaitForPagePixel(kLoginButtonFace, kButton));
    // The API's port is another origin: no configuration, and its forged login and close go unheard.
    view->Navigate(utility::utf8ToWide(StandinService::BaseUrl()) + L"/_pages/probe");
    // The probe paints red when no configuration reached it.
    ASSERT_TRUE(WaitForPagePixel({270, 200}, kProbeRed));
    EXPECT_EQ(Verdict(), "no");
    Drain();
    EXPECT_TRUE(closes_.empty());
    EXPECT_EQ(Users().GetCurrentUser().uid, L"");
    EXPECT_TRUE(heard_.empty());

    // The web host's own port, where a file the bundle lacks goes, is the page's origin: there
    // the probe has the configuration and its messages count.
    StandinService::Reset();
    view->Navigate(utility::utf8ToWide(StandinService::WebBaseUrl()) + L"/_pages/probe.html");
    EXPECT_EQ(Verdict(), "yes");
    // The bundle lacks this file, so the request reaches the service exactly once.
    EXPECT_EQ(StandinService::Requests("/_pages/probe.html").size(), 1u);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !closes_.empty(); }));
    // The probe's own login message carries this uid; storing it shows its messages are heard on
    // this origin.
    EXPECT_EQ(Users().GetCurrentUser().uid, L"66600666");
}

TEST_F(LoginDialogTest, TheProductionHostIsServedFromTheBundleInTestOnly) {
    WeftEx::KvWebView* view = ShowLogin();
    // In Test the bundle answers both hosts, the production one through the alias checked in
    // ThePageSetupOfEachEnvironment.
    EXPECT_TRUE(view->Package().Contains(utility::utf8ToWide(TestWebHost())));
    EXPECT_TRUE(view->Package().Contains(utility::utf8ToWide(ProdWebHost())));
    // Names resolve to nothing but 127.0.0.1: only the bundle can answer the production host.
    view->Navigate(L"https://" + utility::utf8ToWide(ProdWebHost()) + L"/");
    ASSERT_TRUE(WaitForPagePixel(kLoginButtonFace, kButton));
    window_->PressEscape();
    // No pump follows PressEscape, so the cancel is recorded during the call itself.
    ASSERT_EQ(closes_, std::vector<int>{kOverlayCancel});

    korvane::SetApiEnv(korvane::ApiEnv::Prod);
    // The second dialog opens in the same window, now set up for Prod.
    view = ShowLogin();
    EXPECT_TRUE(view->Package().Contains(utility::utf8ToWide(ProdWebHost())));
    EXPECT_FALSE(view->Package().Contains(utility::utf8ToWide(TestWebHost())));
}

TEST_F(LoginDialogTest, ThePageSetupOfEachEnvironment) {
    const std::wstring test = utility::utf8ToWide(TestWebHost());
    const std::wstring prod = utility::utf8ToWide(ProdWebHost());
    LoginPageSetup setup = LoginDialog::InjectAppConfig();
    EXPECT_EQ(setup.host, test);
    EXPECT_EQ(setup.resourceId, 301);
    // The only alias maps the production host onto the test host; in Prod the list is empty.
    EXPECT_EQ(setup.hostAliases, (std::vector<std::pair<std::wstring, std::wstring>>{{prod, test}}));
    ASSERT_EQ(setup.initScripts.size(), 1u);
    // The single init script defines the page's configuration object.
    EXPECT_NE(setup.initScripts[0].find(L"window.__APP_CONFIG = {"), std::wstring::npos);
    EXPECT_EQ(setup.url, L"https://" + test + L"/");

    korvane::SetApiEnv(korvane::ApiEnv::Prod);
    setup = LoginDialog::InjectAppConfig();
    EXPECT_EQ(setup.host, prod);
    EXPECT_TRUE(setup.hostAliases.empty());
    EXPECT_EQ(setup.url, L"https://" + prod + L"/");
    // Nothing to set up without a root or a view below it.
    LoginDialog::InitLoginView(nullptr);
}

TEST_F(LoginDialogTest, ALoginArrivingAfterEscapeIsStoredAndReportedWithoutTheDialog) {
    WeftEx::KvWebView* view = ShowLogin();
    auto message = PageMessage(L"{\"event\":\"loginSucceeded\",\"data\":" + std::wstring(kPhoneUser) + L"}");
    // The message is handed to the control as the browser would; its handler posts work that has
    // not yet run.
    view->OnWebViewWebMessageReceived(message.Get());
    window_->PressEscape();  // runs the handler's task after the dialog has gone
    Drain();
    // Escape closed the dialog with cancel, yet the login the queued task carried was still
    // stored, told and reported.
    EXPECT_EQ(closes_, std::vector<int>{kOverlayCancel});
    EXPECT_EQ(Users().GetCurrentUser().uid, utility::utf8ToWide(kPhoneUid));
    EXPECT_EQ(heard_, std::vector<bool>{true});
    EXPECT_EQ(CollectedLoginResults(), std::vector<std::string>{"SUCCESS"});
}

TEST_F(LoginDialogTest, TheCloseTakesTheLoginDialogAndLeavesABoxPushedMeanwhile) {
    WeftEx::KvWebView* view = ShowLogin();
    // The dialog's root is kept to check afterwards that the overlay no longer holds it.
    Weft::CControlUI* loginRoot = view->GetParent();
    auto message = PageMessage(L"{\"event\":\"closeWindow\"}");
    view->OnWebViewWebMessageReceived(message.Get());
    // A box arrives on top before the close task runs.
    const std::shared_ptr<KvMessageBox> box = KvMessageBox::Create();
    box->SetText(L"notice");
    std::vector<int> boxResults;
    // The box is pushed onto the overlay above the login dialog before the queued close runs.
    box->Show(true, [&boxResults](MessageBoxResult result) { boxResults.push_back(result); });
    Drain();
    EXPECT_EQ(closes_, std::vector<int>{kOverlayCancel});
    // The close removes the login dialog even though it is no longer on top, and leaves the box
    // open without calling its callback.
    EXPECT_FALSE(OverlayDialogManager::GetInstance().IsOpen(loginRoot));
    EXPECT_FALSE(OverlayDialogManager::GetInstance().IsEmpty());
    EXPECT_TRUE(boxResults.empty());
}

// The account page in a plain 540 x 420 view on the overlay, set up by the shared helper for a
// signed-in user.
TEST_F(LoginDialogTest, TheAccountPageSendsEachButtonsEventAndLoginFailedForARevokedToken) {
    // A user is stored first, so the page's signed request asks for this uid.
    ASSERT_TRUE(Users().ApplyUserJson(utility::wideToUtf8(kPhoneUser)));
    OpenWindow();
    OverlayDialogManager& overlay = OverlayDialogManager::GetInstance();
    Weft::CControlUI* root = overlay.BuildSkin(
        L"<Window><VerticalLayout width=\"540\" height=\"420\"><KvWebView "
        L"name=\"account\"/></VerticalLayout></Window>",
        window_.get());
    ASSERT_TRUE(overlay.Push(root, true, nullptr, nullptr));
    // Centres the 540 x 420 view in the window: ((1080 - 540) / 2, (692 - 420) / 2) = (270, 136).
    page_ = {(OverlayTestWindow::kWidth - 540) / 2, (OverlayTestWindow::kHeight - 420) / 2};
    auto* view = static_cast<WeftEx::KvWebView*>(window_->Find(L"account"));
    ASSERT_NE(view, nullptr);
    std::vector<std::wstring> events;
    WeftEx::WebPageSetup setup;
    setup.path = L"/account-settings";
    for (const wchar_t* name : {L"logout", L"closeWindow", L"report", L"updateUserInfo", L"loginFailed"}) {
        // Each handler records its event as "name|data", so order and payload are checked
        // together.
        setup.events.emplace_back(
            name, [&events, name](const std::wstring& data) { events.push_back(name + (L"|" + data)); });
    }
    WeftEx::SetUpWebPage(*view, setup);

    // Centres of the page's buttons and field, from its style sheet.
    constexpr POINT kNickname{270, 177}, kSave{270, 230}, kLogout{270, 284};
    // As with the login button, 130 CSS pixels left of the save button's centre shows its fill
    // colour.
    ASSERT_TRUE(WaitForPagePixel({kSave.x - 130, kSave.y}, kButton));
    // The user info request must have been made before the page is used.
    ASSERT_TRUE(PumpMessagesUntil([] { return !StandinService::Requests("/userCenterApi/getUserInfoByUid").empty(); }));
    const json asked = StandinService::Requests("/userCenterApi/getUserInfoByUid");
    EXPECT_EQ(json::parse(asked[0]["body"].get<std::string>())["uid"], kPhoneUid);
    TypeInto(kNickname, L"新");
    ClickPage(kSave);
    // Clicks go in this order: save, log out, then the page's close.
    ClickPage(kLogout);
    ClickPage(kCloseButton);
    // The PageView report is sent on load, before any click, and so comes first.
    ASSERT_TRUE(PumpMessagesUntil([&] { return events.size() >= 4; }));
    // The answer of the signed request came in before the clicks: a wrong sign would have been a 401.
    EXPECT_EQ(events,
              (std::vector<std::wstring>{LR"(report|{"name":"PageView","params":{"page_name":"AccountSettings"}})",
                                         LR"(updateUserInfo|{"nickname":"新"})", L"logout|", L"closeWindow|"}));

    events.clear();
    // From now on the user info request is refused with 401, as for a revoked token.
    StandinService::AddRule({{"path", "/userCenterApi/getUserInfoByUid"}, {"status", 401}});
    view->Navigate(L"https://" + utility::utf8ToWide(TestWebHost()) + L"/account-settings");
    // The reload sends its report first; the second event is the loginFailed the refusal causes.
    ASSERT_TRUE(PumpMessagesUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[1], L"loginFailed|登录已失效，请重新登录");
}

}  // namespace
