#pragma once

// Binds the engine host to the engine library and to the main program's pipe:
// loads the library, connects the pipe, announces "Ready", executes the main
// program's commands on the engine and turns the engine's callbacks into pipe
// events. It also holds the exit state on which the entry point waits.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "enginehost/callback_holder.h"
#include "enginehost/engine_library.h"
#include "foundation/engine_link/pipe_messages.h"
#include "foundation/ipc/named_pipe_ipc.h"

namespace korvane {

class KorvaneSdkWrapper {
public:
    static KorvaneSdkWrapper& Instance();

    // Waits for `pause` before the pipe is opened: the host sleeps, a test need not.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    // Loads the library from the program's own folder, pauses 200 ms for the main
    // program's pipe to appear and connects it once; true when both are done (or
    // were done already).
    bool Init(const std::string& libraryName);
    bool Init(const std::string& libraryName, const Pause& pause);

    // Executes one pipe message; bad messages are logged and change nothing.
    void OnIpcData(const std::string& message);

    // Returns once the pipe has failed or closed, or "DestroyInstance" ran.
    void WaitForExit();

    // Ends the pipe, destroys the engine instances that are still alive and
    // only then releases the library, so no engine thread can call into
    // unloaded code.
    void Shutdown();

    KorvaneSdkWrapper(const KorvaneSdkWrapper&) = delete;
    KorvaneSdkWrapper& operator=(const KorvaneSdkWrapper&) = delete;

private:
    KorvaneSdkWrapper() = default;
    ~KorvaneSdkWrapper();

    void requestExit();
    std::shared_ptr<utility::NamedPipeIpc> client();
    void writeEvent(std::string_view event, const nlohmann::json& data);
    std::shared_ptr<CallbackHolder> makeHolder(uint64_t handle);
    bool nativeHandle(uint64_t handle, uint64_t& native) const;

    void execute(const PipeEnvelope& envelope);
    void createInstance(const CreateInstanceData& command);
    void destroyInstance(uint64_t handle);
    void start(const StartData& command);
    void stop(uint64_t handle);
    void setUidAndToken(const SetUidAndTokenData& command);
    void getLogFileName(uint64_t handle);
    void updateSign(const std::string& utf8Json);

    // Serialises Init, every engine call and Shutdown.
    std::mutex mutex_;
    // Set while the wrapper is initialised: Init keeps the library only once
    // the pipe is connected too.
    std::unique_ptr<EngineLibrary> library_;
    std::vector<std::shared_ptr<CallbackHolder>> holders_;
    std::unordered_map<uint64_t, uint64_t> nativeByHandle_;
    // Every native instance not yet destroyed, including one that a repeated
    // "CreateInstance" for the same handle left unreachable by commands: all
    // of them may call back until destroyed, so all go before the library.
    std::vector<uint64_t> liveInstances_;

    // Read by the engine's callback threads without the wrapper mutex.
    std::mutex clientMutex_;
    std::shared_ptr<utility::NamedPipeIpc> client_;

    std::mutex exitMutex_;
    std::condition_variable exitChanged_;
    bool exit_ = false;
};

// Writes one message when there is a client; a failed write only reaches the pipe's log.
void clientWrite(const std::shared_ptr<utility::NamedPipeIpc>& client, const std::string& text);

}  // namespace korvane
