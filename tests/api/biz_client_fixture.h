#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/biz_helper.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"

namespace korvane::test {

// What one callback received, and on which thread.
template <typename Response>
struct Delivery {
    bool called = false;
    bool ok = false;
    Response response{};
    std::string error;
    DWORD threadId = 0;
};

// Business operations against the stand-in service, with the test thread as the
// UI thread that their callbacks are posted to.
class BizClientTest : public tarnvex::test::StandinServiceTest {
protected:
    void TearDown() override {
        BizHelper::SetUidAndToken("", "");
        tarnvex::test::StandinServiceTest::TearDown();
    }

    // The delivery is shared with the callback, so that a callback arriving after a
    // failed test has returned writes into live memory.
    template <typename Response>
    static BizCallback<Response> Into(const std::shared_ptr<Delivery<Response>>& delivery) {
        return [delivery](bool ok, const Response& response, const std::string& error) {
            delivery->called = true;
            delivery->ok = ok;
            delivery->response = response;
            delivery->error = error;
            delivery->threadId = ::GetCurrentThreadId();
        };
    }

    // Starts an operation and pumps the UI thread until its callback has run.
    template <typename Response>
    Delivery<Response> Call(const std::function<uint64_t(BizCallback<Response>)>& start) {
        auto delivery = std::make_shared<Delivery<Response>>();
        EXPECT_NE(start(Into(delivery)), 0u);
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return delivery->called; }));
        EXPECT_EQ(delivery->threadId, ::GetCurrentThreadId()) << "not delivered on the UI thread";
        return *delivery;
    }

    // The one request the service received for the path.
    static nlohmann::json OnlyRequest(const std::string& path) {
        const nlohmann::json requests = tarnvex::test::StandinService::Requests(path);
        EXPECT_EQ(requests.size(), 1u) << path;
        return requests.empty() ? nlohmann::json::object() : requests.back();
    }

    static std::string Header(const nlohmann::json& request, const std::string& name) {
        for (const auto& header : request["headers"]) {
            if (_stricmp(header[0].get<std::string>().c_str(), name.c_str()) == 0) return header[1].get<std::string>();
        }
        return "<absent>";
    }

    // The verb, the exact body and the common headers of a signed-out client.
    static void ExpectRequest(const std::string& path, const char* method, const std::string& body) {
        const nlohmann::json request = OnlyRequest(path);
        EXPECT_EQ(request.value("method", ""), method) << path;
        EXPECT_EQ(request.value("body", ""), body) << path;
        EXPECT_EQ(Header(request, "Channel"), "official") << path;
        EXPECT_EQ(Header(request, "Platform"), "4") << path;
        EXPECT_EQ(Header(request, "AppVersion"), "010225") << path;
        EXPECT_EQ(Header(request, "Content-Type"), "application/json") << path;
    }

private:
    tarnvex::test::ScopedMainThread mainThread_;
};

}  // namespace korvane::test
