#include "enginehost/exe_signature_helper.h"

#include <windows.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::ChildProcess;
using tarnvex::test::TempFolder;

constexpr char kSignatures[] = R"([
    {"gameId":7,"exeName":"C:\\Games\\X\\Game.EXE","signature":"s","certificate":"c","issuer":"i"},
    {"gameId":9,"exeName":"game.exe"},
    {"gameId":8,"exeName":"D:\\Tools\\other.exe"}
])";

// A running process whose image is a renamed copy of a small program: D:\...\GAME.exe in spirit.
class ExeSignatureHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring copy = folder_.file(L"GAME.exe");
        ASSERT_TRUE(::CopyFileW((utility::ufile::getExeDir() + L"idle_process.exe").c_str(), copy.c_str(), FALSE));
        game_ = std::make_unique<ChildProcess>(copy, std::vector<std::wstring>{L"600000"});
        ASSERT_TRUE(game_->started()) << "error " << game_->startError();
        ASSERT_TRUE(helper_.UpdateSign(kSignatures));
    }

    int32_t gameProcessId() const { return static_cast<int32_t>(game_->id()); }

    TempFolder folder_;
    std::unique_ptr<ChildProcess> game_;
    ExeSignatureHelper helper_;
};

TEST_F(ExeSignatureHelperTest, MatchesByFileNameAndActiveGame) {
    struct Case {
        std::vector<int32_t> active;
        std::vector<int32_t> acceptable;
    };
    const Case cases[] = {
        {{}, {-1}}, {{7}, {7}}, {{9}, {9}}, {{8}, {0}}, {{12}, {0}}, {{8, 9}, {9}}, {{7, 9}, {7, 9}}, {{7, 7}, {7}},
    };
    for (const Case& c : cases) {
        helper_.SetActiveGameIds(c.active);
        EXPECT_THAT(c.acceptable, ::testing::Contains(helper_.IsProcessMatch(gameProcessId())))
            << "active ids: " << ::testing::PrintToString(c.active);
    }
}

TEST_F(ExeSignatureHelperTest, ProcessesThatAreNoGameOrCannotBeExamined) {
    helper_.SetActiveGameIds({7});
    EXPECT_EQ(helper_.IsProcessMatch(static_cast<int32_t>(::GetCurrentProcessId())), 0);
    EXPECT_EQ(helper_.IsProcessMatch(-1), -1);
}

TEST_F(ExeSignatureHelperTest, RejectedListsKeepTheTableAndAnEmptyListClearsIt) {
    helper_.SetActiveGameIds({7});
    for (const char* rejected : {"{}", "[1]", "[{\"gameId\":7},\"x\"]", "not json", ""}) {
        EXPECT_FALSE(helper_.UpdateSign(rejected)) << rejected;
        EXPECT_EQ(helper_.IsProcessMatch(gameProcessId()), 7) << rejected;
    }
    EXPECT_TRUE(helper_.UpdateSign("[]"));
    EXPECT_EQ(helper_.IsProcessMatch(gameProcessId()), 0);
}

TEST_F(ExeSignatureHelperTest, ALaterEntryForTheSameKeyReplacesTheEarlierOne) {
    ASSERT_TRUE(helper_.UpdateSign(R"([{"gameId":3,"exeName":"game.exe"},{"gameId":3,"exeName":"X:\\GAME.EXE"}])"));
    helper_.SetActiveGameIds({3});
    EXPECT_EQ(helper_.IsProcessMatch(gameProcessId()), 3);
    helper_.SetActiveGameIds({7});
    EXPECT_EQ(helper_.IsProcessMatch(gameProcessId()), 0);
}

}  // namespace
