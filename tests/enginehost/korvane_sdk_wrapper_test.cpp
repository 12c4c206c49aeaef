#include "enginehost/korvane_sdk_wrapper.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/log_capture.h"
#include "tests/support/pipe_client.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

// The host gives the main program's listener a moment to make the pipe, then opens it
// once: a pipe still missing then is not waited for, and the start fails.
TEST(KorvaneSdkWrapperTest, InitOpensAMissingPipeOnceAfterItsPause) {
    tarnvex::test::LogCapture log;
    const tarnvex::test::ScriptedPipeOpens opens;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<size_t> attemptsBeforePause;
    EXPECT_FALSE(KorvaneSdkWrapper::Instance().Init("korvane_sdk_x86.dll", [&](std::chrono::milliseconds pause) {
        pauses.push_back(pause);
        attemptsBeforePause.push_back(opens.attempts().size());
    }));
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{200ms});
    EXPECT_EQ(attemptsBeforePause, std::vector<size_t>{0});
    EXPECT_EQ(opens.attempts(), std::vector<std::wstring>{L"\\\\.\\pipe\\korvane_remote_sdk_pipe"});
    EXPECT_TRUE(log.contains(L"NamedPipeIpc::CreateFileW failed err=2"));
    EXPECT_TRUE(log.contains(L"KorvaneSdkWrapper::Init failed to connect IPC client to pipe"));
}

}  // namespace
}  // namespace korvane
