/*
 * Fixes the JSON text that BuildWebAppConfig produces for each environment and login state.
 * ScopedChannel installs itself as the channel provider for its lifetime; without one, both
 * channel ids are 27. In the expected texts, device_id is the sid under Test and empty under Prod
 * and Mock, and env is absent under Mock. uid, sign and token appear only once the singleton store
 * holds a user. Keys come out sorted, nothing is logged, and a worker thread gets the same text.
 */
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/user_center_client.h"
#include "account/user_info_model.h"
#include "api/app_services.h"
#include "foundation/files/app_paths.h"
#include "tests/account/user_centre_fixture.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

// The secretKey value every expected configuration carries.
constexpr char kSecret[] = "7c7b68aca4e38ba73dde0c62733074ed";

// The application model's channel, registered for the scope of a test.
class ScopedChannel : public ChannelProvider {
public:
    // The constructor registers and the destructor unregisters, so no provider pointer outlives
    // the object.
    ScopedChannel(std::wstring channel, int32_t channelId) : channel_(std::move(channel)), channelId_(channelId) {
        SetChannelProvider(this);
    }
    ~ScopedChannel() { SetChannelProvider(nullptr); }
    std::wstring GetChannel() const override { return channel_; }
    int32_t GetChannelId() const override { return channelId_; }

private:
    const std::wstring channel_;
    const int32_t channelId_;
};

class WebConfigTest : public test::UserCentreTest {
protected:
    tarnvex::test::TempFolder folder_;
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
};

TEST_F(WebConfigTest, TheTextForEachEnvironmentAndLogin) {
    const std::string sid = EnsureSid();
    Tarnvex::UserInfoModel& store = Tarnvex::UserInfoModel::GetInstance();
    // The singleton store is shared across tests, so it is cleared before the logged-out
    // expectations and again at the end.
    store.ClearUserInfo();
    tarnvex::test::LogCapture log;

    // Logged out, no channel: the id 27 and no user members.
    EXPECT_EQ(UserCenterClient::BuildWebAppConfig(ApiEnv::Test),
              std::string(R"({"appVersion":"010225","app_id":"2703","channel":"","channelId":"27","device_id":")") +
                  sid + R"(","env":"development","gameId":"2703","secretKey":")" + kSecret +
                  R"(","subChannelId":"27"})");

    // Production has no sid here: the member stays, empty.
    EXPECT_EQ(UserCenterClient::BuildWebAppConfig(ApiEnv::Prod),
              std::string(R"({"appVersion":"010225","app_id":"2703","channel":"","channelId":"27","device_id":"",)") +
                  R"("env":"production","gameId":"2703","secretKey":")" + kSecret + R"(","subChannelId":"27"})");

    ASSERT_TRUE(store.ApplyUserJson(R"({"uid":"10086001","sign":"sgn-1","token":"tok-1","nickname":"n"})"));
    // The channel is set only after the logged-out checks; its negative id appears as "-4" in both
    // channelId and subChannelId.
    const ScopedChannel channel(L"\u534e\u4e3a", -4);
    EXPECT_EQ(UserCenterClient::BuildWebAppConfig(ApiEnv::Mock),
              std::string("{\"appVersion\":\"010225\",\"app_id\":\"2703\",\"channel\":\"\xE5\x8D\x8E\xE4\xB8\xBA\","
                          "\"channelId\":\"-4\",") +
                  R"("device_id":"","gameId":"2703","secretKey":")" + kSecret +
                  R"(","sign":"sgn-1","subChannelId":"-4","token":"tok-1","uid":"10086001"})");
    store.ClearUserInfo();
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(WebConfigTest, AWorkerThreadMayAskForIt) {
    Tarnvex::UserInfoModel& store = Tarnvex::UserInfoModel::GetInstance();
    ASSERT_TRUE(store.ApplyUserJson(R"({"uid":"10086002","sign":"sgn-2","token":"tok-2"})"));
    tarnvex::test::LogCapture log;
    std::string onWorker;
    // The thread is joined before the comparison, so onWorker is set when it is read.
    std::thread([&onWorker] { onWorker = UserCenterClient::BuildWebAppConfig(ApiEnv::Test); }).join();
    EXPECT_EQ(onWorker, UserCenterClient::BuildWebAppConfig(ApiEnv::Test));
    EXPECT_NE(onWorker.find(R"("uid":"10086002")"), std::string::npos) << onWorker;
    EXPECT_TRUE(log.messages().empty());
    // Clears the singleton's user so later tests start logged out.
    store.ClearUserInfo();
}

}  // namespace
}  // namespace korvane
