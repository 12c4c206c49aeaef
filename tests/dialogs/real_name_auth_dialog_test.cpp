#include "dialogs/real_name_auth_dialog.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "account/user_info_model.h"
#include "api/api_endpoints.h"
#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/control/control.h"
#include "window_base/kv_message_box.h"
#include "window_base/overlay_dialog_manager.h"

namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::OverlayTestWindow;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;
using toolkit_test::PixelSurface;

constexpr char kVerifyPath[] = "/user/verifyIDcard";
constexpr char kLoginPath[] = "/user/login";
// A well-formed number of someone born 1990-03-07; its check character is not the right one.
constexpr wchar_t kCard[] = L"110101199003072315";
constexpr wchar_t kName[] = L"张·三";

// Returning a fixed day makes the checks on dates near today give the same answer whenever the
// tests run.
SYSTEMTIME Today() {
    SYSTEMTIME today = {};
    today.wYear = 2026;
    today.wMonth = 12;
    today.wDay = 14;
    return today;
}

TEST(RealNameChecks, BirthDatesBeforeTodayOnly) {
    RealNameAuthDialog::SetClock(&Today);
    // The cases mark out the accepted range. Today itself is refused while the day before passes,
    // and 29 February is accepted in 2000 but not in 1900. The last day of 1899 is refused, as are
    // month 13, 31 April, seven digits and a letter.
    const struct {
        const wchar_t* date;
        bool valid;
    } cases[] = {
        {L"19000229", false}, {L"20000229", true},  {L"20261214", false}, {L"20261213", true},
        {L"19901301", false}, {L"19900431", false}, {L"18991231", false}, {L"20270101", false},
        {L"20261301", false}, {L"1990010", false},  {L"1990a101", false}, {L"19900430", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealNameAuthDialog::IsValidBirthDate(c.date), c.valid) << c.date;
    // kCard passes although its check character is wrong, so that character is not verified. A
    // lowercase x at the end is accepted, 17 characters are not, and a birth date of today fails.
    EXPECT_TRUE(RealNameAuthDialog::IsValidIdNumber(kCard));
    EXPECT_TRUE(RealNameAuthDialog::IsValidIdNumber(L"11010119900307231x"));
    EXPECT_FALSE(RealNameAuthDialog::IsValidIdNumber(L"11010119900307231"));
    EXPECT_FALSE(RealNameAuthDialog::IsValidIdNumber(L"110101202612142315"));
    RealNameAuthDialog::SetClock(nullptr);
}

class RealNameDialog : public tarnvex::test::StandinServiceTest {
protected:
    // dataFolder_ is built from data_'s path; data_ is declared first, so it already exists.
    RealNameDialog() : dataFolder_(data_.path()) {}

    void SetUp() override {
        StandinServiceTest::SetUp();
        RealNameAuthDialog::SetClock(&Today);
        // The user centre wants a sid first.
        korvane::UserCenterClient::InitSdk([](const utility::RESTTaskResult&) {});
        const std::string base = korvane::ApiEndpoints::GetServiceBaseUrl(korvane::GetApiEnv(), "usercenter");
        // Pumps until InitSdk's sid has arrived for the same base URL the client uses.
        ASSERT_TRUE(PumpMessagesUntil([&] { return korvane::UserCenterClient::HasSid(base); }));
        const nlohmann::json user = {{"uid", "10086001"},
                                     {"token", "tok-7f3e21c9a4b8"},
                                     {"sign", "sgn-52d9e0b7c613"},
                                     {"username", "lanjing"},
                                     {"nickname", "小蓝鲸"}};
        // The applied user's uid is what the dialog later puts in its request body, as the Enter
        // test checks.
        ASSERT_TRUE(Tarnvex::UserInfoModel::GetInstance().ApplyUserJson(user.dump()));
        // Resetting after the login set-up means the later login-request checks can only be met by
        // requests the dialog caused.
        StandinService::Reset();
    }
    void TearDown() override {
        // The user model is a singleton, so the user is cleared to keep it from reaching later
        // tests.
        Tarnvex::UserInfoModel::GetInstance().ClearUserInfo();
        RealNameAuthDialog::SetClock(nullptr);
        StandinServiceTest::TearDown();
    }

    void Open() {
        RealNameAuthDialog::Show([this](bool verified) { done_.push_back(verified); });
        ASSERT_NE(window_.Find(L"idcard_edit"), nullptr);
    }
    // Each UTF-16 unit goes as one WM_CHAR to the host window with the edit focused, so the edit's
    // character filter sees every unit.
    void Type(const wchar_t* edit, const std::wstring& text) {
        window_.Find(edit)->SetFocus();
        for (const wchar_t unit : text)
            ::SendMessageW(window_.GetHWND(), WM_CHAR, unit, 0);
    }
    void Fill(const std::wstring& name, const std::wstring& card) {
        Type(L"name_edit", name);
        Type(L"idcard_edit", card);
    }
    std::wstring Text(const wchar_t* name) { return window_.Find(name)->GetText().GetData(); }
    bool Enabled(const wchar_t* name) { return window_.Find(name)->IsEnabled(); }
    bool InputsEnabled() { return Enabled(L"name_edit") && Enabled(L"idcard_edit") && Enabled(L"submit_btn"); }
    // The colour in the middle of the submit button on the screen of the window.
    uint32_t SubmitColour() {
        PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
        window_.Capture(surface, L"real_name_dialog");
        const RECT pos = window_.Find(L"submit_btn")->GetPos();
        return surface.At(pos.left + 8, (pos.top + pos.bottom) / 2) & 0xFFFFFF;
    }
    bool WaitUntilAnswered() {
        // Done when the dialog has closed or the inputs are back on; they are off while a request
        // is pending, so they come back only once a reply has been handled.
        return PumpMessagesUntil([&] { return OverlayDialogManager::GetInstance().IsEmpty() || InputsEnabled(); });
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder data_;
    AppPaths::ScopedOverride dataFolder_;
    OverlayTestWindow window_;
    std::vector<bool> done_;
};

TEST_F(RealNameDialog, TypingIsFilteredAndEachHintShows) {
    Open();
    // The name edit drops the Latin letter and keeps the other characters. The number edit
    // upper-cases a final x, stops at 18 characters and drops letters, so "1101a" keeps "1101".
    const struct {
        const wchar_t* edit;
        const wchar_t* typed;
        const wchar_t* shown;
    } typing[] = {
        {L"name_edit", L"a", L""},
        {L"name_edit", L"张·三", L"张·三"},
        {L"idcard_edit", L"11010119900307231x", L"11010119900307231X"},
        {L"idcard_edit", L"1100000000000000000", L"110000000000000000"},
        {L"idcard_edit", L"1101a", L"1101"},
    };
    for (const auto& c : typing) {
        window_.Find(c.edit)->SetText(L"");
        Type(c.edit, c.typed);
        EXPECT_EQ(Text(c.edit), c.shown) << c.typed;
    }

    // A one-character name gives the length hint even with a valid number. An empty number gives
    // no hint but still disables submit. A short number gives the length hint, and a birth date of
    // today or 30 February gives the date hint.
    const struct {
        const wchar_t* name;
        const wchar_t* card;
        const wchar_t* hint;
        bool enabled;
    } hints[] = {
        {L"张", L"110101199003072315", L"姓名长度不足，至少需要2个字符", false},
        {L"张三", L"", L"", false},
        {L"张三", L"1101011990", L"身份证号码必须为18位", false},
        {L"张三", L"110101202612142315", L"身份证号码中的出生日期格式不正确", false},
        {L"张三", L"110101199002302315", L"身份证号码中的出生日期格式不正确", false},
        {L"张三", kCard, L"", true},
    };
    for (const auto& c : hints) {
        window_.Find(L"name_edit")->SetText(L"");
        window_.Find(L"idcard_edit")->SetText(L"");
        Fill(c.name, c.card);
        EXPECT_EQ(Text(L"error_label"), c.hint) << c.name << " " << c.card;
        EXPECT_EQ(Enabled(L"submit_btn"), c.enabled) << c.name << " " << c.card;
        // The button's colour on screen must follow its enabled state, not only its flag.
        EXPECT_EQ(SubmitColour(), c.enabled ? 0x16D998u : 0x3A3D44u) << c.card;
    }
    // The edits' filters never let the other two hints' texts in; the hint code sees them as a paste would leave them.
    std::wstring letterInside = L"1101011990030723a5";
    EXPECT_FALSE(RealNameAuthDialog::FilterIdNumber(letterInside));
    std::wstring letterLast = L"11010119900307231A";
    EXPECT_FALSE(RealNameAuthDialog::FilterIdNumber(letterLast));
}

TEST_F(RealNameDialog, EnterSendsOneSignedRequestAndSuccessClosesWithOneAndLogsInAgain) {
    LogCapture log;
    Open();
    // The hold rule keeps the verify reply back until it is released, so the in-flight state can
    // be checked.
    StandinService::AddRule({{"path", kVerifyPath}, {"hold", "verify"}});
    Fill(kName, kCard);
    ::SendMessageW(window_.GetHWND(), WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(StandinService::WaitForWaiting("verify", 1));
    EXPECT_EQ(Text(L"error_label"), L"正在认证...");
    EXPECT_FALSE(Enabled(L"name_edit"));
    EXPECT_FALSE(Enabled(L"idcard_edit"));
    EXPECT_FALSE(Enabled(L"submit_btn"));
    StandinService::Release("verify");
    ASSERT_TRUE(PumpMessagesUntil([&] { return !done_.empty(); }));
    EXPECT_EQ(done_, std::vector<bool>{true});
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
    const nlohmann::json requests = StandinService::Requests(kVerifyPath);
    ASSERT_EQ(requests.size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(requests[0]["body"].get<std::string>());
    // The body carries the user's uid together with the card and the name as UTF-8.
    EXPECT_EQ(body["uid"], "10086001");
    EXPECT_EQ(body["cardId"], utility::wideToUtf8(kCard));
    EXPECT_EQ(body["realName"], utility::wideToUtf8(kName));
    // A successful verification is followed by a login request.
    EXPECT_TRUE(PumpMessagesUntil([] { return !StandinService::Requests(kLoginPath).empty(); }));
    // Neither the card number nor the name may appear anywhere in the log.
    EXPECT_FALSE(log.contains(kCard));
    EXPECT_FALSE(log.contains(kName));
}

TEST_F(RealNameDialog, FailedRepliesShowTheirTextAndGiveTheInputsBack) {
    // Each rule answers a single request. A transport error and each parsed but unusable reply
    // give their own text without logging an exception. A body that is not JSON, a JSON array, or
    // a code given as a string each give the generic processing text and log an exception.
    const struct {
        nlohmann::json rule;
        const wchar_t* error;
        bool logged;
    } cases[] = {
        {{{"status", 500}}, L"网络请求失败，请稍后重试", false},
        {{{"status", 200}, {"body", ""}}, L"服务器返回数据格式错误", false},
        {{{"status", 200}, {"body", R"({"code":400,"message":"身份证号码与姓名不匹配"})"}},
         L"身份证号码与姓名不匹配",
         false},
        {{{"status", 200}, {"body", "{}"}}, L"实名认证失败", false},
        {{{"status", 200}, {"body", "not json"}}, L"处理响应数据时出错", true},
        {{{"status", 200}, {"body", "[1,2]"}}, L"处理响应数据时出错", true},
        {{{"status", 200}, {"body", R"({"code":"200"})"}}, L"处理响应数据时出错", true},
    };
    Open();
    Fill(kName, kCard);
    // A failed reply gives the inputs back still filled, so each case needs only one more click.
    for (const auto& c : cases) {
        LogCapture log;
        nlohmann::json rule = c.rule;
        rule["path"] = kVerifyPath;
        rule["times"] = 1;
        StandinService::AddRule(rule);
        window_.ClickCentre(window_.Find(L"submit_btn"));
        ASSERT_TRUE(WaitUntilAnswered()) << c.rule.dump();
        EXPECT_EQ(Text(L"error_label"), c.error) << c.rule.dump();
        EXPECT_TRUE(InputsEnabled()) << c.rule.dump();
        EXPECT_EQ(log.contains(L"Exception while handling verify response: "), c.logged) << c.rule.dump();
        EXPECT_FALSE(log.contains(kCard));
    }
    EXPECT_TRUE(done_.empty());
    // Every click sent exactly one request, as many as there are cases.
    EXPECT_EQ(StandinService::Requests(kVerifyPath).size(), std::size(cases));
}

TEST_F(RealNameDialog, WithoutAUserNothingIsSent) {
    Open();
    Fill(kName, kCard);
    // Clearing the user after filling leaves submit enabled but finds no user at send time. The
    // dialog shows the login hint, gives the inputs back and sends nothing.
    Tarnvex::UserInfoModel::GetInstance().ClearUserInfo();
    window_.ClickCentre(window_.Find(L"submit_btn"));
    EXPECT_EQ(Text(L"error_label"), L"获取用户信息失败，请重新登录");
    EXPECT_TRUE(InputsEnabled());
    EXPECT_TRUE(StandinService::Requests(kVerifyPath).empty());
}

TEST_F(RealNameDialog, ASuccessClosesItsOwnDialogAndLeavesABoxPushedMeanwhile) {
    Open();
    StandinService::AddRule({{"path", kVerifyPath}, {"hold", "verify"}});
    Fill(kName, kCard);
    window_.ClickCentre(window_.Find(L"submit_btn"));
    ASSERT_TRUE(StandinService::WaitForWaiting("verify", 1));
    // A message box pushed while the request is held sits above the dialog. The success must close
    // the dialog it belongs to rather than the top entry, and leave the box open and unanswered.
    auto box = KvMessageBox::Create();
    box->SetText(L"确定退出吗？");
    std::vector<int> answers;
    box->Show(true, [&](MessageBoxResult result) { answers.push_back(result); });
    StandinService::Release("verify");
    ASSERT_TRUE(PumpMessagesUntil([&] { return !done_.empty(); }));
    EXPECT_EQ(done_, std::vector<bool>{true});
    EXPECT_EQ(window_.Find(L"idcard_edit"), nullptr);
    ASSERT_NE(window_.Find(L"mb_text"), nullptr);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(OverlayDialogManager::GetInstance().IsEmpty());
}

TEST_F(RealNameDialog, AReplyAfterEscapeTouchesNothingButASuccessStillLogsInAgain) {
    Open();
    StandinService::AddRule({{"path", kVerifyPath}, {"hold", "verify"}});
    Fill(kName, kCard);
    window_.ClickCentre(window_.Find(L"submit_btn"));
    ASSERT_TRUE(StandinService::WaitForWaiting("verify", 1));
    // Escape closes the dialog at once and reports false. The held reply that arrives later adds
    // no second result but still leads to the login request.
    window_.PressEscape();
    EXPECT_EQ(done_, std::vector<bool>{false});
    EXPECT_TRUE(OverlayDialogManager::GetInstance().IsEmpty());
    StandinService::Release("verify");
    EXPECT_TRUE(PumpMessagesUntil([] { return !StandinService::Requests(kLoginPath).empty(); }));
    EXPECT_EQ(done_, std::vector<bool>{false});
}

}  // namespace
