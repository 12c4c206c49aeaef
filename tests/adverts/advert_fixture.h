#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "adverts/delayed_call.h"
#include "foundation/files/app_paths.h"
#include "foundation/task/main_thread.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace Tarnvex::test {

// The business API of the stand-in, a data folder of the test's own, the test thread
// as the UI thread, and a pool timer that runs its task only when the test says so.
class AdvertsServiceTest : public tarnvex::test::StandinServiceTest {
protected:
    DelayedCall Timer() {
        return [this](uint32_t delayMs, std::function<void()> task) {
            ++scheduled_;
            delayMs_ = delayMs;
            timerTask_ = std::move(task);
        };
    }

    // The timer's expiry, on the test thread as on any pool thread.
    void FireTimer() {
        ASSERT_TRUE(timerTask_) << "nothing scheduled";
        timerTask_();
    }

    // The operation answers the envelope with this data.
    static void AnswerData(const std::string& path, const nlohmann::json& data) {
        const nlohmann::json envelope = {{"code", 200}, {"msg", "success"}, {"data", data}, {"time", 0}};
        tarnvex::test::StandinService::AddRule({{"path", path}, {"status", 200}, {"body", envelope.dump()}});
    }

    // Runs every task posted so far on the UI thread.
    static void DrainPostedTasks() {
        auto done = std::make_shared<bool>(false);
        utility::postToMainThread([done] { *done = true; });
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([done] { return *done; }));
    }

    std::wstring DataFile(const std::wstring& name) const { return folder_.file(name); }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    int scheduled_ = 0;
    uint32_t delayMs_ = 0;
    std::function<void()> timerTask_;
};

}  // namespace Tarnvex::test
