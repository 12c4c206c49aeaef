#include "enginehost/korvane_sdk_wrapper.h"

#include <windows.h>

#include <chrono>

#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"

namespace korvane {

namespace {

// The main program's pipe is made by its listener thread, which may not have run yet
// when this process starts: one pause gives it the time, and the pipe is opened once.
constexpr std::chrono::milliseconds kPipePause{200};

}  // namespace

KorvaneSdkWrapper& KorvaneSdkWrapper::Instance() {
    // Destroyed at exit, which shuts the engine down should the host's own end not have.
    static KorvaneSdkWrapper instance;
    return instance;
}

KorvaneSdkWrapper::~KorvaneSdkWrapper() {
    Shutdown();
}

bool KorvaneSdkWrapper::Init(const std::string& libraryName) {
    return Init(libraryName, [](std::chrono::milliseconds pause) { ::Sleep(static_cast<DWORD>(pause.count())); });
}

bool KorvaneSdkWrapper::Init(const std::string& libraryName, const Pause& pause) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (library_) return true;
    const std::wstring path = utility::ufile::getExeDir() + utility::ansiToWide(libraryName);
    ULOG(L"KorvaneSdkWrapper::Init loading dll=%ls", path.c_str());
    library_ = EngineLibrary::Load(path);
    if (!library_) return false;
    ULOG(L"KorvaneSdkWrapper::Init success dll=%ls", path.c_str());

    ULOG(L"KorvaneSdkWrapper::Init preparing to connect IPC client to pipe=%ls (sleep200ms before ConnectClient)",
         kEnginePipeName);
    pause(kPipePause);
    auto connected = utility::NamedPipeIpc::ConnectClient(
        kEnginePipeName,
        [this](const std::string& message) {
            ULOG(L"KorvaneSdkWrapper::IPC onData bytes=%llu", static_cast<unsigned long long>(message.size()));
            OnIpcData(message);
        },
        [this] {
            ULOG(L"KorvaneSdkWrapper::IPC client failed\n");
            requestExit();
        },
        [this] {
            ULOG(L"KorvaneSdkWrapper::IPC client closed\n");
            requestExit();
        });
    if (!connected) {
        ULOG(L"KorvaneSdkWrapper::Init failed to connect IPC client to pipe\n");
        library_.reset();
        return false;
    }
    {
        std::lock_guard<std::mutex> clientLock(clientMutex_);
        client_ = connected;
    }
    ULOG(L"KorvaneSdkWrapper::Init IPC client connected and read thread started");
    clientWrite(connected, ReadyMessage());
    return true;
}

void KorvaneSdkWrapper::WaitForExit() {
    std::unique_lock<std::mutex> lock(exitMutex_);
    exitChanged_.wait(lock, [this] { return exit_; });
}

void KorvaneSdkWrapper::requestExit() {
    std::lock_guard<std::mutex> lock(exitMutex_);
    exit_ = true;
    exitChanged_.notify_all();
}

void KorvaneSdkWrapper::Shutdown() {
    // Closing joins the pipe's reader, so no command runs after this line;
    // the wrapper mutex is not held, since a command may be waiting for it.
    if (auto pipe = client()) pipe->Close();
    std::lock_guard<std::mutex> lock(mutex_);
    if (library_) {
        for (uint64_t native : liveInstances_) {
            ULOG(L"KorvaneSdkWrapper::Shutdown destroying live instance native=%llu",
                 static_cast<unsigned long long>(native));
            library_->api().destroyInstance(native);
        }
        liveInstances_.clear();
        nativeByHandle_.clear();
        library_.reset();
    }
}

std::shared_ptr<utility::NamedPipeIpc> KorvaneSdkWrapper::client() {
    std::lock_guard<std::mutex> lock(clientMutex_);
    return client_;
}

void KorvaneSdkWrapper::writeEvent(std::string_view event, const nlohmann::json& data) {
    clientWrite(client(), SerializePipeMessage(event, data));
}

bool KorvaneSdkWrapper::nativeHandle(uint64_t handle, uint64_t& native) const {
    auto found = nativeByHandle_.find(handle);
    if (found == nativeByHandle_.end() || !library_) return false;
    native = found->second;
    return true;
}

std::shared_ptr<CallbackHolder> KorvaneSdkWrapper::makeHolder(uint64_t handle) {
    auto holder = std::make_shared<CallbackHolder>();
    holder->onStartSuccess = [this, handle](const std::string& taskId) {
        ULOG(L"IPC callback onStartSuccess mainHandle=%llu taskId=%ls", static_cast<unsigned long long>(handle),
             utility::utf8ToWide(taskId).c_str());
        writeEvent(pipe_event::kOnStartSuccess, StartSuccessData{handle, taskId});
    };
    holder->onStartFail = [this, handle](const std::string& taskId, int32_t code, const std::string& msg) {
        ULOG(L"IPC callback onStartFail mainHandle=%llu taskId=%ls code=%d msg=%ls",
             static_cast<unsigned long long>(handle), utility::utf8ToWide(taskId).c_str(), code,
             utility::utf8ToWide(msg).c_str());
        writeEvent(pipe_event::kOnStartFail, TaskEndData{handle, taskId, code, msg});
    };
    holder->onNetStat = [this, handle](const std::string& stat, int32_t delay) {
        writeEvent(pipe_event::kOnNetStat, NetStatData{handle, stat, delay});
    };
    holder->onStop = [this, handle](const std::string& taskId, int32_t code, const std::string& msg) {
        ULOG(L"IPC callback onStop mainHandle=%llu taskId=%ls code=%d msg=%ls", static_cast<unsigned long long>(handle),
             utility::utf8ToWide(taskId).c_str(), code, utility::utf8ToWide(msg).c_str());
        writeEvent(pipe_event::kOnStop, TaskEndData{handle, taskId, code, msg});
    };
    return holder;
}

void clientWrite(const std::shared_ptr<utility::NamedPipeIpc>& client, const std::string& text) {
    if (!client) {
        ULOG(L"clientWrite called but client is null");
        return;
    }
    client->Write(text);
}

}  // namespace korvane
