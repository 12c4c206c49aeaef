// Signs a user of the stand-in service in once and stores it as the login page does, so
// that the program's automatic login signs it in at the next start. scripts/run uses it so
// that the demo starts signed in; signing out leads to the login page as usual.
// Usage: demo_login <user name> <password>.
#include <windows.h>

#include <cstdio>
#include <string>

#include "account/user_center_client.h"
#include "account/user_info_model.h"
#include "api/api_endpoints.h"
#include "foundation/json/bounded_json.h"
#include "foundation/net/ca_bundle_resource.h"
#include "foundation/net/rest_task_manager.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"

namespace {

// The user record of a login answer, or "" when the answer refused the login.
std::string UserOf(const utility::RESTTaskResult& result) {
    if (result.status < 200 || result.status > 299) return "";
    const nlohmann::json answer = utility::parseBoundedJsonOrDiscarded(result.body);
    if (!answer.is_object() || answer.value("code", 0) != 200) return "";
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) return "";
    return data->dump();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: demo_login <user name> <password>\n", stderr);
        return 2;
    }
    utility::_InitMainThread();
    korvane::SetApiEnv(korvane::ApiEnv::Test);
    utility::RESTTaskManager::Instance().SetCAFromResource(TARNVEX_CA_BUNDLE_RESOURCE_ID);
    int exitCode = -1;
    korvane::UserCenterClient::InitSdk([](const utility::RESTTaskResult&) {});
    korvane::UserCenterClient::UserLogin(
        utility::wideToUtf8(argv[1]), utility::wideToUtf8(argv[2]), 0,
        [&exitCode](const utility::RESTTaskResult& result) {
            const std::string user = UserOf(result);
            utility::postToMainThread([&exitCode, user] {
                exitCode = !user.empty() && Tarnvex::UserInfoModel::GetInstance().ApplyUserJson(user) ? 0 : 1;
            });
        });
    MSG msg = {};
    while (exitCode < 0 && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    std::fputs(exitCode == 0 ? "signed in\n" : "the login was refused\n", stderr);
    utility::_UninitMainThread();
    return exitCode;
}
