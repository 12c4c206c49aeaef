#include "web/web_page_setup.h"

#include <cwctype>

#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "api/api_endpoints.h"
#include "foundation/strings/strings.h"

namespace WeftEx {

std::wstring BuildAppConfigScript(const std::string& configJson, const std::vector<std::wstring>& origins) {
    nlohmann::json list = nlohmann::json::array();
    for (std::wstring origin : origins) {
        for (wchar_t& c : origin)
            c = static_cast<wchar_t>(std::towlower(c));
        list.push_back(utility::wideToUtf8(origin));
    }
    return L"if (" + utility::utf8ToWide(list.dump()) + L".indexOf(location.origin) >= 0) {\n" +
           L"window.__APP_CONFIG = " + utility::utf8ToWide(configJson) + L";\n}\n";
}

void SetUpWebPage(KvWebView& view, const WebPageSetup& setup) {
    const korvane::ApiEnv env = korvane::GetApiEnv();
    const std::wstring host = utility::utf8ToWide(korvane::ApiEndpoints::GetServiceHost(env, "login"));
    std::vector<std::wstring> origins{L"https://" + host};
    std::wstring alias;
    if (setup.productionAliasInTest && env == korvane::ApiEnv::Test) {
        alias = utility::utf8ToWide(korvane::ApiEndpoints::GetServiceHost(korvane::ApiEnv::Prod, "login"));
        origins.push_back(L"https://" + alias);
    }
    view.AddScriptOnDocumentCreated(
        BuildAppConfigScript(korvane::UserCenterClient::BuildWebAppConfig(env), origins).c_str());
    view.AddVirtualHostResource(host, kWebBundleResource);
    if (!alias.empty()) view.AddVirtualHostAlias(alias, host);
    view.Navigate(L"https://" + host + setup.path);
    for (const auto& [name, handler] : setup.events)
        view.RegisterWebEvent(name, handler);
}

}  // namespace WeftEx
