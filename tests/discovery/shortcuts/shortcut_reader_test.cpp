/*
 * Tests ShortcutReader against temporary folders and a fixture with linked folders. ScanAll walks
 * each configured folder recursively for .lnk files and keys them by file name, with a later
 * folder's shortcut replacing an earlier one; it also sets what Seen returns. ResolveShortcut
 * fills one record from one file. StartWatch starts watchers that report adds and removals through
 * onShortcutAdded and onShortcutRemoved from their own threads. The reader's second constructor
 * argument is its sleep, called with milliseconds, which one test replaces to count retries
 * without waiting.
 */
#include "discovery/shortcuts/shortcut_reader.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/shortcut_folders.h"
#include "tests/support/wait_helpers.h"

namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::ShortcutFolders;
using tarnvex::test::WriteFileBytes;

// The expected keys are Steam.lnk from the common desktop, Game.LNK (its upper-case extension
// still counts), Deep.lnk and .lnk. broken.lnk fails to parse and is logged, and readme.txt is not
// a shortcut.
TEST(ShortcutReader, ScansByFileNameWithTheLaterFolderWinning) {
    ShortcutFolders folders;
    ShortcutFolders::Write(folders.desktop(L"Steam.lnk"), L"C:\\user\\steam.exe");
    ShortcutFolders::Write(folders.commonDesktop(L"Steam.lnk"), L"C:\\common\\steam.exe");
    ::CreateDirectoryW(folders.startMenu(L"Programs").c_str(), nullptr);
    ::CreateDirectoryW(folders.startMenu(L"Programs\\Vendor").c_str(), nullptr);
    ShortcutFolders::Write(folders.startMenu(L"Programs\\Vendor\\Game.LNK"), L"C:\\game.exe");
    // Eight levels down: no depth is too deep.
    std::wstring deep = L"Programs\\Vendor";
    for (const wchar_t* level : {L"a", L"b", L"c", L"d", L"e"}) {
        deep += std::wstring(L"\\") + level;
        ::CreateDirectoryW(folders.startMenu(deep).c_str(), nullptr);
    }
    ShortcutFolders::Write(folders.startMenu(deep + L"\\Deep.lnk"), L"C:\\deep.exe");
    ShortcutFolders::Write(folders.commonStartMenu(L".lnk"), L"C:\\bare.exe");
    WriteFileBytes(folders.commonStartMenu(L"broken.lnk"), "not a shortcut");
    WriteFileBytes(folders.commonStartMenu(L"readme.txt"), "text");
    LogCapture log;

    ShortcutReader reader(folders.folders(), tarnvex::test::WaitForFilesInPlace);
    auto scanned = reader.ScanAll();
    ASSERT_EQ(scanned.size(), 4u);
    EXPECT_EQ(scanned.at(L"Steam.lnk").targetPath, L"C:\\common\\steam.exe");
    EXPECT_EQ(scanned.at(L"Deep.lnk").linkPath, folders.startMenu(deep + L"\\Deep.lnk"));
    // The link name and game id drop the extension, and the -play arguments stored in the shortcut
    // come through unchanged.
    const GameInfo& game = scanned.at(L"Game.LNK");
    EXPECT_EQ(game.linkName, L"Game");
    EXPECT_EQ(game.gameId, L"Game");
    EXPECT_EQ(game.type, kLaunchShortcut);
    EXPECT_EQ(game.linkPath, folders.startMenu(L"Programs\\Vendor\\Game.LNK"));
    EXPECT_EQ(game.arguments, L"-play");
    EXPECT_EQ(scanned.at(L".lnk").linkName, L"");
    EXPECT_TRUE(log.contains(L"ShortcutReader: failed to parse .lnk file " + folders.commonStartMenu(L"broken.lnk")));

    // Clearing the second folder removes the common desktop's Steam.lnk, so the user desktop's
    // copy is found; an empty folder is skipped.
    ShortcutReader::Folders withoutDesktop = folders.folders();
    withoutDesktop[1].clear();
    EXPECT_EQ(ShortcutReader(withoutDesktop, tarnvex::test::WaitForFilesInPlace).ScanAll().at(L"Steam.lnk").targetPath,
              L"C:\\user\\steam.exe");
}

TEST(ShortcutReader, ALinkedFolderIsEnteredOnce) {
    // The fixture folder must hold Vendor\back and Linked. The broken shortcut's single log line
    // shows Vendor was read once, and Linked Game.lnk is reported at its path through Linked.
    const std::wstring loop = utility::ufile::getExeDir() + L"fixtures\\folder_loop";
    ASSERT_NE(::GetFileAttributesW((loop + L"\\Vendor\\back").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_NE(::GetFileAttributesW((loop + L"\\Linked").c_str()), INVALID_FILE_ATTRIBUTES);
    // Each visit of the folder logs its broken shortcut once.
    const std::wstring broken = loop + L"\\Vendor\\broken.lnk";
    WriteFileBytes(broken, "not a shortcut");
    const std::wstring linked = utility::ufile::getExeDir() + L"fixtures\\folder_linked\\Linked Game.lnk";
    ShortcutFolders::Write(linked, L"C:\\linked\\game.exe");
    LogCapture log;

    const auto scanned = ShortcutReader({loop, L"", L"", L""}, tarnvex::test::WaitForFilesInPlace).ScanAll();
    ::DeleteFileW(broken.c_str());
    ::DeleteFileW(linked.c_str());
    // Both written files were deleted before any assertion could end the test, so the fixture
    // folders under the executable's directory go back to how they were.
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned.at(L"Linked Game.lnk").linkPath, loop + L"\\Linked\\Linked Game.lnk");
    EXPECT_EQ(log.count(L"ShortcutReader: failed to parse .lnk file"), 1u);
}

// The record is reused. Each successful call overwrites its fields, while a failed call on a
// missing file returns false and leaves them alone, as the kept gameId shows.
TEST(ShortcutReader, ResolvesOneShortcutIntoACompleteRecord) {
    ShortcutFolders folders;
    ShortcutFolders::Write(folders.desktop(L".lnk"), L"C:\\bare.exe");
    ShortcutFolders::Write(folders.desktop(L"Game.lnk"), L"C:\\game.exe");
    GameInfo record;
    ASSERT_TRUE(ShortcutReader::ResolveShortcut(folders.desktop(L".lnk"), record));
    EXPECT_EQ(record.linkName, L".lnk") << "fewer than five characters keep their extension";
    ASSERT_TRUE(ShortcutReader::ResolveShortcut(folders.desktop(L"Game.lnk"), record));
    EXPECT_EQ(record.linkName, L"Game");
    EXPECT_EQ(record.gameId, L"Game");
    EXPECT_EQ(record.linkPath, folders.desktop(L"Game.lnk"));
    EXPECT_EQ(record.type, kLaunchShortcut);
    record.gameId = L"kept";
    EXPECT_FALSE(ShortcutReader::ResolveShortcut(folders.desktop(L"missing.lnk"), record));
    EXPECT_EQ(record.gameId, L"kept");
}

// What the reader reports from its watcher threads.
struct Reports {
    // The mutex guards both vectors, since the watcher threads write them while the test thread
    // reads.
    std::mutex mutex;
    std::vector<std::wstring> events;
    std::vector<uint32_t> sleeps;
    void Add(const std::wstring& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    bool Has(const std::wstring& event) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

TEST(ShortcutReader, WatchReportsRemovalsRenamesAndGivesUpOnUnreadableFiles) {
    ShortcutFolders folders;
    ShortcutFolders::Write(folders.desktop(L"Game.lnk"), L"C:\\game.exe");
    ShortcutFolders::Write(folders.commonStartMenu(L"Old.lnk"), L"C:\\old.exe");
    Reports reports;
    // The sleep only records its argument, so retries run at once and their number and length can
    // be checked.
    ShortcutReader reader(folders.folders(), [&](uint32_t ms) {
        std::lock_guard<std::mutex> lock(reports.mutex);
        reports.sleeps.push_back(ms);
    });
    reader.onShortcutAdded = [&](const GameInfo& record) {
        reports.Add(L"added " + record.linkPath + L" " + record.targetPath);
    };
    reader.onShortcutRemoved = [&](const std::wstring& name, const std::wstring& path) {
        reports.Add(L"removed " + name + L" " + path);
    };
    reader.StartWatch();

    ASSERT_TRUE(::DeleteFileW(folders.desktop(L"Game.lnk").c_str()));
    EXPECT_TRUE(PumpMessagesUntil([&] { return reports.Has(L"removed Game " + folders.desktop(L"Game.lnk")); }));

    // A rename is reported as a removal of the old path and an add at the new one, carrying the
    // old target.
    ASSERT_TRUE(::MoveFileW(folders.commonStartMenu(L"Old.lnk").c_str(), folders.commonStartMenu(L"New.lnk").c_str()));
    EXPECT_TRUE(PumpMessagesUntil([&] {
        return reports.Has(L"removed Old " + folders.commonStartMenu(L"Old.lnk")) &&
               reports.Has(L"added " + folders.commonStartMenu(L"New.lnk") + L" C:\\old.exe");
    }));

    LogCapture log;
    {
        std::lock_guard<std::mutex> lock(reports.mutex);
        // Earlier sleeps are dropped, so the count below covers only the broken file.
        reports.sleeps.clear();
    }
    // The std::string overload writes raw bytes, giving a file that cannot be parsed.
    folders.Place(folders.startMenu(L"Broken.lnk"), std::string("garbage"));
    const std::wstring failure =
        L"ShortcutReader::ResolveShortcut ParseLinkFile failed for " + folders.startMenu(L"Broken.lnk");
    EXPECT_TRUE(PumpMessagesUntil([&] {
        std::lock_guard<std::mutex> lock(reports.mutex);
        return reports.sleeps.size() == 6;
    }));
    reader.StopWatch();
    EXPECT_EQ(log.count(failure), 5u);
    // Five failed parses and six 100 ms sleeps, after which the reader stops trying and reports no
    // add.
    EXPECT_EQ(reports.sleeps, (std::vector<uint32_t>(6, 100)));
    EXPECT_FALSE(reports.Has(L"added " + folders.startMenu(L"Broken.lnk") + L" "));

    // With no folders configured, StartWatch and ScanAll have nothing to work on.
    ShortcutReader idle(ShortcutReader::Folders{}, tarnvex::test::WaitForFilesInPlace);
    idle.StartWatch();
    EXPECT_TRUE(idle.ScanAll().empty()) << "empty folders are neither scanned nor watched";
}

TEST(ShortcutReader, SeenIsTheLatestScanKeptCurrentByTheWatchers) {
    ShortcutFolders folders;
    ShortcutFolders::Write(folders.desktop(L"Game.lnk"), L"C:\\game.exe");
    ShortcutFolders::Write(folders.commonDesktop(L"Tool.lnk"), L"C:\\common\\tool.exe");
    Reports reports;
    ShortcutReader reader(folders.folders(), tarnvex::test::WaitForFilesInPlace);
    reader.onShortcutAdded = [&](const GameInfo& record) { reports.Add(L"added " + record.linkPath); };
    reader.onShortcutRemoved = [&](const std::wstring&, const std::wstring& path) { reports.Add(L"removed " + path); };
    reader.StartWatch();
    // Watching alone fills nothing: Seen starts empty and gets the two shortcuts only from
    // ScanAll.
    EXPECT_TRUE(reader.Seen().empty()) << "nothing is known before a scan";
    ASSERT_EQ(reader.ScanAll().size(), 2u);
    EXPECT_EQ(reader.Seen().size(), 2u);

    // Each change, in turn, and where the name's shortcut lies afterwards (nowhere: empty).
    struct Case {
        const wchar_t* what;
        std::wstring path;
        bool add;
        std::wstring name;
        std::wstring seenAt;
    };
    // Trace: Tool.lnk on the user desktop stays hidden behind the common desktop's copy, a later
    // folder. Game.lnk in the start menu takes over from the desktop one and stays after the
    // desktop one goes. Once it goes too, no Game.lnk is left.
    const Case cases[] = {
        {L"a new name", folders.desktop(L"New.lnk"), true, L"New.lnk", folders.desktop(L"New.lnk")},
        {L"an earlier folder's namesake", folders.desktop(L"Tool.lnk"), true, L"Tool.lnk",
         folders.commonDesktop(L"Tool.lnk")},
        {L"a later folder's namesake", folders.startMenu(L"Game.lnk"), true, L"Game.lnk",
         folders.startMenu(L"Game.lnk")},
        {L"the hidden namesake goes", folders.desktop(L"Game.lnk"), false, L"Game.lnk", folders.startMenu(L"Game.lnk")},
        {L"the seen one goes", folders.startMenu(L"Game.lnk"), false, L"Game.lnk", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The std::wstring argument writes a shortcut to C:\x.exe, unlike the raw bytes of the
        // std::string form.
        if (c.add)
            folders.Place(c.path, std::wstring(L"C:\\x.exe"));
        else
            ASSERT_TRUE(::DeleteFileW(c.path.c_str()));
        // Seen is read only after this change's callback has come.
        ASSERT_TRUE(PumpMessagesUntil([&] { return reports.Has((c.add ? L"added " : L"removed ") + c.path); }));
        const auto seen = reader.Seen();
        const auto held = seen.find(c.name);
        EXPECT_EQ(held == seen.end() ? L"" : held->second.linkPath, c.seenAt);
    }
    reader.StopWatch();
}

}  // namespace
