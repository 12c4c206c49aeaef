/*
 * Checks how GamePlatformLauncher reads url-protocol registrations. ExtractExePath is fed command
 * lines in the form a shell open command takes, each case named by its name field. The second test
 * registers steam and wegame protocols that name either this test executable or a file that does
 * not exist. It then checks that IsInstalled, by platform index, follows the registration when
 * first asked and keeps that answer for the life of the instance.
 */
#include "discovery/platforms/game_platform_launcher.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/support/fakes/registry_writes.h"

namespace {

struct ExtractCase {
    const char* name;
    std::wstring commandLine;
    std::wstring expected;
};

class ExtractExePathTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractExePathTest, FindsTheExecutable) {
    EXPECT_EQ(GamePlatformLauncher::ExtractExePath(GetParam().commandLine), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ExtractExePathTest,
    ::testing::Values(
        ExtractCase{"Quoted_path_with_arguments", L"  \"C:\\Program Files\\Steam\\steam.exe\" -- \"%1\"",
                    L"C:\\Program Files\\Steam\\steam.exe"},
        ExtractCase{"Capital_extension_keeps_its_case", L"C:\\Games\\LAUNCH.EXE -silent %1", L"C:\\Games\\LAUNCH.EXE"},
        ExtractCase{"Exe_followed_by_a_dot_in_a_folder_is_skipped", L"C:\\tools.exe.d\\run.exe %1",
                    L"C:\\tools.exe.d\\run.exe"},
        ExtractCase{"Exe_at_the_end", L"C:\\a b\\run.exe", L"C:\\a b\\run.exe"},
        ExtractCase{"No_exe_gives_the_first_word", L"rundll32 url.dll,FileProtocolHandler %1", L"rundll32"},
        ExtractCase{"Open_quote_without_close", L"\"C:\\Steam\\steam.exe -- %1", L""},
        ExtractCase{"White_space_only", L" \t\r\n", L""}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.name); });

TEST(GamePlatformLauncher, InstalledOnlyWhenTheProtocolNamesAnExistingFileAndOnceResolvedStaysSo) {
    const std::wstring self = utility::ufile::getExePath();
    tarnvex::test::ScopedUrlProtocol steam(L"steam", L"\"" + self + L"\" -- \"%1\"");
    tarnvex::test::ScopedUrlProtocol wegame(L"wegame", L"\"" + self + L".missing.exe\" \"%1\"");
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\com.epicgames.launcher");

    EXPECT_EQ(GamePlatformLauncher::ExePathForProtocol(L"steam"), self);
    // An empty or null protocol name gives an empty path.
    EXPECT_EQ(GamePlatformLauncher::ExePathForProtocol(L""), L"");
    EXPECT_EQ(GamePlatformLauncher::ExePathForProtocol(nullptr), L"");
    EXPECT_EQ(GamePlatformLauncher::ProtocolName(3), std::wstring(L"com.epicgames.launcher"));
    // Index 9 has no protocol name, and IsInstalled is false for it and for 0.
    EXPECT_EQ(GamePlatformLauncher::ProtocolName(9), nullptr);

    GamePlatformLauncher launcher;
    EXPECT_TRUE(launcher.IsInstalled(1));
    EXPECT_FALSE(launcher.IsInstalled(2)) << "the named file is missing";
    EXPECT_FALSE(launcher.IsInstalled(3)) << "no registration";
    EXPECT_FALSE(launcher.IsInstalled(0));
    EXPECT_FALSE(launcher.IsInstalled(9));

    // Swapping the registrations tells a kept answer apart from a fresh lookup.
    steam.Set(L"\"" + self + L".gone.exe\"");
    wegame.Set(L"\"" + self + L"\"");
    EXPECT_TRUE(launcher.IsInstalled(1)) << "the first answer is kept";
    EXPECT_FALSE(launcher.IsInstalled(2)) << "the first answer is kept";
    EXPECT_TRUE(GamePlatformLauncher().IsInstalled(2)) << "a fresh instance sees the new registration";
    EXPECT_EQ(&GamePlatformLauncher::GetInstance(), &GamePlatformLauncher::GetInstance());
}

}  // namespace
