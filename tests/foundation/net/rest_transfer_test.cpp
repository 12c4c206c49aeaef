#include "foundation/net/rest_transfer.h"

#include <gtest/gtest.h>

#include "tests/support/programs/standin_service.h"

namespace {

using tarnvex::test::StandinService;
using tarnvex::test::StandinServiceTest;
namespace rest = utility::rest;

TEST(RESTRequestKeyTest, ItemsAreLengthPrefixedWithoutSeparators) {
    EXPECT_EQ(rest::makeRequestKey("GET", "/a", "", {}), "3:GET2:/a0:");
    EXPECT_EQ(rest::makeRequestKey("POST", "/p", "b", {{"Y", "2"}, {"X", "1"}}), "4:POST2:/p1:b1:X1:11:Y1:2");
}

TEST(RESTRequestKeyTest, ShiftingTextBetweenItemsChangesTheKey) {
    EXPECT_NE(rest::makeRequestKey("GET", "/ab", "", {}), rest::makeRequestKey("GET", "/a", "b", {}));
    EXPECT_NE(rest::makeRequestKey("GET", "/", "", {{"A", "BC"}}), rest::makeRequestKey("GET", "/", "", {{"AB", "C"}}));
}

TEST(RESTRequestKeyTest, RequestHeadersReplaceDefaultsOfExactlyTheSameNameAndKeepTheirOrder) {
    const auto merged = rest::mergeHeaders({{"Content-Type", "a"}, {"X", "1"}},
                                           {{"timestamp", "9"}, {"Content-Type", "b"}, {"content-type", "c"}});
    EXPECT_EQ(merged,
              (rest::MergedHeaders{{"X", "1"}, {"timestamp", "9"}, {"Content-Type", "b"}, {"content-type", "c"}}));
}

TEST(RESTUrlTest, HostAndPathJoinAsGivenWithOneSlashAtMost) {
    struct Case {
        const char* host;
        const char* path;
        const char* url;
    };
    for (const Case& c : {Case{"https://h/", "/p", "https://h/p"}, Case{"https://h", "/p", "https://h/p"},
                          Case{"https://h/", "p", "https://h/p"}, Case{"https://h", "p", "https://hp"},
                          Case{"https://h/", "", "https://h/"}}) {
        EXPECT_EQ(rest::joinUrl(c.host, c.path), c.url) << c.host << " + " << c.path;
    }
}

class RESTTransferTest : public StandinServiceTest {
protected:
    static rest::TransferRequest Request(const std::string& path,
                                         const std::string& method = "GET",
                                         const std::string& body = "") {
        return {StandinService::BaseUrl() + path, method, body, {}, std::chrono::seconds(5), std::chrono::seconds(30)};
    }
    nlohmann::json Send(const std::string& method, const std::string& body) {
        std::string answer;
        std::string error;
        const int32_t status =
            performTransfer(Request("/echo", method, body), utility::CaBundle::Current(), answer, error);
        EXPECT_EQ(status, 200) << error;
        const auto requests = StandinService::Requests("/echo");
        return requests.empty() ? nlohmann::json() : requests.back();
    }
};

TEST_F(RESTTransferTest, MethodsAreSentAsTheServerExpects) {
    struct Case {
        const char* method;
        const char* body;
        const char* sentMethod;
        const char* sentBody;
    };
    for (const Case& c : {Case{"Get", "", "GET", ""}, Case{"post", "", "POST", ""}, Case{"POST", "x=1", "POST", "x=1"},
                          Case{"PUT", "", "PUT", ""}, Case{"PUT", "data", "PUT", "data"},
                          Case{"DELETE", "", "DELETE", ""}, Case{"HEAD", "", "HEAD", ""}}) {
        SCOPED_TRACE(std::string(c.method) + " '" + c.body + "'");
        const auto seen = Send(c.method, c.body);
        EXPECT_EQ(seen["method"], c.sentMethod);
        EXPECT_EQ(seen["body"], c.sentBody);
    }
}

// A request from an https origin is never sent on in clear, with its headers and body.
TEST_F(RESTTransferTest, RedirectsFromHttpsLeadOnlyToHttps) {
    StandinService::AddRule({{"path", "/to-http"}, {"redirect", StandinService::PlainBaseUrl() + "/echo"}});
    StandinService::AddRule({{"path", "/to-https"}, {"redirect", StandinService::BaseUrl() + "/echo"}});
    struct Case {
        const char* path;
        int32_t status;
        size_t delivered;
    };
    for (const Case& c : {Case{"/to-http", -1, 0}, Case{"/to-https", 200, 1}}) {
        SCOPED_TRACE(c.path);
        auto request = Request(c.path, "PUT", "secret");
        request.headers.emplace_back("X-Token", "t");
        std::string answer;
        std::string error;
        EXPECT_EQ(performTransfer(request, utility::CaBundle::Current(), answer, error), c.status) << error;
        EXPECT_EQ(StandinService::Requests("/echo").size(), c.delivered);
    }
}

TEST_F(RESTTransferTest, AnAnswerPastTheSizeLimitFailsWithoutABody) {
    struct Case {
        int size;
        int32_t status;
        const char* error;
    };
    for (const Case& c : {Case{100, 200, ""}, Case{101, -1, "answer larger than 100 bytes"}}) {
        SCOPED_TRACE(c.size);
        auto request = Request("/blob/" + std::to_string(c.size));
        request.maxAnswerBytes = 100;
        std::string answer;
        std::string error;
        EXPECT_EQ(performTransfer(request, utility::CaBundle::Current(), answer, error), c.status);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(answer, c.status == 200 ? StandinService::BlobBytes(0, 100) : "");
    }
}

TEST_F(RESTTransferTest, AnswerHeadersAreThoseOfTheFinalAnswerByLowerCaseName) {
    using nlohmann::json;
    StandinService::AddRule(
        {{"path", "/moved"}, {"redirect", "/echo"}, {"headers", json::array({json::array({"X-Before", "gone"})})}});
    StandinService::AddRule(
        {{"path", "/echo"},
         {"headers", json::array({json::array({"X-Oss-Request-Id", "  r1  "}), json::array({"ETag", "\"AB\""})})}});
    std::string answer;
    std::string error;
    rest::ResponseHeaders headers{{"stale", "x"}};
    ASSERT_EQ(rest::performTransfer(Request("/moved"), utility::CaBundle::Current(), answer, error, &headers), 200)
        << error;
    EXPECT_EQ(headers["x-oss-request-id"], "r1");
    EXPECT_EQ(headers["etag"], "\"AB\"");
    EXPECT_EQ(headers["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(headers.count("x-before"), 0u);
    EXPECT_EQ(headers.count("location"), 0u);
    EXPECT_EQ(headers.count("stale"), 0u);
}

}  // namespace
