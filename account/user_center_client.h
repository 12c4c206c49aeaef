#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "api/api_endpoints.h"
#include "foundation/net/rest_task_manager.h"

namespace korvane {

// The program's client of the user centre: the installation's sid per host, signed
// requests, login, user info and identity checks, and the configuration that the web
// pages receive. Process-wide state only; every member may be called on any thread.
//
// Callback threads: InitSdk always answers on the UI thread. The account operations
// answer their own refusals (empty input, no path) on the UI thread and the answer of
// a sent request on the REST worker of the user-centre host. An operation made while
// its host has no sid waits and is made again, input checks included, once a sid
// arrives.
class UserCenterClient {
public:
    using Callback = std::function<void(const utility::RESTTaskResult& result)>;
    using Clock = std::chrono::system_clock::time_point (*)();

    // The application id the user centre registered this program under.
    static constexpr char kAppId[] = "2703";

    UserCenterClient() = delete;

    // Each returns the REST task id of a sent request, 0 when nothing was sent
    // (answered here, or put aside until the host has a sid). Texts are UTF-8.
    static uint64_t InitSdk(Callback callback);
    static uint64_t UserLogin(const std::string& userName,
                              const std::string& credential,
                              int32_t taskOption,
                              Callback callback);
    static uint64_t AutoLogin(const std::string& uid, const std::string& token, int32_t taskOption, Callback callback);
    static uint64_t GetUserInfoByUid(const std::string& uid, int32_t taskOption, Callback callback);
    static uint64_t VerifyIdCard(const std::string& uid,
                                 const std::string& cardId,
                                 const std::string& realName,
                                 int32_t taskOption,
                                 Callback callback);

    // Compact JSON bodies; the user goes under "uid" when userIsUid, else "userName".
    static std::string BuildLoginBody(const std::string& loginMode,
                                      const std::string& deviceId,
                                      const std::string& user,
                                      const std::string& credential,
                                      bool userIsUid);
    static std::string BuildUserInfoBody(const std::string& uid);
    static std::string BuildVerifyIdCardBody(const std::string& uid,
                                             const std::string& cardId,
                                             const std::string& realName);

    // The host's sid; empty when it has none.
    static bool HasSid(const std::string& baseUrl);
    static std::string GetSid(const std::string& baseUrl);
    // The application passes this as the onChanged of SetApiEnv.
    static void OnEnvChanged();
    // The machine's system UUID as WMI reports it; empty when any step fails.
    static std::string QuerySystemUuid();

    // Signing. The request id is 36 lower-case characters, "-" at 9, 14, 19 and 24.
    static std::string NewRequestId();
    // The wall-clock time of UTC+8 as 14 digits, whatever the machine's time zone.
    static std::string FormatTimestamp();
    static std::string FormatTimestampAt(std::chrono::system_clock::time_point time);
    // The clock of FormatTimestamp; null restores the system clock.
    static void SetClock(Clock clock);
    // Upper-case hexadecimal MD5; empty for an empty text.
    static std::string Md5HexUpper(const std::string& text);
    static std::string ComputeInnerSign(const std::string& deviceId,
                                        const std::string& requestId,
                                        const std::string& timestamp);
    // Over the exact body bytes that are sent.
    static std::string ComputeSign(const std::string& body, const std::string& innerSign);
    // "request_id", "timestamp" and "sign", in this order.
    static utility::RESTHeaderList BuildSignHeaders(const std::string& body, const std::string& deviceId);
    // "PC,PC,PC,PC" without a sid, "PC,PC,PC,PC," and the sid with one.
    static std::string BuildDeviceId(const std::string& baseUrl);
    // Installs the host's eight default headers, once per process and host.
    static void EnsureDomainHeaders(const std::string& baseUrl);
    static uint64_t PostSigned(const std::string& path,
                               const std::string& body,
                               int32_t taskOption,
                               const std::string& serviceKey,
                               Callback callback);

    // The JSON object the web pages receive as window.__APP_CONFIG. It carries the
    // application secret and the user's tokens: never log it, and hand it only to the
    // program's own pages. Any thread: it reads a copy of the user taken under the store's lock.
    static std::string BuildWebAppConfig(ApiEnv env);

private:
    static constexpr char kDeviceIdWithoutSid[] = "PC,PC,PC,PC";
    // The REST manager's client name: the default headers, the sid among them, reach only
    // this client's requests, though other services may share the base URL.
    static constexpr char kRestClient[] = "usercenter";

    // The eight headers of the host's every request, "device_id" as given.
    static void SetDefaultHeaders(const std::string& baseUrl, const std::string& deviceId);
    static void OnInitSdkResponse(const std::string& baseUrl,
                                  const utility::RESTTaskResult& result,
                                  const Callback& callback);
};

}  // namespace korvane
