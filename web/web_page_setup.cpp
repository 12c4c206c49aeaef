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

WebHost CurrentWebHost(bool productionAliasInTest) {
    const korvane::ApiEnv env = korvane::GetApiEnv();
    WebHost web;
    web.host = utility::utf8ToWide(korvane::ApiEndpoints::GetServiceHost(env, "login"));
    web.origins.push_back(L"https://" + web.host);
    if (productionAliasInTest && env == korvane::ApiEnv::Test) {
        web.alias = utility::utf8ToWide(korvane::ApiEndpoints::GetServiceHost(korvane::ApiEnv::Prod, "login"));
        web.origins.push_back(L"https://" + web.alias);
    }
    return web;
}

PageMount MountFor(const WebPageSetup& setup) {
    const WebHost web = CurrentWebHost(setup.productionAliasInTest);
    const std::string config = setup.configJson.empty()
                                   ? korvane::UserCenterClient::BuildWebAppConfig(korvane::GetApiEnv())
                                   : setup.configJson;
    PageMount mount;
    mount.host = web.host;
    mount.resourceId = kWebBundleResource;
    if (!web.alias.empty()) mount.hostAliases.emplace_back(web.alias, web.host);
    mount.initScripts.push_back(BuildAppConfigScript(config, web.origins));
    mount.url = L"https://" + web.host + setup.path;
    return mount;
}

void MountPage(KvWebView& view, const PageMount& mount) {
    for (const std::wstring& script : mount.initScripts)
        view.AddScriptOnDocumentCreated(script.c_str());
    if (mount.resourceId != 0 && !mount.host.empty()) view.AddVirtualHostResource(mount.host, mount.resourceId);
    for (const auto& [alias, host] : mount.hostAliases)
        view.AddVirtualHostAlias(alias, host);
    if (!mount.url.empty()) view.Navigate(mount.url);
}

void SetUpWebPage(KvWebView& view, const WebPageSetup& setup) {
    MountPage(view, MountFor(setup));
    for (const auto& [name, handler] : setup.events)
        view.RegisterWebEvent(name, handler);
}

}  // namespace WeftEx
