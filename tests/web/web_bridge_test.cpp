/*
 * Drives KvWebView's message bridge the way the browser does: a FakeMessage with a source URL and
 * optional text goes to OnWebViewWebMessageReceived. The view parses {"event","data"}, checks the
 * sender's origin against the hosts it has mounted, aliased or added, and posts the matching
 * handler as a task, so every test sends and then Drains. The fixture mounts the bundle under
 * kHost and registers three handlers that record "name|data" in received_. The last tests cover
 * origin parsing and the script that sets window.__APP_CONFIG only for given origins.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/task/main_thread.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/web/fake_web_message.h"
#include "web/kv_web_view.h"
#include "web/web_page_setup.h"

namespace {

using webview_test::FakeMessage;
using WeftEx::KvWebView;

// kPage lies on kHost, so messages from it pass the origin check.
constexpr wchar_t kHost[] = L"pages.example.test";
constexpr wchar_t kPage[] = L"https://pages.example.test/x";

// A view with the bundle mounted under kHost and a recording handler for a few events.
class WebBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.AddVirtualHostResource(kHost, 301);
        for (const wchar_t* name : {L"closeWindow", L"loginSucceeded", L"report"}) {
            // The name is copied into each lambda, so every handler records its own event name
            // before the data.
            view_.RegisterWebEvent(name, [this, name = std::wstring(name)](const std::wstring& data) {
                received_.push_back(name + L"|" + data);
            });
        }
    }

    // std::nullopt makes a message whose payload is not a string.
    void Send(const std::wstring& source, std::optional<std::wstring> text) {
        auto message = utility::makeComObject<FakeMessage>(source, std::move(text));
        view_.OnWebViewWebMessageReceived(message.Get());
    }

    // Every task posted so far has run once a task posted now has.
    void Drain() {
        bool done = false;
        // The flag lives on this stack frame, which is safe only because the pump waits until the
        // task has run. PumpMessagesUntil fails the test if it never runs.
        utility::postToMainThread([&done] { done = true; });
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&done] { return done; }));
    }

    // Declared before view_, so it is built before the view and destroyed after it.
    tarnvex::test::ScopedMainThread mainThread_;
    KvWebView view_;
    std::vector<std::wstring> received_;
};

TEST_F(WebBridgeTest, MessagesReachTheirHandlersAsDataText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* received;  // nullptr: no handler runs
        bool logged;
    };
    // An absent data field arrives as empty text and null as "null". String data arrives without
    // its quotes, and objects and arrays are re-serialised compactly, so spaces are dropped. A
    // non-string event, a top-level array, a differently cased name or an unknown name is dropped
    // without a log line; only text that is not JSON logs the parse failure.
    const Case cases[] = {
        {LR"({"event":"closeWindow"})", L"closeWindow|", false},
        {LR"({"event":"closeWindow","data":null})", L"closeWindow|null", false},
        {LR"({"event":"report","data":"{\"a\": 1}"})", L"report|{\"a\": 1}", false},
        {LR"({"event":"report","data":{"a": 1, "b": [true]}})", L"report|{\"a\":1,\"b\":[true]}", false},
        {LR"({"event":"loginSucceeded","data":"\u4e2d"})", L"loginSucceeded|\x4e2d", false},
        {LR"({"event":5,"data":{}})", nullptr, false},
        {LR"([{"event":"closeWindow"}])", nullptr, false},
        {LR"({"event":"CloseWindow"})", nullptr, false},
        {LR"({"event":"unknown"})", nullptr, false},
        {LR"({event:"closeWindow"})", nullptr, true},
        {L"", nullptr, true},
    };
    for (const Case& c : cases) {
        tarnvex::test::LogCapture log;
        received_.clear();
        Send(kPage, c.text);
        // No handler runs inside the receive call itself, only after Drain.
        EXPECT_TRUE(received_.empty()) << "a handler runs in a task of its own: " << c.text;
        Drain();
        EXPECT_EQ(received_, c.received ? std::vector<std::wstring>{c.received} : std::vector<std::wstring>{})
            << c.text;
        EXPECT_EQ(log.contains(L"failed to parse json message"), c.logged) << c.text;
    }
}

TEST_F(WebBridgeTest, NotAStringAndTooDeepAreRefused) {
    tarnvex::test::LogCapture log;
    Send(kPage, std::nullopt);
    const std::wstring deep =
        L"{\"event\":\"report\",\"data\":" + std::wstring(600, L'[') + std::wstring(600, L']') + L"}";
    Send(kPage, deep);
    Drain();
    EXPECT_TRUE(received_.empty());
    // Neither message reaches the report handler, and between the two exactly one parse failure is
    // logged.
    EXPECT_EQ(log.count(L"failed to parse json message"), 1u);
}

TEST_F(WebBridgeTest, BurstArrivesInOrderAndLaterHandlerReplaces) {
    // Registering "report" again replaces the fixture's handler, so "second|" appears in place of
    // "report|".
    view_.RegisterWebEvent(L"report", [this](const std::wstring& data) { received_.push_back(L"second|" + data); });
    // A handler under an empty name can be registered, but the message with event "" never reaches
    // it. The other three arrive in sending order.
    view_.RegisterWebEvent(L"", [this](const std::wstring&) { received_.push_back(L"empty name"); });
    Send(kPage, LR"({"event":"report","data":"1"})");
    Send(kPage, LR"({"event":"closeWindow","data":"2"})");
    Send(kPage, LR"({"event":"report","data":"3"})");
    Send(kPage, LR"({"event":"","data":"4"})");
    Drain();
    EXPECT_EQ(received_, (std::vector<std::wstring>{L"second|1", L"closeWindow|2", L"second|3"}));
}

TEST_F(WebBridgeTest, OnlyTrustedOriginsAreHeard) {
    // A full URL is given, yet only its origin counts: the host's case and the path do not matter,
    // but port 8443 does.
    view_.AddTrustedOrigin(L"https://Help.Example.TEST:8443/any/page");
    ASSERT_TRUE(view_.AddVirtualHostAlias(L"alias.example.test", kHost));
    struct Case {
        std::wstring source;
        bool heard;
    };
    const std::wstring host = kHost;
    // The mounted host is accepted in any case, with or without a path, query or fragment, and so
    // is its alias. A different scheme or port, a longer host, user info before '@', or the host
    // appearing only in a query or path is refused. Blank, data and empty sources are refused too.
    const Case cases[] = {
        {L"https://" + host + L"/x", true},
        {L"HTTPS://PAGES.EXAMPLE.TEST/X", true},
        {L"https://" + host, true},
        {L"https://" + host + L"?q#f", true},
        {L"https://alias.example.test/", true},
        {L"https://help.example.test:8443/", true},
        {L"http://" + host + L"/x", false},
        {L"https://" + host + L":8443/x", false},
        {L"https://" + host + L".evil.test/x", false},
        {L"https://" + host + L"@evil.test/x", false},
        {L"https://evil.test/?" + host, false},
        {L"https://evil.test/" + host, false},
        {L"https://help.example.test/", false},
        {L"about:blank", false},
        {L"data:text/html,hi", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        tarnvex::test::LogCapture log;
        received_.clear();
        Send(c.source, LR"({"event":"loginSucceeded","data":{"uid":"secret-token"}})");
        Drain();
        EXPECT_EQ(received_.size(), c.heard ? 1u : 0u) << c.source;
        // Each refusal logs exactly one drop line. No log line may carry the payload or the
        // foreign path.
        EXPECT_EQ(log.count(L"dropped a message from origin"), c.heard ? 0u : 1u) << c.source;
        for (const std::wstring& line : log.messages()) {
            EXPECT_EQ(line.find(L"secret-token"), std::wstring::npos) << line;
            EXPECT_EQ(line.find(L"evil.test/"), std::wstring::npos) << line;
        }
    }
}

TEST_F(WebBridgeTest, AnEventOpenToAnyPageIsHeardFromAnyOriginAndNothingElseOfItsIsRead) {
    // WebEventSenders::AnyPage lets closeWindow through from any source, even about:blank. Every
    // other event from an origin the view does not accept is still dropped.
    view_.RegisterWebEvent(
        L"closeWindow", [this](const std::wstring& data) { received_.push_back(L"any|" + data); },
        WeftEx::WebEventSenders::AnyPage);
    struct Case {
        std::wstring source;
        std::wstring text;
        std::vector<std::wstring> heard;
    };
    const Case cases[] = {
        {L"https://evil.test/x", LR"({"event":"closeWindow","data":1})", {L"any|1"}},
        {L"about:blank", LR"({"event":"closeWindow"})", {L"any|"}},
        {kPage, LR"({"event":"closeWindow","data":"t"})", {L"any|t"}},
        {kPage, LR"({"event":"report","data":"t"})", {L"report|t"}},
        {L"https://evil.test/x", LR"({"event":"loginSucceeded","data":{"uid":"secret-token"}})", {}},
        {L"https://evil.test/x", LR"({"event":"secret-token"})", {}},
        {L"https://evil.test/x", LR"({"event":"closeWindow","data":secret-token})", {}},
    };
    for (const Case& c : cases) {
        tarnvex::test::LogCapture log;
        received_.clear();
        Send(c.source, c.text);
        Drain();
        EXPECT_EQ(received_, c.heard) << c.text;
        const bool trusted = c.source == kPage;
        // A drop is logged only when the sender is not kPage and nothing was heard. Neither the
        // foreign event name nor unparsable data may reach the log.
        EXPECT_EQ(log.count(L"dropped a message from origin"), !trusted && c.heard.empty() ? 1u : 0u) << c.text;
        for (const std::wstring& line : log.messages())
            EXPECT_EQ(line.find(L"secret-token"), std::wstring::npos) << line;
    }
}

TEST(WebOrigin, IsParsedStrictly) {
    // WebOrigin keeps the scheme, the lower-cased host and an explicit port, even 80 on https. It
    // stops at '/', '?', '#' or '\'. It gives nothing for user info, an empty or non-numeric port,
    // an empty host, an empty scheme, a scheme starting with a digit, or a URL without "//".
    const std::pair<const wchar_t*, std::optional<std::wstring>> cases[] = {
        {L"https://A.b:80/x?y", L"https://a.b:80"},
        {L"https://a.b#frag", L"https://a.b"},
        {L"https://a.b\\x", L"https://a.b"},
        {L"https://user@a.b/", std::nullopt},
        {L"https://user:pw@a.b/", std::nullopt},
        {L"https://a.b:/", std::nullopt},
        {L"https://a.b:80x/", std::nullopt},
        {L"https:///x", std::nullopt},
        {L"://a.b", std::nullopt},
        {L"1ttp://a.b", std::nullopt},
        {L"about:blank", std::nullopt},
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(KvWebView::WebOrigin(url), origin) << url;
}

TEST(AppConfigScript, NamesItsOriginsLowerCased) {
    // The origins are lower-cased and escaped into a JSON array that location.origin is checked
    // against. The configuration JSON is inserted unchanged inside the if.
    const std::wstring script =
        WeftEx::BuildAppConfigScript(R"({"appSecret":"s"})", {L"https://Pages.Example.TEST", L"https://a\"b"});
    EXPECT_EQ(script,
              L"if ([\"https://pages.example.test\",\"https://a\\\"b\"].indexOf(location.origin) >= 0) {\n"
              L"window.__APP_CONFIG = {\"appSecret\":\"s\"};\n}\n");
}

}  // namespace
