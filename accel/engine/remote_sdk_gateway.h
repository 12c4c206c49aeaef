#pragma once

// The acceleration model's seam to the engine link. Instance handles are
// 64-bit; 0 means none. Strings are UTF-8.

#include <cstdint>
#include <functional>
#include <string>

class IRemoteSdkGateway {
public:
    using StartSuccessCallback = std::function<void(const std::string& taskId)>;
    using StartFailCallback = std::function<void(const std::string& taskId, int code, const std::string& msg)>;
    using NetStatCallback = std::function<void(const std::string& stat, int delay)>;
    using StopCallback = std::function<void(const std::string& taskId, int code, const std::string& msg)>;
    using LogFileNameCallback = std::function<void(const std::string& logFile)>;

    virtual ~IRemoteSdkGateway() = default;

    // Brings the link up on the product's pipe.
    virtual bool Init() = 0;
    // The caller's mark that the link it stopped is gone.
    virtual void MarkDisconnected() = 0;
    virtual void UpdateSign(const std::string& utf8Json) = 0;
    // 0 while the link is down.
    virtual uint64_t CreateInstance(const std::string& cacheDir,
                                    const std::string& bizServerHost,
                                    int channelId,
                                    const std::string& deviceId,
                                    StartSuccessCallback onStartSuccess,
                                    StartFailCallback onStartFail,
                                    NetStatCallback onNetStat,
                                    StopCallback onStop,
                                    LogFileNameCallback onLogFileName) = 0;
    // Also closes the pipe and ends the engine host.
    virtual void DestroyInstance(uint64_t handle) = 0;
    // -1 while the link is down, else 0.
    virtual int Start(uint64_t handle, const std::string& taskId, const std::string& taskCnfJson) = 0;
    virtual int Stop(uint64_t handle) = 0;
    virtual void SetUidAndToken(uint64_t handle, const std::string& uid, const std::string& token) = 0;
};
