#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "accel/probe/icmp_port.h"

namespace tarnvex {

// One latency probe's outcome.
struct ProbeResult {
    bool ok = false;  // a successful echo reply arrived
    // 1 success; 2 no nearest router was found (the echo went to the fallback address),
    // whatever the outcome; 3 timed out (11010) or host unreachable (11003); 4 other.
    int32_t status = 0;
    uint32_t errorCode = 0;  // 0 after a successful reply, else the reply's status or the system's error
    uint64_t rttMs = 0;      // the reply time-out when the echo failed
    std::wstring responder;  // the replying host, or the echo's destination when none replied
    uint64_t timestampMs = 0;
};

// Measures the latency of the local network path: once per run its worker looks for
// the nearest router on the way to the internet, then, while probing is on, it echoes
// that router (or the fallback address) every five seconds and hands each outcome to
// the one callback, on the worker's thread. Any thread.
class IcmpProbeManager {
public:
    using Callback = std::function<void(const ProbeResult& result)>;

    struct Options {
        // Empty: the system's ICMP.
        std::shared_ptr<IcmpPort> port;
        // Echoed when no router was found, and the target of the trace that looks for
        // it; empty: the program setting.
        std::wstring fallbackAddress;
        // The thread pool's private worker that runs the probe loop.
        std::wstring workerKey = L"IcmpProbeManager_Global";
        // From the end of one echo to the next; a stop ends the wait at once.
        std::chrono::milliseconds interval{5000};
    };

    // The program's prober, made on first use and destroyed at exit, which ends its
    // worker before the pool joins it.
    static IcmpProbeManager& GetInstance();

    IcmpProbeManager();
    explicit IcmpProbeManager(Options options);
    // Asks the worker to end; does not wait for it.
    ~IcmpProbeManager();
    IcmpProbeManager(const IcmpProbeManager&) = delete;
    IcmpProbeManager& operator=(const IcmpProbeManager&) = delete;

    // Starts the worker unless it was started before.
    void Initialize();
    // Installs the callback (an empty one pauses the echoes) and switches probing on.
    bool StartGlobalProbe(Callback callback);
    // Switches probing off and removes the callback; an echo under way still reports.
    bool StopGlobalProbe();
    ProbeResult GetLastResult() const;

    struct Impl;

private:
    struct LastResult {
        std::mutex mutex;
        ProbeResult result;
    };

    std::shared_ptr<Impl> impl_;
    // Shared with the callback wrapper, which the worker may hold after this is gone.
    std::shared_ptr<LastResult> lastResult_;
};

// The body of the worker task: discovery, then probe phases until the prober ends.
void WorkerLoop(const std::shared_ptr<IcmpProbeManager::Impl>& impl);

}  // namespace tarnvex
