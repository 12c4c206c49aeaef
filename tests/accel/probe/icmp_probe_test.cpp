// Latency probing through a scripted network, and for real against 127.0.0.1 only.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

// After iphlpapi.h, which brings the types it uses.
#include <icmpapi.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accel/probe/icmp_probe_manager.h"
#include "accel/probe/ipv4_address.h"
#include "accel/probe/nearest_router.h"
#include "foundation/strings/strings.h"
#include "foundation/task/thread_pool.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/patience.h"
#include "tests/support/wait_helpers.h"

namespace tarnvex {
namespace {

using test::LogCapture;
using test::PumpMessagesUntil;
using ::testing::ElementsAre;

// Returns the value in ParseIpv4Address's byte order, which Ipv4AddressTest shows to be network
// order.
uint32_t Ip(const wchar_t* text) {
    return ParseIpv4Address(text);
}

// What one echo gives: a reply count with the first reply, or the system's error.
struct Outcome {
    // The number of replies Echo returns; 1 makes the scripted echo write one ICMP_ECHO_REPLY into
    // the caller's buffer.
    uint32_t count = 0;
    uint32_t error = 0;
    // Written into the reply's Address, and only when count is above zero.
    const wchar_t* from = L"";
    uint32_t status = 0;
};

// One reply and no error; status 0 unless a test passes another.
Outcome Reply(const wchar_t* from, uint32_t status = 0) {
    return Outcome{1, 0, from, status};
}

// Zero replies, so only the error reaches the caller and the reply buffer is not written.
Outcome NoReply(uint32_t error) {
    return Outcome{0, error, L"", 0};
}

// A copy of each request the network was asked to echo, taken under the lock, so tests can check
// TTL, payload, timeout and buffer size afterwards.
struct SentEcho {
    uint32_t source;
    uint32_t destination;
    std::string data;
    int ttl;
    uint32_t timeoutMs;
    // The repliesSize the caller passed, not the size of the reply written.
    uint32_t bufferSize;
};

// A network that answers the trace by TTL at once and each probe echo with the next
// outcome a test queued, waiting for one when none is queued. Ticks advance 7 ms a
// reading. Any thread.
class ScriptedNetwork : public IcmpPort {
public:
    class Channel : public IcmpChannel {
    public:
        // Keeps a reference, so the network must outlive every channel it opened.
        explicit Channel(ScriptedNetwork& network) : network_(network) {}
        uint32_t Echo(const EchoRequest& request, void* replies, uint32_t repliesSize, uint32_t& error) override {
            return network_.echo(request, replies, repliesSize, error);
        }

    private:
        ScriptedNetwork& network_;
    };

    // Counts every attempt, failed ones too, which lets tests count probe phases through Opens.
    std::unique_ptr<IcmpChannel> Open(uint32_t& error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++opens_;
        error = openError;
        if (error != 0) return nullptr;
        return std::make_unique<Channel>(*this);
    }
    // Ignores the destination. A nonzero routeError comes back with nextHop 0; otherwise nextHop
    // is bestRoute parsed.
    uint32_t BestRoute(uint32_t, uint32_t& nextHop) override {
        nextHop = routeError == 0 ? Ip(bestRoute.c_str()) : 0;
        return routeError;
    }
    // Each reading adds 7 to a counter that starts at 1000. A caller that reads the clock before
    // and after one echo sees 7 ms, the rttMs the tests expect.
    uint64_t TickCountMs() override { return ticks_ += 7; }
    // Fixed, so every echo's source can be checked against 192.168.1.20.
    std::wstring LocalAddress() override { return L"192.168.1.20"; }

    // Wakes any probe echo blocked in echo(), which then takes this outcome.
    void Queue(Outcome outcome) {
        std::lock_guard<std::mutex> lock(mutex_);
        probes_.push_back(outcome);
        changed_.notify_all();
    }
    // Lets a waiting echo and every later one fail at once.
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // Returns a copy, so callers may read it while the worker keeps echoing.
    std::vector<SentEcho> Sent() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    int Opens() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return opens_;
    }

    std::map<int, Outcome> trace;  // by TTL; a missing TTL gets no reply
    // The next hop the discovery falls back to when no trace hop qualifies; the "no hop answers"
    // case finds it with hop -1.
    std::wstring bestRoute = L"172.16.0.1";
    uint32_t routeError = 0;
    // Atomic because tests change it while the worker may be inside Open.
    std::atomic<uint32_t> openError{0};

private:
    // Trace echoes are told apart by payload size: 23 is "NearestRouterDiscovery", 22 characters
    // plus its null. Any other size counts as a probe and waits on the queue.
    static constexpr uint16_t kTraceSize = 23;

    // Records the request, then picks an outcome under the lock. A trace echo is answered at once
    // by TTL, while a probe echo blocks until an outcome is queued or Close is called. The reply
    // is written outside the lock.
    uint32_t echo(const EchoRequest& request, void* replies, uint32_t repliesSize, uint32_t& error) {
        // The outcome when the trace has no entry for this TTL, or when Close ends the wait with
        // the queue empty.
        Outcome outcome = NoReply(11010);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            sent_.push_back(SentEcho{request.source, request.destination,
                                     std::string(static_cast<const char*>(request.data), request.size), request.ttl,
                                     request.timeoutMs, repliesSize});
            if (request.size == kTraceSize) {
                const auto found = trace.find(request.ttl);
                if (found != trace.end()) outcome = found->second;
            } else {
                changed_.wait(lock, [this] { return closed_ || !probes_.empty(); });
                if (!probes_.empty()) {
                    outcome = probes_.front();
                    probes_.pop_front();
                }
            }
        }
        error = outcome.error;
        if (outcome.count > 0) {
            // Zero-initialised, so every field besides Address and Status reads 0.
            ICMP_ECHO_REPLY reply{};
            reply.Address = Ip(outcome.from);
            reply.Status = outcome.status;
            // repliesSize is not consulted, so callers must pass room for at least one
            // ICMP_ECHO_REPLY.
            std::memcpy(replies, &reply, sizeof(reply));
        }
        return outcome.count;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Outcome> probes_;
    std::vector<SentEcho> sent_;
    bool closed_ = false;
    int opens_ = 0;
    // Starts at 1000, which is why the tests expect every timestampMs above 1000.
    std::atomic<uint64_t> ticks_{1000};
};

// Results a callback received, kept beyond the callback's own life.
class Received {
public:
    // The lambda holds its own share of the state, so it can still record after this Received
    // object is gone.
    IcmpProbeManager::Callback Callback() {
        return [state = state_](const ProbeResult& result) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->results.push_back(result);
        };
    }
    std::vector<ProbeResult> All() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->results;
    }
    // Pumps messages until at least count results have arrived and returns what PumpMessagesUntil
    // reports.
    bool WaitFor(size_t count) const {
        return PumpMessagesUntil([this, count] { return All().size() >= count; });
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<ProbeResult> results;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class IcmpProbeTest : public ::testing::Test {
protected:
    // The trace finds 192.168.1.1 at TTL 1; the target answers at TTL 2.
    IcmpProbeTest() { network_->trace = {{1, Reply(L"192.168.1.1", 11013)}, {2, Reply(L"203.0.113.5")}}; }

    // The manager goes first. Close then releases any probe echo still blocked waiting for an
    // outcome that no test will queue, so the worker can finish.
    void TearDown() override {
        manager_.reset();
        network_->Close();
        // The worker has ended once a task queued behind it runs.
        test::Signal ended;
        ThreadPool::Shared().PostPrivate(workerKey_, [&ended] { ended.Set(); });
        EXPECT_TRUE(ended.Wait());
    }

    // Keeps only echoes that carry the prober's payload, dropping the trace's echoes.
    std::vector<SentEcho> ProbeEchoes() const {
        std::vector<SentEcho> probes;
        for (const SentEcho& echo : network_->Sent())
            if (echo.data == "vostrel_ping") probes.push_back(echo);
        return probes;
    }

    LogCapture log_;
    // Shared, because Options takes the port as a shared_ptr and the test keeps changing it while
    // the manager runs.
    std::shared_ptr<ScriptedNetwork> network_ = std::make_shared<ScriptedNetwork>();
    // A worker of its own: one that a failed test left behind holds up no other.
    const std::wstring workerKey_ =
        L"IcmpProbeTest_" + utility::utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // No wait between echoes: each echo waits for the outcome a test queues instead.
    std::unique_ptr<IcmpProbeManager> manager_ = std::make_unique<IcmpProbeManager>(
        IcmpProbeManager::Options{network_, L"203.0.113.5", workerKey_, std::chrono::milliseconds(0)});
};

TEST(Ipv4AddressTest, ParsesAndClassifiesDottedText) {
    const struct {
        const wchar_t* text;
        bool parses;
        bool isPrivate;
    } cases[] = {
        {L"10.0.0.1", true, true},     {L"172.16.0.1", true, true},  {L"172.31.255.255", true, true},
        {L"172.32.0.1", true, false},  {L"172.15.0.1", true, false}, {L"192.168.1.1", true, true},
        {L"192.169.1.1", true, false}, {L"169.254.3.4", true, true}, {L"169.253.1.1", true, false},
        {L"8.8.8.8", true, false},     {L"127.0.0.1", true, false},  {L"255.255.255.255", false, false},
        {L"", false, false},           {L"10.0.0", false, false},    {L"not an address", false, false},
        {L"10.0.0.256", false, false}, {L" 10.0.0.1", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIpv4Address(c.text) != INADDR_NONE, c.parses) << c.text;
        EXPECT_EQ(IsPrivateIpv4Address(c.text), c.isPrivate) << c.text;
    }
    EXPECT_EQ(ParseIpv4Address(L"1.2.3.4"), ::htonl(0x01020304u));
    EXPECT_EQ(FormatIpv4Address(::htonl(0x0A000001u)), L"10.0.0.1");
}

TEST(NearestRouterTest, TheLastPrivateHopWinsElseTheBestRoute) {
    struct Case {
        const char* what;
        std::map<int, Outcome> trace;
        std::wstring target;
        uint32_t openError;
        uint32_t routeError;
        std::wstring found;
        std::wstring line;
        size_t echoes;
    };
    const Case cases[] = {
        {"private hops, then public ones, then the target",
         {{1, Reply(L"192.168.1.1", 11013)},
          {2, Reply(L"10.0.0.1", 11013)},
          {3, Reply(L"8.8.4.4", 11013)},
          {4, Reply(L"203.0.113.5")}},
         L"203.0.113.5",
         0,
         0,
         L"10.0.0.1",
         L"DoNearestRouterDiscovery found: 10.0.0.1 (hop 2)",
         4},
        {"no hop answers",
         {},
         L"203.0.113.5",
         0,
         0,
         L"172.16.0.1",
         L"DoNearestRouterDiscovery found: 172.16.0.1 (hop -1)",
         8},
        {"no hop and no route",
         {},
         L"203.0.113.5",
         0,
         1168,
         L"",
         L"DoNearestRouterDiscovery failed to find any route",
         8},
        {"a target that is no address", {}, L"not an address", 0, 0, L"", L"Invalid target IP: not an address", 0},
        {"no ICMP handle", {}, L"203.0.113.5", 5, 0, L"", L"IcmpCreateFile failed: 5", 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // Each case gets a fresh network and log, so echo counts and log lines are its own.
        ScriptedNetwork network;
        network.trace = c.trace;
        network.openError = c.openError;
        network.routeError = c.routeError;
        EXPECT_EQ(DoNearestRouterDiscovery(network, c.target), c.found) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what << "\n" << ::testing::PrintToString(log.messages());
        const std::vector<SentEcho> sent = network.Sent();
        // ASSERT stops this case at a wrong count, before the loop could index past the echoes
        // sent.
        ASSERT_EQ(sent.size(), c.echoes) << c.what;
        for (size_t i = 0; i < sent.size(); ++i) {
            // TTLs run 1, 2, 3 and so on without gaps. Every trace echo uses the 500 ms timeout,
            // the local source and the target as destination.
            EXPECT_EQ(sent[i].ttl, static_cast<int>(i + 1)) << c.what;
            EXPECT_EQ(sent[i].data, std::string("NearestRouterDiscovery", 23)) << c.what;
            EXPECT_EQ(sent[i].timeoutMs, 500u) << c.what;
            EXPECT_EQ(sent[i].source, Ip(L"192.168.1.20")) << c.what;
            EXPECT_EQ(sent[i].destination, Ip(c.target.c_str())) << c.what;
            EXPECT_EQ(sent[i].bufferSize, ReplyBufferSize(23)) << c.what;
        }
    }
    // The route lookup on its own returns an empty string and logs the system error.
    ScriptedNetwork network;
    network.routeError = 1168;
    LogCapture log;
    EXPECT_EQ(GetBestRouteNextHop(network, L"203.0.113.5"), L"");
    EXPECT_TRUE(log.contains(L"GetBestRoute failed: 1168"));
}

// Each echo is judged by its own reply: the buffer is cleared before it, and a reply
// reporting a failure is a failed echo.
TEST_F(IcmpProbeTest, EchoesToTheNearestRouterGiveEachStatus) {
    Received received;
    manager_->StartGlobalProbe(received.Callback());
    const Outcome outcomes[] = {
        Reply(L"192.168.1.1"), NoReply(11010), NoReply(11003), NoReply(1231), Reply(L"10.9.9.9", 11005),
    };
    for (const Outcome& outcome : outcomes)
        network_->Queue(outcome);
    ASSERT_TRUE(received.WaitFor(5));

    // A reply gives status 1 and the 7 ms tick step. The no-reply errors 11010 and 11003 give
    // status 3, while 1231 and a reply whose status is nonzero give status 4. Failed echoes report
    // 2000 ms, the probe timeout. The responder stays the router unless a reply names another
    // address.
    const struct {
        bool ok;
        int32_t status;
        uint32_t errorCode;
        uint64_t rttMs;
        const wchar_t* responder;
    } expected[] = {
        {true, 1, 0, 7, L"192.168.1.1"},         {false, 3, 11010, 2000, L"192.168.1.1"},
        {false, 3, 11003, 2000, L"192.168.1.1"}, {false, 4, 1231, 2000, L"192.168.1.1"},
        {false, 4, 11005, 2000, L"10.9.9.9"},
    };
    const std::vector<ProbeResult> results = received.All();
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(results[i].ok, expected[i].ok) << i;
        EXPECT_EQ(results[i].status, expected[i].status) << i;
        EXPECT_EQ(results[i].errorCode, expected[i].errorCode) << i;
        EXPECT_EQ(results[i].rttMs, expected[i].rttMs) << i;
        EXPECT_EQ(results[i].responder, expected[i].responder) << i;
        EXPECT_GT(results[i].timestampMs, 1000u) << i;
    }
    EXPECT_EQ(manager_->GetLastResult().responder, L"10.9.9.9");
    EXPECT_EQ(manager_->GetLastResult().errorCode, 11005u);

    // Probe echoes go to the discovered router with TTL 16, a 2000 ms timeout and a 540-byte reply
    // buffer.
    const std::vector<SentEcho> probes = ProbeEchoes();
    ASSERT_GE(probes.size(), 5u);
    EXPECT_EQ(probes[0].destination, Ip(L"192.168.1.1"));
    EXPECT_EQ(probes[0].source, Ip(L"192.168.1.20"));
    EXPECT_EQ(probes[0].ttl, 16);
    EXPECT_EQ(probes[0].timeoutMs, 2000u);
    EXPECT_EQ(probes[0].bufferSize, 540u);
    EXPECT_TRUE(log_.contains(L"DoNearestRouterDiscovery found: 192.168.1.1 (hop 1)"));
    // The trace opens one handle, and the probe phase keeps a single handle for all its echoes.
    EXPECT_EQ(network_->Opens(), 2) << "one for the trace, one probe phase";
}

// With no trace answer and no route, the prober echoes the target passed in Options, and every
// result carries status 2.
TEST_F(IcmpProbeTest, WithoutARouterEveryResultHasStatus2AndGoesToTheFallback) {
    network_->trace.clear();
    network_->routeError = 1168;
    Received received;
    manager_->StartGlobalProbe(received.Callback());
    network_->Queue(Reply(L"203.0.113.5"));
    network_->Queue(NoReply(11010));
    ASSERT_TRUE(received.WaitFor(2));
    const std::vector<ProbeResult> results = received.All();
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].status, 2);
    EXPECT_EQ(results[0].rttMs, 7u);
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].status, 2);
    EXPECT_EQ(results[1].errorCode, 11010u);
    EXPECT_EQ(ProbeEchoes()[0].destination, Ip(L"203.0.113.5"));
}

// A fallback that does not parse still yields one result with status 2 and error 11018, and no
// echo is ever sent.
TEST_F(IcmpProbeTest, AFallbackThatIsNoAddressIsNeverSentTo) {
    manager_.reset();
    network_->trace.clear();
    network_->routeError = 1168;
    manager_ = std::make_unique<IcmpProbeManager>(
        IcmpProbeManager::Options{network_, L"not an address", workerKey_, std::chrono::milliseconds(0)});
    Received received;
    manager_->StartGlobalProbe(received.Callback());
    ASSERT_TRUE(received.WaitFor(1));
    EXPECT_EQ(received.All()[0].status, 2);
    EXPECT_EQ(received.All()[0].errorCode, 11018u);
    EXPECT_TRUE(network_->Sent().empty());
}

TEST_F(IcmpProbeTest, AnEmptyCallbackPausesTheEchoesAndANewOneResumesThem) {
    Received first;
    Received second;
    manager_->StartGlobalProbe(first.Callback());
    network_->Queue(Reply(L"192.168.1.1"));
    ASSERT_TRUE(first.WaitFor(1));
    // Waiting for the second probe echo makes sure the worker is blocked in it before the callback
    // is cleared.
    ASSERT_TRUE(PumpMessagesUntil([this] { return ProbeEchoes().size() == 2; }));
    manager_->StartGlobalProbe({});
    EXPECT_TRUE(log_.contains(L"IcmpProbeManager::StartGlobalProbe - already running, callback updated"));
    // The echo in hand still reports to the callback the worker took before.
    network_->Queue(Reply(L"192.168.1.1"));
    ASSERT_TRUE(PumpMessagesUntil(
        [this] { return log_.contains(L"IcmpProbeManager worker: no callback, pausing probe loop"); }));
    // The echo that was blocked reported to the first callback, and nothing more arrived after the
    // pause.
    EXPECT_EQ(first.All().size(), 2u);

    manager_->StartGlobalProbe(second.Callback());
    network_->Queue(Reply(L"192.168.1.1"));
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_TRUE(log_.contains(L"IcmpProbeManager worker: callback set, resuming probe loop"));
    EXPECT_EQ(first.All().size(), 2u);
    // Resuming reuses the probe phase already open, so Opens stays at 2.
    EXPECT_EQ(network_->Opens(), 2) << "no new probe phase";
}

TEST_F(IcmpProbeTest, StoppingEndsThePhaseAndAStartOpensANewOne) {
    // Stopping when nothing runs returns true and logs nothing.
    EXPECT_TRUE(manager_->StopGlobalProbe());
    EXPECT_FALSE(log_.contains(L"StopGlobalProbe"));

    Received received;
    manager_->StartGlobalProbe(received.Callback());
    EXPECT_TRUE(log_.contains(L"IcmpProbeManager::StartGlobalProbe - starting probe"));
    network_->Queue(Reply(L"192.168.1.1"));
    ASSERT_TRUE(received.WaitFor(1));
    ASSERT_TRUE(PumpMessagesUntil([this] { return ProbeEchoes().size() == 2; }));
    manager_->StopGlobalProbe();
    EXPECT_TRUE(log_.contains(L"IcmpProbeManager::StopGlobalProbe - stopping probe loop"));
    network_->Queue(Reply(L"192.168.1.1"));
    ASSERT_TRUE(PumpMessagesUntil([this] { return log_.contains(L"IcmpProbeManager worker: probe loop exited"); }));
    // Stop ends the phase after the echo in flight, which still reaches the callback.
    EXPECT_EQ(received.All().size(), 2u) << "the echo under way still reported";

    manager_->StartGlobalProbe(received.Callback());
    network_->Queue(Reply(L"192.168.1.1"));
    ASSERT_TRUE(received.WaitFor(3));
    // A start after a stop opens a new phase, the third handle, without tracing again.
    EXPECT_EQ(network_->Opens(), 3);
    manager_->Initialize();
    EXPECT_TRUE(log_.contains(L"IcmpProbeManager::Initialize - worker already started"));
    // The second Initialize is refused, so the initial discovery runs once in the whole test.
    EXPECT_EQ(log_.count(L"IcmpProbeManager worker: performing initial discovery"), 1u);
}

// Between echoes the worker waits the whole interval on its wake-up, not in short sleeps:
// switching probing off or ending the prober ends that wait at once, whatever is left of it.
TEST_F(IcmpProbeTest, AStopOrTheProbersEndCutsTheWaitBetweenEchoesShort) {
    const struct {
        const char* what;
        void (*stop)(std::unique_ptr<IcmpProbeManager>& manager);
        const wchar_t* logged;
    } cases[] = {
        {"switched off", [](std::unique_ptr<IcmpProbeManager>& manager) { manager->StopGlobalProbe(); },
         L"IcmpProbeManager worker: probe loop exited"},
        {"prober ended", [](std::unique_ptr<IcmpProbeManager>& manager) { manager.reset(); },
         L"IcmpProbeManager worker thread exiting"},
    };
    for (const auto& c : cases) {
        const size_t before = log_.count(c.logged);
        // Each case gets its own worker key, so waiting for one worker's end is not held up by the
        // other case's worker.
        const std::wstring workerKey = workerKey_ + utility::utf8ToWide(c.what);
        // Far longer than any test waits: only a wake-up can end it in time.
        auto manager = std::make_unique<IcmpProbeManager>(
            IcmpProbeManager::Options{network_, L"203.0.113.5", workerKey, std::chrono::hours(24)});
        Received received;
        manager->StartGlobalProbe(received.Callback());
        network_->Queue(Reply(L"192.168.1.1"));
        ASSERT_TRUE(received.WaitFor(1)) << c.what;
        // Called with only one outcome queued, so the worker is in its 24-hour wait between
        // echoes.
        c.stop(manager);
        EXPECT_TRUE(PumpMessagesUntil([this, &c, before] { return log_.count(c.logged) > before; })) << c.what;
        // No second echo happened, which shows the stop or the reset ended the wait early.
        EXPECT_EQ(received.All().size(), 1u) << c.what;
        // Resetting again and then running a task on the same worker key confirms that worker
        // ended before the next case.
        manager.reset();
        test::Signal ended;
        ThreadPool::Shared().PostPrivate(workerKey, [&ended] { ended.Set(); });
        EXPECT_TRUE(ended.Wait()) << c.what;
    }
}

TEST_F(IcmpProbeTest, AThrowingCallbackIsLoggedAndProbingGoesOn) {
    // Shared and atomic because the callback runs on the worker while the predicate below reads
    // the count here.
    auto calls = std::make_shared<std::atomic<int>>(0);
    manager_->StartGlobalProbe([calls](const ProbeResult&) {
        // Only the first call throws; a second call proves the loop went on after the exception.
        if (++*calls == 1) throw std::runtime_error("callback failed");
    });
    network_->Queue(Reply(L"192.168.1.1"));
    network_->Queue(Reply(L"192.168.1.1"));
    ASSERT_TRUE(PumpMessagesUntil([&calls] { return *calls == 2; }));
    EXPECT_TRUE(log_.contains(L"IcmpProbeManager: callback exception"));
}

TEST_F(IcmpProbeTest, AHandleThatCannotBeOpenedSwitchesProbingOffUntilTheNextStart) {
    network_->openError = 5;
    Received received;
    manager_->StartGlobalProbe(received.Callback());
    // The trace and the first probe phase both found no handle.
    ASSERT_TRUE(PumpMessagesUntil([this] { return network_->Opens() == 2; }));
    network_->openError = 0;
    // Probing is off once the worker has seen the failure: a start then starts it again.
    ASSERT_TRUE(PumpMessagesUntil([this, &received] {
        manager_->StartGlobalProbe(received.Callback());
        return log_.count(L"IcmpProbeManager::StartGlobalProbe - starting probe") == 2;
    }));
    network_->Queue(Reply(L"203.0.113.5"));
    ASSERT_TRUE(received.WaitFor(1));
    // The trace failed to open a handle, so no router was found and the echo went to the fallback
    // with status 2.
    EXPECT_EQ(received.All()[0].status, 2);
}

// The system's ICMP, echoing only 127.0.0.1: the trace counts and checks every echo.
class LoopbackOnly : public IcmpPort {
public:
    // With routes false, BestRoute reports ERROR_NOT_FOUND, so discovery has no fallback next hop.
    explicit LoopbackOnly(bool routes) : routes_(routes) {}

    // Wraps each system channel so every echo is counted and checked.
    std::unique_ptr<IcmpChannel> Open(uint32_t& error) override {
        auto channel = system_->Open(error);
        if (!channel) return nullptr;
        return std::make_unique<Counted>(std::move(channel), *this);
    }
    uint32_t BestRoute(uint32_t destination, uint32_t& nextHop) override {
        if (!routes_) return ERROR_NOT_FOUND;
        return system_->BestRoute(destination, nextHop);
    }
    uint64_t TickCountMs() override { return system_->TickCountMs(); }
    std::wstring LocalAddress() override { return system_->LocalAddress(); }

    std::atomic<int> echoes{0};

private:
    class Counted : public IcmpChannel {
    public:
        Counted(std::unique_ptr<IcmpChannel> channel, LoopbackOnly& port) : channel_(std::move(channel)), port_(port) {}
        uint32_t Echo(const EchoRequest& request, void* replies, uint32_t repliesSize, uint32_t& error) override {
            ++port_.echoes;
            if (request.destination != Ip(L"127.0.0.1")) {
                ADD_FAILURE() << "an echo beyond the loopback address";
                error = ERROR_ACCESS_DENIED;
                return 0;
            }
            return channel_->Echo(request, replies, repliesSize, error);
        }

    private:
        std::unique_ptr<IcmpChannel> channel_;
        LoopbackOnly& port_;
    };

    // The real system port; this class only filters and counts what passes through it.
    const std::shared_ptr<IcmpPort> system_ = SystemIcmpPort();
    const bool routes_;
};

TEST(IcmpSystemTest, ATraceToTheLoopbackAddressEndsAtTtl1WithTheBestRoute) {
    uint32_t error = 0;
    if (!SystemIcmpPort()->Open(error)) GTEST_SKIP() << "no ICMP handle here (error " << error << ")";
    LogCapture log;
    LoopbackOnly port(true);
    const std::wstring found = DoNearestRouterDiscovery(port, L"127.0.0.1");
    EXPECT_EQ(port.echoes, 1) << "127.0.0.1 answers the first echo itself";
    EXPECT_EQ(found, GetBestRouteNextHop(*SystemIcmpPort(), L"127.0.0.1"));
    if (!found.empty()) {
        EXPECT_TRUE(log.contains(L"DoNearestRouterDiscovery found: " + found + L" (hop -1)"));
    }
}

TEST(IcmpSystemTest, TheLoopbackAddressAnswersTheProbe) {
    uint32_t error = 0;
    if (!SystemIcmpPort()->Open(error)) GTEST_SKIP() << "no ICMP handle here (error " << error << ")";
    // Without a route the trace finds nothing and the prober echoes its fallback.
    auto port = std::make_shared<LoopbackOnly>(false);
    const std::wstring workerKey = L"IcmpSystemTest_Probe";
    Received received;
    {
        // No interval is given here, so the manager's default interval applies between echoes.
        IcmpProbeManager manager(IcmpProbeManager::Options{port, L"127.0.0.1", workerKey});
        manager.StartGlobalProbe(received.Callback());
        ASSERT_TRUE(received.WaitFor(1));
        // Stopping and then leaving the scope destroys the manager. The posted task below then
        // confirms the worker has ended before the result is read.
        manager.StopGlobalProbe();
    }
    test::Signal ended;
    ThreadPool::Shared().PostPrivate(workerKey, [&ended] { ended.Set(); });
    ASSERT_TRUE(ended.Wait());
    const ProbeResult result = received.All()[0];
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errorCode, 0u);
    EXPECT_EQ(result.responder, L"127.0.0.1");
    // A reply within the 2000 ms timeout gives an rtt below it.
    EXPECT_LT(result.rttMs, 2000u);
}

}  // namespace
}  // namespace tarnvex
