/*
 * Tests ShortcutManager end to end against temporary shortcut folders and a temporary data folder.
 * Start loads desktop.data, recovers by scanning when that file is missing or unreadable, and
 * announces the list twice to the listener registered under LocalGameModel. Watcher changes are
 * announced on the UI thread and saved by a saver on the DiscoveryPool queue named ShortcutSaver,
 * which folds several requests into one save. Stop writes what is still pending. Tests wait by
 * pumping messages until the fixture has heard enough, and they block the saver's or the manager's
 * private queue with a waiting task to decide when queued work runs.
 */
#include "discovery/shortcuts/shortcut_manager.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/discovery_threads.h"
#include "discovery/shortcuts/shortcut_store.h"
#include "foundation/files/app_paths.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/shortcut_folders.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_helpers.h"

namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ScopedMainThread;
using tarnvex::test::ShortcutFolders;
using tarnvex::test::Signal;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

// The saver's longest wait in these tests: every request wakes it anyway, and a missed
// wake-up then costs little.
constexpr std::chrono::milliseconds kSaverWait{20};

// What the listeners heard, on the UI thread.
struct Heard {
    std::vector<std::wstring> added, removed;
    std::vector<std::map<std::wstring, GameInfo>> reloads;
};

class ShortcutManagerTest : public ::testing::Test {
protected:
    // Builds an unstarted manager over the test folders. Its listener records each add as
    // name=target, each removal as a link path and each reload as a full copy of the list.
    std::unique_ptr<ShortcutManager> Make() {
        auto manager =
            std::make_unique<ShortcutManager>(folders_.folders(), tarnvex::test::WaitForFilesInPlace, kSaverWait);
        manager->SetChangeListener(
            L"LocalGameModel", [this](const GameInfo& g) { heard_.added.push_back(g.linkName + L"=" + g.targetPath); },
            [this](const GameInfo& g) { heard_.removed.push_back(g.linkPath); },
            [this](const std::map<std::wstring, GameInfo>& all) { heard_.reloads.push_back(all); });
        return manager;
    }
    // Started, with the load and the initial rescan announced.
    std::unique_ptr<ShortcutManager> Started() {
        auto manager = Make();
        // Counting from the current size lets one fixture start managers more than once, as the
        // corrupt-store loop does.
        const size_t before = heard_.reloads.size();
        manager->Start();
        EXPECT_TRUE(PumpMessagesUntil([&] { return heard_.reloads.size() == before + 2; }));
        return manager;
    }
    // Reads desktop.data itself rather than asking the manager.
    std::map<std::wstring, GameInfo> Stored() { return ReadShortcutStore().shortcuts; }
    // Holds the saver's worker until the returned signal is set.
    static void HoldSaver(Signal& release) {
        // Tasks on a private queue run in turn, so this waiting task keeps saver work posted after
        // it from running. release is held by reference and must be set before it goes out of
        // scope.
        DiscoveryPool().PostPrivate(L"ShortcutSaver", [&release] { release.Wait(); });
    }
    // What GetAll hands to this thread; nothing when it never answers.
    static std::optional<ShortcutManager::Shortcuts> AllOf(ShortcutManager& manager) {
        // The slot is shared with the callback, so an answer that arrives after the pump gives up
        // and AllOf returns still writes to live memory.
        auto answer = std::make_shared<std::optional<ShortcutManager::Shortcuts>>();
        manager.GetAll([answer](const ShortcutManager::Shortcuts& all) {
            EXPECT_TRUE(utility::isMainThread());
            *answer = all;
        });
        PumpMessagesUntil([&] { return answer->has_value(); });
        return *answer;
    }

    ShortcutFolders folders_;
    TempFolder data_;
    // Declared after data_ because members are built in declaration order and this override needs
    // data_'s path. The data file then lives in the temporary folder.
    AppPaths::ScopedOverride override_{data_.path()};
    ScopedMainThread ui_;
    Heard heard_;
};

// With no store file, the load finds it missing and recovers by scanning both shortcuts. The
// initial rescan finds the same two, so both reloads hold two entries.
TEST_F(ShortcutManagerTest, FirstStartScansSavesAndAnnouncesTwoReloads) {
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\game.exe");
    ShortcutFolders::Write(folders_.commonStartMenu(L"Tool.lnk"), L"C:\\tool.exe");
    LogCapture log;
    auto manager = Started();
    manager->Stop();
    EXPECT_TRUE(log.contains(L"DesktopShortcutManager: persisted storage missing, scheduling recover/rescan"));
    EXPECT_TRUE(log.contains(L"DesktopShortcutManager: Recover and rescan initiated for path " +
                             AppPaths::GetDataFilePath(L"desktop.data")));
    EXPECT_TRUE(log.contains(L"DesktopShortcutManager: Recover and rescan completed, added=2"));
    EXPECT_EQ(log.count(L"DoSaveToDisk start"), 1u) << "the rescan found nothing new";
    ASSERT_EQ(heard_.reloads.size(), 2u);
    EXPECT_EQ(heard_.reloads[0].size(), 2u);
    EXPECT_EQ(heard_.reloads[1].size(), 2u);
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_TRUE(log.contains(L"DesktopShortcutManager: Stopped"));
}

// The first run stores both shortcuts. The second run loads those two, finds Tool.lnk gone and
// Game.lnk retargeted, announces Tool's path as removed plus a reload of Game alone, and saves
// that.
TEST_F(ShortcutManagerTest, ARestartDropsShortcutsDeletedMeanwhileAndTakesNewTargets) {
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\game.exe");
    ShortcutFolders::Write(folders_.commonStartMenu(L"Tool.lnk"), L"C:\\tool.exe");
    Started()->Stop();
    ASSERT_EQ(Stored().size(), 2u);

    ASSERT_TRUE(::DeleteFileW(folders_.commonStartMenu(L"Tool.lnk").c_str()));
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\moved\\game.exe");
    // Clears what the first run heard, so the checks see only the restart.
    heard_ = Heard();
    LogCapture log;
    auto manager = Started();
    EXPECT_TRUE(log.contains(L"DesktopShortcutManager: Loaded 2 shortcuts from disk"));
    EXPECT_EQ(heard_.removed, std::vector<std::wstring>{folders_.commonStartMenu(L"Tool.lnk")});
    const auto& latest = heard_.reloads.back();
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest.at(folders_.desktop(L"Game.lnk")).targetPath, L"C:\\moved\\game.exe");
    manager->Stop();
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.targetPath, L"C:\\moved\\game.exe");
}

// The common start menu's Game is the representative until the user's start-menu game arrives.
// Replacing it is announced as an add only, with the link name taken from the new file's name.
TEST_F(ShortcutManagerTest, WatcherChangesAreAnnouncedAndSaved) {
    ShortcutFolders::Write(folders_.commonStartMenu(L"Game.lnk"), L"C:\\common.exe");
    ShortcutFolders::Write(folders_.desktop(L"Solo.lnk"), L"C:\\solo.exe");
    auto manager = Started();

    // A second shortcut of a listed name under the user's folders takes its place.
    folders_.Place(folders_.startMenu(L"game.lnk"), L"C:\\user.exe");
    ASSERT_TRUE(PumpMessagesUntil([&] { return heard_.added.size() == 1; }));
    EXPECT_EQ(heard_.added[0], L"game=C:\\user.exe");
    EXPECT_TRUE(heard_.removed.empty());

    ASSERT_TRUE(::DeleteFileW(folders_.desktop(L"Solo.lnk").c_str()));
    ASSERT_TRUE(PumpMessagesUntil([&] { return heard_.removed.size() == 1; }));
    EXPECT_EQ(heard_.removed[0], folders_.desktop(L"Solo.lnk"));
    // After Solo goes, only the game entry is left. value_or turns a missing answer into an empty
    // list, so the count fails instead of throwing.
    EXPECT_EQ(AllOf(*manager).value_or(ShortcutManager::Shortcuts{}).size(), 1u);
    // Read once the saver has ended: a reader holding the file would fail the save's replace.
    manager->Stop();
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.targetPath, L"C:\\user.exe");
}

TEST_F(ShortcutManagerTest, ChangesBeforeTheSaverWakesGiveOneSave) {
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\game.exe");
    Signal release;
    HoldSaver(release);
    LogCapture log;
    auto manager = Started();
    for (const wchar_t* name : {L"A.lnk", L"B.lnk", L"C.lnk"})
        folders_.Place(folders_.desktop(name), L"C:\\x.exe");
    // The recovery's request and one per change, all before the saver runs. The watcher asks for
    // the save before its announcement reaches this thread, so both are awaited.
    ASSERT_TRUE(
        PumpMessagesUntil([&] { return log.count(L"ScheduleSaveLocked called") == 4 && heard_.added.size() == 3; }));
    release.Set();
    // Game plus the three new shortcuts make four entries, written by one save.
    ASSERT_TRUE(PumpMessagesUntil([&] { return log.contains(L"DoSaveToDisk complete; entries=4"); }));
    manager->Stop();
    EXPECT_EQ(log.count(L"DoSaveToDisk start"), 1u);
}

// The saver takes requests however busy its worker's queue is: a request its worker could
// not have queued is still saved, and so is every later one.
TEST_F(ShortcutManagerTest, SavesGoOnWhenTheSaversQueueIsFull) {
    auto manager = Started();
    LogCapture log;
    Signal release;
    HoldSaver(release);
    // Posts empty tasks until PostPrivate refuses, so the saver's queue is full when the first
    // change asks for a save.
    while (DiscoveryPool().PostPrivate(L"ShortcutSaver", [] {})) {
    }
    folders_.Place(folders_.desktop(L"First.lnk"), L"C:\\first.exe");
    ASSERT_TRUE(PumpMessagesUntil([&] { return heard_.added.size() == 1; }));
    // Releasing lets the queue drain. The earlier request that could not be queued and the second
    // change's request must still lead to a save of both shortcuts.
    release.Set();
    folders_.Place(folders_.desktop(L"Second.lnk"), L"C:\\second.exe");
    ASSERT_TRUE(PumpMessagesUntil([&] { return heard_.added.size() == 2; }));
    EXPECT_TRUE(PumpMessagesUntil([&] { return log.contains(L"DoSaveToDisk complete; entries=2"); }))
        << "the list is saved while the manager runs";
    manager->Stop();
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(ShortcutManagerTest, StopWritesAPendingSaveFirst) {
    Signal release;
    HoldSaver(release);
    auto manager = Started();
    folders_.Place(folders_.desktop(L"New.lnk"), L"C:\\new.exe");
    ASSERT_TRUE(PumpMessagesUntil([&] { return heard_.added.size() == 1; }));
    // Even the recovery's save waits behind the held task, so no file exists yet.
    EXPECT_EQ(ReadShortcutStore().status, ShortcutStoreStatus::Missing) << "the saver is held";
    release.Set();
    // Release comes before Stop so the held task can end; Stop then writes the pending list.
    manager->Stop();
    EXPECT_EQ(Stored().count(folders_.desktop(L"New.lnk")), 1u);
}

TEST_F(ShortcutManagerTest, ACorruptStoreIsRebuiltFromAScan) {
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\game.exe");
    // A truncated array and a number beyond the range of a double both fail to parse. Each run
    // therefore logs corrupt storage and rebuilds the file from the one desktop shortcut.
    for (const char* text : {"[{\"type\":", R"([{"type":"shortcut","detail":{"lastUpdated":1e400}}])"}) {
        SCOPED_TRACE(text);
        WriteFileBytes(AppPaths::GetDataFilePath(L"desktop.data"), text);
        LogCapture log;
        auto manager = Started();
        manager->Stop();
        EXPECT_TRUE(log.contains(L"DesktopShortcutManager: corrupt storage file, scheduling recover/rescan"));
        EXPECT_EQ(ReadShortcutStore().status, ShortcutStoreStatus::Ok);
        EXPECT_EQ(Stored().size(), 1u);
    }
}

// A record of the wrong type is no unreadable file: the load ends with the type error and
// nothing is recovered; the initial rescan fills the empty list, and its save replaces the file.
TEST_F(ShortcutManagerTest, AWronglyTypedStoreEndsTheLoadAndTheRescanReplacesIt) {
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\game.exe");
    WriteFileBytes(AppPaths::GetDataFilePath(L"desktop.data"),
                   R"([{"type":"shortcut","detail":{"linkPath":"C:\\old.lnk","lastUpdated":"soon"}}])");
    LogCapture log;
    // Make and Start are used instead of Started, which would wait for two reloads when only one
    // comes.
    auto manager = Make();
    manager->Start();
    ASSERT_TRUE(PumpMessagesUntil([&] { return !heard_.reloads.empty(); }));
    manager->Stop();
    // The string where a number is expected parses as JSON but fails on conversion. That exception
    // surfaces in the thread pool's log rather than leading to the store's recovery.
    EXPECT_TRUE(log.contains(L"ThreadPool private task exception: [json.exception.type_error."));
    EXPECT_FALSE(log.contains(L"scheduling recover/rescan"));
    EXPECT_FALSE(log.contains(L"Recover and rescan"));
    ASSERT_EQ(heard_.reloads.size(), 1u) << "only the rescan announces";
    EXPECT_EQ(heard_.reloads[0].size(), 1u);
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->first, folders_.desktop(L"Game.lnk"));
}

TEST_F(ShortcutManagerTest, GetAllScansOnTheWorkerWhileTheListIsEmptyAndRulesCollectStartupEntries) {
    ShortcutFolders::Write(folders_.desktop(L"Game.lnk"), L"C:\\game.exe");
    WriteFileBytes(folders_.desktop(L"broken.lnk"), "junk");
    LogCapture log;
    // The manager is never started here, so GetAll itself has to fill the empty list.
    auto manager = Make();
    // A caller on the UI thread never waits for the folders: with the worker held, nothing is read.
    Signal release;
    // Blocking the manager's private queue shows that GetAll posts its read instead of reading on
    // the UI thread.
    DiscoveryPool().PostPrivate(L"ShortcutManager", [&release] { release.Wait(); });
    auto answer = std::make_shared<std::optional<ShortcutManager::Shortcuts>>();
    manager->GetAll([answer](const ShortcutManager::Shortcuts& all) { *answer = all; });
    EXPECT_FALSE(log.contains(L"GetAll() performed synchronous read"));
    release.Set();
    ASSERT_TRUE(PumpMessagesUntil([&] { return answer->has_value(); }));
    ASSERT_EQ((*answer)->size(), 1u);
    EXPECT_EQ((*answer)->begin()->first, folders_.desktop(L"Game.lnk"));
    // broken.lnk fails to parse and appears in neither count, so both counts are one.
    EXPECT_TRUE(log.contains(L"GetAll() performed synchronous read; raw_count=1, filtered_count=1"));
    const std::optional<ShortcutManager::Shortcuts> again = AllOf(*manager);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->size(), 1u) << "a list that is not empty is answered as it is";
    EXPECT_EQ(log.count(L"performed synchronous read"), 1u);

    manager->SetAppMatchRulesJson(R"({"nameEquals":["Excel"]})");
    // json_length is the length of the text: {"nameEquals":["Excel"]} has 24 characters.
    EXPECT_TRUE(log.contains(L"DesktopShortcutManager: App match rules updated, json_length=24"));
    // Of the two startup entries, only the one with a shortcut name yields a rule, lower-cased
    // into nameEquals. The one carrying only a distributeGameId adds no exe rule.
    korvane::GameListPcVo game;
    game.startup.resize(2);
    game.startup[0].shortcut = L"Game";
    game.startup[1].distributeGameId = L"42";
    manager->SetMatchGames({game});
    EXPECT_EQ(manager->rules().nameEquals(), (std::vector<std::wstring>{L"excel", L"game"}));
    EXPECT_TRUE(manager->rules().exeEquals().empty());
    // A later catalogue adds its rules after those already held.
    manager->SetMatchGames({game});
    EXPECT_EQ(manager->rules().nameEquals(), (std::vector<std::wstring>{L"excel", L"game", L"game"}));
}

}  // namespace
