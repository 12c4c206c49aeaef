#include "accel/engine/remote_sdk_wrapper.h"

#include <windows.h>

#include <condition_variable>
#include <utility>
#include <vector>

#include "foundation/engine_link/pipe_messages.h"
#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/log/log.h"
#include "foundation/win/process.h"

namespace korvane {

namespace {

constexpr int kPipeFailedCode = -1;
constexpr char kPipeFailed[] = "pipe_failed";
constexpr int kPipeClosedCode = 0;
constexpr char kPipeClosed[] = "pipe_closed";
constexpr int kCreateInstanceFailedCode = -2;
constexpr char kCreateInstanceFailed[] = "create_instance_failed";

unsigned long long asULL(uint64_t value) {
    return static_cast<unsigned long long>(value);
}

}  // namespace

// Shared by one Init and the pipe callbacks it installs, which may outlive it.
struct RemoteSdkWrapper::ConnState {
    // Under the mutex; also sets `settled`, so that Init can wait for the
    // connection and for the engine host's end at once.
    void notifyLocked() {
        changed.notify_all();
        ::SetEvent(settled.get());
    }

    std::mutex mutex;
    std::condition_variable changed;
    utility::UniqueHandle settled{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool connected = false;
    bool closed = false;
    // The start of the engine host has been tried; helperProcessId is then
    // final (0 when nothing was started).
    bool helperStartTried = false;
    DWORD helperProcessId = 0;
};

std::wstring RemoteSdkWrapper::DefaultHelperPath() {
    constexpr DWORD kBufferSize = 1300;
    wchar_t buffer[kBufferSize] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, kBufferSize);
    if (length == 0 || length >= kBufferSize) return {};
    const std::wstring path(buffer, length);
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return {};
    return path.substr(0, separator + 1) + L"enginehost.exe";
}

RemoteSdkWrapper& RemoteSdkWrapper::Instance() {
    static RemoteSdkWrapper wrapper(Options{DefaultHelperPath()});
    return wrapper;
}

RemoteSdkWrapper::RemoteSdkWrapper(Options options) : options_(std::move(options)) {}

// The pipe goes first: closing it drops its callbacks, so none reaches a
// wrapper that is going, and a healthy engine host ends on its own.
RemoteSdkWrapper::~RemoteSdkWrapper() {
    closePipeServer();
    WaitAndKillEnginehostProcess();
}

bool RemoteSdkWrapper::Init() {
    return Init(kEnginePipeName);
}

bool RemoteSdkWrapper::Init(const std::wstring& pipeName) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (initialized_) {
            ULOG(L"RemoteSdkWrapper::Init called but already initialized pipe=%ls", pipeName.c_str());
            return true;
        }
        pipeName_ = pipeName;
        // A stop asked for on an earlier link says nothing about this one.
        closing_ = false;
        ULOG(L"RemoteSdkWrapper::Init starting, pipe=%ls", pipeName.c_str());
    }

    auto state = std::make_shared<ConnState>();
    auto server = utility::NamedPipeIpc::CreateServer(
        pipeName, [this](const std::string& message) { onConnectionData(message); },
        [this, state] { onPipeFailed(*state); }, [this, state] { onPipeFailed(*state); },
        [state](uint64_t connectionId) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->connected = true;
            ULOG(L"RemoteSdkWrapper::Init onConnected connId=%llu", asULL(connectionId));
            state->notifyLocked();
        },
        [this, state](unsigned long clientProcessId) { return acceptClient(*state, clientProcessId); });
    std::shared_ptr<utility::NamedPipeIpc> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = std::exchange(pipeServer_, server);
    }
    if (previous) previous->Close();
    if (!server) {
        ULOG(L"RemoteSdkWrapper::Init CreateServer returned nullptr for pipe=%ls", pipeName.c_str());
        return false;
    }
    ULOG(L"RemoteSdkWrapper::Init server created for pipe=%ls, waiting for client to connect...", pipeName.c_str());

    const utility::UniqueHandle helper = startHelper(*state);
    if (waitForConnection(*state, helper.get())) {
        std::lock_guard<std::mutex> lock(mutex_);
        initialized_ = true;
        return true;
    }
    closePipeServer();
    WaitAndKillEnginehostProcess();
    return false;
}

// A helper that did not start or has ended will never connect: the wait ends
// with it rather than after the whole connect wait, which only bounds a helper
// that runs but is slow.
bool RemoteSdkWrapper::waitForConnection(ConnState& state, HANDLE helper) {
    if (helper == nullptr) {
        ULOG(L"RemoteSdkWrapper::Init could not start the engine host");
        return false;
    }
    const HANDLE handles[] = {state.settled.get(), helper};
    const DWORD waited = ::WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(options_.connectWait.count()));
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.connected && !state.closed) return true;
    if (waited == WAIT_TIMEOUT) {
        ULOG(L"RemoteSdkWrapper::Init timed out waiting for client to connect");
    } else if (waited == WAIT_OBJECT_0 + 1) {
        ULOG(L"RemoteSdkWrapper::Init the engine host ended before it connected");
    } else if (waited == WAIT_FAILED) {
        ULOG(L"RemoteSdkWrapper::Init could not wait for the engine host, lastError=%lu", ::GetLastError());
    }
    return false;
}

// The id is recorded under the state's lock before the check may decide, so a
// helper that connects before its start has returned is still known. Returns a
// handle of the helper to wait on, empty when none was started.
utility::UniqueHandle RemoteSdkWrapper::startHelper(ConnState& state) {
    DWORD processId = 0;
    utility::UniqueHandle process;
    if (!options_.helperPath.empty()) process = utility::process::create(options_.helperPath, L"", true, &processId);
    const bool started = process.valid() && process.get() != INVALID_HANDLE_VALUE;
    utility::UniqueHandle waitable;
    if (started) {
        ::DuplicateHandle(::GetCurrentProcess(), process.get(), ::GetCurrentProcess(), waitable.receive(), SYNCHRONIZE,
                          FALSE, 0);
        std::lock_guard<std::mutex> lock(mutex_);
        processHandle_ = std::move(process);
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    state.helperStartTried = true;
    state.helperProcessId = started ? processId : 0;
    state.changed.notify_all();
    return waitable;
}

bool RemoteSdkWrapper::acceptClient(ConnState& state, unsigned long clientProcessId) {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.changed.wait_for(lock, options_.connectWait, [&state] { return state.helperStartTried; });
    if (state.helperProcessId != 0 && clientProcessId == state.helperProcessId) return true;
    ULOG(L"RemoteSdkWrapper::Init refused client process %lu, the engine host started is %lu", clientProcessId,
         static_cast<unsigned long>(state.helperProcessId));
    return false;
}

void RemoteSdkWrapper::MarkDisconnected() {
    std::lock_guard<std::mutex> lock(mutex_);
    initialized_ = false;
}

void RemoteSdkWrapper::onConnectionData(const std::string& message) {
    try {
        const PipeEnvelope envelope = ParsePipeMessage(message);
        if (envelope.event == pipe_event::kReady) {
            ULOG(L"RemoteSdkWrapper::Init received READY from child");
            return;
        }
        if (envelope.event == pipe_event::kCreateInstanceResult) {
            const auto result = envelope.data.get<CreateInstanceResultData>();
            ULOG(L"RemoteSdkWrapper::Init received CREATE_INSTANCE_RESULT handle=%llu ok=%d", asULL(result.handle),
                 result.ok);
            if (result.ok == 0) onCreateInstanceFailed(result.handle);
            return;
        }
    } catch (const nlohmann::json::exception& e) {
        ULOG(L"RemoteSdkWrapper::Init OnIpcData JSON parse error: %hs", e.what());
    }
    OnIpcData(message);
}

// The model waits for a start that can never come otherwise: the instance's
// start fails once, with the task id of its Start, whichever arrives first.
void RemoteSdkWrapper::onCreateInstanceFailed(uint64_t handle) {
    StartFailCallback onStartFail;
    std::string taskId;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(handle);
        if (found == entries_.end()) return;
        InstanceEntry& entry = found->second;
        entry.createFailed = true;
        if (entry.taskId.empty() || entry.startFailTold) return;
        entry.startFailTold = true;
        onStartFail = entry.onStartFail;
        taskId = entry.taskId;
    }
    if (onStartFail) onStartFail(taskId, kCreateInstanceFailedCode, kCreateInstanceFailed);
}

void RemoteSdkWrapper::OnIpcData(const std::string& message) {
    if (!initialized_) return;
    try {
        const PipeEnvelope envelope = ParsePipeMessage(message);
        const std::string& event = envelope.event;
        // Copies the handle's callback under the lock; it runs after the lock is gone.
        auto callbackOf = [this](uint64_t handle, auto InstanceEntry::*member) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto found = entries_.find(handle);
            return found == entries_.end() ? std::remove_reference_t<decltype(found->second.*member)>()
                                           : found->second.*member;
        };
        if (event == pipe_event::kOnStartSuccess) {
            const auto data = envelope.data.get<StartSuccessData>();
            if (auto callback = callbackOf(data.handle, &InstanceEntry::onStartSuccess)) callback(data.taskId);
        } else if (event == pipe_event::kOnStartFail) {
            const auto data = envelope.data.get<TaskEndData>();
            if (auto callback = callbackOf(data.handle, &InstanceEntry::onStartFail))
                callback(data.taskId, data.code, data.msg);
        } else if (event == pipe_event::kOnNetStat) {
            const auto data = envelope.data.get<NetStatData>();
            if (auto callback = callbackOf(data.handle, &InstanceEntry::onNetStat)) callback(data.stat, data.delay);
        } else if (event == pipe_event::kOnStop) {
            const auto data = envelope.data.get<TaskEndData>();
            if (auto callback = callbackOf(data.handle, &InstanceEntry::onStop))
                callback(data.taskId, data.code, data.msg);
        } else if (event == pipe_event::kOnLogFileName) {
            const auto data = envelope.data.get<LogFileNameData>();
            if (auto callback = callbackOf(data.handle, &InstanceEntry::onLogFileName)) callback(data.logFile);
        } else {
            ULOG(L"RemoteSdkWrapper::OnIpcData unhandled event=%hs", event.c_str());
        }
    } catch (const nlohmann::json::exception& e) {
        ULOG(L"RemoteSdkWrapper::OnIpcData failed: %hs", e.what());
    }
}

void RemoteSdkWrapper::onPipeFailed(ConnState& state) {
    std::unordered_map<uint64_t, InstanceEntry> entries;
    bool wasClosing = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries.swap(entries_);
        wasClosing = closing_;
        initialized_ = false;
        closing_ = false;
    }
    const int code = wasClosing ? kPipeClosedCode : kPipeFailedCode;
    const std::string msg = wasClosing ? kPipeClosed : kPipeFailed;
    for (auto& [handle, entry] : entries) {
        if (entry.onStop) entry.onStop(entry.taskId, code, msg);
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    state.closed = true;
    state.notifyLocked();
}

void RemoteSdkWrapper::send(std::string_view event, const nlohmann::json& data) {
    std::shared_ptr<utility::NamedPipeIpc> server;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        server = pipeServer_;
    }
    // Outside the lock: a write that breaks the pipe runs the failure handler
    // on this thread, and that handler takes the lock.
    if (server) server->Write(SerializePipeMessage(event, data));
}

void RemoteSdkWrapper::closePipeServer() {
    std::shared_ptr<utility::NamedPipeIpc> server;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        server = std::exchange(pipeServer_, nullptr);
    }
    if (server) server->Close();
}

void RemoteSdkWrapper::UpdateSign(const std::string& utf8Json) {
    if (!initialized_) {
        ULOG(L"RemoteSdkWrapper::UpdateSign called but wrapper not initialized");
        return;
    }
    ULOG(L"RemoteSdkWrapper::UpdateSign size=%zu", utf8Json.size());
    send(pipe_event::kUpdateSign, UpdateSignData{utf8Json});
}

uint64_t RemoteSdkWrapper::CreateInstance(const std::string& cacheDir,
                                          const std::string& bizServerHost,
                                          int channelId,
                                          const std::string& deviceId,
                                          StartSuccessCallback onStartSuccess,
                                          StartFailCallback onStartFail,
                                          NetStatCallback onNetStat,
                                          StopCallback onStop,
                                          LogFileNameCallback onLogFileName) {
    if (!initialized_) {
        ULOG(L"RemoteSdkWrapper::CreateInstance called but wrapper not initialized");
        return 0;
    }
    uint64_t handle = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handle = ++nextHandle_;
        InstanceEntry& entry = entries_[handle];
        entry.onStartSuccess = std::move(onStartSuccess);
        entry.onStartFail = std::move(onStartFail);
        entry.onNetStat = std::move(onNetStat);
        entry.onStop = std::move(onStop);
        entry.onLogFileName = std::move(onLogFileName);
    }
    send(pipe_event::kCreateInstance, CreateInstanceData{handle, cacheDir, bizServerHost, channelId, deviceId});
    return handle;
}

void RemoteSdkWrapper::DestroyInstance(uint64_t handle) {
    if (!initialized_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(handle);
        closing_ = true;
    }
    ULOG(L"RemoteSdkWrapper::DestroyInstance handle=%llu", asULL(handle));
    send(pipe_event::kDestroyInstance, InstanceHandleData{handle});
    closePipeServer();
    WaitAndKillEnginehostProcess();
}

int RemoteSdkWrapper::Start(uint64_t handle, const std::string& taskId, const std::string& taskCnfJson) {
    if (!initialized_) {
        ULOG(L"RemoteSdkWrapper::Start called but wrapper not initialized handle=%llu taskId=%hs", asULL(handle),
             taskId.c_str());
        return -1;
    }
    StartFailCallback onStartFail;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(handle);
        if (found != entries_.end()) {
            InstanceEntry& entry = found->second;
            entry.taskId = taskId;
            if (entry.createFailed && !entry.startFailTold) {
                entry.startFailTold = true;
                onStartFail = entry.onStartFail;
            }
        }
    }
    ULOG(L"RemoteSdkWrapper::Start handle=%llu taskId=%hs size(taskCnfJson)=%zu", asULL(handle), taskId.c_str(),
         taskCnfJson.size());
    send(pipe_event::kStart, StartData{handle, taskId, taskCnfJson});
    if (onStartFail) onStartFail(taskId, kCreateInstanceFailedCode, kCreateInstanceFailed);
    return 0;
}

int RemoteSdkWrapper::Stop(uint64_t handle) {
    if (!initialized_) {
        ULOG(L"RemoteSdkWrapper::Stop called but wrapper not initialized handle=%llu", asULL(handle));
        return -1;
    }
    ULOG(L"RemoteSdkWrapper::Stop handle=%llu", asULL(handle));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    send(pipe_event::kStop, InstanceHandleData{handle});
    return 0;
}

void RemoteSdkWrapper::SetUidAndToken(uint64_t handle, const std::string& uid, const std::string& token) {
    if (!initialized_) {
        ULOG(L"RemoteSdkWrapper::SetUidAndToken called but wrapper not initialized handle=%llu", asULL(handle));
        return;
    }
    send(pipe_event::kSetUidAndToken, SetUidAndTokenData{handle, uid, token});
}

void RemoteSdkWrapper::WaitAndKillEnginehostProcess() {
    utility::UniqueHandle process;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        process = std::move(processHandle_);
    }
    if (!process.valid() || process.get() == INVALID_HANDLE_VALUE) return;
    const auto waitMs = static_cast<DWORD>(options_.exitWait.count());
    if (::WaitForSingleObject(process.get(), waitMs) != WAIT_OBJECT_0) {
        ULOG(L"RemoteSdkWrapper: enginehost.exe did not exit within %u ms, terminating forcibly",
             static_cast<unsigned>(waitMs));
        ::TerminateProcess(process.get(), 1);
    } else {
        ULOG(L"RemoteSdkWrapper: enginehost.exe exited normally");
    }
}

}  // namespace korvane

std::shared_ptr<IRemoteSdkGateway> GetDefaultRemoteSdkGateway() {
    // Shares no ownership: the wrapper is a process-wide object destroyed at exit.
    return std::shared_ptr<IRemoteSdkGateway>(std::shared_ptr<void>(), &korvane::RemoteSdkWrapper::Instance());
}
