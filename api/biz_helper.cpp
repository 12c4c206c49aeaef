#include "api/biz_helper.h"

#include <atomic>
#include <mutex>

#include "api/api_endpoints.h"
#include "api/app_version.h"
#include "api/force_update_cooldown.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"

namespace korvane {
namespace {

constexpr int32_t kForceUpdateCode = 3609;
constexpr char kBizServiceKey[] = "biz";
constexpr char kDefaultChannel[] = "official";
constexpr char kPlatform[] = "4";
constexpr char kContentType[] = "application/json";

std::mutex g_userMutex;
std::string g_uid;
std::string g_token;

std::atomic<bool> g_appExiting{false};
std::atomic<UserUpdateChecker*> g_updateChecker{nullptr};

ForceUpdateCooldown& Cooldown() {
    // Never destroyed: REST workers, which live until the process ends, may still
    // report a code to it while the process exits.
    static ForceUpdateCooldown* const cooldown = new ForceUpdateCooldown;
    return *cooldown;
}

std::string ChannelText() {
    const std::wstring channel = CurrentChannel();
    return channel.empty() ? std::string(kDefaultChannel) : utility::wideToUtf8(channel);
}

}  // namespace

std::string BizHelper::GetBizHost() {
    return ApiEndpoints::GetServiceHost(GetApiEnv(), kBizServiceKey);
}

BizHelper::HeaderList BizHelper::BuildCommonHeaders() {
    std::string uid;
    std::string token;
    {
        std::lock_guard<std::mutex> lock(g_userMutex);
        uid = g_uid;
        token = g_token;
    }
    HeaderList headers;
    if (!uid.empty()) headers.emplace_back("Uid", std::move(uid));
    if (!token.empty()) headers.emplace_back("Authorization", std::move(token));
    headers.emplace_back("Channel", ChannelText());
    headers.emplace_back("Platform", kPlatform);
    headers.emplace_back("AppVersion", kAppVersion);
    headers.emplace_back("Content-Type", kContentType);
    return headers;
}

void BizHelper::SetUidAndToken(const std::string& uid, const std::string& token) {
    std::lock_guard<std::mutex> lock(g_userMutex);
    g_uid = uid;
    g_token = token;
}

void BizHelper::CheckAndTriggerForceUpdate(int32_t code) {
    if (code != kForceUpdateCode) return;
    ULOG(L"BizHelper: Received response code 3609, checking force update trigger state");
    const ForceUpdateCooldown::Decision decision = Cooldown().Check();
    if (!decision.fire) {
        ULOG(L"BizHelper: Force update already triggered %d minutes ago (cooldown: 10 min), skipping",
             static_cast<int>(*decision.minutesSinceLast));
        return;
    }
    if (decision.minutesSinceLast) ULOG(L"BizHelper: Cooldown period expired, proceeding with force update trigger");
    ULOG(L"BizHelper: Code 3609 - Triggering force update check via UpdateManager");
    utility::postToMainThread([] {
        ULOG(L"BizHelper: Calling UpdateManager::CheckForUpdatesUserInitiated() for code 3609");
        if (UserUpdateChecker* checker = g_updateChecker.load()) checker->CheckForUpdatesUserInitiated();
    });
}

void BizHelper::SetAppExiting() {
    g_appExiting.store(true);
}

bool BizHelper::IsAppExiting() {
    return g_appExiting.load();
}

void BizHelper::SetUserUpdateChecker(UserUpdateChecker* checker) {
    g_updateChecker.store(checker);
}

}  // namespace korvane
