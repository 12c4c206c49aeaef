// Drives enginehost.exe through its pipe, as the main program does, with our
// engine library beside it.

#include <windows.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/engine_link/pipe_messages.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "tests/enginehost/engine_host_session.h"
#include "tests/support/message_pump.h"
#include "tests/support/nested_json.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/programs/loopback_listener.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using namespace korvane;
using tarnvex::test::ChildProcess;
using tarnvex::test::EngineHostSession;
using tarnvex::test::LoopbackListener;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::TempFolder;

constexpr char kReady[] = R"({"data":null,"event":"Ready"})";
constexpr char kGoodConfig[] =
    R"({"games":[{"gameId":4242,"isPlatForm":false,"nodeId":0,"regionId":3},{"gameId":11,"isPlatForm":true,"nodeId":0,"regionId":0}]})";

std::wstring engineHostProgram() {
    return utility::ufile::getExeDir() + L"enginehost.exe";
}

std::string jsonText(const std::string& text) {
    return nlohmann::json(text).dump();
}

std::wstring hostLogPath() {
    return utility::ufile::getAppDataDir() + L"\\Tarnvex\\log\\enginehost.log";
}

// The host appends to its log across runs: a test that reads it starts without it,
// so that only its own run's lines are there.
bool removeHostLog() {
    return ::DeleteFileW(hostLogPath().c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND ||
           ::GetLastError() == ERROR_PATH_NOT_FOUND;
}

class EngineHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hostLogRemoved_);
        ASSERT_TRUE(listener_.listening());
        ASSERT_TRUE(session_.process().started()) << "error " << session_.process().startError();
        ASSERT_EQ(session_.NextMessage(), kReady);
    }

    std::string cacheDir() const { return utility::wideToUtf8(cache_.path()); }

    void sendCreateInstance(uint64_t handle) {
        ASSERT_TRUE(session_.Send(pipe_event::kCreateInstance,
                                  CreateInstanceData{handle, cacheDir(), listener_.url(), 3, "device-1"}));
    }

    void createInstance(uint64_t handle) {
        sendCreateInstance(handle);
        ASSERT_TRUE(session_.NextMessageOf(pipe_event::kCreateInstanceResult));
    }

    void startTask(uint64_t handle, const std::string& taskId) {
        ASSERT_TRUE(session_.Send(pipe_event::kStart, StartData{handle, taskId, kGoodConfig}));
        ASSERT_TRUE(session_.NextMessageOf(pipe_event::kOnStartSuccess));
    }

    // One helper serves one instance: destroying it ends the helper normally.
    void destroyInstanceEndsTheProcess(uint64_t handle) {
        ASSERT_TRUE(session_.Send(pipe_event::kDestroyInstance, InstanceHandleData{handle}));
        ASSERT_EQ(session_.process().WaitForExit(), 0u);
    }

    std::string engineLog() const { return ReadFileBytes(cache_.file(L"korvane_engine.log")); }

    // Before the session, which starts the host.
    const bool hostLogRemoved_ = removeHostLog();
    TempFolder cache_;
    LoopbackListener listener_;
    EngineHostSession session_{engineHostProgram()};
};

TEST_F(EngineHostTest, CreateInstanceAndLogFileNameAreAnswered) {
    sendCreateInstance(77);
    EXPECT_EQ(session_.NextMessage(), R"({"data":{"handle":77,"ok":1},"event":"CreateInstanceResult"})");

    ASSERT_TRUE(session_.Send(pipe_event::kGetLogFileName, InstanceHandleData{77}));
    const std::string logFile = cacheDir() + "\\korvane_engine.log";
    EXPECT_EQ(session_.NextMessage(),
              R"({"data":{"handle":77,"logFile":)" + jsonText(logFile) + R"(},"event":"OnLogFileName"})");

    destroyInstanceEndsTheProcess(77);
}

// The engine writes in its folder with the host's token: a folder of the user's data folder
// that a link has replaced is not handed to it.
TEST_F(EngineHostTest, ACacheFolderThatIsALinkIsNotHandedToTheEngine) {
    TempFolder elsewhere;
    const std::wstring linked =
        utility::ufile::getAppDataDir() + L"\\Tarnvex\\linked_sdk_" + std::to_wstring(::GetCurrentProcessId());
    const tarnvex::test::UnixFolderLink link(linked, elsewhere.path());
    ASSERT_TRUE(link.made());
    ASSERT_TRUE(session_.Send(pipe_event::kCreateInstance,
                              CreateInstanceData{31, utility::wideToUtf8(linked), listener_.url(), 3, "device-1"}));
    EXPECT_EQ(session_.NextMessage(), R"({"data":{"handle":31,"ok":0},"event":"CreateInstanceResult"})");
    EXPECT_EQ(::GetFileAttributesW(elsewhere.file(L"korvane_engine.log").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(EngineHostTest, StartReportsSuccessStatisticsAndStop) {
    createInstance(5);
    ASSERT_TRUE(session_.Send(pipe_event::kStart, StartData{5, "task-1", kGoodConfig}));
    EXPECT_EQ(session_.NextMessage(), R"({"data":{"handle":5,"taskId":"task-1"},"event":"OnStartSuccess"})");

    std::optional<std::string> stat = session_.NextMessageOf(pipe_event::kOnNetStat);
    ASSERT_TRUE(stat.has_value());
    std::smatch delay;
    EXPECT_TRUE(std::regex_match(
        *stat, delay,
        std::regex(R"(\{"data":\{"delay":([1-9][0-9]*),"handle":5,"stat":"0\.00%"\},"event":"OnNetStat"\})")))
        << *stat;
    // The engine logs each figure before it reports it.
    EXPECT_THAT(engineLog(), ::testing::HasSubstr("task task-1 net stat delay=" + delay[1].str() + " loss=0.00%\r\n"));

    ASSERT_TRUE(session_.Send(pipe_event::kStop, InstanceHandleData{5}));
    EXPECT_EQ(session_.NextMessageOf(pipe_event::kOnStop),
              R"({"data":{"code":0,"handle":5,"msg":"stopped","taskId":"task-1"},"event":"OnStop"})");
}

TEST_F(EngineHostTest, BadTaskConfigurationsReportStartFailure) {
    createInstance(6);
    struct Case {
        const char* config;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"games":[]})",
         R"({"data":{"code":1002,"handle":6,"msg":"task configuration has no games","taskId":"bad"},"event":"OnStartFail"})"},
        {R"({"games":[{"gameId":1,"isPlatForm":false,"nodeId":0}]})",
         R"({"data":{"code":1003,"handle":6,"msg":"games[0] has no integer \"regionId\"","taskId":"bad"},"event":"OnStartFail"})"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(session_.Send(pipe_event::kStart, StartData{6, "bad", c.config}));
        EXPECT_EQ(session_.NextMessage(), c.expected);
    }
    // The helper cannot read game ids from this text, yet hands it to the engine unchanged.
    ASSERT_TRUE(session_.Send(pipe_event::kStart, StartData{6, "bad", "not json"}));
    EXPECT_THAT(session_.NextMessage(),
                ::testing::Optional(::testing::HasSubstr(
                    R"({"data":{"code":1001,"handle":6,"msg":"task configuration is not JSON: )")));
}

TEST_F(EngineHostTest, MalformedMessagesAndUnknownHandlesAreIgnored) {
    const std::string ignored[] = {
        "not json",
        "{}",
        R"({"event":"CreateInstance"})",
        R"({"event":5,"data":{}})",
        R"({"event":"CreateInstance","data":{"handle":"1"}})",
        R"({"event":"SomethingElse","data":null})",
        SerializePipeMessage(pipe_event::kGetLogFileName, InstanceHandleData{404}),
        SerializePipeMessage(pipe_event::kStop, InstanceHandleData{404}),
        std::string(),
        // Copying data this deep would end the pipe's reader thread.
        R"({"data":)" + tarnvex::test::NestedJson(20000) + R"(,"event":"Stop"})",
    };
    for (const std::string& message : ignored)
        ASSERT_TRUE(session_.Send(message)) << message.substr(0, 80);

    // Commands run in order, so an answer to any of the above would come first.
    sendCreateInstance(8);
    EXPECT_EQ(session_.NextMessage(), R"({"data":{"handle":8,"ok":1},"event":"CreateInstanceResult"})");
}

TEST_F(EngineHostTest, DestroyInstanceOfAnUnknownHandleStillEndsTheProcess) {
    destroyInstanceEndsTheProcess(404);
}

TEST_F(EngineHostTest, DestroyInstanceEndsTheProcessEvenDuringATask) {
    createInstance(9);
    startTask(9, "task-9");
    destroyInstanceEndsTheProcess(9);
}

TEST_F(EngineHostTest, ClosingThePipeEndsTheProcessAndItsLiveInstances) {
    // The second "CreateInstance" for the same handle leaves the first engine
    // instance out of reach of every command; it still runs its task and must
    // be destroyed before the library goes.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(createInstance(10));
        ASSERT_NO_FATAL_FAILURE(startTask(10, "task-10"));
    }
    session_.ClosePipe();
    EXPECT_EQ(session_.process().WaitForExit(), 0u);
    const std::string log = engineLog();
    EXPECT_THAT(log, ::testing::HasSubstr("DestroyInstance handle=1\r\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("DestroyInstance handle=2\r\n"));
}

TEST_F(EngineHostTest, TheEngineAsksAboutNewProcessesAndTheHelperNamesTheirGame) {
    TempFolder games;
    const std::wstring game = games.file(L"MatchMe.exe");
    ASSERT_TRUE(::CopyFileW((utility::ufile::getExeDir() + L"idle_process.exe").c_str(), game.c_str(), FALSE));
    ChildProcess running(game, {L"600000"});
    ASSERT_TRUE(running.started()) << "error " << running.startError();

    ASSERT_TRUE(session_.Send(pipe_event::kUpdateSign,
                              UpdateSignData{R"([{"gameId":4242,"exeName":"C:\\Games\\matchme.EXE"}])"}));
    createInstance(12);
    ASSERT_TRUE(session_.Send(pipe_event::kStart, StartData{12, "task-12", kGoodConfig}));

    const std::string expected = "process " + std::to_string(running.id()) + " belongs to game 4242";
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return engineLog().find(expected) != std::string::npos; }));
}

TEST_F(EngineHostTest, TheTokenReachesNoLogFile) {
    std::mt19937_64 random(std::random_device{}());
    const std::string token = "token-" + std::to_string(random());
    createInstance(13);
    ASSERT_TRUE(session_.Send(pipe_event::kSetUidAndToken, SetUidAndTokenData{13, "uid-13", token}));
    ASSERT_NO_FATAL_FAILURE(destroyInstanceEndsTheProcess(13));

    const std::wstring appData = utility::ufile::getAppDataDir();
    const std::string hostLog = ReadFileBytes(hostLogPath());
    EXPECT_THAT(hostLog, ::testing::HasSubstr("event='SetUidAndToken'"));
    for (const std::string& log : {hostLog, engineLog(), ReadFileBytes(appData + L"\\Tarnvex\\SDK\\std_output.log"),
                                   ReadFileBytes(appData + L"\\Tarnvex\\SDK\\err_output.log")}) {
        EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(token)));
    }
}

TEST(EngineHostWithoutEngineTest, UnusableEngineLibraryEndsWithExitCodeOneAndNoReady) {
    struct Case {
        const wchar_t* library;  // beside the host as its engine; none when empty
        const char* logLine;
    };
    const Case cases[] = {
        {L"", "KorvaneSdkWrapper::Init LoadLibrary failed for "},
        {L"lacking_export\\korvane_sdk_x86.dll", "KorvaneSdkWrapper::Init missing FreeCString"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "library \"" << utility::wideToUtf8(c.library) << "\"");
        ASSERT_TRUE(removeHostLog());
        TempFolder folder;
        const std::wstring host = folder.file(L"enginehost.exe");
        ASSERT_TRUE(::CopyFileW(engineHostProgram().c_str(), host.c_str(), FALSE));
        if (*c.library != L'\0') {
            ASSERT_TRUE(::CopyFileW((utility::ufile::getExeDir() + c.library).c_str(),
                                    folder.file(L"korvane_sdk_x86.dll").c_str(), FALSE));
        }
        EngineHostSession session(host);
        EXPECT_EQ(session.process().WaitForExit(), 1u);
        EXPECT_EQ(session.NextMessage(0ms), std::nullopt);
        const std::string log = ReadFileBytes(hostLogPath());
        EXPECT_THAT(log, ::testing::HasSubstr(c.logLine));
        EXPECT_THAT(log, ::testing::HasSubstr("****** enginehost initialization failed ******"));
    }
}

// The host gives the main program's pipe a moment to appear and opens it once: with no
// pipe there it ends at once.
TEST(EngineHostWithoutPipeTest, APipeMissingAfterThePauseEndsWithExitCodeOne) {
    ASSERT_TRUE(removeHostLog());
    ChildProcess host(engineHostProgram());
    ASSERT_TRUE(host.started()) << "error " << host.startError();
    EXPECT_EQ(host.WaitForExit(), 1u);
    const std::string log = ReadFileBytes(hostLogPath());
    EXPECT_THAT(log, ::testing::HasSubstr("KorvaneSdkWrapper::Init preparing to connect IPC client to "
                                          "pipe=korvane_remote_sdk_pipe (sleep200ms before ConnectClient)"));
    EXPECT_THAT(log, ::testing::HasSubstr("NamedPipeIpc::CreateFileW failed err=2"));
    EXPECT_THAT(log, ::testing::HasSubstr("KorvaneSdkWrapper::Init failed to connect IPC client to pipe"));
}

TEST(EngineHostInitTest, ASecondInitKeepsTheFirstConnection) {
    TempFolder cache;
    LoopbackListener listener;
    ASSERT_TRUE(listener.listening());
    EngineHostSession session(utility::ufile::getExeDir() + L"engine_host_init_twice.exe");
    ASSERT_EQ(session.NextMessage(), kReady);
    // Messages keep their order: a second connection's announcement would come first.
    ASSERT_TRUE(session.Send(pipe_event::kCreateInstance,
                             CreateInstanceData{21, utility::wideToUtf8(cache.path()), listener.url(), 3, "device-1"}));
    EXPECT_EQ(session.NextMessage(), R"({"data":{"handle":21,"ok":1},"event":"CreateInstanceResult"})");
    ASSERT_TRUE(session.Send(pipe_event::kDestroyInstance, InstanceHandleData{21}));
    EXPECT_EQ(session.process().WaitForExit(), 0u);
}

TEST(EngineHostOutputTest, OutputFilesKeepWhatEarlierRunsWrote) {
    const std::wstring folder = utility::ufile::getAppDataDir() + L"\\Tarnvex\\SDK\\";
    ASSERT_TRUE(utility::ufile::makeDir(folder));
    const std::string marker = "earlier run " + std::to_string(std::random_device{}()) + "\r\n";
    for (const wchar_t* name : {L"std_output.log", L"err_output.log"}) {
        const std::wstring file = folder + name;
        tarnvex::test::WriteFileBytes(file, ReadFileBytes(file) + marker);
    }
    {
        EngineHostSession session(engineHostProgram());
        ASSERT_EQ(session.NextMessage(), kReady);
        session.ClosePipe();
        ASSERT_EQ(session.process().WaitForExit(), 0u);
    }
    for (const wchar_t* name : {L"std_output.log", L"err_output.log"}) {
        EXPECT_THAT(ReadFileBytes(folder + name), ::testing::HasSubstr(marker)) << name;
    }
}

}  // namespace
