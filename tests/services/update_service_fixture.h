#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/task/main_thread.h"
#include "tests/services/update_fixture.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"

namespace tarnvex::test {

// An update test against the stand-in service.
class UpdateServiceTest : public StandinServiceTest, protected UpdateEnvironment {
protected:
    // Runs every task posted to the UI thread so far.
    static void DrainPostedTasks() {
        auto drained = std::make_shared<bool>(false);
        utility::postToMainThread([drained] { *drained = true; });
        EXPECT_TRUE(PumpMessagesUntil([&] { return *drained; }));
    }
};

}  // namespace tarnvex::test
