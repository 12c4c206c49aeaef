#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include "account/pending_requests.h"
#include "account/session_store.h"
#include "account/user_center_client.h"
#include "foundation/crypto/md5.h"
#include "foundation/files/program_settings.h"

namespace korvane {
namespace {

constexpr char kProtocolVersion[] = "1";
constexpr char kSdkVersion[] = "1.0.1";
constexpr char kSdkPlatform[] = "PC";
constexpr char kDeviceIdPrefix[] = "PC,PC,PC,PC,";
constexpr char kContentType[] = "application/json; charset=UTF-8";
// The user centre's wall clock is China Standard Time.
constexpr int64_t kUtcPlus8Seconds = 8 * 60 * 60;

std::atomic<UserCenterClient::Clock> g_clock{nullptr};

std::mutex g_markedHostsMutex;
std::set<std::string> g_markedHosts;  // hosts whose default headers carry their sid

const std::string& Secret() {
    return utility::ProgramSettings::Current().userCenterSecret;
}

}  // namespace

std::string UserCenterClient::NewRequestId() {
    GUID guid;
    if (FAILED(::CoCreateGuid(&guid))) return std::string();
    char text[40] = {};
    std::snprintf(text, sizeof(text), "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

std::string UserCenterClient::FormatTimestamp() {
    const Clock clock = g_clock.load();
    return FormatTimestampAt(clock ? clock() : std::chrono::system_clock::now());
}

std::string UserCenterClient::FormatTimestampAt(std::chrono::system_clock::time_point time) {
    const __time64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count() + kUtcPlus8Seconds;
    tm parts = {};
    if (_gmtime64_s(&parts, &seconds) != 0) return std::string();
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y%m%d%H%M%S", &parts);
    return text;
}

void UserCenterClient::SetClock(Clock clock) {
    g_clock.store(clock);
}

std::string UserCenterClient::Md5HexUpper(const std::string& text) {
    std::string hex;
    if (!utility::md5::hashHex(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int64_t>(text.size()),
                               hex))
        return std::string();
    for (char& digit : hex)
        digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    return hex;
}

std::string UserCenterClient::ComputeInnerSign(const std::string& deviceId,
                                               const std::string& requestId,
                                               const std::string& timestamp) {
    return Md5HexUpper(std::string(kProtocolVersion) + "+" + kSdkVersion + "+" + UserCenterClient::kAppId + "+" +
                       timestamp + "+" + requestId + "+" + deviceId + "+" + Secret());
}

std::string UserCenterClient::ComputeSign(const std::string& body, const std::string& innerSign) {
    return Md5HexUpper(body + "+" + innerSign + "+" + Secret());
}

utility::RESTHeaderList UserCenterClient::BuildSignHeaders(const std::string& body, const std::string& deviceId) {
    const std::string requestId = NewRequestId();
    const std::string timestamp = FormatTimestamp();
    const std::string sign = ComputeSign(body, ComputeInnerSign(deviceId, requestId, timestamp));
    return {{"request_id", requestId}, {"timestamp", timestamp}, {"sign", sign}};
}

std::string UserCenterClient::BuildDeviceId(const std::string& baseUrl) {
    const std::string sid = SessionStore::Instance().Get(baseUrl);
    return sid.empty() ? std::string(kDeviceIdWithoutSid) : kDeviceIdPrefix + sid;
}

void UserCenterClient::SetDefaultHeaders(const std::string& baseUrl, const std::string& deviceId) {
    utility::RESTTaskManager::HostHandle handle = utility::RESTTaskManager::Instance().ForHost(baseUrl, kRestClient);
    handle.SetHeader("Content-Type", kContentType);
    handle.SetHeader("protocol_version", kProtocolVersion);
    handle.SetHeader("sdk_version", kSdkVersion);
    handle.SetHeader("sdk_platform", kSdkPlatform);
    handle.SetHeader("app_id", UserCenterClient::kAppId);
    handle.SetHeader("channel_id", UserCenterClient::kAppId);
    handle.SetHeader("sub_channel_id", UserCenterClient::kAppId);
    handle.SetHeader("device_id", deviceId);
}

void UserCenterClient::EnsureDomainHeaders(const std::string& baseUrl) {
    // Held while the headers are set, so that a second caller for the host waits for all eight.
    std::lock_guard<std::mutex> lock(g_markedHostsMutex);
    if (g_markedHosts.count(baseUrl) != 0) return;
    SetDefaultHeaders(baseUrl, BuildDeviceId(baseUrl));
    g_markedHosts.insert(baseUrl);
}

uint64_t UserCenterClient::PostSigned(const std::string& path,
                                      const std::string& body,
                                      int32_t taskOption,
                                      const std::string& serviceKey,
                                      Callback callback) {
    const std::string baseUrl = ApiEndpoints::GetServiceBaseUrl(GetApiEnv(), serviceKey);
    if (!HasSid(baseUrl)) {
        PendingRequests::Instance().Add(baseUrl, [path, body, taskOption, serviceKey, callback] {
            PostSigned(path, body, taskOption, serviceKey, callback);
        });
        return 0;
    }
    EnsureDomainHeaders(baseUrl);
    return utility::RESTTaskManager::Instance()
        .ForHost(baseUrl, kRestClient)
        .Post(path, body, BuildSignHeaders(body, BuildDeviceId(baseUrl)), taskOption, std::move(callback));
}

}  // namespace korvane
