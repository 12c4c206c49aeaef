#pragma once

#include <string>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace tarnvex::test {

// The test thread as the UI thread, a fresh data folder and the log of the test.
class UpdateEnvironment {
protected:
    UpdateEnvironment() : dataFolder_(data_.path()) {}

    std::wstring DataFile(const std::wstring& name) const { return data_.file(name); }
    std::wstring UpdatesFile(const std::wstring& name) const { return data_.file(L"updates\\" + name); }

    ScopedMainThread mainThread_;
    TempFolder data_;
    LogCapture log_;

private:
    AppPaths::ScopedOverride dataFolder_;
};

class UpdateTest : public ::testing::Test, protected UpdateEnvironment {};

}  // namespace tarnvex::test
