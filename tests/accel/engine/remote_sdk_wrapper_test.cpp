// The main program's end of the engine link against the real engine host with
// our engine, and against a scripted host that says what a test makes it say.

#include "accel/engine/remote_sdk_wrapper.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/engine_link/pipe_messages.h"
#include "foundation/files/ufile.h"
#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/strings/strings.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/patience.h"
#include "tests/support/programs/loopback_listener.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using tarnvex::test::kPatience;
using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::TempFolder;
using ::testing::Contains;
using ::testing::Not;

// A start configuration with one game entry, for tests in which the real engine host must run a
// task to success.
constexpr char kGoodConfig[] = R"({"games":[{"gameId":4242,"isPlatForm":false,"nodeId":0,"regionId":3}]})";

RemoteSdkWrapper::Options hostOptions(const std::wstring& program) {
    // The patience is used both for connecting and for the host's exit; later tests override
    // connectWait and exitWait by name.
    return RemoteSdkWrapper::Options{program, kPatience, kPatience};
}

RemoteSdkWrapper::Options scriptedHost() {
    // A host built next to the tests, steered by environment variables and by the text that
    // UpdateSign sends it.
    return hostOptions(utility::ufile::getExeDir() + L"scripted_engine_host.exe");
}

RemoteSdkWrapper::Options missingHost(std::chrono::milliseconds connectWait) {
    // Names a program that does not exist, so starting the host fails; connectWait lets a test
    // show the failure does not sit out the wait.
    return RemoteSdkWrapper::Options{utility::ufile::getExeDir() + L"no_such_engine_host.exe", connectWait, kPatience};
}

// How the scripted host behaves before it connects, for the hosts started
// while this lives; an empty script is its ordinary behaviour.
class ScopedStartScript {
public:
    explicit ScopedStartScript(const wchar_t* script) {
        ::SetEnvironmentVariableW(kName, *script == L'\0' ? nullptr : script);
    }
    ~ScopedStartScript() { ::SetEnvironmentVariableW(kName, nullptr); }
    ScopedStartScript(const ScopedStartScript&) = delete;
    ScopedStartScript& operator=(const ScopedStartScript&) = delete;

private:
    static constexpr wchar_t kName[] = L"TARNVEX_SCRIPTED_HOST_START";
};

// What the callbacks of one instance were told, one text per call.
class Calls {
public:
    uint64_t CreateInstance(RemoteSdkWrapper& wrapper, const std::string& bizServerHost = "http://127.0.0.1:9") {
        // Each of the five callbacks records one line. For example, a stop with code 0 and message
        // "stopped" becomes "stop task-1 0 stopped". The cache is this object's own temporary
        // folder.
        return wrapper.CreateInstance(
            cache_, bizServerHost, 3, "device-1", [this](const std::string& taskId) { add("success " + taskId); },
            [this](const std::string& taskId, int code, const std::string& msg) {
                add("fail " + taskId + " " + std::to_string(code) + " " + msg);
            },
            [this](const std::string& stat, int delay) { add("stat " + stat + " " + std::to_string(delay)); },
            [this](const std::string& taskId, int code, const std::string& msg) {
                add("stop " + taskId + " " + std::to_string(code) + " " + msg);
            },
            [this](const std::string& logFile) { add("log " + logFile); });
    }

    bool WaitFor(const std::string& call) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Callbacks arrive on other threads, so waiting uses the condition variable, bounded by
        // the patience, until call has been recorded at least once.
        return changed_.wait_for(lock, kPatience, [&] { return std::count(calls_.begin(), calls_.end(), call) > 0; });
    }

    bool WaitForStats(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] {
            // Counts the lines that begin with "stat " and waits until there are at least count of
            // them.
            return std::count_if(calls_.begin(), calls_.end(), [](const std::string& c) {
                       return c.rfind("stat ", 0) == 0;
                   }) >= static_cast<long>(count);
        });
    }

    std::vector<std::string> All() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    void add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
        // Wakes every waiter so that each one rechecks its own predicate after each new line.
        changed_.notify_all();
    }

    // Declared before cache_, because members are initialised in declaration order and cache_ is
    // built from this folder's path.
    TempFolder folder_;
    std::string cache_ = utility::wideToUtf8(folder_.path());
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
};

// The scripted host writes back whatever "UpdateSign" carries; a log-file
// event behind a message shows that the message has been handled.
void sendThroughHost(RemoteSdkWrapper& wrapper, Calls& calls, uint64_t handle, const std::string& message) {
    // The counter is shared by all calls, so a mark left over from an earlier message can never
    // satisfy this wait.
    static int marks = 0;
    const std::string mark = "mark-" + std::to_string(++marks);
    wrapper.UpdateSign(message);
    // Sent after message, so when "log <mark>" comes back it is taken as proof that message was
    // handled; a failed wait prints the message.
    wrapper.UpdateSign(SerializePipeMessage(pipe_event::kOnLogFileName, LogFileNameData{handle, mark}));
    ASSERT_TRUE(calls.WaitFor("log " + mark)) << message;
}

TEST(RemoteSdkWrapperTest, RunsATaskOnTheEngineHostAndTheNextLinkGetsTheNextHandle) {
    tarnvex::test::LoopbackListener business;
    ASSERT_TRUE(business.listening());
    LogCapture log;
    RemoteSdkWrapper wrapper(hostOptions(RemoteSdkWrapper::DefaultHelperPath()));
    Calls calls;

    ASSERT_TRUE(wrapper.Init(kEnginePipeName));
    // A second Init on a live link only logs and reports success; the single createProcess line
    // shows no second host was started.
    EXPECT_TRUE(wrapper.Init(kEnginePipeName));
    EXPECT_EQ(log.count(L"RemoteSdkWrapper::Init called but already initialized pipe=korvane_remote_sdk_pipe"), 1u);
    EXPECT_EQ(log.count(L"createProcess filename"), 1u);

    const uint64_t first = calls.CreateInstance(wrapper, business.url());
    // Handles start at 1 and keep counting across links: the next link's first instance gets 2.
    EXPECT_EQ(first, 1u);
    wrapper.SetUidAndToken(first, "uid-1", "token-1");
    EXPECT_EQ(wrapper.Start(first, "task-1", kGoodConfig), 0);
    EXPECT_TRUE(calls.WaitFor("success task-1"));
    EXPECT_TRUE(calls.WaitForStats(2));
    EXPECT_EQ(wrapper.Stop(first), 0);
    EXPECT_TRUE(calls.WaitFor("stop task-1 0 stopped"));
    // The exit line is checked straight after this call without waiting, so DestroyInstance
    // returns only after the host has exited.
    wrapper.DestroyInstance(first);
    EXPECT_TRUE(log.contains(L"RemoteSdkWrapper: enginehost.exe exited normally"));
    wrapper.MarkDisconnected();
    EXPECT_FALSE(wrapper.IsInitialized());

    ASSERT_TRUE(wrapper.Init(kEnginePipeName));
    // MarkDisconnected took the wrapper down, so this Init starts a second host process.
    EXPECT_EQ(log.count(L"createProcess filename"), 2u);
    const uint64_t second = calls.CreateInstance(wrapper, business.url());
    EXPECT_EQ(second, 2u);
    wrapper.DestroyInstance(second);
    EXPECT_EQ(log.count(L"RemoteSdkWrapper: enginehost.exe exited normally"), 2u);
    // The closing of a pipe the wrapper ended itself is told to nobody.
    EXPECT_THAT(calls.All(), Not(Contains(::testing::HasSubstr("pipe_"))));
}

TEST(RemoteSdkWrapperTest, CallsWhileTheLinkIsDownOnlyLog) {
    LogCapture log;
    // The host is missing and the connect wait is zero. The wrapper never comes up, so every call
    // below only logs.
    RemoteSdkWrapper wrapper(missingHost(0ms));
    Calls calls;
    // While down, CreateInstance returns 0 and Start and Stop return -1. DestroyInstance logs
    // nothing, so six calls give five lines, and the SetUidAndToken line leaves out the token.
    EXPECT_EQ(calls.CreateInstance(wrapper), 0u);
    EXPECT_EQ(wrapper.Start(4, "t-4", "{}"), -1);
    EXPECT_EQ(wrapper.Stop(4), -1);
    wrapper.SetUidAndToken(4, "u", "secret");
    wrapper.UpdateSign("[]");
    wrapper.DestroyInstance(4);
    const std::vector<std::wstring> expected = {
        L"RemoteSdkWrapper::CreateInstance called but wrapper not initialized",
        L"RemoteSdkWrapper::Start called but wrapper not initialized handle=4 taskId=t-4",
        L"RemoteSdkWrapper::Stop called but wrapper not initialized handle=4",
        L"RemoteSdkWrapper::SetUidAndToken called but wrapper not initialized handle=4",
        L"RemoteSdkWrapper::UpdateSign called but wrapper not initialized",
    };
    EXPECT_EQ(log.messages(), expected);
}

// An engine host that cannot connect fails Init at once: the connect wait,
// here as long as the tests' patience, bounds only a host that runs.
TEST(RemoteSdkWrapperTest, AnEngineHostThatIsMissingOrEndsAtOnceFailsWithoutTheWait) {
    struct Case {
        const char* name;
        RemoteSdkWrapper::Options options;
        const wchar_t* start;
        const wchar_t* told;
    };
    // Each case gives wrapper options, the start script for the scripted host, and the line that
    // Init must log.
    const Case cases[] = {
        {"missing", missingHost(kPatience), L"", L"RemoteSdkWrapper::Init could not start the engine host"},
        {"ends", scriptedHost(), L"exit", L"RemoteSdkWrapper::Init the engine host ended before it connected"},
    };
    for (const Case& c : cases) {
        ScopedStartScript script(c.start);
        LogCapture log;
        RemoteSdkWrapper wrapper(c.options);
        EXPECT_FALSE(wrapper.Init(kEnginePipeName)) << c.name;
        EXPECT_TRUE(log.contains(c.told)) << c.name;
        // Neither case may log a timeout or a forced termination. Init must notice the failed
        // start or the ended process instead of sitting out a connect wait as long as the
        // patience.
        EXPECT_FALSE(log.contains(L"timed out")) << c.name;
        EXPECT_FALSE(log.contains(L"terminating forcibly")) << c.name;
        EXPECT_FALSE(wrapper.IsInitialized()) << c.name;
    }
}

TEST(RemoteSdkWrapperTest, ARunningEngineHostThatDoesNotConnectFailsAfterTheWait) {
    // With the idle script the host runs but never connects, so Init fails only once the 50 ms
    // connect wait has passed.
    ScopedStartScript script(L"idle");
    LogCapture log;
    RemoteSdkWrapper::Options options = scriptedHost();
    options.connectWait = 50ms;
    options.exitWait = 0ms;
    RemoteSdkWrapper wrapper(options);
    EXPECT_FALSE(wrapper.Init(kEnginePipeName));
    EXPECT_TRUE(log.contains(L"RemoteSdkWrapper::Init timed out waiting for client to connect"));
    EXPECT_FALSE(wrapper.IsInitialized());
}

// A process of the user that opens the pipe before the engine host is turned away, and
// the start goes on with the host that comes after it.
TEST(RemoteSdkWrapperTest, AClientThatIsNotTheStartedEngineHostIsTurnedAwayAndTheStartGoesOn) {
    LogCapture log;
    RemoteSdkWrapper wrapper(scriptedHost());
    std::atomic<bool> done{false};
    std::atomic<bool> intruderConnected{false};
    // Tries to open the pipe every millisecond until Init returns. Once it gets in, it holds the
    // pipe open until done, so the wrapper has to turn it away while still starting.
    std::thread intruder([&] {
        const std::wstring path = utility::fullPipeName(kEnginePipeName);
        while (!done) {
            utility::UniqueHandle pipe(
                ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (pipe) {
                intruderConnected = true;
                while (!done)
                    ::Sleep(1);
                return;
            }
            ::Sleep(1);
        }
    });
    const bool started = wrapper.Init(kEnginePipeName);
    done = true;
    intruder.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(wrapper.IsInitialized());
    // The intruder can only open the pipe's one instance before the host does.
    if (intruderConnected) {
        // The refusal names the client's process id, which is this test's own id because the
        // intruder is a thread of it.
        EXPECT_TRUE(
            log.contains(L"RemoteSdkWrapper::Init refused client process " + std::to_wstring(::GetCurrentProcessId())));
    }
}

class ScriptedHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts with a live link to the scripted host and one instance.
        ASSERT_TRUE(wrapper_.Init(kEnginePipeName));
        handle_ = calls_.CreateInstance(wrapper_);
        // The host's own "Ready" may still be on its way: let it pass first.
        ASSERT_NO_FATAL_FAILURE(sendThroughHost(wrapper_, calls_, handle_, ReadyMessage()));
        // Drops what setup recorded, so each test sees only what its own messages cause.
        calls_.Clear();
    }

    void TearDown() override { wrapper_.DestroyInstance(handle_); }

    std::string withHandle(std::string message) const {
        const std::string placeholder = "HANDLE";
        // Replaces every "HANDLE" with the instance's handle. Searching again from the start
        // cannot loop, because a handle's digits never contain HANDLE.
        for (size_t at = message.find(placeholder); at != std::string::npos; at = message.find(placeholder))
            message.replace(at, placeholder.size(), std::to_string(handle_));
        return message;
    }

    RemoteSdkWrapper wrapper_{scriptedHost()};
    Calls calls_;
    uint64_t handle_ = 0;
};

TEST_F(ScriptedHostTest, MessagesAreReadByTheProtocolsRules) {
    struct Case {
        const char* message;
        std::vector<std::wstring> lines;
        std::vector<std::string> calls;
    };
    // Log lines are matched by prefix, so these two stand for any text that follows them.
    const std::wstring parseError = L"RemoteSdkWrapper::Init OnIpcData JSON parse error: ";
    const std::wstring failed = L"RemoteSdkWrapper::OnIpcData failed: ";
    // Ready needs a data member, even null. A message with no data, or one that is not JSON, gives
    // a parse error and a failure. A fractional delay is truncated (12.9 becomes 12) and true
    // reads as 1, but a string delay, a non-number handle or array data fails.
    const Case cases[] = {
        {R"({"data":null,"event":"Ready"})", {L"RemoteSdkWrapper::Init received READY from child"}, {}},
        {R"({"event":"Ready"})", {parseError, failed}, {}},
        {R"({"data":{"handle":HANDLE},"event":"CreateInstanceResult"})",
         {parseError, L"RemoteSdkWrapper::OnIpcData unhandled event=CreateInstanceResult"},
         {}},
        {"not json", {parseError, failed}, {}},
        {R"({"data":{},"event":"Bogus"})", {L"RemoteSdkWrapper::OnIpcData unhandled event=Bogus"}, {}},
        {R"({"data":{"delay":12.9,"handle":HANDLE,"stat":"s"},"event":"OnNetStat"})", {}, {"stat s 12"}},
        {R"({"data":{"delay":true,"handle":HANDLE,"stat":"s"},"event":"OnNetStat"})", {}, {"stat s 1"}},
        {R"({"data":{"delay":"12","handle":HANDLE,"stat":"s"},"event":"OnNetStat"})", {failed}, {}},
        {R"({"data":{"handle":true,"taskId":"t"},"event":"OnStartSuccess"})", {failed}, {}},
        {R"({"data":[],"event":"OnStartSuccess"})", {failed}, {}},
        {R"({"data":{"handle":HANDLE,"taskId":"t"},"event":"OnStartSuccess"})", {}, {"success t"}},
        {R"({"data":{"code":7,"handle":HANDLE,"msg":"m","taskId":"t"},"event":"OnStartFail"})", {}, {"fail t 7 m"}},
        {R"({"data":{"code":0,"handle":HANDLE,"msg":"m","taskId":"t"},"event":"OnStop"})", {}, {"stop t 0 m"}},
        // Another handle's events reach nobody, without a word.
        {R"({"data":{"code":0,"handle":999,"msg":"m","taskId":"t"},"event":"OnStop"})", {}, {}},
    };
    for (const Case& c : cases) {
        calls_.Clear();
        LogCapture log;
        const std::string message = withHandle(c.message);
        ASSERT_NO_FATAL_FAILURE(sendThroughHost(wrapper_, calls_, handle_, message));
        std::vector<std::wstring> lines;
        for (const std::wstring& line : log.messages()) {
            // Only what the wrapper says of received messages counts here.
            if (line.rfind(L"RemoteSdkWrapper::", 0) == 0 && line.find(L"UpdateSign size=") == std::wstring::npos)
                lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), c.lines.size()) << message << "\n" << ::testing::PrintToString(log.messages());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << message;
        std::vector<std::string> received = calls_.All();
        // The last record is the mark's log-file event that sendThroughHost waited for; what is
        // left is what the case's message caused.
        received.pop_back();  // the mark
        EXPECT_EQ(received, c.calls) << message;
    }
}

// Whether the refusal comes before or after "Start", the start fails once,
// with the task id of that start.
TEST_F(ScriptedHostTest, AnInstanceTheEngineCouldNotCreateFailsItsStartOnce) {
    // Each round sends two Starts and the refusal two or three times. Only one fail may be
    // reported in all: for task-1, with code -2.
    for (const bool refusedFirst : {true, false}) {
        Calls calls;
        const uint64_t handle = calls.CreateInstance(wrapper_);
        const std::string refused =
            SerializePipeMessage(pipe_event::kCreateInstanceResult, CreateInstanceResultData{handle, 0});
        if (refusedFirst) {
            ASSERT_NO_FATAL_FAILURE(sendThroughHost(wrapper_, calls, handle, refused));
            // A refusal before any Start reports nothing, so the mark is the only record.
            EXPECT_EQ(calls.All().size(), 1u);
        }
        // Start still returns 0 on a refused instance; the failure arrives through the fail
        // callback.
        EXPECT_EQ(wrapper_.Start(handle, "task-1", "{}"), 0);
        ASSERT_NO_FATAL_FAILURE(sendThroughHost(wrapper_, calls, handle, refused));
        EXPECT_EQ(wrapper_.Start(handle, "task-2", "{}"), 0);
        ASSERT_NO_FATAL_FAILURE(sendThroughHost(wrapper_, calls, handle, refused));
        const std::vector<std::string> all = calls.All();
        EXPECT_EQ(std::count(all.begin(), all.end(), "fail task-1 -2 create_instance_failed"), 1) << refusedFirst;
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& c) { return c.rfind("fail", 0) == 0; }),
                  1)
            << refusedFirst;
    }
}

// A signature list too large for the pipe fails the link as a broken pipe would: the
// running task hears its stop, and the wrapper is down until the next start.
TEST_F(ScriptedHostTest, ASignatureListOverThePipesLimitFailsTheLink) {
    LogCapture log;
    EXPECT_EQ(wrapper_.Start(handle_, "task-1", "{}"), 0);
    // A payload as long as the pipe's maximum message size is rejected by the pipe's write. That
    // is handled like a broken link: task-1 gets stop -1 pipe_failed and the wrapper goes down.
    wrapper_.UpdateSign(std::string(utility::NamedPipeIpc::kMaxMessageSize, 'x'));
    EXPECT_TRUE(log.contains(L"NamedPipeIpc::Write data size exceeds maximum"));
    EXPECT_TRUE(calls_.WaitFor("stop task-1 -1 pipe_failed"));
    EXPECT_FALSE(wrapper_.IsInitialized());
}

// A crash of the host is a failure of the pipe, unless a stop was asked for on
// this link; a stop on an earlier link does not count.
TEST(RemoteSdkWrapperTest, AHostCrashIsToldAsAPipeFailureOrAsTheClosingAskedFor) {
    struct Case {
        bool stopFirst;
        const char* told;
    };
    // With no Stop on this link the crash is told as -1 pipe_failed. With Stop(handle) first, the
    // same crash is told as 0 pipe_closed.
    const Case cases[] = {
        {false, "stop task-2 -1 pipe_failed"},
        {true, "stop task-2 0 pipe_closed"},
    };
    for (const Case& c : cases) {
        RemoteSdkWrapper wrapper(scriptedHost());
        Calls calls;
        ASSERT_TRUE(wrapper.Init(kEnginePipeName));
        // The first link starts, stops and tears down task-1. The second link's outcome shows that
        // this earlier Stop does not count.
        const uint64_t earlier = calls.CreateInstance(wrapper);
        EXPECT_EQ(wrapper.Start(earlier, "task-1", "{}"), 0);
        EXPECT_EQ(wrapper.Stop(earlier), 0);
        wrapper.DestroyInstance(earlier);
        wrapper.MarkDisconnected();

        ASSERT_TRUE(wrapper.Init(kEnginePipeName));
        const uint64_t handle = calls.CreateInstance(wrapper);
        EXPECT_EQ(wrapper.Start(handle, "task-2", "{}"), 0);
        if (c.stopFirst) {
            EXPECT_EQ(wrapper.Stop(handle), 0);
        }
        wrapper.UpdateSign("crash");
        EXPECT_TRUE(calls.WaitFor(c.told)) << c.told;
        // This thread's messages are pumped while waiting for the wrapper to go down; after that,
        // Stop returns -1.
        EXPECT_TRUE(PumpMessagesUntil([&] { return !wrapper.IsInitialized(); }));
        EXPECT_EQ(wrapper.Stop(handle), -1);
        const std::vector<std::string> all = calls.All();
        // The earlier link's Stop of task-1 left no stop record, and the crash is told exactly
        // once.
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& s) { return s.rfind("stop", 0) == 0; }),
                  1);
    }
}

TEST(RemoteSdkWrapperTest, AHostThatDoesNotEndIsTerminatedWithExitCode1) {
    TempFolder folder;
    const std::wstring pidFile = folder.file(L"pid.txt");
    // The scripted host writes its process id to this file. The variable is removed once Init has
    // started the host, so hosts started later do not use it.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TARNVEX_SCRIPTED_HOST_PID_FILE", pidFile.c_str()));
    RemoteSdkWrapper::Options options = scriptedHost();
    options.exitWait = 0ms;
    RemoteSdkWrapper wrapper(options);
    Calls calls;
    LogCapture log;
    ASSERT_TRUE(wrapper.Init(kEnginePipeName));
    ::SetEnvironmentVariableW(L"TARNVEX_SCRIPTED_HOST_PID_FILE", nullptr);
    const uint64_t handle = calls.CreateInstance(wrapper);
    // Once the mark after "hang" has come back, the host has taken the hang message before
    // DestroyInstance runs.
    ASSERT_NO_FATAL_FAILURE(sendThroughHost(wrapper, calls, handle, "hang"));
    const DWORD pid = std::stoul(tarnvex::test::ReadFileBytes(pidFile));
    // Opened before DestroyInstance, this handle keeps the process object readable, so its exit
    // code can be checked after the process ends.
    utility::UniqueHandle host(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    ASSERT_TRUE(host);

    wrapper.DestroyInstance(handle);
    // With an exit wait of 0 ms, the hung host is terminated at once, and its exit code must be 1.
    EXPECT_TRUE(log.contains(L"RemoteSdkWrapper: enginehost.exe did not exit within 0 ms, terminating forcibly"));
    ASSERT_EQ(::WaitForSingleObject(host.get(), static_cast<DWORD>(kPatience.count())), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ASSERT_TRUE(::GetExitCodeProcess(host.get(), &exitCode));
    EXPECT_EQ(exitCode, 1u);
}

}  // namespace
}  // namespace korvane
