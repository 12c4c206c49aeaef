#include <windows.h>

#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "standins/engine/engine_log.h"
#include "standins/engine/loss_window.h"
#include "standins/engine/task_config_check.h"
#include "standins/engine/tcp_probe.h"
#include "tests/support/nested_json.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"

namespace korvane_engine {
namespace {

// A scheme, if given, must be http or https in any case, and sets the default port (80 or 443; 443
// without a scheme). A bracketed IPv6 host loses its brackets. A port must be digits in 1..65535,
// so "host:0", "host:70000" and "host:8a" fail, as do an empty host, a dangling bracket or text
// after one.
TEST(BusinessHostTest, ReadsHostAndPortOfEveryForm) {
    struct Case {
        const char* text;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        {"https://api.example.com", "api.example.com", "443"},
        {"HTTP://api.example.com/v1/path?x=1", "api.example.com", "80"},
        {"http://127.0.0.1:8080", "127.0.0.1", "8080"},
        {"api.example.com:9443/", "api.example.com", "9443"},
        {"https://[::1]:8443/x", "::1", "8443"},
        {"[::1]", "::1", "443"},
    };
    for (const Case& c : cases) {
        std::optional<ProbeTarget> target = ParseBusinessHost(c.text);
        ASSERT_TRUE(target.has_value()) << c.text;
        EXPECT_EQ(target->host, c.host) << c.text;
        EXPECT_EQ(target->port, c.port) << c.text;
    }
    for (const char* bad :
         {"", "https://", "ftp://host", "host:", "host:0", "host:70000", "host:8a", "[::1", "[::1]x"}) {
        EXPECT_FALSE(ParseBusinessHost(bad).has_value()) << bad;
    }
}

// The window holds the last twenty results, and true counts as a failure. One true in three gives
// 33.33%. Nineteen more false results push that failure out of the twenty, giving 0.00%. One new
// true then gives 1/20 = 5.00%.
TEST(LossWindowTest, ShareOfFailuresAmongTheLastTwenty) {
    LossWindow window;
    EXPECT_EQ(window.Text(), "0.00%");
    window.Add(true);
    window.Add(false);
    window.Add(false);
    EXPECT_EQ(window.Text(), "33.33%");
    for (int i = 0; i < 19; ++i)
        window.Add(false);
    EXPECT_EQ(window.Text(), "0.00%");
    window.Add(true);
    EXPECT_EQ(window.Text(), "5.00%");
}

// The code names the first problem found. Unparsable text, including JSON nested 20000 deep, is
// kConfigNotJson. A missing, empty or non-array "games" is kConfigWithoutGames. A non-object
// entry, gameId 0, or a mistyped isPlatForm or nodeId is kConfigBadGameEntry. A valid entry gives
// no problem.
TEST(TaskConfigCheckTest, CodesNameTheFirstProblem) {
    struct Case {
        std::string config;
        std::optional<int32_t> code;
    };
    const Case cases[] = {
        {R"({"games":[{"gameId":1,"isPlatForm":false,"nodeId":0,"regionId":3}]})", std::nullopt},
        {"{", kConfigNotJson},
        {tarnvex::test::NestedJson(20000), kConfigNotJson},
        {"[]", kConfigWithoutGames},
        {R"({"games":[]})", kConfigWithoutGames},
        {R"({"games":{}})", kConfigWithoutGames},
        {R"({"games":[1]})", kConfigBadGameEntry},
        {R"({"games":[{"gameId":0,"isPlatForm":false,"nodeId":0,"regionId":3}]})", kConfigBadGameEntry},
        {R"({"games":[{"gameId":1,"isPlatForm":0,"nodeId":0,"regionId":3}]})", kConfigBadGameEntry},
        {R"({"games":[{"gameId":1,"isPlatForm":false,"nodeId":"0","regionId":3}]})", kConfigBadGameEntry},
    };
    for (const Case& c : cases) {
        std::optional<StartProblem> problem = CheckTaskConfig(c.config);
        EXPECT_EQ(problem ? std::optional<int32_t>(problem->code) : std::nullopt, c.code) << c.config.substr(0, 80);
    }
}

// The engine's folder lies in the user's data folder and the host may hold the
// administrator's token: a link put there leads the engine's log nowhere else.
TEST(EngineLogTest, WritesNothingWhereALinkInTheDataFolderLeads) {
    tarnvex::test::TempFolder data;
    tarnvex::test::TempFolder elsewhere;
    const AppPaths::ScopedOverride override(data.path());
    // The data folder is redirected to a temporary folder, and its SDK entry is made a link to
    // another temporary folder.
    const tarnvex::test::UnixFolderLink link(data.file(L"SDK"), elsewhere.path());
    ASSERT_TRUE(link.made());
    {
        EngineLog log(utility::wideToUtf8(data.file(L"SDK")));
        log.Write("%s", "a line");
    }
    // Writing through the link must create no log file at the link's target.
    EXPECT_EQ(::GetFileAttributesW(elsewhere.file(L"korvane_engine.log").c_str()), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(::CreateDirectoryW(data.file(L"own").c_str(), nullptr));
    {
        EngineLog log(utility::wideToUtf8(data.file(L"own")));
        log.Write("%s", "a line");
    }
    // In a real folder the log is written, each line ended with CRLF.
    EXPECT_NE(tarnvex::test::ReadFileBytes(data.file(L"own\\korvane_engine.log")).find("a line\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace korvane_engine
