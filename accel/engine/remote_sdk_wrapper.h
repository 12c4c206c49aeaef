#pragma once

// The main program's end of the engine link: it serves the pipe, starts the
// engine host, hands out instance handles, turns calls into pipe commands and
// pipe events into the callbacks of their handle, and ends the engine host
// again. One engine host process serves one link; the next Init starts another.
//
// Any thread. Callbacks run on the pipe's reader thread (a pipe failure's stop
// callbacks also on a thread whose write failed), never with the wrapper's
// lock held, so a callback may call the wrapper again.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "accel/engine/remote_sdk_gateway.h"
#include "foundation/win/win_handle.h"

namespace utility {
class NamedPipeIpc;
}

namespace korvane {

class RemoteSdkWrapper final : public IRemoteSdkGateway {
public:
    struct InstanceEntry {
        StartSuccessCallback onStartSuccess;
        StartFailCallback onStartFail;
        NetStatCallback onNetStat;
        StopCallback onStop;
        LogFileNameCallback onLogFileName;
        std::string taskId;
        // The engine host could not create the instance; the start failure is
        // told once, when both this and a task id are known.
        bool createFailed = false;
        bool startFailTold = false;
    };

    struct Options {
        // The engine host program; empty means none can be started.
        std::wstring helperPath;
        // How long Init waits for a running engine host to connect; one that
        // could not start or has ended fails Init at once.
        std::chrono::milliseconds connectWait{10000};
        // How long an ending engine host may take before it is terminated.
        std::chrono::milliseconds exitWait{5000};
    };

    // "enginehost.exe" beside the running program; empty when the program's
    // own path cannot be had.
    static std::wstring DefaultHelperPath();

    // The process-wide wrapper, made on first use with the default options. It
    // is destroyed at exit so that a still running engine host is ended.
    static RemoteSdkWrapper& Instance();

    explicit RemoteSdkWrapper(Options options);
    ~RemoteSdkWrapper() override;
    RemoteSdkWrapper(const RemoteSdkWrapper&) = delete;
    RemoteSdkWrapper& operator=(const RemoteSdkWrapper&) = delete;

    // Serves the pipe, starts the engine host and waits for it to connect or end. Only
    // that process may connect: any other client is refused and Init fails.
    bool Init(const std::wstring& pipeName);
    // On "korvane_remote_sdk_pipe".
    bool Init() override;
    void MarkDisconnected() override;
    bool IsInitialized() const { return initialized_; }

    void UpdateSign(const std::string& utf8Json) override;
    uint64_t CreateInstance(const std::string& cacheDir,
                            const std::string& bizServerHost,
                            int channelId,
                            const std::string& deviceId,
                            StartSuccessCallback onStartSuccess,
                            StartFailCallback onStartFail,
                            NetStatCallback onNetStat,
                            StopCallback onStop,
                            LogFileNameCallback onLogFileName) override;
    void DestroyInstance(uint64_t handle) override;
    int Start(uint64_t handle, const std::string& taskId, const std::string& taskCnfJson) override;
    int Stop(uint64_t handle) override;
    void SetUidAndToken(uint64_t handle, const std::string& uid, const std::string& token) override;

    // The engine's events, by handle.
    void OnIpcData(const std::string& message);

    void WaitAndKillEnginehostProcess();

private:
    struct ConnState;

    void onConnectionData(const std::string& message);
    void onCreateInstanceFailed(uint64_t handle);
    void onPipeFailed(ConnState& state);
    bool acceptClient(ConnState& state, unsigned long clientProcessId);
    utility::UniqueHandle startHelper(ConnState& state);
    bool waitForConnection(ConnState& state, HANDLE helper);
    void closePipeServer();
    void send(std::string_view event, const nlohmann::json& data);

    const Options options_;
    std::wstring pipeName_;
    std::shared_ptr<utility::NamedPipeIpc> pipeServer_;
    std::atomic<bool> initialized_{false};
    std::atomic<bool> closing_{false};
    utility::UniqueHandle processHandle_;
    std::mutex mutex_;
    std::unordered_map<uint64_t, InstanceEntry> entries_;
    uint64_t nextHandle_ = 0;
};

}  // namespace korvane

// The process-wide wrapper as the model's gateway; it does not own the wrapper.
std::shared_ptr<IRemoteSdkGateway> GetDefaultRemoteSdkGateway();
