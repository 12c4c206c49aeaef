#include "foundation/task/event_bus.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/log_capture.h"

namespace {

using tarnvex::test::LogCapture;

class EventBusTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const wchar_t* name : {L"MainFrameEventServer", L"Other"})
            bus.UnregisterServer(name);
    }
    EventBus& bus = EventBus::GetInstance();
};

TEST_F(EventBusTest, UnboundNameLogsOnce) {
    LogCapture log;
    bus.CallNamedServer(L"MainFrameEventServer", L"ShowHomeEvent");
    EXPECT_EQ(log.count(L"EventBus: No registered server callback for name 'MainFrameEventServer'"), 1u);
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.functionOf(L"EventBus: No registered server"), "EventBus::CallNamedServer");
}

TEST_F(EventBusTest, SecondRegistrationReplacesTheFirst) {
    std::vector<std::wstring> first;
    std::vector<std::wstring> second;
    bus.RegisterServer(L"MainFrameEventServer", [&](std::wstring payload) { first.push_back(payload); });
    bus.RegisterServer(L"MainFrameEventServer", [&](std::wstring payload) { second.push_back(payload); });
    bus.CallNamedServer(L"MainFrameEventServer", L"StopAccelEvent");
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<std::wstring>{L"StopAccelEvent"});
}

TEST_F(EventBusTest, ServerMayUnregisterItselfWhileRunning) {
    LogCapture log;
    int calls = 0;
    bus.RegisterServer(L"MainFrameEventServer", [&](std::wstring) {
        ++calls;
        bus.UnregisterServer(L"MainFrameEventServer");
        bus.CallNamedServer(L"Other", L"nested");  // the bus lock is not held here
    });
    bus.CallNamedServer(L"MainFrameEventServer", L"ShowHotGameEvent");
    bus.CallNamedServer(L"MainFrameEventServer", L"ShowHotGameEvent");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains(L"name 'Other'"));
    EXPECT_TRUE(log.contains(L"name 'MainFrameEventServer'"));
}

TEST_F(EventBusTest, EmptyNamesAreIgnored) {
    LogCapture log;
    bool called = false;
    bus.RegisterServer(L"", [&](std::wstring) { called = true; });
    bus.CallNamedServer(L"", L"x");
    bus.UnregisterServer(L"");
    bus.UnregisterServer(L"never-bound");
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.messages().empty());
}

}  // namespace
