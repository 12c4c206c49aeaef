#include "account/user_info_model.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/biz_helper.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/files/program_settings.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/account/user_centre_fixture.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_helpers.h"

namespace Tarnvex {
namespace {

using json = nlohmann::json;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;

// The uid and token match the entry in kStoredUser. The sign appears nowhere in the stored text,
// so finding kSign on the current user proves the login answer was applied.
constexpr char kUid[] = "10086001";
constexpr char kToken[] = "tok-7f3e21c9a4b8";
constexpr char kSign[] = "sgn-52d9e0b7c613";
constexpr char kStoredUser[] = R"([{"uid":"10086001","token":"tok-7f3e21c9a4b8","nickname":"old"}])";

class UserStoreTest : public korvane::test::UserCentreTest {
protected:
    void SetUp() override {
        UserCentreTest::SetUp();
        korvane::test::UserCentreTest::EnsureSid();
    }

    void TearDown() override {
        // The model goes first because its Recorder listeners capture this and write into events_.
        // Clearing the uid and token afterwards leaves no credential in the common headers for the
        // next test.
        model_.reset();
        korvane::BizHelper::SetUidAndToken("", "");
        UserCentreTest::TearDown();
    }

    static void StoreUsers(const std::string& text) {
        // An ASSERT inside a void helper returns only from the helper, so a failed save marks the
        // test failed but the test body keeps running.
        ASSERT_TRUE(EncryptedDataFile::Save(L"userinfo.data", text, /*encrypt=*/true));
    }

    static std::string FileText() {
        std::string text;
        bool encrypted = false;
        // A failed load fails the test. Any non-empty text must have been stored encrypted; only
        // empty text may be plain, which covers a file that was cleared on logout.
        EXPECT_TRUE(EncryptedDataFile::Load(L"userinfo.data", text, &encrypted));
        EXPECT_TRUE(encrypted || text.empty());
        return text;
    }

    // A store over the test's folder whose listeners write what they hear into events_.
    UserInfoModel& MakeModel(std::chrono::milliseconds refresh = UserInfoModel::kRefreshInterval) {
        // The new model is built before the old one is released, so callers reset model_ first
        // whenever two models must not overlap on the same file.
        model_ = std::make_unique<UserInfoModel>(refresh);
        // Events are recorded as "login" or "logout", "account N" where N is the memberState, and
        // "login required"; every Recorder listener shares one name.
        model_->AddListener(L"Recorder", [this](bool loggedIn) { events_.push_back(loggedIn ? "login" : "logout"); });
        model_->AddAccountListener(L"Recorder", [this](const korvane::AccountInfoVo& account) {
            events_.push_back("account " + std::to_string(account.memberState));
        });
        model_->AddLoginRequiredListener(L"Recorder", [this] { events_.push_back("login required"); });
        return *model_;
    }

    // Waits until count events were heard, then runs what is queued behind them.
    bool AwaitEvents(size_t count) {
        // The zero-length pump runs whatever was already posted behind the awaited events, so an
        // extra unexpected event still shows up in the exact comparison that follows.
        const bool heard = PumpMessagesUntil([&] { return events_.size() >= count; });
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
        return heard;
    }

    // Members are destroyed in reverse order, so the path override ends before the temporary
    // folder is removed.
    tarnvex::test::TempFolder folder_;
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    std::unique_ptr<UserInfoModel> model_;
    std::vector<std::string> events_;
};

// Success path: login then account with memberState 2, and the stored entry for this uid replaced
// by the one from the answer.
TEST_F(UserStoreTest, ASuccessfulAutoLoginStoresTheUserAndFetchesTheAccount) {
    StoreUsers(kStoredUser);
    UserInfoModel& model = MakeModel();
    model.AutoLogin();
    ASSERT_TRUE(AwaitEvents(2));
    EXPECT_EQ(events_, (std::vector<std::string>{"login", "account 2"}));
    EXPECT_EQ(model.GetCurrentUser().uid, L"10086001");
    EXPECT_EQ(model.GetCurrentUser().sign, L"sgn-52d9e0b7c613");
    EXPECT_TRUE(model.IsAccountLoaded());
    EXPECT_EQ(model.GetMemberState(), 2);

    // The answer's data text comes first, as the service sent it; the old entry of the same id is gone.
    const json list = json::parse(FileText());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["uid"], kUid);
    // "lanjing" comes only from the service's data text, so this checks the stored form is that
    // text rather than a re-serialised UserInfo.
    EXPECT_EQ(list[0]["userName"], "lanjing") << "the data text, not the record's own form";

    // Exactly one account request is made. It carries the uid header and sends the sign, not the
    // token, as Authorization.
    const json account = StandinService::Requests("/api/account/getAccountInfo");
    ASSERT_EQ(account.size(), 1u);
    EXPECT_EQ(Header(account[0], "Uid"), kUid);
    EXPECT_EQ(Header(account[0], "Authorization"), kSign);

    // A new store on the same folder logs the stored user in again.
    model_.reset();
    events_.clear();
    MakeModel().EnsureLoggedIn();
    ASSERT_TRUE(AwaitEvents(2));
    EXPECT_EQ(events_, (std::vector<std::string>{"login", "account 2"}));
    EXPECT_EQ(json::parse(StandinService::Requests("/user/login").back()["body"].get<std::string>())["uid"], kUid);
}

TEST_F(UserStoreTest, RefusalsLogOutAndFailuresKeepTheStoredUser) {
    const struct {
        json rule;  // for "/user/login"
        std::vector<std::string> events;
        bool loggedOut;
    } cases[] = {
        {{{"outcome", "code"}, {"code", 401}}, {"logout", "account 0", "logout"}, true},
        {{{"outcome", "code"}, {"code", 302}}, {"logout", "account 0", "logout"}, true},
        {{{"outcome", "third_accounts_string"}}, {"logout", "account 0", "logout"}, true},
        {{{"outcome", "numeric_uid"}}, {"logout", "account 0", "logout"}, true},
        {{{"status", 500}}, {"logout"}, false},
        {{{"malformed", true}}, {"logout"}, false},
        {{{"outcome", "code_string"}}, {"logout"}, false},
        {{{"outcome", "root_array"}}, {"logout"}, false},
        {{{"outcome", "data_string"}}, {"login", "account 2"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule.dump());
        // Rules and the request log are reset on every row, so no earlier rule answers this row's
        // login.
        StandinService::Reset();
        json rule = c.rule;
        rule["path"] = "/user/login";
        StandinService::AddRule(rule);
        StoreUsers(kStoredUser);
        events_.clear();
        UserInfoModel& model = MakeModel();
        model.AutoLogin();
        ASSERT_TRUE(AwaitEvents(c.events.size()));
        EXPECT_EQ(events_, c.events);
        // After a refusal the file is empty, there is no current uid, and the common headers carry
        // neither the uid nor the Authorization header.
        if (c.loggedOut) {
            EXPECT_EQ(FileText(), "");
            EXPECT_TRUE(model.GetCurrentUser().uid.empty());
            for (const auto& [name, value] : korvane::BizHelper::BuildCommonHeaders()) {
                EXPECT_NE(name, "Uid");
                EXPECT_NE(name, "Authorization");
            }
        } else if (c.events.size() == 1) {
            EXPECT_EQ(json::parse(FileText()), json::parse(kStoredUser));
        }
        model_.reset();
    }
}

// No listener is called here, so the wait is on the log line instead of on events.
TEST_F(UserStoreTest, AnAnswerWithoutDataChangesNothingAndTellsNobody) {
    StandinService::AddRule({{"path", "/user/login"}, {"outcome", "data_missing"}});
    StoreUsers(kStoredUser);
    tarnvex::test::LogCapture log;
    UserInfoModel& model = MakeModel();
    model.AutoLogin();
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.contains(L"carries no user"); }));
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(json::parse(FileText()), json::parse(kStoredUser));
}

TEST_F(UserStoreTest, UnusableFilesMeanNoStoredUser) {
    // A marker prefix followed by sixteen identical bytes, written raw and not through the
    // encrypting save.
    const std::string badPad = std::string("VOSTREL_ENCRYPTED") + std::string(16, '\x5a');
    const struct {
        std::string bytes;
        bool encrypt;
    } cases[] = {
        {"not json", true},
        {badPad, false},
        {R"([{"uid":"10086001","token":"t","thirdAccountList":"none"}])", true},
        {R"([{"uid":10086001,"token":"t"}])", false},
        {"[]", true},
        {R"(["x",{"uid":"10086001","token":"t"}])", true},
        {"", true},
    };
    // Every row, whether unparsable, unencrypted, wrongly typed, empty or with a non-object entry,
    // must end in "login required" alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        if (c.encrypt)
            StoreUsers(c.bytes);
        else
            tarnvex::test::WriteFileBytes(folder_.file(L"userinfo.data"), c.bytes);
        events_.clear();
        UserInfoModel& model = MakeModel();
        model.EnsureLoggedIn();
        ASSERT_TRUE(AwaitEvents(1));
        EXPECT_EQ(events_, (std::vector<std::string>{"login required"}));
        model_.reset();
    }
    // Across all rows no login request reached the service.
    EXPECT_TRUE(StandinService::Requests("/user/login").empty());
}

// Worked rows: the saved record goes first, the stored entry of the same id is dropped, and the
// other entries keep their order. A record with no id is just put in front. Entries that are not
// objects are dropped, and a "userId" entry of the same id is dropped too. An empty uid beside
// "UID":"A" still displaces the stored A. An unparsable file is replaced by the saved record
// alone. Keys come out sorted ("n" before "uid"), the nlohmann::json default.
TEST_F(UserStoreTest, SavingMergesTheUserListById) {
    const struct {
        const char* file;
        const char* saved;
        const char* result;
    } cases[] = {
        {R"([{"uid":"A"},{"uid":"B"}])", R"({"uid":"B","n":1})", R"([{"n":1,"uid":"B"},{"uid":"A"}])"},
        {R"([{"uid":"A"},{"uid":"B"}])", R"({"n":2})", R"([{"n":2},{"uid":"A"},{"uid":"B"}])"},
        {R"({"uid":"A"})", R"({"userId":"B"})", R"([{"userId":"B"},{"uid":"A"}])"},
        {R"({"uid":"A"})", R"({"uid":"","UID":"A"})", R"([{"UID":"A","uid":""}])"},
        {R"([1,"x",{"userId":"A"},{"uid":5}])", R"({"uid":"A"})", R"([{"uid":"A"},{"uid":5}])"},
        {"not json", R"({"uid":"A"})", R"([{"uid":"A"}])"},
    };
    UserInfoModel& model = MakeModel();
    for (const auto& c : cases) {
        StoreUsers(c.file);
        EXPECT_TRUE(model.Save(c.saved)) << c.saved;
        EXPECT_EQ(FileText(), c.result) << c.file << " + " << c.saved;
    }
    StoreUsers(R"([{"uid":"A"}])");
    // Each refused record (an array, unparsable text, a numeric uid, a null userId) returns false
    // and leaves the file unchanged.
    for (const char* refused : {"[]", "not json", R"({"uid":7})", R"({"userId":null})"})
        EXPECT_FALSE(model.Save(refused)) << refused;
    EXPECT_EQ(FileText(), R"([{"uid":"A"}])");
}

// After the passphrase changes, the stored file no longer decrypts. Because ".unreadable" is
// already taken, Save moves the old bytes to ".unreadable.1" and writes a file holding only B.
TEST_F(UserStoreTest, AFileThatNoLongerDecryptsIsKeptAsideNotOverwritten) {
    StoreUsers(kStoredUser);
    const std::string before = tarnvex::test::ReadFileBytes(folder_.file(L"userinfo.data"));
    const std::wstring aside = folder_.file(L"userinfo.data.unreadable");
    tarnvex::test::WriteFileBytes(aside, "kept by an earlier run");
    utility::ProgramSettings changed = utility::ProgramSettings::Current();
    changed.localDataPassphrase = "ANOTHER_PASSPHRASE_0042";
    // The settings override lasts until the end of the test, so FileText reads with the changed
    // passphrase too.
    const utility::ProgramSettings::ScopedOverride settings(changed);
    tarnvex::test::LogCapture log;

    EXPECT_TRUE(MakeModel().Save(R"({"uid":"B"})"));
    EXPECT_EQ(FileText(), R"([{"uid":"B"}])");
    EXPECT_EQ(tarnvex::test::ReadFileBytes(aside), "kept by an earlier run");
    EXPECT_EQ(tarnvex::test::ReadFileBytes(aside + L".1"), before);
    EXPECT_TRUE(log.contains(L"the file was kept as " + aside + L".1"));
}

// A file another program holds so that it cannot be read says nothing of its users: it is
// neither set aside as damaged nor written over with the new user alone.
TEST_F(UserStoreTest, AFileAnotherProgramHoldsIsNeitherSetAsideNorOverwritten) {
    StoreUsers(kStoredUser);
    const std::wstring path = folder_.file(L"userinfo.data");
    const std::string before = tarnvex::test::ReadFileBytes(path);
    UserInfoModel& model = MakeModel();
    tarnvex::test::LogCapture log;
    {
        // Reading it alone, and letting it be moved or deleted, as some scanners do.
        const utility::UniqueHandle holder(
            ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
        // The holder opens the file with only FILE_SHARE_DELETE, so the model's own open fails
        // while it is held.
        ASSERT_TRUE(holder);
        EXPECT_FALSE(model.Save(R"({"uid":"B"})"));
    }
    // The held file is neither rewritten nor moved aside, and the log line names the failure.
    EXPECT_EQ(tarnvex::test::ReadFileBytes(path), before);
    EXPECT_FALSE(utility::ufile::exists(path + L".unreadable"));
    EXPECT_TRUE(log.contains(L"UserInfoModel: the stored users cannot be read now (32); nothing saved"));
    // Once it is free, the new user joins the stored ones.
    EXPECT_TRUE(model.Save(R"({"uid":"B"})"));
    EXPECT_EQ(json::parse(FileText()).size(), 2u);
}

// Listeners are called in name order ("a" before "b"), a null listener is skipped, and nothing
// runs inside ClearUserInfo itself. The user-info listener is not called on a logout.
TEST_F(UserStoreTest, ListenersAreCalledInNameOrderThroughTheUiThread) {
    UserInfoModel& model = MakeModel();
    std::vector<std::string> order;
    model.AddListener(L"b", [&](bool) { order.push_back("b"); });
    model.AddListener(L"a", [&](bool) { order.push_back("a"); });
    model.AddListener(L"empty", nullptr);
    model.AddUserInfoListener(L"a", [&](const UserInfo&) { order.push_back("user"); });
    model.ClearUserInfo();
    EXPECT_TRUE(order.empty()) << "listeners run only from posted tasks";
    // The two awaited events are the Recorder's logout and account 0.
    ASSERT_TRUE(AwaitEvents(2));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(events_, (std::vector<std::string>{"logout", "account 0"}));
}

// Listeners added after a login are called once with the current account and user, through posted
// tasks. The early user listener stays silent because a login is not a profile change.
TEST_F(UserStoreTest, LateListenersHearTheAccountAndTheUserOnce) {
    StoreUsers(kStoredUser);
    UserInfoModel& model = MakeModel();
    std::vector<std::string> heard;
    model.AddUserInfoListener(L"early",
                              [&](const UserInfo& user) { heard.push_back("user " + std::to_string(user.age)); });
    model.AutoLogin();
    ASSERT_TRUE(AwaitEvents(2));
    EXPECT_TRUE(heard.empty()) << "a login is no profile change";
    model.AddAccountListener(L"late", [&](const korvane::AccountInfoVo& account) {
        heard.push_back("account " + std::to_string(account.memberState));
    });
    model.AddUserInfoListener(L"late",
                              [&](const UserInfo& user) { heard.push_back("user " + std::to_string(user.age)); });
    ASSERT_TRUE(PumpMessagesUntil([&] { return heard.size() >= 2; }));
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
    EXPECT_EQ(heard, (std::vector<std::string>{"account 2", "user 24"}));
}

TEST_F(UserStoreTest, ProfileUpdatesRightAfterALoginBothReachTheFile) {
    StoreUsers(kStoredUser);
    UserInfoModel& model = MakeModel();
    std::vector<std::wstring> nicknames;
    model.AddUserInfoListener(L"Profile", [&](const UserInfo& user) { nicknames.push_back(user.nickname); });
    model.AddListener(L"Profile", [&](bool loggedIn) {
        // UpdateProfile is called from inside the login notification; the test checks that this
        // update and the login's own save both reach the file.
        if (loggedIn) model.UpdateProfile(L"\u65b0\u6635\u79f0", L"");
    });
    model.AutoLogin();
    ASSERT_TRUE(PumpMessagesUntil([&] { return !nicknames.empty(); }));
    EXPECT_EQ(nicknames, std::vector<std::wstring>{L"\u65b0\u6635\u79f0"});
    const json list = json::parse(FileText());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["uid"], kUid);
    // The same nickname as UTF-8 bytes in the file, kept beside the sign from the login.
    EXPECT_EQ(list[0]["nickname"], "\xE6\x96\xB0\xE6\x98\xB5\xE7\xA7\xB0");
    EXPECT_EQ(list[0]["sign"], kSign);

    // Nothing new: nothing written, nobody told.
    const std::string before = FileText();
    // An avatar URL for this uid and the nickname just set count as nothing new: no listener is
    // called and the file text stays the same.
    model.UpdateProfile(L"", utility::utf8ToWide(StandinService::BaseUrl() + "/img/avatar/10086001.png"));
    model.UpdateProfile(L"\u65b0\u6635\u79f0", L"");
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
    EXPECT_EQ(nicknames.size(), 1u);
    EXPECT_EQ(FileText(), before);
}

// An empty stored token counts as no stored user, so no login request is sent.
TEST_F(UserStoreTest, AStoredUserWithoutTokenIsAskedToLogIn) {
    StoreUsers(R"([{"uid":"10086001","token":""}])");
    MakeModel().EnsureLoggedIn();
    ASSERT_TRUE(AwaitEvents(1));
    EXPECT_EQ(events_, (std::vector<std::string>{"login required"}));
    EXPECT_TRUE(StandinService::Requests("/user/login").empty());
}

TEST_F(UserStoreTest, TheRefreshTimerLogsInAgain) {
    StoreUsers(kStoredUser);
    // With a 20 ms refresh interval the timer sends a second login request without any call from
    // the test.
    MakeModel(std::chrono::milliseconds(20));
    EXPECT_TRUE(PumpMessagesUntil([] { return StandinService::Requests("/user/login").size() >= 2; }));
    model_.reset();
}

TEST_F(UserStoreTest, NoLogLineHoldsACredential) {
    tarnvex::test::LogCapture log;
    StoreUsers(kStoredUser);
    UserInfoModel& model = MakeModel();
    model.AutoLogin();
    ASSERT_TRUE(AwaitEvents(2));
    StandinService::AddRule({{"path", "/user/login"}, {"outcome", "third_accounts_string"}});
    model.AutoLogin();
    // Five events: two from the first login plus logout, account 0, logout from the refused second
    // one.
    ASSERT_TRUE(AwaitEvents(5));
    // A direct password login with no callback. The test waits for its request, the third one,
    // before scanning the log.
    korvane::UserCenterClient::UserLogin("lanjing", "Blue-Whale-7", 0, nullptr);
    ASSERT_TRUE(PumpMessagesUntil([] { return StandinService::Requests("/user/login").size() == 3; }));
    EXPECT_FALSE(log.messages().empty());
    // No captured message may hold the stored token, the sign, the password or the web
    // configuration's secret key.
    for (const std::wstring& message : log.messages()) {
        for (const wchar_t* secret :
             {L"tok-7f3e21c9a4b8", L"sgn-52d9e0b7c613", L"Blue-Whale-7", L"7c1f4e9a03b85d26e4a91c07f3d852b6"})
            EXPECT_EQ(message.find(secret), std::wstring::npos) << message;
    }
}

}  // namespace
}  // namespace Tarnvex
