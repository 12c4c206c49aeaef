/*
 * Drives NamedPipeIpc end to end against a helper process, named_pipe_peer.exe, started from the
 * test binary's folder in a mode that makes it echo, send one message, send raw bytes, idle,
 * release its channel or act as a server. The server side's callbacks run on the channel's own
 * thread and land in a Recorder, which the test thread waits on under a mutex with a 30-second
 * limit. Each test uses a pipe name unique to this process and call, and checks callback order,
 * LastError codes and the peer's exit code. Client-side failures are provoked in this process,
 * where the log names their cause.
 */
#include "foundation/ipc/named_pipe_ipc.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/foundation/ipc/named_pipe_peer.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/pipe_client.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/wait_helpers.h"

namespace {

using namespace std::chrono_literals;
using tarnvex::test::ChildProcess;
using tarnvex::test::LogCapture;
using utility::NamedPipeIpc;
namespace pipe_peer = tarnvex::test::pipe_peer;

// Upper bound on every wait for a message or event; reaching it fails the test instead of hanging
// it.
constexpr auto kLimit = 30s;

// Process id plus a counter keeps names apart across tests and across test processes running at
// once: process 4120's third call gives tarnvex_channel_test_4120_3.
std::wstring uniquePipeName() {
    static std::atomic<int> counter{0};
    return L"tarnvex_channel_test_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
}

// Deterministic, non-constant bytes that repeat every 251 positions: byte 0 is 7, byte 1 is 38,
// byte 8 is 255 % 251 = 4.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

// What one end of a channel reported, in order.
struct Recorder {
    // Guards both containers, since callbacks write from the channel thread while the test thread
    // reads.
    std::mutex mutex;
    std::condition_variable changed;
    // Messages are taken off the front as the test consumes them. Events are kept, so a wait can
    // find one that already happened.
    std::deque<std::string> messages;
    std::vector<std::string> events;

    NamedPipeIpc::DataCallback onData() {
        return [this](const std::string& message) { add([&] { messages.push_back(message); }); };
    }
    // name must outlive the callback; every caller passes a string literal.
    std::function<void()> onEvent(const char* name) {
        return [this, name] { add([&] { events.emplace_back(name); }); };
    }
    // The connection id passed in is ignored.
    NamedPipeIpc::ConnectedCallback onConnected() {
        return [this](uint64_t) { add([&] { events.emplace_back("connected"); }); };
    }

    // Every callback change goes through here so that it is made under the lock and wakes all
    // waiters.
    template <typename Change>
    void add(Change change) {
        std::lock_guard<std::mutex> lock(mutex);
        change();
        changed.notify_all();
    }

    // Returns nullopt when no message comes within kLimit.
    std::optional<std::string> nextMessage() {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, kLimit, [&] { return !messages.empty(); })) return std::nullopt;
        std::string message = std::move(messages.front());
        messages.pop_front();
        return message;
    }

    // Returns true at once if the event was recorded earlier, and false after kLimit.
    bool waitForEvent(const std::string& name) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kLimit,
                                [&] { return std::find(events.begin(), events.end(), name) != events.end(); });
    }

    // A copy taken under the lock, so later callbacks do not change it.
    std::vector<std::string> eventsSoFar() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

class NamedPipeChannelTest : public ::testing::Test {
protected:
    // Callbacks feed server_. acceptClient, when given, is asked about each connecting client's
    // process id.
    std::shared_ptr<NamedPipeIpc> startServer(NamedPipeIpc::ClientCheck acceptClient = {}) {
        return NamedPipeIpc::CreateServer(name_, server_.onData(), server_.onEvent("failed"), server_.onEvent("closed"),
                                          server_.onConnected(), std::move(acceptClient));
    }

    // A start failure is recorded, but the peer is still returned, and the test then fails on its
    // first wait or exit check.
    std::unique_ptr<ChildProcess> startPeer(const std::wstring& mode, std::vector<std::wstring> extra = {}) {
        std::vector<std::wstring> arguments{mode, name_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        auto peer = std::make_unique<ChildProcess>(utility::ufile::getExeDir() + L"named_pipe_peer.exe", arguments);
        EXPECT_TRUE(peer->started()) << "error " << peer->startError();
        return peer;
    }

    // Connects from this process, which started no server: the failure reaches onFailed alone
    // before the call returns, and the log names its cause.
    void expectClientFails(const std::wstring& cause) {
        LogCapture log;
        Recorder client;
        auto channel =
            NamedPipeIpc::ConnectClient(name_, client.onData(), client.onEvent("failed"), client.onEvent("closed"));
        // The failure callback has already run by the time ConnectClient returns nullptr, so
        // eventsSoFar needs no wait.
        EXPECT_EQ(channel, nullptr);
        EXPECT_THAT(client.eventsSoFar(), ::testing::ElementsAre("failed"));
        EXPECT_TRUE(log.contains(cause)) << "no log line names the cause";
    }

    // Built before server_ and used by every channel and peer of the test.
    const std::wstring name_ = uniquePipeName();
    Recorder server_;
};

TEST(FullPipeNameTest, PrefixIsAddedOnlyWhenMissing) {
    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"korvane_remote_sdk_pipe", L"\\\\.\\pipe\\korvane_remote_sdk_pipe"},
        {L"\\\\.\\pipe\\already", L"\\\\.\\pipe\\already"},
        {L"pipe\\nested", L"\\\\.\\pipe\\pipe\\nested"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utility::fullPipeName(c.name), c.expected) << c.name;
}

// An empty name is refused before any callback is needed, so null callbacks are accepted here.
TEST(NamedPipeFactoryTest, EmptyNameGivesNoChannel) {
    EXPECT_EQ(NamedPipeIpc::CreateServer(L"", nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(NamedPipeIpc::ConnectClient(L"", nullptr, nullptr, nullptr), nullptr);
}

// Sizes straddle 64 KiB and end at the largest allowed message. Each echo must come back with the
// same length and bytes.
TEST_F(NamedPipeChannelTest, MessagesOfEverySizeArriveWholeInBothDirections) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"echo");
    ASSERT_TRUE(server_.waitForEvent("connected"));

    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{64 * 1024}, std::size_t{64 * 1024 + 1},
                             NamedPipeIpc::kMaxMessageSize}) {
        const std::string message = patterned(size);
        ASSERT_TRUE(server->Write(message)) << size;
        std::optional<std::string> echoed = server_.nextMessage();
        ASSERT_TRUE(echoed.has_value()) << size;
        EXPECT_EQ(echoed->size(), size);
        EXPECT_TRUE(*echoed == message) << size;
    }
    // After Close, the echo peer exits with the code it uses once it has seen the remote close
    // reported.
    server->Close();
    EXPECT_EQ(peer->WaitForExit(), pipe_peer::kRemoteCloseReported);
}

TEST_F(NamedPipeChannelTest, WritesFromSeveralThreadsArriveWholeAndInEachThreadsOrder) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"echo");
    ASSERT_TRUE(server_.waitForEvent("connected"));

    // 100 messages in all: four threads of 25.
    constexpr int kThreads = 4;
    constexpr int kMessagesEach = 25;
    // "thread/index/" and more than one read's worth of bytes, so that pieces of
    // two messages that got mixed would show.
    const auto message = [](int thread, int index) {
        // Every message has its own length. For example, thread 2, index 5 carries 70000 + 194 + 5
        // = 70199 patterned bytes after its prefix.
        return std::to_string(thread) + "/" + std::to_string(index) + "/" + patterned(70000 + thread * 97 + index);
    };
    std::atomic<int> failedWrites{0};
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([&, thread] {
            for (int index = 0; index < kMessagesEach; ++index) {
                if (!server->Write(message(thread, index))) ++failedWrites;
            }
        });
    }
    // All writes finish before any echo is checked; the recorder queues the echoes meanwhile.
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failedWrites, 0);

    // Next index expected from each thread. Order across threads is free; order within a thread is
    // not.
    int next[kThreads] = {};
    // One echo is expected per successful write, which is 100 when none failed.
    for (int received = 0; received < kThreads * kMessagesEach - failedWrites; ++received) {
        std::optional<std::string> echoed = server_.nextMessage();
        ASSERT_TRUE(echoed.has_value()) << received;
        int thread = -1;
        int index = -1;
        // The "thread/index/" prefix is parsed back to find which sender and position the echo
        // belongs to.
        ASSERT_EQ(std::sscanf(echoed->c_str(), "%d/%d/", &thread, &index), 2) << received;
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << received;
        EXPECT_EQ(index, next[thread]) << "thread " << thread;
        EXPECT_TRUE(*echoed == message(thread, index)) << "thread " << thread << " message " << index;
        next[thread] = index + 1;
    }
    server->Close();
    EXPECT_EQ(peer->WaitForExit(), pipe_peer::kRemoteCloseReported);
}

// The writer's refusal is a failure the owner hears; the reader is not ended by it.
TEST_F(NamedPipeChannelTest, OversizedWriteFailsWithItsCodeAndTheReaderGoesOn) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"echo");
    ASSERT_TRUE(server_.waitForEvent("connected"));

    // One byte over the limit.
    EXPECT_FALSE(server->Write(std::string(NamedPipeIpc::kMaxMessageSize + 1, 'x')));
    EXPECT_EQ(server->LastError(), NamedPipeIpc::Error::MessageTooLarge);
    // The refusal fires onFailed but not onClosed, and the connection stays up.
    EXPECT_THAT(server_.eventsSoFar(), ::testing::ElementsAre("connected", "failed"));

    ASSERT_TRUE(server->Write("still there"));
    EXPECT_EQ(server_.nextMessage(), "still there");
}

// The raw-send peer is given one byte over the limit as its size. The server reports failed, then
// closed, and passes no message on.
TEST_F(NamedPipeChannelTest, OversizedIncomingMessageEndsTheConnection) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"raw-send", {std::to_wstring(NamedPipeIpc::kMaxMessageSize + 1)});

    ASSERT_TRUE(server_.waitForEvent("closed"));
    EXPECT_THAT(server_.eventsSoFar(), ::testing::ElementsAre("connected", "failed", "closed"));
    EXPECT_EQ(server->LastError(), NamedPipeIpc::Error::MessageTooLarge);
    EXPECT_TRUE(server_.messages.empty());
}

// The hello peer sends one message and exits. Its departure shows as onFailed with RemoteClosed,
// then onClosed, and writes fail from then on.
TEST_F(NamedPipeChannelTest, RemoteCloseReportsFailureThenClosure) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"hello");

    EXPECT_EQ(server_.nextMessage(), "hello");
    ASSERT_TRUE(server_.waitForEvent("closed"));
    EXPECT_THAT(server_.eventsSoFar(), ::testing::ElementsAre("connected", "failed", "closed"));
    EXPECT_EQ(server->LastError(), NamedPipeIpc::Error::RemoteClosed);
    EXPECT_FALSE(server->Write("nobody reads this"));
}

// Close may be called twice. The closing side gets no callback of its own and refuses later
// writes.
TEST_F(NamedPipeChannelTest, CloseCallsNoCallbackHereAndReportsRemoteCloseThere) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"echo");
    ASSERT_TRUE(server_.waitForEvent("connected"));

    ASSERT_TRUE(server->Write("last words"));
    server->Close();
    server->Close();

    // The echo peer ends only after it saw onFailed and then onClosed.
    EXPECT_EQ(peer->WaitForExit(), pipe_peer::kRemoteCloseReported);
    EXPECT_THAT(server_.eventsSoFar(), ::testing::ElementsAre("connected"));
    EXPECT_FALSE(server->Write("after close"));
}

// The owner may close the channel and let go of it from any of its callbacks,
// which run on the channel's own thread.
TEST(NamedPipeReleaseTest, CloseAndTheLastReleaseFromInsideAServerCallback) {
    // Runs once for each callback the release happens in.
    for (const std::string where : {"connected", "data", "failed"}) {
        SCOPED_TRACE(where);
        const std::wstring name = uniquePipeName();
        std::mutex mutex;
        std::shared_ptr<NamedPipeIpc> server;
        std::vector<std::string> events;
        tarnvex::test::Signal released;
        // Records each event. At the chosen one, it takes the channel out of the shared slot under
        // the lock, then closes it and drops the last reference outside the lock, on the channel's
        // own thread.
        const auto reached = [&](const std::string& event) {
            std::shared_ptr<NamedPipeIpc> last;
            {
                std::lock_guard<std::mutex> lock(mutex);
                events.push_back(event);
                // Events other than the chosen one only record themselves.
                if (event != where) return;
                last = std::move(server);
            }
            last->Close();
            last.reset();
            released.Set();
        };
        {
            // Held while the channel is handed over, so that no callback finds it missing.
            std::lock_guard<std::mutex> lock(mutex);
            server = NamedPipeIpc::CreateServer(
                name, [&](const std::string&) { reached("data"); }, [&] { reached("failed"); },
                [&] { reached("closed"); }, [&](uint64_t) { reached("connected"); });
            ASSERT_NE(server, nullptr);
        }
        // Writes one message and ends: connected, data, failed, closed.
        ChildProcess peer(utility::ufile::getExeDir() + L"named_pipe_peer.exe", {L"hello", name});
        ASSERT_TRUE(peer.started()) << "error " << peer.startError();
        ASSERT_TRUE(released.Wait());
        // A client whose server let go at once may fail to set its pipe up; it ends either way.
        EXPECT_TRUE(peer.WaitForExit().has_value());
        // The chosen event must be the last one recorded, which shows that no callback followed
        // the release.
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(events.back(), where) << "a callback ran after Close";
    }
}

// The peer lets go of its channel from inside its data callback and exits with kReleased; the
// server sees that as a remote close.
TEST_F(NamedPipeChannelTest, CloseAndTheLastReleaseFromInsideAClientCallback) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"release-on-data");
    ASSERT_TRUE(server_.waitForEvent("connected"));
    ASSERT_TRUE(server->Write("let go"));
    EXPECT_EQ(peer->WaitForExit(), pipe_peer::kReleased);
    ASSERT_TRUE(server_.waitForEvent("closed"));
    EXPECT_THAT(server_.eventsSoFar(), ::testing::ElementsAre("connected", "failed", "closed"));
}

// With no client ever connected, Close reports nothing.
TEST_F(NamedPipeChannelTest, CloseWhileWaitingForAClientCallsNothing) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    server->Close();
    EXPECT_TRUE(server_.eventsSoFar().empty());
}

// The raw-idle peer connects and never reads, so the written message is still unread when Close
// runs.
TEST_F(NamedPipeChannelTest, CloseDoesNotWaitForAClientThatStoppedReading) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto peer = startPeer(L"raw-idle", {L"600000"});
    ASSERT_TRUE(server_.waitForEvent("connected"));
    ASSERT_TRUE(server->Write("never read"));

    server->Close();  // returns after the bounded flush; a hang here fails the test by its time-out
    EXPECT_THAT(server_.eventsSoFar(), ::testing::ElementsAre("connected"));
}

// CreateServer hands back a channel even when the name is taken. The refusal arrives later, on the
// channel's thread, as onFailed with PipeCreateFailed.
TEST_F(NamedPipeChannelTest, SecondServerOfTheSameNameIsRefused) {
    auto first = startServer();
    ASSERT_NE(first, nullptr);
    // The pipe is created on the listener thread; the squatter must come after it.
    ASSERT_TRUE(tarnvex::test::WaitUntilPipeExists(name_));
    Recorder squatter;
    auto second = NamedPipeIpc::CreateServer(name_, squatter.onData(), squatter.onEvent("failed"),
                                             squatter.onEvent("closed"), squatter.onConnected());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(squatter.waitForEvent("failed"));
    EXPECT_EQ(second->LastError(), NamedPipeIpc::Error::PipeCreateFailed);
}

// While the first echo peer is connected, a second cannot open the pipe and exits with
// kConnectFailed; the first connection carries on.
TEST_F(NamedPipeChannelTest, SecondClientCannotConnect) {
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    auto first = startPeer(L"echo");
    ASSERT_TRUE(server_.waitForEvent("connected"));

    auto second = startPeer(L"echo");
    EXPECT_EQ(second->WaitForExit(), pipe_peer::kConnectFailed);

    ASSERT_TRUE(server->Write("first only"));
    EXPECT_EQ(server_.nextMessage(), "first only");
}

// A process that opens the pipe before the expected one is turned away, and the server
// goes on waiting: a stranger that comes first cannot end the start it raced.
TEST_F(NamedPipeChannelTest, ServerTurnsAwayAClientItDoesNotExpectAndWaitsForTheNext) {
    std::atomic<unsigned long> turnedAway{0};
    std::atomic<int> asked{0};
    // Refuses the first client, recording its process id, and accepts every later one.
    auto server = startServer([&](unsigned long clientProcessId) {
        if (++asked > 1) return true;
        turnedAway = clientProcessId;
        return false;
    });
    ASSERT_NE(server, nullptr);
    auto first = startPeer(L"echo");
    EXPECT_TRUE(first->WaitForExit().has_value());
    EXPECT_EQ(turnedAway.load(), first->id());
    EXPECT_EQ(server->LastError(), NamedPipeIpc::Error::PeerRejected);
    // A turned-away client produces no callback at all, only the PeerRejected code.
    EXPECT_TRUE(server_.eventsSoFar().empty());

    auto second = startPeer(L"echo");
    ASSERT_TRUE(server_.waitForEvent("connected"));
    // Asked exactly twice: once for each peer.
    EXPECT_EQ(asked.load(), 2);
    ASSERT_TRUE(server->Write("the expected one"));
    EXPECT_EQ(server_.nextMessage(), "the expected one");
}

// The pipe belongs to a peer this test process started, so its owner is this process's child, not
// its parent, and the client refuses it.
TEST_F(NamedPipeChannelTest, ClientRefusesAServerThatIsNotItsParent) {
    auto foreignServer = startPeer(L"server", {L"600000"});
    ASSERT_TRUE(tarnvex::test::WaitUntilPipeExists(name_));
    expectClientFails(L"is not the parent process");
}

// The engine host connects once, after a pause that gives its server's listener time to
// make the pipe: a pipe that is missing then is not waited for.
TEST_F(NamedPipeChannelTest, ClientFailsAtOnceWhenThereIsNoPipe) {
    // err=2 is ERROR_FILE_NOT_FOUND, the open's result when no pipe of that name exists.
    expectClientFails(L"NamedPipeIpc::CreateFileW failed err=2");
}

// Every attempt at the pipe, counted where the client opens it: a missing pipe is tried
// once, a busy one again each time it is free.
TEST_F(NamedPipeChannelTest, AMissingPipeIsTriedOnceAndABusyOneAgainOnceFree) {
    // A server waiting for its client, so that the wait for a busy pipe ends at once; the
    // scripted attempts never reach it.
    auto server = startServer();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(tarnvex::test::WaitUntilPipeExists(name_));
    // Each case scripts the errors of the first opens, and every open after them finds the pipe
    // missing, so n busy replies give n + 1 attempts.
    const struct {
        const char* what;
        std::vector<DWORD> errors;  // of the attempts in turn; missing past them
        size_t attempts;
    } cases[] = {
        {"missing", {}, 1},
        {"busy, then missing", {ERROR_PIPE_BUSY}, 2},
        {"busy twice, then missing", {ERROR_PIPE_BUSY, ERROR_PIPE_BUSY}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stands in for the client's pipe opens for this scope and records the pipe name of each
        // attempt.
        const tarnvex::test::ScriptedPipeOpens opens(c.errors);
        expectClientFails(L"NamedPipeIpc::CreateFileW failed err=2");
        EXPECT_EQ(opens.attempts(), std::vector<std::wstring>(c.attempts, utility::fullPipeName(name_)));
    }
    // None of the scripted attempts reached the real server, so it reported nothing.
    EXPECT_TRUE(server_.eventsSoFar().empty());
}

}  // namespace
