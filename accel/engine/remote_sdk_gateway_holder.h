#pragma once

// The acceleration model's hold on the engine link: the gateway and the one
// current instance handle, with listeners told of instance events. The kept
// handle may be read on one thread while a stop on another releases it; listeners
// may be changed from any.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "accel/engine/remote_sdk_wrapper.h"
#include "foundation/task/named_listeners.h"

class RemoteSdkGatewayHolder {
public:
    using Listener = std::function<void(int event, int code, const std::string& text)>;

    enum Event : int {
        kInstanceDestroyed = 0,
        kInstanceCreated = 1,
        kStartSent = 2,
        kStopSent = 3,
    };

    // An empty gateway means the process-wide default one.
    explicit RemoteSdkGatewayHolder(std::shared_ptr<IRemoteSdkGateway> gateway);

    bool Init();
    void MarkDisconnected();
    void UpdateSign(const std::string& utf8Json);

    // While a handle is held the callbacks are dropped and that handle returned.
    uint64_t CreateInstance(const std::string& cacheDir,
                            const std::string& bizServerHost,
                            int channelId,
                            const std::string& deviceId,
                            korvane::RemoteSdkWrapper::StartSuccessCallback onStartSuccess,
                            korvane::RemoteSdkWrapper::StartFailCallback onStartFail,
                            korvane::RemoteSdkWrapper::NetStatCallback onNetStat,
                            korvane::RemoteSdkWrapper::StopCallback onStop,
                            korvane::RemoteSdkWrapper::LogFileNameCallback onLogFileName);
    // These act on the kept handle and do nothing without one.
    int Start(const std::string& taskId, const std::string& taskCnfJson);
    void Stop();
    void DestroyInstance();
    void SetUidAndToken(const std::string& uid, const std::string& token);
    // These act on the handle given and leave the kept one as it is.
    int Start(uint64_t handle, const std::string& taskId, const std::string& taskCnfJson);
    void Stop(uint64_t handle);
    void DestroyInstance(uint64_t handle);
    void SetUidAndToken(uint64_t handle, const std::string& uid, const std::string& token);

    bool HasInstance() const { return handle_ != 0; }

    // Replaces the listener of that name; an empty one removes it.
    void SetListener(const std::wstring& name, Listener listener);
    void Notify(int event, const std::string& text = {});

private:
    std::shared_ptr<IRemoteSdkGateway> gateway_;
    std::atomic<uint64_t> handle_{0};
    utility::NamedListeners<Listener> listeners_;
};
