// Games start with the desktop shell's token: this program's own start is only the way where
// no desktop shell answers.

#include "discovery/platforms/unelevated_launch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Recorded {
    std::vector<std::wstring> shell;
    std::vector<std::wstring> thisProcess;
};

LaunchRoutes recordingRoutes(Recorded& recorded, DesktopShellAnswer answer, bool thisProcessStarts = true) {
    return {[&recorded, answer](const std::wstring& target) {
                recorded.shell.push_back(target);
                return answer;
            },
            [&recorded, thisProcessStarts](const std::wstring& target) {
                recorded.thisProcess.push_back(target);
                return thisProcessStarts;
            }};
}

TEST(UnelevatedLaunchTest, TheDesktopShellStartsTheTargetAndThisProcessOnlyWithoutOne) {
    const std::wstring cmd = L"C:\\windows\\system32\\cmd.exe";
    const struct Case {
        DesktopShellAnswer answer;
        bool thisProcessStarts;
        bool started;
        size_t startedHere;
    } cases[] = {
        {DesktopShellAnswer::Started, true, true, 0},
        // A shell that refused is not gone round: this process would start it elevated.
        {DesktopShellAnswer::Refused, true, false, 0},
        {DesktopShellAnswer::Unavailable, true, true, 1},
        {DesktopShellAnswer::Unavailable, false, false, 1},
    };
    for (const Case& c : cases) {
        Recorded recorded;
        EXPECT_EQ(openUnelevated(cmd, recordingRoutes(recorded, c.answer, c.thisProcessStarts)), c.started)
            << static_cast<int>(c.answer);
        EXPECT_EQ(recorded.shell, std::vector<std::wstring>{cmd});
        EXPECT_EQ(recorded.thisProcess.size(), c.startedHere) << static_cast<int>(c.answer);
    }
}

}  // namespace
