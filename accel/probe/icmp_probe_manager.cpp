#include "accel/probe/icmp_probe_manager.h"

#include <winsock2.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <utility>
#include <vector>

#include "accel/probe/ipv4_address.h"
#include "accel/probe/nearest_router.h"
#include "foundation/files/program_settings.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/thread_pool.h"

namespace tarnvex {
namespace {

constexpr uint8_t kTtl = 16;
constexpr uint32_t kTimeoutMs = 2000;
constexpr uint32_t kIpSuccess = 0;
constexpr uint32_t kIpReqTimedOut = 11010;
constexpr uint32_t kIpDestHostUnreachable = 11003;
constexpr uint32_t kIpBadDestination = 11018;
constexpr uint32_t kEchoBufferSize = 540;
// Sent without a terminating zero.
constexpr char kEchoData[] = "vostrel_ping";

}  // namespace

struct IcmpProbeManager::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> workerStarted{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    Callback callback;
    std::shared_ptr<IcmpPort> port;
    std::wstring fallbackAddress;
    std::wstring workerKey;
    std::chrono::milliseconds interval;
    // The nearest router; only the worker touches it.
    std::wstring probeTarget;
};

namespace {

ProbeResult echoOnce(IcmpProbeManager::Impl& impl, IcmpChannel& channel, const std::wstring& destinationText) {
    ProbeResult result;
    result.responder = destinationText;
    const uint32_t destination = ParseIpv4Address(destinationText);
    uint32_t error = kIpBadDestination;
    uint32_t replyCount = 0;
    // Cleared for every echo, so an address in it comes from this echo's reply.
    std::vector<unsigned char> replies(kEchoBufferSize, 0);
    const uint64_t before = impl.port->TickCountMs();
    // A fallback setting that is no address is never sent to (it would broadcast).
    if (destination != INADDR_NONE) {
        const uint32_t local = ParseIpv4Address(impl.port->LocalAddress());
        const EchoRequest request{
            local == INADDR_NONE ? 0 : local, destination, kEchoData, sizeof(kEchoData) - 1, kTtl, kTimeoutMs};
        replyCount = channel.Echo(request, replies.data(), kEchoBufferSize, error);
    }
    const uint64_t after = impl.port->TickCountMs();
    const EchoReplyHead reply = FirstReply(replies.data());
    // A reply may report a failure of its own (an unreachable destination).
    result.ok = replyCount > 0 && reply.status == kIpSuccess;
    result.errorCode = result.ok ? 0 : replyCount > 0 ? reply.status : error;
    result.rttMs = result.ok ? after - before : kTimeoutMs;
    result.timestampMs = after;
    if (reply.address != 0) result.responder = FormatIpv4Address(reply.address);
    if (impl.probeTarget.empty()) {
        result.status = 2;
    } else if (result.ok) {
        result.status = 1;
    } else {
        result.status = result.errorCode == kIpReqTimedOut || result.errorCode == kIpDestHostUnreachable ? 3 : 4;
    }
    return result;
}

// Echoes until probing is switched off or the prober ends; pauses while no callback is set.
void probeLoop(IcmpProbeManager::Impl& impl, IcmpChannel& channel, const std::wstring& destination) {
    while (impl.running && !impl.stopRequested) {
        IcmpProbeManager::Callback callback;
        {
            std::unique_lock<std::mutex> lock(impl.mutex);
            callback = impl.callback;
            if (!callback) {
                ULOG(L"IcmpProbeManager worker: no callback, pausing probe loop");
                impl.wake.wait(lock, [&impl] { return impl.callback || !impl.running || impl.stopRequested; });
                if (!impl.running || impl.stopRequested) {
                    ULOG(L"IcmpProbeManager worker: stop requested during pause");
                    return;
                }
                ULOG(L"IcmpProbeManager worker: callback set, resuming probe loop");
                continue;
            }
        }
        const ProbeResult result = echoOnce(impl, channel, destination);
        try {
            callback(result);
        } catch (...) {
            ULOG(L"IcmpProbeManager: callback exception");
        }
        // One wait for the whole interval, which a stop or the prober's end cuts short: the
        // worker wakes once per echo, not every few milliseconds in between.
        std::unique_lock<std::mutex> lock(impl.mutex);
        impl.wake.wait_for(lock, impl.interval, [&impl] { return !impl.running || impl.stopRequested; });
    }
}

}  // namespace

void WorkerLoop(const std::shared_ptr<IcmpProbeManager::Impl>& impl) {
    ULOG(L"IcmpProbeManager worker thread started");
    if (impl->probeTarget.empty()) {
        ULOG(L"IcmpProbeManager worker: performing initial discovery");
        impl->probeTarget = DoNearestRouterDiscovery(*impl->port, impl->fallbackAddress);
    }
    while (!impl->stopRequested) {
        {
            std::unique_lock<std::mutex> lock(impl->mutex);
            impl->wake.wait(lock, [&impl] { return impl->running || impl->stopRequested; });
            if (impl->stopRequested) break;
        }
        const std::wstring destination = impl->probeTarget.empty() ? impl->fallbackAddress : impl->probeTarget;
        uint32_t error = 0;
        std::unique_ptr<IcmpChannel> channel = impl->port->Open(error);
        if (!channel) {
            // Silent: a later StartGlobalProbe tries again.
            std::lock_guard<std::mutex> lock(impl->mutex);
            impl->running = false;
            continue;
        }
        probeLoop(*impl, *channel, destination);
        channel.reset();
        ULOG(L"IcmpProbeManager worker: probe loop exited");
    }
    ULOG(L"IcmpProbeManager worker thread exiting");
}

IcmpProbeManager& IcmpProbeManager::GetInstance() {
    static IcmpProbeManager manager;
    return manager;
}

IcmpProbeManager::IcmpProbeManager() : IcmpProbeManager(Options()) {}

IcmpProbeManager::IcmpProbeManager(Options options)
    : impl_(std::make_shared<Impl>()), lastResult_(std::make_shared<LastResult>()) {
    ULOG(L"IcmpProbeManager ctor");
    // The pool is made first, so that it is destroyed after this prober has asked its
    // worker to end.
    ThreadPool::Shared();
    impl_->port = options.port ? std::move(options.port) : SystemIcmpPort();
    impl_->fallbackAddress = options.fallbackAddress.empty()
                                 ? utility::utf8ToWide(utility::ProgramSettings::Current().probeFallbackAddress)
                                 : std::move(options.fallbackAddress);
    impl_->workerKey = std::move(options.workerKey);
    impl_->interval = options.interval;
}

IcmpProbeManager::~IcmpProbeManager() {
    ULOG(L"IcmpProbeManager dtor");
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopRequested = true;
    }
    impl_->wake.notify_all();
}

void IcmpProbeManager::Initialize() {
    bool expected = false;
    if (!impl_->workerStarted.compare_exchange_strong(expected, true)) {
        ULOG(L"IcmpProbeManager::Initialize - worker already started");
        return;
    }
    ULOG(L"IcmpProbeManager::Initialize - starting persistent worker");
    ThreadPool::Shared().PostPrivate(impl_->workerKey, [impl = impl_] { WorkerLoop(impl); });
}

bool IcmpProbeManager::StartGlobalProbe(Callback callback) {
    Callback wrapper;
    if (callback) {
        wrapper = [last = lastResult_, callback = std::move(callback)](const ProbeResult& result) {
            {
                std::lock_guard<std::mutex> lock(last->mutex);
                last->result = result;
            }
            callback(result);
        };
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->callback = std::move(wrapper);
    }
    if (!impl_->workerStarted) Initialize();
    bool wasRunning = false;
    {
        // Under the worker's lock, so that a worker about to wait cannot miss it.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        wasRunning = impl_->running.exchange(true);
    }
    if (wasRunning) {
        ULOG(L"IcmpProbeManager::StartGlobalProbe - already running, callback updated");
    } else {
        ULOG(L"IcmpProbeManager::StartGlobalProbe - starting probe");
    }
    impl_->wake.notify_one();
    return true;
}

bool IcmpProbeManager::StopGlobalProbe() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (!impl_->running.exchange(false)) return true;
        impl_->callback = nullptr;
    }
    ULOG(L"IcmpProbeManager::StopGlobalProbe - stopping probe loop");
    impl_->wake.notify_one();
    return true;
}

ProbeResult IcmpProbeManager::GetLastResult() const {
    std::lock_guard<std::mutex> lock(lastResult_->mutex);
    return lastResult_->result;
}

}  // namespace tarnvex
