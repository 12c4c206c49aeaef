#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"

namespace korvane::test {

// What one user-centre callback received, and on which thread. Shared with the
// callback, so that a late answer after a failed test writes into live memory.
struct Answer {
    bool called = false;
    utility::RESTTaskResult result;
    DWORD threadId = 0;

    static UserCenterClient::Callback Into(const std::shared_ptr<Answer>& answer) {
        return [answer](const utility::RESTTaskResult& result) {
            answer->result = result;
            answer->threadId = ::GetCurrentThreadId();
            answer->called = true;
        };
    }

    // The answer's "code"; -1000 when the body is no JSON object with a number code.
    int32_t Code() const {
        const nlohmann::json body = nlohmann::json::parse(result.body, nullptr, false);
        return body.is_object() && body["code"].is_number_integer() ? body["code"].get<int32_t>() : -1000;
    }
};

// User-centre operations against the stand-in service, with the test thread as the
// UI thread.
class UserCentreTest : public tarnvex::test::StandinServiceTest {
protected:
    // Pumps the UI thread until the answer came.
    static bool Await(const std::shared_ptr<Answer>& answer) {
        return tarnvex::test::PumpMessagesUntil([&] { return answer->called; });
    }

    // The sid of the current environment's host: asked for once per process.
    static std::string EnsureSid() {
        auto answer = std::make_shared<Answer>();
        UserCenterClient::InitSdk(Answer::Into(answer));
        EXPECT_TRUE(Await(answer));
        const std::string baseUrl = ApiEndpoints::GetServiceBaseUrl(GetApiEnv(), "usercenter");
        EXPECT_TRUE(UserCenterClient::HasSid(baseUrl)) << answer->result.status << " " << answer->result.body;
        return UserCenterClient::GetSid(baseUrl);
    }

    static std::string Header(const nlohmann::json& request, const std::string& name) {
        for (const auto& header : request["headers"]) {
            if (_stricmp(header[0].get<std::string>().c_str(), name.c_str()) == 0) return header[1].get<std::string>();
        }
        return "<absent>";
    }

    tarnvex::test::ScopedMainThread mainThread_;
};

}  // namespace korvane::test
