#include <windows.h>

#include <cstdint>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "services/update_manager.h"
#include "tests/services/update_fixture.h"
#include "tests/support/programs/unix_shell.h"

namespace {

using tarnvex::test::UpdateTest;

constexpr int64_t kNow = 1797200000;  // an injected "now", seconds since 1970
constexpr int64_t kDay = 24 * 60 * 60;

// Sets the file's last-write time, given in seconds since 1970.
void SetModified(const std::wstring& path, int64_t seconds) {
    const utility::UniqueHandle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file);
    const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &time));
}

class UpdateCleanupTest : public UpdateTest {
protected:
    UpdateManager manager_{UpdateLauncher(), [] { return kNow; }, [] { return std::wstring(); }};
};

TEST_F(UpdateCleanupTest, DeletesFilesOlderThanSevenDaysAndKeepsTheRest) {
    utility::ufile::makeDir(UpdatesFile(L"old_folder"));
    const struct {
        const wchar_t* name;
        int64_t age;
        bool kept;
    } files[] = {
        {L"old.exe", 8 * kDay, false},
        {L"just_old.exe", 7 * kDay + 1, false},
        {L"exactly_seven_days.exe", 7 * kDay, true},
        {L"young.exe", kDay, true},
        {L"held.exe", 30 * kDay, true},
        {L"old_folder\\inner.exe", 30 * kDay, true},
    };
    for (const auto& f : files) {
        tarnvex::test::WriteFileBytes(UpdatesFile(f.name), "package");
        SetModified(UpdatesFile(f.name), kNow - f.age);
    }
    SetModified(UpdatesFile(L"old_folder"), kNow - 30 * kDay);
    // Held open without delete sharing, as by a running installer.
    const utility::UniqueHandle held(::CreateFileW(UpdatesFile(L"held.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);

    manager_.CleanupOldUpdates();

    for (const auto& f : files)
        EXPECT_EQ(utility::ufile::exists(UpdatesFile(f.name)), f.kept) << f.name;
    EXPECT_TRUE(utility::ufile::exists(UpdatesFile(L"old_folder")));
    EXPECT_TRUE(log_.contains(L"UpdateManager: Deleted old update file: old.exe"));
    EXPECT_TRUE(log_.contains(L"UpdateManager: Deleted old update file: just_old.exe"));
    // The system's own words for the refusal, as an exception of the delete would carry them.
    const std::wstring refused = utility::utf8ToWide(std::system_category().message(ERROR_SHARING_VIOLATION));
    ASSERT_FALSE(refused.empty());
    EXPECT_TRUE(log_.contains(L"UpdateManager: Failed to delete file: " + refused));
    EXPECT_EQ(log_.count(L"UpdateManager: Failed to delete file: "), 1u);
    EXPECT_TRUE(log_.contains(L"UpdateManager: Cleaned up 2 old update files"));
}

TEST_F(UpdateCleanupTest, MissingFolderOrNothingOldOnlyLogsWhatItFound) {
    manager_.CleanupOldUpdates();
    EXPECT_TRUE(log_.contains(L"UpdateManager: Update directory does not exist: " + UpdatesFile(L"")));

    utility::ufile::makeDir(UpdatesFile(L""));
    tarnvex::test::WriteFileBytes(UpdatesFile(L"young.exe"), "package");
    SetModified(UpdatesFile(L"young.exe"), kNow - kDay);
    manager_.CleanupOldUpdates();
    EXPECT_TRUE(utility::ufile::exists(UpdatesFile(L"young.exe")));
    EXPECT_FALSE(log_.contains(L"Cleaned up"));
}

TEST_F(UpdateCleanupTest, LinksInPlaceOfTheFolderOrInItDeleteNothingWhereTheyPoint) {
    tarnvex::test::TempFolder elsewhere;
    const std::wstring precious = elsewhere.file(L"precious.dll");
    tarnvex::test::WriteFileBytes(precious, "somebody else's");
    SetModified(precious, kNow - 30 * kDay);
    // The updates folder itself, and a folder link inside a real updates folder.
    for (const bool wholeFolder : {true, false}) {
        SCOPED_TRACE(wholeFolder ? "updates is a link" : "a link in updates");
        if (!wholeFolder) utility::ufile::makeDir(UpdatesFile(L""));
        const std::wstring linkPath = wholeFolder ? DataFile(L"updates") : UpdatesFile(L"old_folder");
        const tarnvex::test::UnixFolderLink link(linkPath, elsewhere.path());
        ASSERT_TRUE(link.made());

        manager_.CleanupOldUpdates();
        EXPECT_EQ(tarnvex::test::ReadFileBytes(precious), "somebody else's");
    }
}

}  // namespace
