#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "enginehost/engine_api.h"
#include "standins/engine/engine_log.h"

namespace korvane_engine {

struct EngineCallbacks {
    korvane::EngineStartSuccessCallback onStartSuccess = nullptr;
    korvane::EngineStartFailCallback onStartFail = nullptr;
    korvane::EngineNetStatCallback onNetStat = nullptr;
    korvane::EngineStopCallback onStop = nullptr;
    korvane::EngineProcessMatchCallback onProcessMatch = nullptr;
    void* user = nullptr;
};

struct InstanceSettings {
    std::string cacheDir;
    std::string bizServerHost;
    int32_t channelId = 0;
    std::string deviceId;
};

// One engine instance: runs at most one task at a time on a thread of its own,
// from which every callback is made.
class EngineInstance {
public:
    EngineInstance(uint64_t handle, InstanceSettings settings, const EngineCallbacks& callbacks);
    // Ends a running task without its stop callback.
    ~EngineInstance();
    EngineInstance(const EngineInstance&) = delete;
    EngineInstance& operator=(const EngineInstance&) = delete;

    // 0 when the task was started; its outcome arrives through the callbacks.
    int32_t Start(const std::string& taskId, const std::string& taskCnfJson);
    // 0 when a running task was asked to stop; its stop callback follows.
    int32_t Stop();
    // Only logged, the token by its length: probing needs no user identity.
    void SetUidAndToken(const std::string& uid, const std::string& token);
    const std::string& LogFileName() const { return log_.path(); }

private:
    void runTask(const std::string& taskId, const std::string& taskCnfJson);
    // Waits one probe interval; true when the task is to end.
    bool waitForStop();
    void endTask(bool silently);

    const uint64_t handle_;
    const InstanceSettings settings_;
    const EngineCallbacks callbacks_;
    EngineLog log_;

    // Serialises Start, Stop and destruction; the task thread never takes it.
    std::mutex controlMutex_;
    std::thread task_;
    std::atomic<bool> taskActive_{false};

    std::mutex stopMutex_;
    std::condition_variable stopChanged_;
    bool stopRequested_ = false;
    bool silentStop_ = false;
};

}  // namespace korvane_engine
