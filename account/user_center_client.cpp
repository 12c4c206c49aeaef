#include "account/user_center_client.h"

#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/pending_requests.h"
#include "account/session_store.h"
#include "foundation/json/bounded_json.h"
#include "foundation/task/main_thread.h"

namespace korvane {
namespace {

using json = nlohmann::json;

constexpr char kServiceKey[] = "usercenter";
constexpr int32_t kInitSdkTaskOption = 100;
constexpr int32_t kFirstSuccessStatus = 200;
constexpr int32_t kLastSuccessStatus = 299;

int32_t AppIdNumber() {
    return std::atoi(UserCenterClient::kAppId);
}

// Compact, members in byte order, non-ASCII as UTF-8; text that is not UTF-8 cannot
// make the writer throw.
std::string Compact(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string CurrentBaseUrl() {
    return ApiEndpoints::GetServiceBaseUrl(GetApiEnv(), kServiceKey);
}

// A result made here, handed to the callback on the UI thread.
void PostLocalResult(const UserCenterClient::Callback& callback, int32_t status, std::string body, std::string error) {
    if (!callback) return;
    utility::RESTTaskResult result;
    result.status = status;
    result.body = std::move(body);
    result.error = std::move(error);
    utility::postToMainThread([callback, result] { callback(result); });
}

void PostLocalFailure(const UserCenterClient::Callback& callback, const char* error) {
    PostLocalResult(callback, -1, std::string(), error);
}

// The steps every account operation shares once its inputs are checked: wait for the
// host's sid (then `retry` makes the operation again), install the host's headers,
// build the body for the host and send it signed.
uint64_t SendAccountRequest(const char* pathName,
                            const char* noPathError,
                            const std::function<std::string(const std::string& baseUrl)>& buildBody,
                            int32_t taskOption,
                            const UserCenterClient::Callback& callback,
                            PendingRequests::Task retry) {
    const ApiEnv env = GetApiEnv();
    const std::string baseUrl = ApiEndpoints::GetServiceBaseUrl(env, kServiceKey);
    if (!UserCenterClient::HasSid(baseUrl)) {
        PendingRequests::Instance().Add(baseUrl, std::move(retry));
        return 0;
    }
    UserCenterClient::EnsureDomainHeaders(baseUrl);
    const std::string body = buildBody(baseUrl);
    const std::string path = ApiEndpoints::GetUserCenterPath(env, pathName);
    if (path.empty()) {
        PostLocalFailure(callback, noPathError);
        return 0;
    }
    return UserCenterClient::PostSigned(path, body, taskOption, kServiceKey, callback);
}

// The sid of an initSdk answer: data.sid, a non-empty string; empty otherwise.
std::string SidOf(const utility::RESTTaskResult& result) {
    if (result.status < kFirstSuccessStatus || result.status > kLastSuccessStatus) return std::string();
    const json root = utility::parseBoundedJsonOrDiscarded(result.body);
    if (!root.is_object()) return std::string();
    const auto data = root.find("data");
    if (data == root.end() || !data->is_object()) return std::string();
    const auto sid = data->find("sid");
    if (sid == data->end() || !sid->is_string()) return std::string();
    return sid->get<std::string>();
}

}  // namespace

bool UserCenterClient::HasSid(const std::string& baseUrl) {
    return SessionStore::Instance().Has(baseUrl);
}

std::string UserCenterClient::GetSid(const std::string& baseUrl) {
    return SessionStore::Instance().Get(baseUrl);
}

void UserCenterClient::OnEnvChanged() {
    PendingRequests::Instance().ResetInitialised();
}

uint64_t UserCenterClient::InitSdk(Callback callback) {
    const std::string baseUrl = CurrentBaseUrl();
    const auto answerWithStoredSid = [&] {
        PostLocalResult(callback, kFirstSuccessStatus, Compact(json{{"sid", GetSid(baseUrl)}}), std::string());
    };
    if (HasSid(baseUrl)) {
        answerWithStoredSid();
        return 0;
    }
    SessionStore::Instance().Load();
    if (HasSid(baseUrl)) {
        answerWithStoredSid();
        PendingRequests::Instance().Flush(baseUrl);
        return 0;
    }

    const std::string body = Compact(json{{"deviceInfo", Compact(json{{"system_uuid", QuerySystemUuid()}})}});
    const std::string path = ApiEndpoints::GetUserCenterPath(GetApiEnv(), "sdk/initSdk");
    if (path.empty()) {
        PostLocalFailure(callback, "sdk init path not configured");
        return 0;
    }
    // The host is not marked: its first signed request installs the headers again,
    // "device_id" then with the sid.
    SetDefaultHeaders(baseUrl, kDeviceIdWithoutSid);
    return utility::RESTTaskManager::Instance()
        .ForHost(baseUrl, kRestClient)
        .Post(path, body, BuildSignHeaders(body, kDeviceIdWithoutSid), kInitSdkTaskOption,
              [baseUrl, callback = std::move(callback)](const utility::RESTTaskResult& result) {
                  OnInitSdkResponse(baseUrl, result, callback);
              });
}

void UserCenterClient::OnInitSdkResponse(const std::string& baseUrl,
                                         const utility::RESTTaskResult& result,
                                         const Callback& callback) {
    // Filed under the host the request went to, whatever the environment is now.
    const std::string sid = SidOf(result);
    if (!sid.empty()) {
        SessionStore::Instance().StoreAndSave(baseUrl, sid);
        PendingRequests::Instance().MarkInitialised(baseUrl);
        PendingRequests::Instance().Flush(baseUrl);
    }
    if (callback) utility::postToMainThread([callback, result] { callback(result); });
}

uint64_t UserCenterClient::UserLogin(const std::string& userName,
                                     const std::string& credential,
                                     int32_t taskOption,
                                     Callback callback) {
    return SendAccountRequest(
        "userLogin", "userLogin path not configured",
        [&](const std::string& baseUrl) {
            return BuildLoginBody("username", BuildDeviceId(baseUrl), userName, credential, /*userIsUid=*/false);
        },
        taskOption, callback, [=] { UserLogin(userName, credential, taskOption, callback); });
}

uint64_t UserCenterClient::AutoLogin(const std::string& uid,
                                     const std::string& token,
                                     int32_t taskOption,
                                     Callback callback) {
    return SendAccountRequest(
        "userLogin", "userLogin path not configured",
        [&](const std::string& baseUrl) {
            return BuildLoginBody("auto", BuildDeviceId(baseUrl), uid, token, /*userIsUid=*/true);
        },
        taskOption, callback, [=] { AutoLogin(uid, token, taskOption, callback); });
}

uint64_t UserCenterClient::GetUserInfoByUid(const std::string& uid, int32_t taskOption, Callback callback) {
    if (uid.empty()) {
        PostLocalFailure(callback, "uid is empty");
        return 0;
    }
    return SendAccountRequest(
        "userCenterApi/getUserInfoByUid", "getUserInfo path not configured",
        [&](const std::string&) { return BuildUserInfoBody(uid); }, taskOption, callback,
        [=] { GetUserInfoByUid(uid, taskOption, callback); });
}

uint64_t UserCenterClient::VerifyIdCard(const std::string& uid,
                                        const std::string& cardId,
                                        const std::string& realName,
                                        int32_t taskOption,
                                        Callback callback) {
    const char* refusal = uid.empty()        ? "uid is empty"
                          : cardId.empty()   ? "cardId is empty"
                          : realName.empty() ? "realName is empty"
                                             : nullptr;
    if (refusal) {
        PostLocalFailure(callback, refusal);
        return 0;
    }
    return SendAccountRequest(
        "user/verifyIDcard", "verifyIDCard path not configured",
        [&](const std::string&) { return BuildVerifyIdCardBody(uid, cardId, realName); }, taskOption, callback,
        [=] { VerifyIdCard(uid, cardId, realName, taskOption, callback); });
}

std::string UserCenterClient::BuildLoginBody(const std::string& loginMode,
                                             const std::string& deviceId,
                                             const std::string& user,
                                             const std::string& credential,
                                             bool userIsUid) {
    json body = {{"auth", credential},
                 {"channelId", AppIdNumber()},
                 {"deviceId", deviceId},
                 {"gameId", AppIdNumber()},
                 {"loginMode", loginMode},
                 {"subChannelId", AppIdNumber()},
                 {userIsUid ? "uid" : "userName", user}};
    return Compact(body);
}

std::string UserCenterClient::BuildUserInfoBody(const std::string& uid) {
    return Compact(json{{"businessId", AppIdNumber()}, {"uid", uid}});
}

std::string UserCenterClient::BuildVerifyIdCardBody(const std::string& uid,
                                                    const std::string& cardId,
                                                    const std::string& realName) {
    return Compact(json{{"cardId", cardId}, {"gameId", AppIdNumber()}, {"realName", realName}, {"uid", uid}});
}

}  // namespace korvane
