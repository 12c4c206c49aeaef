// The cost of the engine link: round trips of "GetLogFileName" and its answer through
// NamedPipeIpc and enginehost.exe, against a raw message-mode pipe echo between this
// process and a child, with the same command text, in the same run. The engine host
// cannot echo raw messages, so the baseline's child is this program started again:
//   pipe_benchmark [round trips]
//   pipe_benchmark raw-echo <pipe name>     (the baseline's child)

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/engine_link/pipe_messages.h"
#include "foundation/files/ufile.h"
#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/enginehost/engine_host_session.h"
#include "tests/support/bench_timing.h"
#include "tests/support/latency_summary.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/programs/loopback_listener.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace korvane;
using tarnvex::test::ChildProcess;
using tarnvex::test::EngineHostSession;
using tarnvex::test::LatencySummary;

constexpr uint64_t kHandle = 1;
constexpr int kWarmUp = 50;
constexpr int kRounds = 10;
constexpr DWORD kBufferSize = 65536;
constexpr DWORD kConnectWaitMs = 20000;

// One side's round trip and what its measured rounds recorded. The two sides take
// turns, round by round, so that a change in the machine's load meets both alike.
class Side {
public:
    // roundTrip returns whether the expected answer came back.
    explicit Side(std::function<bool()> roundTrip) : roundTrip_(std::move(roundTrip)) {
        for (int i = 0; i < kWarmUp; ++i)
            roundTrip_();
    }

    void Round(int count) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const auto sent = Clock::now();
            if (!roundTrip_()) ++failed_;
            latencies_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        elapsed_ += Clock::now() - start;
    }

    LatencySummary Summary() const { return LatencySummary(latencies_, elapsed_); }
    int Failed() const { return failed_; }

private:
    std::function<bool()> roundTrip_;
    std::vector<double> latencies_;
    std::chrono::duration<double> elapsed_{0};
    int failed_ = 0;
};

std::string command() {
    return SerializePipeMessage(pipe_event::kGetLogFileName, InstanceHandleData{kHandle});
}

bool readMessage(HANDLE pipe, std::string& message) {
    message.resize(kBufferSize);
    DWORD count = 0;
    if (!::ReadFile(pipe, message.data(), kBufferSize, &count, nullptr)) return false;
    message.resize(count);
    return true;
}

bool writeMessage(HANDLE pipe, const std::string& message) {
    DWORD count = 0;
    return ::WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &count, nullptr) &&
           count == message.size();
}

// The engine host with one engine instance, ready for commands.
bool startEngineHost(EngineHostSession& session, const std::string& cacheDir, const std::string& serverUrl) {
    if (!session.process().started() || session.NextMessage() != ReadyMessage()) {
        std::fprintf(stderr, "enginehost.exe did not start and report Ready\n");
        return false;
    }
    session.Send(pipe_event::kCreateInstance, CreateInstanceData{kHandle, cacheDir, serverUrl, 3, "device-1"});
    if (!session.NextMessageOf(pipe_event::kCreateInstanceResult)) {
        std::fprintf(stderr, "enginehost.exe did not create the instance\n");
        return false;
    }
    return true;
}

// The server end of the baseline's pipe, with the echoing child connected.
utility::UniqueHandle connectRawEcho(std::unique_ptr<ChildProcess>& child) {
    const std::wstring name = L"tarnvex_pipe_benchmark_" + std::to_wstring(::GetCurrentProcessId());
    utility::UniqueHandle pipe(::CreateNamedPipeW(utility::fullPipeName(name).c_str(), PIPE_ACCESS_DUPLEX,
                                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, kBufferSize,
                                                  kBufferSize, 0, nullptr));
    if (!pipe) {
        std::fprintf(stderr, "CreateNamedPipeW failed: %lu\n", ::GetLastError());
        return pipe;
    }
    child = std::make_unique<ChildProcess>(utility::ufile::getExePath(), std::vector<std::wstring>{L"raw-echo", name});
    if (!::ConnectNamedPipe(pipe.get(), nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) {
        std::fprintf(stderr, "the echo child did not connect: %lu\n", ::GetLastError());
        pipe.reset();
    }
    return pipe;
}

int runEchoChild(const std::wstring& name) {
    utility::UniqueHandle pipe;
    for (DWORD waited = 0; !pipe && waited < kConnectWaitMs; waited += 20) {
        pipe.reset(::CreateFileW(utility::fullPipeName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
        if (!pipe) ::Sleep(20);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!pipe || !::SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) return 1;
    std::string message;
    while (readMessage(pipe.get(), message) && writeMessage(pipe.get(), message)) {
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"raw-echo") == 0) return runEchoChild(argv[2]);
    const int count = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 4000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: pipe_benchmark [round trips > 0]\n");
        return 2;
    }
    tarnvex::test::TempFolder cache;
    tarnvex::test::LoopbackListener listener;
    EngineHostSession session(utility::ufile::getExeDir() + L"enginehost.exe");
    if (!startEngineHost(session, utility::wideToUtf8(cache.path()), listener.url())) return 1;
    std::unique_ptr<ChildProcess> echoChild;
    utility::UniqueHandle rawPipe = connectRawEcho(echoChild);
    if (!rawPipe) return 1;

    const std::string message = command();
    Side engine([&] {
        if (!session.Send(message)) return false;
        const auto answer = session.NextMessage();
        return answer && ParsePipeMessage(*answer).event == pipe_event::kOnLogFileName;
    });
    std::string echoed;
    Side raw([&] {
        return writeMessage(rawPipe.get(), message) && readMessage(rawPipe.get(), echoed) && echoed == message;
    });
    const int perRound = std::max(1, count / kRounds);
    for (int round = 0; round < kRounds; ++round) {
        engine.Round(perRound);
        raw.Round(perRound);
    }
    session.Send(pipe_event::kDestroyInstance, InstanceHandleData{kHandle});
    rawPipe.reset();
    echoChild->WaitForExit(std::chrono::seconds(10));

    std::printf("%d round trips per side of a %zu-byte command in %d alternating rounds\n", perRound * kRounds,
                message.size(), kRounds);
    engine.Summary().Print("NamedPipeIpc+enginehost", "round trips");
    raw.Summary().Print("raw message pipe echo", "round trips");
    if (engine.Failed() || raw.Failed()) {
        std::printf("failed round trips: engine host %d, raw echo %d\n", engine.Failed(), raw.Failed());
        return 1;
    }
    tarnvex::test::PrintRatio("engine host / raw echo time per round trip",
                              raw.Summary().perSecond / engine.Summary().perSecond, tarnvex::test::Aim::AtMost, 1.50);
    return 0;
}
