/*
 * Tests how UpdateLauncher turns a launch scenario into a command line and a package path into a
 * process start, without starting anything. The Launcher helper gives it a fixed program folder
 * and a start function that records each ProcessStart into calls_, reports process id 4242, and
 * can be made to fail with a set last error. Each test reads back calls_ and the captured log. It
 * checks the command line text per scenario, the quoted program, arguments and working folder,
 * that a missing file never reaches the start function, and what folder a bare file name gets.
 */
#include "services/update_launcher.h"

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/services/update_fixture.h"

namespace {

using tarnvex::test::UpdateTest;

class UpdateLauncherTest : public UpdateTest {
protected:
    // The program folder is captured by value, so the launcher keeps its own copy. With
    // startSucceeds false the start function sets ERROR_BAD_EXE_FORMAT and returns false, so the
    // launcher's failure log shows that error.
    UpdateLauncher Launcher(std::wstring programFolder, bool startSucceeds = true) {
        return UpdateLauncher([programFolder] { return programFolder; },
                              [this, startSucceeds](const UpdateLauncher::ProcessStart& start, DWORD& processId) {
                                  // Every start is recorded before its outcome is decided, so
                                  // failed starts also appear in calls_.
                                  calls_.push_back(start);
                                  if (!startSucceeds) ::SetLastError(ERROR_BAD_EXE_FORMAT);
                                  processId = 4242;
                                  return startSucceeds;
                              });
    }

    std::vector<UpdateLauncher::ProcessStart> calls_;
};

TEST_F(UpdateLauncherTest, CommandLineNamesTheProgramFolderAndIsSilentOnlyAtStartUp) {
    // Scenario 2 alone adds -silence. An empty program folder makes the launcher log its failure
    // and fall back to the default folder that the expected command line names.
    const struct {
        int scenario;
        std::wstring programFolder;
        std::wstring commandLine;
        std::wstring logged;
    } cases[] = {
        {0, L"D:\\Games\\Tarnvex\\", L"from=update|path=D:\\Games\\Tarnvex\\",
         L"UpdateLauncher: Current app directory: D:\\Games\\Tarnvex\\"},
        {1, L"D:\\Games\\Tarnvex\\", L"from=update|path=D:\\Games\\Tarnvex\\",
         L"UpdateLauncher: BuildCmdlineArgs for scenario 1: from=update|path=D:\\Games\\Tarnvex\\"},
        {2, L"D:\\Games\\Tarnvex\\", L"from=update|-silence|path=D:\\Games\\Tarnvex\\",
         L"UpdateLauncher: BuildCmdlineArgs for scenario 2: from=update|-silence|path=D:\\Games\\Tarnvex\\"},
        {2, L"", L"from=update|-silence|path=C:\\Program Files\\Tarnvex\\",
         L"UpdateLauncher: Failed to get application directory, using default: C:\\Program Files\\Tarnvex\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        EXPECT_EQ(Launcher(c.programFolder).BuildCmdlineArgs(c.scenario), c.commandLine);
        // log_ collects all four iterations. Each case's message differs, so a match still belongs
        // to that case.
        EXPECT_TRUE(log_.contains(c.logged));
    }
    // The real seam: the running program's own folder.
    EXPECT_EQ(UpdateLauncher().BuildCmdlineArgs(0), L"from=update|path=" + utility::ufile::getExeDir());
}

// The package is started as the program it names, never by its class through the shell.
TEST_F(UpdateLauncherTest, ThePackageStartsAsAProgramWithItsArgumentsInItsFolder) {
    const std::wstring package = UpdatesFile(L"TarnvexSetup.exe");
    // An empty name gives the updates folder itself, which must exist before the package can be
    // written into it.
    utility::ufile::makeDir(UpdatesFile(L""));
    // Two bytes are enough because the launcher only checks that the file exists, and the
    // recording start never runs it.
    tarnvex::test::WriteFileBytes(package, "MZ");

    EXPECT_TRUE(Launcher(L"D:\\T\\").LaunchUpdater(package, L"from=update|path=D:\\T\\"));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].program, package);
    // The program path is quoted ahead of the arguments, so a path with spaces stays one token.
    EXPECT_EQ(calls_[0].commandLine, L"\"" + package + L"\" from=update|path=D:\\T\\");
    // The working folder is the package's own folder, without a trailing separator.
    EXPECT_EQ(calls_[0].folder, DataFile(L"updates"));
    EXPECT_TRUE(log_.contains(L"UpdateLauncher: Successfully launched updater (PID: 4242)"));

    // The same calls_ now gets a second entry. This part checks only the return value and the log.
    EXPECT_FALSE(Launcher(L"D:\\T\\", false).LaunchUpdater(package, L"from=update|"));
    // 193 is ERROR_BAD_EXE_FORMAT, set by the failing start function, so the launcher logs the
    // last error after a failed start.
    EXPECT_TRUE(log_.contains(L"UpdateLauncher: Failed to launch updater (Error: 193)"));
}

TEST_F(UpdateLauncherTest, AMissingFileIsNeverStarted) {
    // Nothing is written, so the existence check refuses the package before the start function is
    // reached.
    EXPECT_FALSE(Launcher(L"D:\\T\\").LaunchUpdater(UpdatesFile(L"gone.exe"), L"from=update|"));
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(log_.contains(L"UpdateLauncher: Update file not found: " + UpdatesFile(L"gone.exe")));
}

TEST_F(UpdateLauncherTest, PackageWithoutSeparatorStartsInNoParticularFolder) {
    const std::wstring name = L"tarnvex_launcher_test_package.exe";
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // A bare file name resolves against the current directory, so the package is written there.
    // The previous directory is restored right after the launch, before any assertion can end the
    // test early.
    ASSERT_TRUE(::SetCurrentDirectoryW(data_.path().c_str()));
    tarnvex::test::WriteFileBytes(DataFile(name), "MZ");
    EXPECT_TRUE(Launcher(L"D:\\T\\").LaunchUpdater(name, L"from=update|"));
    ::SetCurrentDirectoryW(previous);
    ASSERT_EQ(calls_.size(), 1u);
    // With no backslash in the name there is no folder part, so an empty folder string is passed
    // on.
    EXPECT_EQ(calls_[0].folder, L"");
}

}  // namespace
