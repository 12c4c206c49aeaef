#include "standins/engine/engine_instance.h"

#include <winsock2.h>

#include <chrono>

#include "standins/engine/loss_window.h"
#include "standins/engine/process_watch.h"
#include "standins/engine/task_config_check.h"
#include "standins/engine/tcp_probe.h"

namespace korvane_engine {

namespace {

constexpr std::chrono::seconds kProbeInterval{1};
constexpr std::chrono::milliseconds kProbeTimeout{2000};

class WinsockSession {
public:
    WinsockSession() {
        WSADATA data;
        started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (started_) ::WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

private:
    bool started_ = false;
};

}  // namespace

EngineInstance::EngineInstance(uint64_t handle, InstanceSettings settings, const EngineCallbacks& callbacks)
    : handle_(handle), settings_(std::move(settings)), callbacks_(callbacks), log_(settings_.cacheDir) {
    log_.Write("CreateInstance handle=%llu bizServerHost=%s channelId=%d deviceId=%s",
               static_cast<unsigned long long>(handle_), settings_.bizServerHost.c_str(), settings_.channelId,
               settings_.deviceId.c_str());
}

EngineInstance::~EngineInstance() {
    std::lock_guard<std::mutex> lock(controlMutex_);
    endTask(true);
    log_.Write("DestroyInstance handle=%llu", static_cast<unsigned long long>(handle_));
}

void EngineInstance::endTask(bool silently) {
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stopRequested_ = true;
        silentStop_ = silently;
    }
    stopChanged_.notify_all();
    if (task_.joinable()) task_.join();
}

int32_t EngineInstance::Start(const std::string& taskId, const std::string& taskCnfJson) {
    std::lock_guard<std::mutex> lock(controlMutex_);
    log_.Write("Start handle=%llu taskId=%s configBytes=%llu", static_cast<unsigned long long>(handle_), taskId.c_str(),
               static_cast<unsigned long long>(taskCnfJson.size()));
    if (taskActive_) {
        log_.Write("Start refused: a task is running");
        return 1;
    }
    if (task_.joinable()) task_.join();
    {
        std::lock_guard<std::mutex> stopLock(stopMutex_);
        stopRequested_ = false;
        silentStop_ = false;
    }
    taskActive_ = true;
    // The task marks itself inactive before its last callback, so the main
    // program may start again as soon as it hears of the end.
    task_ = std::thread([this, taskId, taskCnfJson] { runTask(taskId, taskCnfJson); });
    return 0;
}

int32_t EngineInstance::Stop() {
    std::lock_guard<std::mutex> lock(controlMutex_);
    log_.Write("Stop handle=%llu", static_cast<unsigned long long>(handle_));
    if (!taskActive_) return 1;
    {
        std::lock_guard<std::mutex> stopLock(stopMutex_);
        stopRequested_ = true;
    }
    stopChanged_.notify_all();
    return 0;
}

void EngineInstance::SetUidAndToken(const std::string& uid, const std::string& token) {
    log_.Write("SetUidAndToken handle=%llu uid=%s tokenBytes=%llu", static_cast<unsigned long long>(handle_),
               uid.c_str(), static_cast<unsigned long long>(token.size()));
}

bool EngineInstance::waitForStop() {
    std::unique_lock<std::mutex> lock(stopMutex_);
    return stopChanged_.wait_for(lock, kProbeInterval, [this] { return stopRequested_; });
}

void EngineInstance::runTask(const std::string& taskId, const std::string& taskCnfJson) {
    std::optional<StartProblem> problem = CheckTaskConfig(taskCnfJson);
    const std::optional<ProbeTarget> target = ParseBusinessHost(settings_.bizServerHost);
    if (!problem && !target) {
        problem = StartProblem{kBadBusinessHost, "business host cannot be read: " + settings_.bizServerHost};
    }
    if (problem) {
        log_.Write("task %s failed to start: code=%d %s", taskId.c_str(), problem->code, problem->message.c_str());
        taskActive_ = false;
        callbacks_.onStartFail(callbacks_.user, taskId.c_str(), problem->code, problem->message.c_str());
        return;
    }
    log_.Write("task %s started, probing %s port %s", taskId.c_str(), target->host.c_str(), target->port.c_str());
    callbacks_.onStartSuccess(callbacks_.user, taskId.c_str());

    WinsockSession winsock;
    LossWindow losses;
    ProcessWatch processes;
    do {
        const ProbeResult probe = MeasureTcpConnect(*target, kProbeTimeout);
        losses.Add(!probe.ok);
        const std::string loss = losses.Text();
        log_.Write("task %s net stat delay=%d loss=%s", taskId.c_str(), probe.delayMs, loss.c_str());
        callbacks_.onNetStat(callbacks_.user, loss.c_str(), probe.delayMs);
        for (DWORD processId : processes.NewProcesses()) {
            const int32_t gameId = callbacks_.onProcessMatch(callbacks_.user, static_cast<int32_t>(processId));
            if (gameId > 0) log_.Write("process %lu belongs to game %d", processId, gameId);
        }
    } while (!waitForStop());

    bool silently = false;
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        silently = silentStop_;
    }
    log_.Write("task %s stopped", taskId.c_str());
    taskActive_ = false;
    if (!silently) callbacks_.onStop(callbacks_.user, taskId.c_str(), 0, "stopped");
}

}  // namespace korvane_engine
