#include "enginehost/engine_trampolines.h"

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enginehost/callback_holder.h"
#include "tests/support/fakes/log_capture.h"

namespace korvane {
namespace {

using tarnvex::test::LogCapture;

// Every callback of a holder, as "name:arguments".
struct RecordingHolder {
    std::vector<std::string> calls;
    CallbackHolder holder;

    RecordingHolder() {
        holder.onStartSuccess = [this](const std::string& task) { calls.push_back("success:" + task); };
        holder.onStartFail = [this](const std::string& task, int32_t code, const std::string& msg) {
            calls.push_back("fail:" + task + "," + std::to_string(code) + "," + msg);
        };
        holder.onNetStat = [this](const std::string& stat, int32_t delay) {
            calls.push_back("netstat:" + stat + "," + std::to_string(delay));
        };
        holder.onStop = [this](const std::string& task, int32_t code, const std::string& msg) {
            calls.push_back("stop:" + task + "," + std::to_string(code) + "," + msg);
        };
    }
};

void callEach(void* user, const char* task, const char* text) {
    on_start_success_trampoline(user, task);
    on_start_fail_trampoline(user, task, 7, text);
    on_netstat_trampoline(user, text, 12);
    on_stop_trampoline(user, task, 0, text);
}

TEST(EngineTrampolinesTest, ANullUserPointerReachesNothing) {
    LogCapture log;
    callEach(nullptr, "task", "text");
    EXPECT_TRUE(log.messages().empty());
    CallbackHolder empty;
    callEach(&empty, "task", "text");
    EXPECT_TRUE(log.messages().empty());
    // Which game a process belongs to does not depend on the instance; no game is active here.
    EXPECT_EQ(on_process_match_trampoline(nullptr, static_cast<int32_t>(::GetCurrentProcessId())), -1);
}

TEST(EngineTrampolinesTest, NullTextsArriveEmpty) {
    RecordingHolder recording;
    callEach(&recording.holder, nullptr, nullptr);
    callEach(&recording.holder, "t", "m");
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"success:", "fail:,7,", "netstat:,12", "stop:,0,", "success:t",
                                                         "fail:t,7,m", "netstat:m,12", "stop:t,0,m"}));
}

}  // namespace
}  // namespace korvane
