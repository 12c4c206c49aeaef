#include "accel/engine/remote_sdk_gateway_holder.h"

#include <utility>

RemoteSdkGatewayHolder::RemoteSdkGatewayHolder(std::shared_ptr<IRemoteSdkGateway> gateway)
    : gateway_(gateway ? std::move(gateway) : GetDefaultRemoteSdkGateway()) {}

bool RemoteSdkGatewayHolder::Init() {
    return gateway_ && gateway_->Init();
}

void RemoteSdkGatewayHolder::MarkDisconnected() {
    if (gateway_) gateway_->MarkDisconnected();
}

void RemoteSdkGatewayHolder::UpdateSign(const std::string& utf8Json) {
    if (gateway_) gateway_->UpdateSign(utf8Json);
}

uint64_t RemoteSdkGatewayHolder::CreateInstance(const std::string& cacheDir,
                                                const std::string& bizServerHost,
                                                int channelId,
                                                const std::string& deviceId,
                                                korvane::RemoteSdkWrapper::StartSuccessCallback onStartSuccess,
                                                korvane::RemoteSdkWrapper::StartFailCallback onStartFail,
                                                korvane::RemoteSdkWrapper::NetStatCallback onNetStat,
                                                korvane::RemoteSdkWrapper::StopCallback onStop,
                                                korvane::RemoteSdkWrapper::LogFileNameCallback onLogFileName) {
    if (handle_ == 0 && gateway_) {
        handle_ = gateway_->CreateInstance(cacheDir, bizServerHost, channelId, deviceId, std::move(onStartSuccess),
                                           std::move(onStartFail), std::move(onNetStat), std::move(onStop),
                                           std::move(onLogFileName));
        if (handle_ != 0) Notify(kInstanceCreated);
    }
    return handle_;
}

int RemoteSdkGatewayHolder::Start(const std::string& taskId, const std::string& taskCnfJson) {
    const uint64_t handle = handle_;
    if (handle == 0) return 0;
    return Start(handle, taskId, taskCnfJson);
}

void RemoteSdkGatewayHolder::Stop() {
    if (const uint64_t handle = handle_) Stop(handle);
}

void RemoteSdkGatewayHolder::DestroyInstance() {
    const uint64_t handle = handle_;
    if (handle == 0) return;
    DestroyInstance(handle);
    handle_ = 0;
}

void RemoteSdkGatewayHolder::SetUidAndToken(const std::string& uid, const std::string& token) {
    if (const uint64_t handle = handle_) SetUidAndToken(handle, uid, token);
}

int RemoteSdkGatewayHolder::Start(uint64_t handle, const std::string& taskId, const std::string& taskCnfJson) {
    if (gateway_) gateway_->Start(handle, taskId, taskCnfJson);
    Notify(kStartSent);
    return 0;
}

void RemoteSdkGatewayHolder::Stop(uint64_t handle) {
    if (gateway_) gateway_->Stop(handle);
    Notify(kStopSent);
}

void RemoteSdkGatewayHolder::DestroyInstance(uint64_t handle) {
    if (gateway_) gateway_->DestroyInstance(handle);
    Notify(kInstanceDestroyed);
}

void RemoteSdkGatewayHolder::SetUidAndToken(uint64_t handle, const std::string& uid, const std::string& token) {
    if (gateway_) gateway_->SetUidAndToken(handle, uid, token);
}

void RemoteSdkGatewayHolder::SetListener(const std::wstring& name, Listener listener) {
    listeners_.Set(name, std::move(listener));
}

void RemoteSdkGatewayHolder::Notify(int event, const std::string& text) {
    listeners_.Notify(event, 0, text);
}
