#pragma once
// The preparation every web view of the program's own pages shares: the configuration script,
// the bundle mounted under the service's web host, the page address and the page's events.

#include <string>
#include <utility>
#include <vector>

#include "web/kv_web_view.h"

namespace WeftEx {

// RT_RCDATA resource of the program holding its web pages.
inline constexpr int kWebBundleResource = 301;

struct WebPageSetup {
    std::wstring path;  // "/" or a route such as "/help"
    std::vector<std::pair<std::wstring, WebEventHandler>> events;
    // In the Test environment the production web host is served from the bundle too.
    bool productionAliasInTest = false;
    // The page's configuration object; empty: the environment's own.
    std::string configJson;
};

// The service's web host in the current environment, its production alias in Test when
// asked for, and the origins of both: the program's own pages.
struct WebHost {
    std::wstring host;
    std::wstring alias;
    std::vector<std::wstring> origins;
};
WebHost CurrentWebHost(bool productionAliasInTest);

// "window.__APP_CONFIG = <config>;" run only in documents of one of `origins`, so that a page
// reached by a link or a frame of another site never sees the secret or the user's token.
std::wstring BuildAppConfigScript(const std::string& configJson, const std::vector<std::wstring>& origins);

// What a view is given before its page opens.
struct PageMount {
    std::wstring host;                                               // the web host the bundle is mounted under
    int resourceId = 0;                                              // the bundle; 0: none
    std::vector<std::pair<std::wstring, std::wstring>> hostAliases;  // (alias, mounted host)
    std::vector<std::wstring> initScripts;                           // run before every document
    std::wstring url;
};
// The mount of a page for the current environment, with its configuration script.
PageMount MountFor(const WebPageSetup& setup);
// Scripts, mount, aliases, then navigation.
void MountPage(KvWebView& view, const PageMount& mount);

// The page's mount, then its events, for the current environment.
void SetUpWebPage(KvWebView& view, const WebPageSetup& setup);

}  // namespace WeftEx
