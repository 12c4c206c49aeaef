/*
 * Tests RemoteSdkGatewayHolder against a fake gateway that records every call it gets as a line of
 * text and hands out the handle set in nextHandle. The calls that take no handle act on the one
 * handle the holder keeps and do nothing while there is none. The forms that take a handle are
 * passed on as given. With no gateway of its own, the holder drives the process-wide wrapper.
 */
#include "accel/engine/remote_sdk_gateway_holder.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/accel/fake_gateway.h"
#include "tests/support/fakes/log_capture.h"

namespace {

using korvane::RemoteSdkWrapper;
using tarnvex::test::FakeGateway;

struct HolderFixture : ::testing::Test {
    // Fills in every argument except the cache directory, which shows up in the fake's record as
    // "CreateInstance <cacheDir>".
    uint64_t create(const std::string& cacheDir = "c") {
        return holder.CreateInstance(cacheDir, "h", 1, "d", {}, {}, {}, {}, {});
    }

    std::shared_ptr<FakeGateway> gateway = std::make_shared<FakeGateway>();
    RemoteSdkGatewayHolder holder{gateway};
    std::vector<int> events;
};

TEST_F(HolderFixture, KeepsOneHandleAndTellsItsListenersOfEachStep) {
    holder.SetListener(L"b", [this](int event, int code, const std::string& text) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(text, "");
        events.push_back(event);
    });
    // A listener holding an empty function, under a second key, must be skipped rather than
    // called.
    holder.SetListener(L"a", {});

    // With no instance kept, these calls reach no gateway. Start still returns 0, and the expected
    // record begins with the first CreateInstance.
    EXPECT_EQ(holder.Start("t-0", "{}"), 0);
    holder.Stop();
    holder.SetUidAndToken("u", "k");
    holder.DestroyInstance();
    EXPECT_FALSE(holder.HasInstance());

    EXPECT_EQ(create("first"), 7u);
    // A second create while a handle is kept returns that handle without calling the gateway,
    // which is why "CreateInstance second" is missing from the record.
    EXPECT_EQ(create("second"), 7u);
    EXPECT_TRUE(holder.HasInstance());
    holder.SetUidAndToken("u", "k");
    EXPECT_EQ(holder.Start("t-1", "{}"), 0);
    holder.Stop();
    holder.DestroyInstance();
    EXPECT_FALSE(holder.HasInstance());

    const std::vector<std::string> expected = {
        "CreateInstance first", "SetUidAndToken 7 u", "Start 7 t-1", "Stop 7", "DestroyInstance 7",
    };
    EXPECT_EQ(gateway->Calls(), expected);
    // Listener b heard exactly these four event codes in this order, each with code 0 and empty
    // text.
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3, 0}));
}

TEST_F(HolderFixture, TheHandleFormsLeaveTheKeptHandleAlone) {
    gateway->nextHandle = 0;
    // The holder does not keep a zero handle from the gateway, so the next create goes to the
    // gateway again and both records read "CreateInstance c".
    EXPECT_EQ(create(), 0u);
    EXPECT_FALSE(holder.HasInstance());
    gateway->nextHandle = 3;
    EXPECT_EQ(create(), 3u);

    // Handle 9 was never created here, yet it is passed on unchanged. The kept handle 3 survives
    // DestroyInstance(9).
    EXPECT_EQ(holder.Start(9, "t-9", "{}"), 0);
    holder.Stop(9);
    holder.SetUidAndToken(9, "u", "k");
    holder.DestroyInstance(9);
    EXPECT_TRUE(holder.HasInstance());
    // These three calls concern the whole link and reach the gateway with no handle.
    holder.Init();
    holder.UpdateSign("[]");
    holder.MarkDisconnected();

    const std::vector<std::string> expected = {
        "CreateInstance c",   "CreateInstance c",  "Start 9 t-9", "Stop 9",
        "SetUidAndToken 9 u", "DestroyInstance 9", "Init",        "UpdateSign []",
        "MarkDisconnected",
    };
    EXPECT_EQ(gateway->Calls(), expected);
}

// Without a gateway of its own the holder drives the process-wide wrapper on
// the product's pipe, with the real engine host.
TEST(RemoteSdkGatewayHolderTest, TheDefaultGatewayDrivesTheProcessWideWrapper) {
    tarnvex::test::LogCapture log;
    RemoteSdkGatewayHolder holder{nullptr};
    ASSERT_TRUE(holder.Init());
    // A fresh link's first instance gets handle 1. Afterwards the closing calls must have ended
    // the host and left the process-wide wrapper uninitialized.
    EXPECT_EQ(holder.CreateInstance("c", "http://127.0.0.1:9", 1, "d", {}, {}, {}, {}, {}), 1u);
    holder.Stop();
    holder.DestroyInstance();
    holder.MarkDisconnected();
    EXPECT_FALSE(RemoteSdkWrapper::Instance().IsInitialized());
    EXPECT_TRUE(log.contains(L"RemoteSdkWrapper::Init starting, pipe=korvane_remote_sdk_pipe"));
    EXPECT_TRUE(log.contains(L"RemoteSdkWrapper::DestroyInstance handle=1"));
    EXPECT_TRUE(log.contains(L"RemoteSdkWrapper: enginehost.exe exited normally"));
}

}  // namespace
