#include "api/api_endpoints.h"

#include <mutex>

#include "api/deployment_hosts.h"
#include "api/deployment_redirect.h"

namespace korvane {
namespace {

struct ServiceHosts {
    const char* usercenter;
    const char* payment;
    const char* biz;
    const char* login;
};

constexpr ServiceHosts kMockHosts = {deployment::kMockHost, deployment::kMockHost, deployment::kMockHost,
                                     deployment::kMockHost};
constexpr ServiceHosts kTestHosts = {deployment::kTestUserCenterHost, deployment::kTestUserCenterHost,
                                     deployment::kTestBizHost, deployment::kTestLoginHost};
constexpr ServiceHosts kProdHosts = {deployment::kProdUserCenterHost, deployment::kProdUserCenterHost,
                                     deployment::kProdBizHost, deployment::kProdLoginHost};

const ServiceHosts* HostsOf(ApiEnv env) {
    switch (env) {
        case ApiEnv::Mock:
            return &kMockHosts;
        case ApiEnv::Test:
            return &kTestHosts;
        case ApiEnv::Prod:
            return &kProdHosts;
    }
    return nullptr;
}

constexpr const char* kUserCenterEndpoints[][2] = {
    {"userLogin", "/user/login"},
    {"sdk/initSdk", "/sdk/initSdk"},
    {"userCenterApi/getUserInfoByUid", "/userCenterApi/getUserInfoByUid"},
    {"user/verifyIDcard", "/user/verifyIDcard"},
};

constexpr char kMockPathPrefix[] = "/mock/12";

std::mutex g_envMutex;
ApiEnv g_env = ApiEnv::Test;

}  // namespace

std::string ApiEndpoints::GetServiceHost(ApiEnv env, const std::string& key) {
    const ServiceHosts* hosts = HostsOf(env);
    if (!hosts) return std::string();
    if (key == "usercenter") return deployment::Reached(hosts->usercenter);
    if (key == "payment") return deployment::Reached(hosts->payment);
    if (key == "biz") return deployment::Reached(hosts->biz);
    if (key == "login") return deployment::Reached(hosts->login);
    return std::string();
}

std::string ApiEndpoints::GetServiceBaseUrl(ApiEnv env, const std::string& key) {
    std::string host = GetServiceHost(env, key);
    return host.empty() ? deployment::Reached(deployment::kMockHost) : host;
}

std::string ApiEndpoints::GetUserCenterPath(ApiEnv env, const std::string& endpoint) {
    if (!HostsOf(env)) return std::string();
    for (const auto& [name, path] : kUserCenterEndpoints) {
        if (endpoint == name) return env == ApiEnv::Mock ? std::string(kMockPathPrefix) + path : std::string(path);
    }
    return std::string();
}

ApiEnv GetApiEnv() {
    std::lock_guard<std::mutex> lock(g_envMutex);
    return g_env;
}

void SetApiEnv(ApiEnv env, const std::function<void()>& onChanged) {
    std::lock_guard<std::mutex> lock(g_envMutex);
    if (env == g_env) return;
    g_env = env;
    if (onChanged) onChanged();
}

}  // namespace korvane
