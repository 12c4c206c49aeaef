#include "api/api_endpoints.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/deployment_redirect.h"
#include "foundation/task/scoped_registration.h"

namespace korvane {
namespace {

bool HasScheme(const std::string& host) {
    return host.rfind("http://", 0) == 0 || host.rfind("https://", 0) == 0;
}

TEST(ApiEndpointsTest, EveryCellKeepsItsForm) {
    for (ApiEnv env : {ApiEnv::Mock, ApiEnv::Test, ApiEnv::Prod}) {
        for (const char* key : {"usercenter", "payment", "biz", "login"}) {
            const std::string host = ApiEndpoints::GetServiceHost(env, key);
            ASSERT_FALSE(host.empty()) << key;
            const bool schemeless = env != ApiEnv::Mock && std::string(key) == "login";
            EXPECT_EQ(HasScheme(host), !schemeless) << host;
            const std::string rest = host.substr(HasScheme(host) ? host.find("//") + 2 : 0);
            EXPECT_EQ(rest.find('/'), std::string::npos) << host << " carries a path";
            if (!schemeless) {
                const char* scheme = env == ApiEnv::Mock ? "http://" : "https://";
                EXPECT_EQ(host.rfind(scheme, 0), 0u) << host;
            }
        }
    }
}

TEST(ApiEndpointsTest, LooksUpKeysExactly) {
    EXPECT_EQ(ApiEndpoints::GetServiceHost(ApiEnv::Test, "payment"),
              ApiEndpoints::GetServiceHost(ApiEnv::Test, "usercenter"));
    EXPECT_EQ(ApiEndpoints::GetServiceHost(ApiEnv::Mock, "biz"), ApiEndpoints::GetServiceHost(ApiEnv::Mock, "login"));
    EXPECT_EQ(ApiEndpoints::GetServiceHost(ApiEnv::Prod, "Biz"), "");
    EXPECT_EQ(ApiEndpoints::GetServiceHost(static_cast<ApiEnv>(3), "biz"), "");
    const std::string mock = ApiEndpoints::GetServiceHost(ApiEnv::Mock, "biz");
    EXPECT_EQ(ApiEndpoints::GetServiceBaseUrl(static_cast<ApiEnv>(3), "biz"), mock);
    EXPECT_EQ(ApiEndpoints::GetServiceBaseUrl(ApiEnv::Prod, "telemetry"), mock);
    EXPECT_EQ(ApiEndpoints::GetServiceBaseUrl(ApiEnv::Prod, "biz"), ApiEndpoints::GetServiceHost(ApiEnv::Prod, "biz"));
}

// Every host of every environment, and the mock server where a key has none.
std::vector<std::string> AllHosts() {
    std::vector<std::string> hosts;
    for (ApiEnv env : {ApiEnv::Mock, ApiEnv::Test, ApiEnv::Prod}) {
        for (const char* key : {"usercenter", "payment", "biz", "login"})
            hosts.push_back(ApiEndpoints::GetServiceHost(env, key));
    }
    hosts.push_back(ApiEndpoints::GetServiceBaseUrl(ApiEnv::Prod, "telemetry"));
    return hosts;
}

// A test program with a service of its own reaches every host through the redirect it
// registers, and once that goes the built-in hosts stand again.
TEST(ApiEndpointsTest, ARegisteredRedirectReachesEveryHostUntilItGoes) {
    const std::vector<std::string> builtIn = AllHosts();
    {
        const utility::ScopedRegistration redirect = utility::setScoped(
            &deployment::SetHostRedirect, [](const std::string& host) { return "elsewhere/" + host; });
        const std::vector<std::string> reached = AllHosts();
        ASSERT_EQ(reached.size(), builtIn.size());
        for (size_t i = 0; i < reached.size(); ++i)
            EXPECT_EQ(reached[i], "elsewhere/" + builtIn[i]);
        EXPECT_EQ(ApiEndpoints::GetServiceHost(ApiEnv::Prod, "Biz"), "") << "an unknown key stays unknown";
    }
    EXPECT_EQ(AllHosts(), builtIn);
}

TEST(ApiEndpointsTest, UserCenterPaths) {
    const struct {
        ApiEnv env;
        const char* endpoint;
        const char* path;
    } cases[] = {
        {ApiEnv::Mock, "userLogin", "/mock/12/user/login"},
        {ApiEnv::Test, "userLogin", "/user/login"},
        {ApiEnv::Prod, "sdk/initSdk", "/sdk/initSdk"},
        {ApiEnv::Mock, "userCenterApi/getUserInfoByUid", "/mock/12/userCenterApi/getUserInfoByUid"},
        {ApiEnv::Prod, "user/verifyIDcard", "/user/verifyIDcard"},
        {ApiEnv::Prod, "/user/login", ""},
        {ApiEnv::Test, "userlogin", ""},
        {static_cast<ApiEnv>(-1), "userLogin", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApiEndpoints::GetUserCenterPath(c.env, c.endpoint), c.path) << c.endpoint;
}

TEST(ApiEnvTest, ChangeHookRunsOnlyOnChange) {
    ASSERT_EQ(GetApiEnv(), ApiEnv::Test);
    int changes = 0;
    SetApiEnv(ApiEnv::Test, [&] { ++changes; });
    EXPECT_EQ(changes, 0);
    SetApiEnv(ApiEnv::Prod, [&] { ++changes; });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(GetApiEnv(), ApiEnv::Prod);
    SetApiEnv(ApiEnv::Test);
    EXPECT_EQ(GetApiEnv(), ApiEnv::Test);
}

}  // namespace
}  // namespace korvane
