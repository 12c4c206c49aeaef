/*
 * Stands in for the engine link. Every override appends one text line to a call log, and the
 * values a test may inspect later are kept under one mutex. CreateInstance keeps the callbacks of
 * the latest instance so a test can fire them to act as the engine. Start stores the task id and
 * config, and Stop hands that task id to onStop when answerStop is set. Start and Stop both return
 * -1, and CreateInstance returns whatever nextHandle holds.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "accel/engine/remote_sdk_wrapper.h"

namespace tarnvex::test {

// An engine link that records every call as a line and keeps the callbacks of the
// last instance, so that a test can play the engine. Any thread.
class FakeGateway : public IRemoteSdkGateway {
public:
    using Wrapper = korvane::RemoteSdkWrapper;

    // Copy of the last CreateInstance arguments; a later call replaces it whole.
    struct Instance {
        std::string cacheDir;
        std::string bizServerHost;
        int channelId = 0;
        std::string deviceId;
        Wrapper::StartSuccessCallback onStartSuccess;
        Wrapper::StartFailCallback onStartFail;
        Wrapper::NetStatCallback onNetStat;
        Wrapper::StopCallback onStop;
        Wrapper::LogFileNameCallback onLogFileName;
    };

    bool Init() override {
        record("Init");
        return true;
    }
    void MarkDisconnected() override { record("MarkDisconnected"); }
    void UpdateSign(const std::string& utf8Json) override { record("UpdateSign " + utf8Json); }
    uint64_t CreateInstance(const std::string& cacheDir,
                            const std::string& bizServerHost,
                            int channelId,
                            const std::string& deviceId,
                            Wrapper::StartSuccessCallback onStartSuccess,
                            Wrapper::StartFailCallback onStartFail,
                            Wrapper::NetStatCallback onNetStat,
                            Wrapper::StopCallback onStop,
                            Wrapper::LogFileNameCallback onLogFileName) override {
        // Recorded before the lock is taken, because record locks the same non-recursive mutex.
        record("CreateInstance " + cacheDir);
        std::lock_guard<std::mutex> lock(mutex_);
        instance_ = Instance{cacheDir,
                             bizServerHost,
                             channelId,
                             deviceId,
                             std::move(onStartSuccess),
                             std::move(onStartFail),
                             std::move(onNetStat),
                             std::move(onStop),
                             std::move(onLogFileName)};
        // The handle is not advanced, so every call returns the same value (7 by default) until a
        // test changes nextHandle.
        return nextHandle;
    }
    void DestroyInstance(uint64_t handle) override { record("DestroyInstance " + std::to_string(handle)); }
    int Start(uint64_t handle, const std::string& taskId, const std::string& taskCnfJson) override {
        record("Start " + std::to_string(handle) + " " + taskId);
        std::lock_guard<std::mutex> lock(mutex_);
        taskId_ = taskId;
        config_ = taskCnfJson;
        return -1;
    }
    // Like the engine, answers a stop with its stop event at once when asked to.
    int Stop(uint64_t handle) override {
        record("Stop " + std::to_string(handle));
        if (answerStop) {
            // The instance and task id are copied under the lock and onStop runs without it, so a
            // callback that calls back into this fake cannot deadlock.
            const Instance current = instance();
            if (current.onStop) current.onStop(taskId(), 0, "stopped");
        }
        return -1;
    }
    void SetUidAndToken(uint64_t handle, const std::string& uid, const std::string& token) override {
        record("SetUidAndToken " + std::to_string(handle) + " " + uid);
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the token is kept; the uid appears only in the call line.
        token_ = token;
    }

    // Each getter returns a copy, so a test can read while other threads keep recording.
    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    Instance instance() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return instance_;
    }
    std::string taskId() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return taskId_;
    }
    std::string config() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return config_;
    }
    std::string token() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return token_;
    }

    // Public atomics, so a test can set them from any thread before or during a run.
    std::atomic<uint64_t> nextHandle{7};
    std::atomic<bool> answerStop{false};

private:
    void record(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    Instance instance_;
    std::string taskId_;
    std::string config_;
    std::string token_;
};

}  // namespace tarnvex::test
