// The engine host's end of the pipe protocol: each message from the main
// program is decoded and executed on the engine or on the signature table.

#include <cctype>
#include <exception>
#include <vector>

#include "enginehost/engine_trampolines.h"
#include "enginehost/exe_signature_helper.h"
#include "enginehost/korvane_sdk_wrapper.h"
#include "foundation/engine_link/task_config.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"

namespace korvane {

namespace {

// Messages carry the user's token, so the log gets only a message's size and
// its event name, cut short and reduced to printable ASCII.
std::string printableEventName(const std::string& event) {
    constexpr std::size_t kMaxShown = 64;
    std::string shown = event.substr(0, kMaxShown);
    for (char& c : shown) {
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    }
    return shown;
}

}  // namespace

void KorvaneSdkWrapper::OnIpcData(const std::string& message) {
    const auto size = static_cast<unsigned long long>(message.size());
    try {
        const PipeEnvelope envelope = ParsePipeMessage(message);
        ULOG(L"KorvaneSdkWrapper::OnIpcData received bytes=%llu event='%hs'", size,
             printableEventName(envelope.event).c_str());
        execute(envelope);
    } catch (const nlohmann::json::exception&) {
        ULOG(L"KorvaneSdkWrapper::OnIpcData received bytes=%llu", size);
        ULOG(L"KorvaneSdkWrapper::OnIpcData nolhmann json exception.");
    } catch (const std::exception& e) {
        ULOG(L"KorvaneSdkWrapper::OnIpcData exception: %hs", e.what());
    }
}

void KorvaneSdkWrapper::execute(const PipeEnvelope& envelope) {
    const std::string& event = envelope.event;
    const nlohmann::json& data = envelope.data;
    if (event == pipe_event::kCreateInstance) {
        createInstance(data.get<CreateInstanceData>());
    } else if (event == pipe_event::kDestroyInstance) {
        destroyInstance(data.get<InstanceHandleData>().handle);
    } else if (event == pipe_event::kStart) {
        start(data.get<StartData>());
    } else if (event == pipe_event::kStop) {
        stop(data.get<InstanceHandleData>().handle);
    } else if (event == pipe_event::kSetUidAndToken) {
        setUidAndToken(data.get<SetUidAndTokenData>());
    } else if (event == pipe_event::kGetLogFileName) {
        getLogFileName(data.get<InstanceHandleData>().handle);
    } else if (event == pipe_event::kUpdateSign) {
        updateSign(data.get<UpdateSignData>().utf8Json);
    }
}

void KorvaneSdkWrapper::createInstance(const CreateInstanceData& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!library_) return;
    // The engine writes in this folder with the host's token, and it lies in the user's
    // data folder: only a folder that is itself no link and leads nowhere else is handed on.
    const std::wstring cacheDir = utility::utf8ToWide(command.cacheDir);
    if (!utility::ufile::exists(cacheDir)) utility::ufile::makeDir(cacheDir);
    if (!utility::ufile::openFolderWithoutLinks(cacheDir)) {
        ULOG(
            L"OnIpcData CREATE_INSTANCE mainHandle=%llu refused: the cache folder is missing or leads through a link, "
            L"error=%d",
            static_cast<unsigned long long>(command.handle), static_cast<int>(::GetLastError()));
        // As an engine that made no instance.
        nativeByHandle_[command.handle] = 0;
        writeEvent(pipe_event::kCreateInstanceResult, CreateInstanceResultData{command.handle, 0});
        return;
    }
    auto holder = makeHolder(command.handle);
    holders_.push_back(holder);
    const uint64_t native = library_->api().createInstance(
        command.cacheDir.c_str(), command.bizServerHost.c_str(), command.channelId, command.deviceId.c_str(),
        on_start_success_trampoline, on_start_fail_trampoline, on_netstat_trampoline, on_stop_trampoline,
        on_process_match_trampoline, holder.get());
    nativeByHandle_[command.handle] = native;
    if (native != 0) liveInstances_.push_back(native);
    writeEvent(pipe_event::kCreateInstanceResult, CreateInstanceResultData{command.handle, native != 0 ? 1 : 0});
    ULOG(L"OnIpcData CREATE_INSTANCE mainHandle=%llu native=%llu", static_cast<unsigned long long>(command.handle),
         static_cast<unsigned long long>(native));
}

void KorvaneSdkWrapper::destroyInstance(uint64_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t native = 0;
    if (nativeHandle(handle, native)) {
        library_->api().destroyInstance(native);
        nativeByHandle_.erase(handle);
        std::erase(liveInstances_, native);
    } else {
        ULOG(L"OnIpcData DESTROY_INSTANCE unknown mainHandle=%llu", static_cast<unsigned long long>(handle));
    }
    // One engine host serves one engine instance.
    requestExit();
}

void KorvaneSdkWrapper::start(const StartData& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t native = 0;
    if (!nativeHandle(command.handle, native)) return;
    std::vector<int32_t> gameIds;
    std::string error;
    if (ParseTaskGameIds(command.taskCnfJson, gameIds, error)) {
        ExeSignatureHelper::Instance().SetActiveGameIds(gameIds);
    } else {
        ULOG(L"OnIpcData START failed to parse taskCnfJson for gameIds: %ls", utility::utf8ToWide(error).c_str());
    }
    const int32_t result = library_->api().start(native, command.taskId.c_str(), command.taskCnfJson.c_str());
    if (result != 0) {
        ULOG(L"OnIpcData START failed for handle=%llu res=%d", static_cast<unsigned long long>(command.handle), result);
    }
}

void KorvaneSdkWrapper::stop(uint64_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t native = 0;
    if (!nativeHandle(handle, native)) return;
    const int32_t result = library_->api().stop(native);
    if (result != 0) {
        ULOG(L"OnIpcData STOP failed for handle=%llu res=%d", static_cast<unsigned long long>(handle), result);
    }
}

void KorvaneSdkWrapper::setUidAndToken(const SetUidAndTokenData& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t native = 0;
    if (!nativeHandle(command.handle, native)) return;
    library_->api().setUidAndToken(native, command.uid.c_str(), command.token.c_str());
}

void KorvaneSdkWrapper::getLogFileName(uint64_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t native = 0;
    if (!nativeHandle(handle, native)) return;
    char* name = library_->api().getLogFileName(native);
    if (name == nullptr) return;
    std::string logFile(name);
    library_->api().freeCString(name);
    writeEvent(pipe_event::kOnLogFileName, LogFileNameData{handle, logFile});
}

void KorvaneSdkWrapper::updateSign(const std::string& utf8Json) {
    const auto length = static_cast<unsigned long long>(utf8Json.size());
    try {
        if (ExeSignatureHelper::Instance().UpdateSign(utf8Json)) {
            ULOG(L"OnIpcData UPDATE_SIGN applied, length=%llu", length);
        } else {
            ULOG(L"OnIpcData UPDATE_SIGN rejected, length=%llu; keeping previous snapshot", length);
        }
    } catch (const std::exception& e) {
        ULOG(L"OnIpcData UPDATE_SIGN failed: %hs", e.what());
    }
}

}  // namespace korvane
