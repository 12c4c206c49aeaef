#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/net/ca_bundle.h"
#include "foundation/net/rest_transfer.h"
#include "tests/support/programs/standin_service.h"

namespace {

using tarnvex::test::StandinService;

class StandinWebTest : public tarnvex::test::StandinServiceTest {
protected:
    // Header names are looked up in lower case below.
    struct Answer {
        int status;
        utility::rest::ResponseHeaders headers;
        std::string body;
    };

    // Sends one request with no body and 30-second timeouts, checked against the current CA
    // bundle. A transfer error fails the test, but the answer is still returned.
    static Answer Send(const std::string& url, const char* method, const utility::rest::MergedHeaders& headers) {
        const utility::rest::TransferRequest request{
            url, method, "", headers, std::chrono::seconds(30), std::chrono::seconds(30)};
        Answer answer{};
        std::string error;
        answer.status =
            utility::rest::performTransfer(request, utility::CaBundle::Current(), answer.body, error, &answer.headers);
        EXPECT_TRUE(error.empty()) << error;
        return answer;
    }

    // The build's two web hosts (api/CMakeLists.txt), as the service was told them.
    static std::string TestOrigin() { return "https://" TARNVEX_TEST_WEB_HOST; }
    static std::string ProdOrigin() { return "https://" TARNVEX_PROD_WEB_HOST; }
};

TEST_F(StandinWebTest, TheTestWebHostIsTheWebPortNotTheApiPort) {
    EXPECT_EQ(TestOrigin(), StandinService::WebBaseUrl());
    EXPECT_NE(StandinService::WebBaseUrl(), StandinService::BaseUrl());
}

// Each origin sends a preflight to /user/login and a GET to the probe. An allowed origin is echoed
// in access-control-allow-origin on both, and its preflight repeats the requested headers. Other
// origins get no such header. Matching is exact, so a suffix added to the host, or plain http, is
// refused.
TEST_F(StandinWebTest, OnlyTheProgramsWebHostsMayReadAcrossOrigins) {
    const struct {
        std::string origin;
        bool allowed;
    } cases[] = {
        {TestOrigin(), true},
        {ProdOrigin(), true},
        {"https://evil.test", false},
        {TestOrigin() + ".evil.test", false},
        {"http://" TARNVEX_TEST_WEB_HOST, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        const Answer preflight = Send(StandinService::BaseUrl() + "/user/login", "OPTIONS",
                                      {{"Origin", c.origin},
                                       {"Access-Control-Request-Method", "POST"},
                                       {"Access-Control-Request-Headers", "sign,timestamp"}});
        // Both requests succeed whatever the origin; only the allow-origin header tells allowed
        // origins from refused ones.
        EXPECT_EQ(preflight.status, 204);
        const Answer probe = Send(StandinService::BaseUrl() + "/_pages/probe", "GET", {{"Origin", c.origin}});
        EXPECT_EQ(probe.status, 200);
        for (const Answer* answer : {&preflight, &probe}) {
            const auto found = answer->headers.find("access-control-allow-origin");
            if (c.allowed) {
                ASSERT_NE(found, answer->headers.end());
                EXPECT_EQ(found->second, c.origin);
            } else {
                EXPECT_EQ(found, answer->headers.end());
            }
        }
        if (c.allowed) {
            EXPECT_EQ(preflight.headers.at("access-control-allow-headers"), "sign,timestamp");
        }
    }
    // Preflights are the browser's business: only the probe requests are on record.
    EXPECT_EQ(StandinService::Requests("/user/login").size(), 0u);
    // One probe is sent per case, so the record holds exactly as many probe requests as there are
    // cases.
    EXPECT_EQ(StandinService::Requests("/_pages/probe").size(), std::size(cases));
}

TEST_F(StandinWebTest, FilesTheBundleLacksReachTheWebPortAndAreRecorded) {
    const Answer missing = Send(StandinService::WebBaseUrl() + "/assets/missing.png", "GET", {});
    EXPECT_EQ(missing.status, 404);
    const nlohmann::json record = StandinService::Requests("/assets/missing.png");
    ASSERT_EQ(record.size(), 1u);
    // The port is the text after the last colon of the web base URL.
    const std::string port = StandinService::WebBaseUrl().substr(StandinService::WebBaseUrl().rfind(':') + 1);
    bool hostNamesWebPort = false;
    for (const auto& header : record[0]["headers"])
        hostNamesWebPort |= header[0] == "Host" && header[1] == "127.0.0.1:" + port;
    EXPECT_TRUE(hostNamesWebPort);
}

TEST_F(StandinWebTest, ProbeTellsBothVerdictsAndForgesALogin) {
    const Answer probe = Send(StandinService::WebBaseUrl() + "/_pages/anything", "GET", {});
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(probe.headers.at("content-type"), "text/html; charset=utf-8");
    // The page must hold a marker for each verdict and the login and close-window hooks.
    for (const char* text : {"__APP_CONFIG", "no configuration", "loginSucceeded", "closeWindow"})
        EXPECT_NE(probe.body.find(text), std::string::npos) << text;
}

}  // namespace
