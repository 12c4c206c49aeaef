/*
 * Checks the Epic manifest monitor against a temporary manifest folder and a data folder
 * redirected through AppPaths. Each test writes .item manifests, sometimes with a prepared
 * epic.data cache, builds a monitor through Make, starts it, and pumps the message loop so posted
 * listener calls run. It then compares the names the listener recorded, the games the monitor
 * lists, the log and the cache file. On Start the monitor weighs the cached games against the
 * manifests it finds, and while running it follows file events; the cache is parsed only after
 * Stop.
 */
#include "discovery/platforms/epic_monitor.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "tests/support/fakes/log_capture.h"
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

// Manifest text whose install folder is C:\Epic\<name>, app name <name> and catalog id id-<name>;
// for "Same" these are exactly the fields the seed test caches, so that cache entry matches its
// manifest.
std::string manifest(const std::string& name) {
    return R"({"InstallLocation":"C:\\Epic\\)" + name + R"(","AppName":")" + name + R"(","CatalogItemId":"id-)" + name +
           "\"}";
}

class EpicMonitorTest : public ::testing::Test {
protected:
    // The fixture does not create this folder: a test makes it when it wants manifests, so the
    // first test sees none.
    std::wstring folder() const { return manifests_.file(L"Manifests"); }
    std::wstring item(const std::wstring& name) const { return folder() + L"\\" + name + L".item"; }
    // Writes the file by way of the staging_ folder rather than directly; used for files that
    // appear while the monitor is watching.
    void place(const std::wstring& path, const std::string& text) {
        tarnvex::test::PlaceFileBytes(staging_, path, text);
    }
    // The listener is registered under the name LocalGameModel, and setting that name again with
    // an empty listener removes it, as the last test does. Each callback records only the game's
    // linkName.
    std::unique_ptr<EPICMonitor> Make() {
        auto monitor = std::make_unique<EPICMonitor>(folder(), tarnvex::test::WaitForFilesInPlace);
        monitor->SetChangeListener(
            L"LocalGameModel", {[this](const std::wstring&, const GameInfo& g) { added_.push_back(g.linkName); },
                                [this](const std::wstring&, const GameInfo& g) { removed_.push_back(g.linkName); }});
        return monitor;
    }
    nlohmann::json cache() const {
        return nlohmann::json::parse(ReadFileBytes(AppPaths::GetDataFilePath(L"epic.data")));
    }
    void pump() {
        // Listener tasks already posted run now.
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
    }

    // data_ must be declared before override_, which reads data_.path() while members are built in
    // declaration order.
    TempFolder manifests_, staging_, data_;
    AppPaths::ScopedOverride override_{data_.path()};
    ScopedMainThread ui_;
    std::vector<std::wstring> added_, removed_;
};

TEST_F(EpicMonitorTest, WithoutAManifestFolderNothingIsFoundOrWatched) {
    LogCapture log;
    auto monitor = Make();
    monitor->Start();
    EXPECT_TRUE(log.contains(L"EPICMonitor: Starting monitor"));
    EXPECT_TRUE(log.contains(L"EPICMonitor::LoadFromDisk no persisted data (or failed to read) at " +
                             AppPaths::GetDataDir() + L"epic.data"));
    EXPECT_TRUE(monitor->GetAllGames().empty());
    EXPECT_FALSE(log.contains(L"EPICMonitor: SeedFromManifests added=")) << "no folder, no count";
    monitor->Stop();
    // A second Stop is harmless: Stopped is logged once.
    monitor->Stop();
    EXPECT_EQ(log.count(L"EPICMonitor: Stopped"), 1u);
}

TEST_F(EpicMonitorTest, TheSeedChecksTheCacheAgainstTheManifests) {
    ::CreateDirectoryW(folder().c_str(), nullptr);
    // Same, Changed and Unreadable get both manifests and cache entries; New and the CJK-named
    // file get manifests only.
    for (const char* name : {"Same", "Changed", "Unreadable"})
        WriteFileBytes(item(utility::utf8ToWide(name)), manifest(name));
    WriteFileBytes(item(L"New"), manifest("New"));
    // The file name is CJK, but the manifest's app name is Chinese, and that is what the listener
    // records.
    WriteFileBytes(item(L"\x6e38\x620f"), manifest("Chinese"));
    // The cache of an earlier run: one game uninstalled since, one whose manifest now reads
    // differently, one whose manifest cannot be read now.
    nlohmann::json cached = nlohmann::json::object();
    // Gone has a cache entry but no manifest, so the seed reports it removed. Changed is cached
    // with target C:\Old, so the seed reports it again with its manifest's path.
    for (const char* name : {"Same", "Changed", "Gone", "Unreadable"}) {
        GameInfo game;
        game.targetPath = L"C:\\Epic\\" + utility::utf8ToWide(name);
        game.linkName = game.linkPath = utility::utf8ToWide(name);
        game.gameId = L"id-" + utility::utf8ToWide(name);
        game.type = kLaunchEpic;
        if (std::string(name) == "Changed") game.targetPath = L"C:\\Old";
        cached[utility::wideToUtf8(item(utility::utf8ToWide(name)))] = GameInfoToJson(game);
    }
    WriteFileBytes(AppPaths::GetDataFilePath(L"epic.data"), cached.dump());
    // Unreadable's manifest is broken only after its cache entry was built, so its cached game
    // stands.
    WriteFileBytes(item(L"Unreadable"), "{");
    LogCapture log;
    auto monitor = Make();
    monitor->Start();
    pump();
    // The logged count is 2 (New and Chinese) though the listener hears of three games: Changed is
    // reported but not counted, its key being cached already.
    EXPECT_TRUE(log.contains(L"EPICMonitor: SeedFromManifests added=2"));
    EXPECT_TRUE(log.contains(L"EPICMonitor: failed to parse manifest " + item(L"Unreadable")));
    EXPECT_EQ(removed_, std::vector<std::wstring>{L"Gone"});
    std::sort(added_.begin(), added_.end());
    EXPECT_EQ(added_, (std::vector<std::wstring>{L"Changed", L"Chinese", L"New"}));
    const auto all = monitor->GetAllGames();
    EXPECT_EQ(all.size(), 5u) << "Same, Changed, Unreadable, New and the Chinese one";
    EXPECT_EQ(all.at(item(L"Changed")).targetPath, L"C:\\Epic\\Changed");
    EXPECT_EQ(all.at(item(L"Unreadable")).targetPath, L"C:\\Epic\\Unreadable");
    const nlohmann::json saved = cache();
    // Of the five games, only the CJK one is left out of the saved file, leaving Same, Changed,
    // Unreadable and New.
    EXPECT_EQ(saved.size(), 4u) << "a path the ANSI page cannot spell is not cached";
    EXPECT_FALSE(saved.contains(utility::wideToAnsi(item(L"\x6e38\x620f"))));
    monitor->Stop();
}

// The cache names each manifest by its path in the ANSI code page, as the stored files do,
// though such a name is no UTF-8.
TEST_F(EpicMonitorTest, CacheKeysAreTheManifestPathsInTheAnsiPage) {
    EXPECT_EQ(EPICMonitor::DefaultManifestFolder(), L"C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests");
    const std::wstring accented = item(L"Caf\xe9");
    const std::string ansiKey = utility::wideToAnsi(accented);
    // Both assertions stop the test on a code page that cannot spell é, or where the key would be
    // valid UTF-8; in either case the test would prove nothing.
    ASSERT_EQ(utility::ansiToWide(ansiKey), accented) << "the ANSI page here spells an accented letter";
    ASSERT_FALSE(utility::isValidUtf8(ansiKey));
    ::CreateDirectoryW(folder().c_str(), nullptr);
    WriteFileBytes(accented, manifest("Cafe"));
    WriteFileBytes(item(L"New"), manifest("New"));
    GameInfo cafe;
    cafe.targetPath = L"C:\\Epic\\Cafe";
    cafe.linkName = cafe.linkPath = L"Cafe";
    cafe.gameId = L"id-Cafe";
    cafe.type = kLaunchEpic;
    // A JSON name of these bytes as they stand.
    auto name = [](const std::string& bytes) {
        std::string quoted = "\"";
        // Only backslashes are escaped, and every other byte goes into the file raw, since
        // nlohmann::json's dump throws on strings that are not UTF-8.
        for (const char c : bytes)
            quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return quoted + "\":";
    };
    WriteFileBytes(AppPaths::GetDataFilePath(L"epic.data"), "{" + name(ansiKey) + GameInfoToJson(cafe).dump() + "}");
    LogCapture log;
    auto monitor = Make();
    monitor->Start();
    pump();
    // The monitor accepts the raw ANSI key instead of discarding the cache as invalid JSON.
    EXPECT_FALSE(log.contains(L"invalid JSON cache"));
    // Café's cached entry matches its manifest, so only New is reported.
    EXPECT_EQ(added_, std::vector<std::wstring>{L"New"}) << "the cached game was known";
    EXPECT_EQ(monitor->GetAllGames().count(accented), 1u);
    monitor->Stop();
    const std::string saved = ReadFileBytes(AppPaths::GetDataFilePath(L"epic.data"));
    // Offset 1 is just after the opening brace. Both keys share the folder prefix, and C (0x43)
    // sorts before N (0x4E), so the Café key is written first.
    EXPECT_EQ(saved.find(name(ansiKey)), 1u) << "in ascending byte order";
    EXPECT_NE(saved.find(name(utility::wideToAnsi(item(L"New")))), std::string::npos);
}

TEST_F(EpicMonitorTest, AnUnchangedCacheIsNotRewritten) {
    ::CreateDirectoryW(folder().c_str(), nullptr);
    WriteFileBytes(item(L"A"), manifest("A"));
    auto first = Make();
    first->Start();
    first->Stop();
    // Rewritten with two-space indentation, so the final byte comparison shows whether the second
    // monitor saved again.
    const std::string pretty = cache().dump(2);
    WriteFileBytes(AppPaths::GetDataFilePath(L"epic.data"), pretty);
    // Drops the first monitor's notification for A.
    added_.clear();
    LogCapture log;
    auto monitor = Make();
    monitor->Start();
    monitor->Start();
    pump();
    EXPECT_EQ(log.count(L"EPICMonitor: SeedFromManifests added=0"), 1u) << "a second Start does nothing";
    EXPECT_TRUE(added_.empty());
    EXPECT_EQ(ReadFileBytes(AppPaths::GetDataFilePath(L"epic.data")), pretty);
    EXPECT_EQ(monitor->GetAllGames().size(), 1u) << "the cached game is listed for later listeners";
    monitor->Stop();
}

TEST_F(EpicMonitorTest, FollowsManifestsWhileRunning) {
    ::CreateDirectoryW(folder().c_str(), nullptr);
    auto monitor = Make();
    std::vector<std::wstring> removalsOnly;
    // A second listener with no add callback. It must still receive removals, including after
    // LocalGameModel is removed.
    monitor->SetChangeListener(L"RemovalsOnly", {nullptr, [&](const std::wstring&, const GameInfo& g) {
                                                     removalsOnly.push_back(g.linkName);
                                                 }});
    // The cache is read only after Stop: a reader holding it would fail the save's replace.
    monitor->Start();
    place(item(L"Fresh"), manifest("Fresh"));
    // File events arrive asynchronously, so this waits on a condition instead of a single pump.
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 1; }));
    monitor->Stop();
    EXPECT_EQ(cache().size(), 1u);

    // Restarted after each Stop, so the cache that Stop wrote can be checked between runs.
    monitor->Start();
    ASSERT_TRUE(::DeleteFileW(item(L"Fresh").c_str()));
    ASSERT_TRUE(PumpMessagesUntil([&] { return removed_.size() == 1 && removalsOnly.size() == 1; }));
    monitor->Stop();
    EXPECT_EQ(cache().size(), 0u);

    monitor->Start();
    place(item(L"Fresh"), manifest("Fresh"));
    ASSERT_TRUE(PumpMessagesUntil([&] { return added_.size() == 2; }));
    EXPECT_EQ(monitor->GetAllGames().size(), 1u);
    LogCapture log;
    // A manifest that is not JSON is logged on its add event and adds nothing.
    place(item(L"Broken"), "not json");
    ASSERT_TRUE(PumpMessagesUntil(
        [&] { return log.contains(L"EPICMonitor: failed to parse manifest on added event " + item(L"Broken")); }));
    // Replacing the listener under the same name with an empty one unregisters it, so the deletion
    // below reaches only RemovalsOnly.
    monitor->SetChangeListener(L"LocalGameModel", {});
    ASSERT_TRUE(::DeleteFileW(item(L"Fresh").c_str()));
    ASSERT_TRUE(PumpMessagesUntil([&] { return removalsOnly.size() == 2; }));
    EXPECT_EQ(removed_.size(), 1u) << "the listener was removed";
    monitor->Stop();
}

}  // namespace
