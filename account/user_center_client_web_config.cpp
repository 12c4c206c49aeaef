#include <string>

#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "account/user_info_model.h"
#include "api/app_services.h"
#include "api/app_version.h"
#include "foundation/files/program_settings.h"
#include "foundation/strings/strings.h"

namespace korvane {

std::string UserCenterClient::BuildWebAppConfig(ApiEnv env) {
    nlohmann::json config = nlohmann::json::object();
    config["app_id"] = kAppId;
    config["secretKey"] = utility::ProgramSettings::Current().userCenterSecret;
    config["channelId"] = std::to_string(CurrentChannelId());
    config["subChannelId"] = std::to_string(CurrentChannelId());
    config["gameId"] = kAppId;
    config["appVersion"] = kAppVersion;
    config["device_id"] = GetSid(ApiEndpoints::GetServiceBaseUrl(env, "usercenter"));
    if (env == ApiEnv::Test) config["env"] = "development";
    if (env == ApiEnv::Prod) config["env"] = "production";
    config["channel"] = utility::wideToUtf8(CurrentChannel());
    const UserInfo user = Tarnvex::UserInfoModel::GetInstance().CopyCurrentUser();
    if (!user.uid.empty()) {
        config["uid"] = utility::wideToUtf8(user.uid);
        config["sign"] = utility::wideToUtf8(user.sign);
        config["token"] = utility::wideToUtf8(user.token);
    }
    return config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korvane
