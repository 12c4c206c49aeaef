/*
 * Drives a SteamMonitor end to end against a temporary Steam tree. The fixture builds a Steam
 * folder with two extra libraries listed in its libraryfolders.vdf, points a test registry value
 * at it, and redirects the data folder so steam.data lands in a temp folder. Each test changes
 * manifests or folders on disk and pumps the UI thread's messages until the listener's records in
 * added_ and removed_, or the captured log, reach an expected state. It then checks those
 * notifications, GetAllGames and the saved state read back through ParseStorage.
 */
#include "discovery/platforms/steam_monitor.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_helpers.h"

namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ReadFileBytes;
using tarnvex::test::ScopedMainThread;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

// The destructor deletes this key with its whole subtree, so no test inherits another's SteamPath
// value.
constexpr wchar_t kRegistryKey[] = L"Software\\Tarnvex\\Tests\\SteamMonitor";

// Only appid and installdir vary; for appId "300" and installDir "Dir300" the manifest names "Game
// 300" and the folder Dir300.
std::string manifestText(const std::string& appId, const std::string& installDir) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appId + "\"\n\t\"name\"\t\t\"Game " + appId +
           "\"\n\t\"installdir\"\t\t\"" + installDir + "\"\n\t\"SizeOnDisk\"\t\t\"42\"\n}\n";
}

// A Steam installation with two more libraries, the registry value naming it, and
// the data folder; the monitor's notifications as the UI thread receives them.
class SteamMonitorTest : public ::testing::Test {
protected:
    SteamMonitorTest() {
        // Parents come before children in the list so each CreateDirectoryW finds its parent; Bare
        // gets no steamapps folder, and the results are not checked.
        for (const std::wstring& folder :
             {steam(), steam() + L"\\steamapps", steam() + L"\\steamapps\\common", library2(),
              library2() + L"\\steamapps", library2() + L"\\steamapps\\common", bareLibrary()})
            ::CreateDirectoryW(folder.c_str(), nullptr);
        // The Steam folder itself is not listed, yet the first test expects the stored library set
        // to hold all three roots.
        writeLibraryList({library2(), bareLibrary()});
        // The value ends in a backslash, while the tests look the installation up as steam()
        // without one.
        tarnvex::test::WriteRegistryText(HKEY_CURRENT_USER, kRegistryKey, L"SteamPath", steam() + L"\\");
    }
    ~SteamMonitorTest() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kRegistryKey); }

    std::wstring steam() const { return tree_.file(L"Steam"); }
    std::wstring library2() const { return tree_.file(L"Library2"); }
    std::wstring bareLibrary() const { return tree_.file(L"Bare"); }

    // Entries are numbered from 1 in the given order, each with only a path key.
    void writeLibraryList(const std::vector<std::wstring>& libraries) {
        std::string text = "\"libraryfolders\"\n{\n";
        int index = 1;
        for (const std::wstring& library : libraries) {
            std::string escaped;
            // Each backslash is doubled as a VDF string escape, so C:\T is written as C:\\T.
            for (char c : utility::wideToUtf8(library))
                escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
            text += "\t\"" + std::to_string(index++) + "\"\n\t{\n\t\t\"path\"\t\t\"" + escaped + "\"\n\t}\n";
        }
        // Written in place rather than staged, because the tests rewrite it only before a start or
        // between two runs.
        WriteFileBytes(steam() + L"\\steamapps\\libraryfolders.vdf", text + "}\n");
    }
    // A manifest and its game folder, moved in whole so that no watcher meets a half-written file.
    void addGame(const std::wstring& steamapps, const std::string& appId, bool withFolder = true) {
        // Dir plus the id, e.g. Dir300 for app 300, so a test can predict targetPath as
        // steamapps\common\Dir300.
        const std::string installDir = "Dir" + appId;
        if (withFolder)
            ::CreateDirectoryW((steamapps + L"\\common\\" + utility::utf8ToWide(installDir)).c_str(), nullptr);
        // The appmanifest_<id>.acf pattern, unlike appworkshop_<id>.acf, is what the tests expect
        // to count as a game.
        place(steamapps + L"\\appmanifest_" + utility::utf8ToWide(appId) + L".acf", manifestText(appId, installDir));
    }
    void place(const std::wstring& path, const std::string& text) {
        tarnvex::test::PlaceFileBytes(staging_, path, text);
    }
    // The default sleep waits for files to settle; a test may pass its own DiscoverySleep to steer
    // each wait, as the folder-move test does. The listener lambdas capture this, so the returned
    // monitor must not outlive the fixture.
    std::unique_ptr<SteamMonitor> Make(DiscoverySleep sleep = tarnvex::test::WaitForFilesInPlace) {
        SteamMonitor::Options options;
        options.registryLocations = {{HKEY_CURRENT_USER, kRegistryKey}};
        options.sleep = std::move(sleep);
        auto monitor = std::make_unique<SteamMonitor>(options);
        monitor->SetChangeListener(L"LocalGameModel",
                                   {[this](const std::wstring&, const GameInfo& g) { added_.push_back(g); },
                                    [this](const std::wstring&, const GameInfo& g) { removed_.push_back(g.gameId); }});
        return monitor;
    }
    std::vector<std::wstring> addedIds() const {
        std::vector<std::wstring> ids;
        for (const GameInfo& game : added_)
            ids.push_back(game.gameId);
        return ids;
    }
    // The parse result is ignored, so if the file is missing or unreadable a later .at() on the
    // payload throws.
    SteamMonitor::StoragePayload stored() const {
        SteamMonitor::StoragePayload payload;
        SteamMonitor::ParseStorage(ReadFileBytes(AppPaths::GetDataFilePath(L"steam.data")), payload);
        return payload;
    }

    // data_ is declared before override_ because members initialize in declaration order and
    // override_ takes data_'s path; in reverse order the override is also dropped before data_ is
    // destroyed.
    TempFolder tree_, staging_, data_;
    AppPaths::ScopedOverride override_{data_.path()};
    ScopedMainThread ui_;
    std::vector<GameInfo> added_;
    std::vector<std::wstring> removed_;
};

TEST_F(SteamMonitorTest, SeedsWatchesAndFollowsManifestsAcrossLibraries) {
    // Two app manifests go in the Steam library and one in Library2, plus a workshop manifest for
    // app 100 written below, yet only two additions are expected.
    addGame(steam() + L"\\steamapps", "100");
    addGame(steam() + L"\\steamapps", "228980");
    addGame(library2() + L"\\steamapps", "200");
    WriteFileBytes(steam() + L"\\steamapps\\appworkshop_100.acf", manifestText("100", "Workshop"));
    LogCapture log;
    auto monitor = Make();
    monitor->Start();
    ASSERT_TRUE(
        PumpMessagesUntil([&] { return added_.size() == 2 && log.contains(L"SteamMonitor: SaveToDisk complete"); }));
    EXPECT_EQ(addedIds(), (std::vector<std::wstring>{L"200", L"100"})) << "libraries in order; 228980 is excluded";
    EXPECT_TRUE(log.contains(L"SteamMonitor: Started; monitored_steams=1"));
    EXPECT_EQ(stored().steams.at(steam()), (std::set<std::wstring>{steam(), library2(), bareLibrary()}));
    EXPECT_EQ(monitor->GetAllGames().size(), 2u);

    // A new manifest: one notification and one more save.
    const size_t savesBefore = log.count(L"SteamMonitor: SaveToDisk complete");
    addGame(library2() + L"\\steamapps", "300");
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 3; }));
    EXPECT_EQ(added_.back().libraryRoot, library2());
    EXPECT_EQ(added_.back().targetPath, library2() + L"\\steamapps\\common\\Dir300");
    // The notification can arrive before the save, so the save gets its own wait, counted from
    // savesBefore.
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.count(L"SteamMonitor: SaveToDisk complete") == savesBefore + 1; }));
    EXPECT_EQ(stored().appidMap.at(L"300"), library2() + L"\\steamapps\\common\\Dir300");

    // A workshop manifest comes and goes without touching the game.
    place(library2() + L"\\steamapps\\appworkshop_300.acf", manifestText("300", "Workshop"));
    // Placed then deleted at once; the wait on the removal of app 100 below also gives the
    // workshop file's events time to be handled.
    ASSERT_TRUE(::DeleteFileW((library2() + L"\\steamapps\\appworkshop_300.acf").c_str()));
    ASSERT_TRUE(::DeleteFileW((steam() + L"\\steamapps\\appmanifest_100.acf").c_str()));
    ASSERT_TRUE(PumpMessagesUntil([&] { return removed_.size() == 1; }));
    EXPECT_EQ(removed_[0], L"100");
    EXPECT_EQ(monitor->GetAllGames().count(library2() + L"\\steamapps\\common\\Dir300"), 1u);

    // The folder of a game that existed before the start.
    ASSERT_TRUE(::RemoveDirectoryW((library2() + L"\\steamapps\\common\\Dir200").c_str()));
    // Removing the install folder alone, with its manifest still in place, is enough for a removal
    // notification.
    ASSERT_TRUE(PumpMessagesUntil([&] { return removed_.size() == 2; }));
    EXPECT_EQ(removed_[1], L"200");
    // Taken as an app manifest, the workshop manifest would have added a game of its own
    // for app 300 and moved the app's entry to it.
    EXPECT_EQ(added_.size(), 3u);
    EXPECT_EQ(monitor->GetAllGames().count(library2() + L"\\steamapps\\common\\Workshop"), 0u);

    // "SteamApps" made in the bare library is watched and seeded, and its manifests
    // belong to that library.
    TempFolder made;
    ::CreateDirectoryW(made.file(L"SteamApps").c_str(), nullptr);
    WriteFileBytes(made.file(L"SteamApps\\appmanifest_400.acf"), manifestText("400", "Dir400"));
    // The manifest was written outside the watched tree, so game 400 can only be found by listing
    // the moved-in folder; the name is mixed-case SteamApps.
    tarnvex::test::MoveInPlace(made.file(L"SteamApps"), bareLibrary() + L"\\SteamApps");
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 4; }));
    EXPECT_EQ(added_.back().gameId, L"400");
    // A second manifest placed afterwards shows the new folder is watched as well as seeded.
    place(bareLibrary() + L"\\SteamApps\\appmanifest_500.acf", manifestText("500", "Dir500"));
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 5; }));
    EXPECT_EQ(added_.back().libraryRoot, bareLibrary());
    monitor->Stop();
    EXPECT_TRUE(log.contains(L"SteamMonitor: Stopped"));
    // Stop empties the game set.
    EXPECT_TRUE(monitor->GetAllGames().empty());
}

// The move of a folder is reported while the mover still holds the folder, which refuses
// a listing until then.
TEST_F(SteamMonitorTest, AFolderMovedInIsSeededOnceItsMoverLetsGo) {
    TempFolder made;
    ::CreateDirectoryW(made.file(L"steamapps").c_str(), nullptr);
    WriteFileBytes(made.file(L"steamapps\\appmanifest_400.acf"), manifestText("400", "Dir400"));
    // Holds the folder open with DELETE access and every sharing mode, so the move below still
    // succeeds while this handle stays open.
    utility::UniqueHandle mover(::CreateFileW(made.file(L"steamapps").c_str(), DELETE | SYNCHRONIZE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(mover);
    LogCapture log;
    std::atomic<bool> moving{false};
    std::atomic<int> sleeps{0};
    // Sleeps count only once moving is set; the second counted sleep closes the handle, so the
    // first listing is refused and the next one, after that sleep, succeeds.
    auto monitor = Make([&](uint32_t) {
        // The first listing is refused; the mover lets go before the second.
        if (moving && ++sleeps == 2) mover.reset();
    });
    monitor->Start();
    // The start's save has had its sleep: the sleeps that follow are the listing's.
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.contains(L"SteamMonitor: SaveToDisk complete"); }));
    // Set only after the start's save, so that save's sleep is not counted.
    moving = true;
    ASSERT_TRUE(::MoveFileW(made.file(L"steamapps").c_str(), (bareLibrary() + L"\\steamapps").c_str()));
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 1; }));
    EXPECT_EQ(added_[0].gameId, L"400");
    EXPECT_EQ(added_[0].libraryRoot, bareLibrary());
    // No such log means the refused listing was retried rather than given up.
    EXPECT_FALSE(log.contains(L"SteamMonitor: could not list the manifests of"));
    monitor->Stop();
}

TEST_F(SteamMonitorTest, ALibraryAddedBetweenTwoStartsIsWatchedAtTheSecond) {
    addGame(steam() + L"\\steamapps", "100");
    auto monitor = Make();
    monitor->Start();
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 1; }));
    // Stop saves the state; at this point Later is not among the stored libraries.
    monitor->Stop();
    ASSERT_EQ(stored().steams.at(steam()).count(tree_.file(L"Later")), 0u);

    const std::wstring later = tree_.file(L"Later");
    ::CreateDirectoryW(later.c_str(), nullptr);
    ::CreateDirectoryW((later + L"\\steamapps").c_str(), nullptr);
    addGame(later + L"\\steamapps", "600");
    // Later is created with game 600 and listed only while the monitor is stopped.
    writeLibraryList({library2(), bareLibrary(), later});
    LogCapture log;
    monitor->Start();
    // The same monitor is restarted and added_ is not cleared, so 3 means the first run's game
    // plus two from the second start.
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 3; }));
    EXPECT_TRUE(log.contains(L"SteamMonitor: Loaded 1 steams"));
    // The installation comes back both from the saved file and from the registry.
    EXPECT_TRUE(log.contains(L"already exists in tracked steams"));
    addGame(later + L"\\steamapps", "700");
    // Game 700, placed after the second start, shows Later is watched and not only seeded.
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 4; }));
    EXPECT_EQ(added_.back().libraryRoot, later);
    monitor->Stop();
    EXPECT_EQ(stored().steams.at(steam()).count(later), 1u);
}

TEST_F(SteamMonitorTest, ACorruptStateFileIsDeletedAndRebuilt) {
    // Truncated JSON that ParseStorage cannot accept.
    WriteFileBytes(AppPaths::GetDataFilePath(L"steam.data"), "{\"C:\\\\Steam\": [");
    LogCapture log;
    auto monitor = Make();
    // Both an empty path and a missing folder are passed; only the missing one's log line is
    // checked.
    monitor->AddSteamDirectory(L"");
    monitor->AddSteamDirectory(tree_.file(L"Missing"));
    EXPECT_TRUE(log.contains(L"SteamMonitor::AddSteamDirectory path not found " + tree_.file(L"Missing")));
    monitor->Start();
    monitor->Stop();
    EXPECT_TRUE(
        log.contains(L"SteamMonitor: failed to parse storage file, deleting corrupt file before startup rescan"));
    // The corrupt file was replaced, and the registry's installation was written back by the save
    // at Stop.
    EXPECT_EQ(stored().steams.count(steam()), 1u) << "rebuilt from the registry and saved at Stop";
}

}  // namespace
