// The REST task manager's own cost: requests through its four workers of one host, against
// a baseline that does the same work without it: four client threads, each handing its
// request to a thread of its own that performs it with plain libcurl on a fresh handle, as
// the manager's workers do, and hands the answer back; both against the stand-in service in
// the same run. Each client thread waits for its answer before it sends the next request.
// Two more sides show where the time goes: plain libcurl on the client's own thread with a
// fresh handle per request, and with one kept handle (and so one kept connection) per
// client, which a fresh handle's new connection and TLS handshake cost is measured against.
// Run with the service's environment (see standins/service/ctl):
//   rest_benchmark [requests per side]

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "foundation/net/ca_bundle.h"
#include "foundation/net/ca_bundle_resource.h"
#include "foundation/net/curl_handles.h"
#include "foundation/net/rest_task_manager.h"
#include "foundation/task/slim_sync.h"
#include "tests/support/bench_timing.h"
#include "tests/support/latency_summary.h"
#include "tests/support/programs/standin_service.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarnvex::test::LatencySummary;
using tarnvex::test::StandinService;

constexpr int kThreads = 4;
constexpr int kWarmUpPerThread = 10;
constexpr int kRounds = 10;

// One client: sends request number `n` and returns whether it was answered with 200.
using Client = std::function<bool(int n)>;

// One side's client threads and what its measured rounds recorded. The two sides take
// turns, round by round, so that a change in the machine's load meets both alike.
class Side {
public:
    explicit Side(const std::function<Client()>& makeClient) {
        for (int t = 0; t < kThreads; ++t)
            clients_.push_back(makeClient());
        run(kWarmUpPerThread, false);  // opens the connections
    }

    void Round(int perThread) {
        const auto start = Clock::now();
        run(perThread, true);
        elapsed_ += Clock::now() - start;
    }

    void Print(const char* name) const {
        LatencySummary(latencies_, elapsed_).Print(name, "requests");
        if (failed_) std::printf("%-22s %d requests failed\n", name, failed_);
    }
    double PerSecond() const { return static_cast<double>(latencies_.size()) / elapsed_.count(); }
    int Failed() const { return failed_; }

private:
    void run(int perThread, bool record) {
        std::vector<std::vector<double>> latencies(kThreads);
        std::vector<int> failures(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) {
                    const auto start = Clock::now();
                    const bool ok = clients_[t](nextRequest_++);
                    latencies[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (!ok) ++failures[t];
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        if (!record) return;
        for (int t = 0; t < kThreads; ++t) {
            latencies_.insert(latencies_.end(), latencies[t].begin(), latencies[t].end());
            failed_ += failures[t];
        }
    }

    // Distinct paths on both sides, so that no two requests share a transfer.
    static inline std::atomic<int> nextRequest_{0};
    std::vector<Client> clients_;
    std::vector<double> latencies_;
    std::chrono::duration<double> elapsed_{0};
    int failed_ = 0;
};

std::string echoPath(int n) {
    return "/echo?n=" + std::to_string(n);
}

// Whether a request was answered with 200, given on one thread and waited for on another.
class Answer {
public:
    void Give(bool ok) {
        ::InterlockedExchange(&state_, ok ? 1 : 2);
        ::WakeByAddressSingle(const_cast<LONG*>(&state_));
    }
    bool Wait() {
        LONG unanswered = 0;
        while (state_ == 0)
            ::WaitOnAddress(&state_, &unanswered, sizeof(state_), INFINITE);
        return state_ == 1;
    }

private:
    volatile LONG state_ = 0;  // 1: answered with 200, 2: answered otherwise
};

Client taskManagerClient(utility::RESTTaskManager::HostHandle host) {
    return [host](int n) mutable {
        Answer answer;
        host.Get(echoPath(n), {}, 0,
                 [&answer](const utility::RESTTaskResult& result) { answer.Give(result.status == 200); });
        return answer.Wait();
    };
}

size_t __cdecl discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// One request on handle: its answer is discarded, its status judged.
bool performOn(CURL* handle, const utility::CaBundle::Ptr& bundle, int n) {
    const std::string url = StandinService::BaseUrl() + echoPath(n);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &bundle->blob);
    long status = 0;
    return curl_easy_perform(handle) == CURLE_OK &&
           curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

// One handle kept for all of the client's requests, so that its connection stays open.
Client keptHandleClient(const utility::CaBundle::Ptr& bundle) {
    auto easy = std::make_shared<utility::UniqueCurlEasy>(curl_easy_init());
    return [easy, bundle](int n) { return performOn(easy->get(), bundle, n); };
}

// A handle of its own for each request, made and cleaned up around it.
Client freshHandleClient(const utility::CaBundle::Ptr& bundle) {
    return [bundle](int n) {
        const utility::UniqueCurlEasy easy(curl_easy_init());
        return easy && performOn(easy.get(), bundle, n);
    };
}

// Plain libcurl on a worker thread: the client hands each request over and waits for the
// answer, through the same slim lock, condition and address wait as the task manager.
class HandedOffCurl {
public:
    explicit HandedOffCurl(Client client) : client_(std::move(client)), worker_([this] { Run(); }) {}
    ~HandedOffCurl() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    HandedOffCurl(const HandedOffCurl&) = delete;
    HandedOffCurl& operator=(const HandedOffCurl&) = delete;

    bool Send(int n) {
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            request_ = n;
            answer_ = &answer;
        }
        wake_.notify_one();
        return answer.Wait();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || answer_ != nullptr; });
            if (stopping_) return;
            Answer* answer = std::exchange(answer_, nullptr);
            const int n = request_;
            lock.unlock();
            answer->Give(client_(n));
            lock.lock();
        }
    }

    Client client_;
    utility::SlimMutex mutex_;
    utility::SlimConditionVariable wake_;
    int request_ = 0;
    Answer* answer_ = nullptr;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace

int main(int argc, char** argv) {
    const int requests = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::string reason;
    if (requests < kThreads || !StandinService::Locate(reason)) {
        std::fprintf(stderr, "usage: rest_benchmark [requests >= %d] with the stand-in service running\n%s\n", kThreads,
                     reason.c_str());
        return 2;
    }
    utility::ensureCurlGlobalInit();
    utility::RESTTaskManager manager(utility::RESTTaskManager::Limits{});
    manager.SetCAFromResource(TARNVEX_CA_BUNDLE_RESOURCE_ID);
    const auto bundle = utility::CaBundle::Current();
    if (!bundle) {
        std::fprintf(stderr, "the CA bundle resource could not be loaded\n");
        return 1;
    }
    Side managed([host = manager.ForHost(StandinService::BaseUrl())] { return taskManagerClient(host); });
    Side baseline([&] {
        auto worker = std::make_shared<HandedOffCurl>(freshHandleClient(bundle));
        return [worker](int n) { return worker->Send(n); };
    });
    Side fresh([&] { return freshHandleClient(bundle); });
    Side kept([&] { return keptHandleClient(bundle); });
    const int perRound = std::max(1, requests / kThreads / kRounds);
    for (int round = 0; round < kRounds; ++round) {
        managed.Round(perRound);
        baseline.Round(perRound);
        fresh.Round(perRound);
        kept.Round(perRound);
    }

    std::printf("%d requests per side in %d alternating rounds, %d client threads\n", perRound * kThreads * kRounds,
                kRounds, kThreads);
    managed.Print("task manager");
    baseline.Print("handed-off fresh");
    fresh.Print("fresh handle");
    kept.Print("kept connection");
    std::printf("libcurl, fresh handle per request / kept connection requests per second: %.2f\n",
                fresh.PerSecond() / kept.PerSecond());
    std::printf(
        "libcurl, fresh handle handed to a worker thread and back / on the caller's thread requests per "
        "second: %.2f\n",
        baseline.PerSecond() / fresh.PerSecond());
    // Each request of the manager runs on a libcurl handle of its own, with its own connection
    // and handshake, as the design asks: matching a kept connection is out of reach.
    tarnvex::test::PrintRatio("task manager / libcurl with a kept connection requests per second",
                              managed.PerSecond() / kept.PerSecond(), tarnvex::test::Aim::AtLeast, 0.90,
                              tarnvex::test::Reach::OutOfReach);
    tarnvex::test::PrintRatio(
        "task manager / libcurl, fresh handle handed to a worker thread and back requests per second",
        managed.PerSecond() / baseline.PerSecond(), tarnvex::test::Aim::AtLeast, 0.90);
    return managed.Failed() || baseline.Failed() || fresh.Failed() || kept.Failed() ? 1 : 0;
}
