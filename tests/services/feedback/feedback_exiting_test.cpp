#include <windows.h>

#include <memory>

#include <gtest/gtest.h>

#include "api/biz_helper.h"
#include "services/feedback/feedback_model.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_helpers.h"

namespace {

struct Delivery {
    tarnvex::test::Signal called;
    bool success = true;
    std::string error;
    DWORD threadId = 0;
};

// Its own program: the business client's exiting flag is never cleared once set.
// The credentials request then fails at once on the pool worker that made it, and
// the failure reaches the callback there, without waiting for the UI thread.
TEST(FeedbackExitingTest, ACredentialsFailureWhileExitingIsReportedOnThePoolWorker) {
    tarnvex::test::ScopedMainThread mainThread;
    tarnvex::test::TempFolder appData;
    FeedbackModel::SetAppDataDirForTesting(appData.path());
    korvane::BizHelper::SetAppExiting();
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Delivery>&)> start;
    };
    const Case cases[] = {
        {"submission",
         [](const std::shared_ptr<Delivery>& delivery) {
             FeedbackModel::submitFeedbackAsync(FeedbackRecord(),
                                                [delivery](bool success, int64_t, const std::string& e) {
                                                    delivery->success = success;
                                                    delivery->error = e;
                                                    delivery->threadId = ::GetCurrentThreadId();
                                                    delivery->called.Set();
                                                });
         }},
        {"log upload",
         [](const std::shared_ptr<Delivery>& delivery) {
             FeedbackModel::uploadFeedbackLogAsync(L"exit", [delivery](bool success, const std::string& e) {
                 delivery->success = success;
                 delivery->error = e;
                 delivery->threadId = ::GetCurrentThreadId();
                 delivery->called.Set();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto delivery = std::make_shared<Delivery>();
        c.start(delivery);
        // No message is pumped: the callback must not depend on the UI thread.
        ASSERT_TRUE(delivery->called.Wait());
        EXPECT_FALSE(delivery->success);
        EXPECT_EQ(delivery->error, "Failed to get STS token: app is exiting");
        EXPECT_NE(delivery->threadId, ::GetCurrentThreadId());
    }
    FeedbackModel::SetAppDataDirForTesting(std::nullopt);
}

}  // namespace
