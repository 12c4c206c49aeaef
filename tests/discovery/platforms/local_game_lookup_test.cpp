/*
 * Checks how LocalGameHelper finds a catalogue game on this machine. A FakeSources installed
 * through SetSources supplies one shortcut and one Steam game. FindLocalGame tries the record's
 * startup entries against them, and otherwise reads the registry value named by the record's
 * pcRegistry, here under a test key of HKEY_CURRENT_USER. Answers are cached by game id until
 * ResetLocalGameCache, so the fixture resets the cache and sources when built and when destroyed,
 * and deletes the test key afterwards.
 */
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/platforms/local_game_helper.h"
#include "tests/support/fakes/registry_writes.h"

namespace {

constexpr wchar_t kKey[] = L"Software\\Tarnvex\\Tests\\Lookup";

// The application model's discovery sources as the lookup sees them.
struct FakeSources : LocalGameSources {
    // Keyed as the tests fill them: shortcuts by file name, Steam games by install folder.
    std::map<std::wstring, GameInfo> shortcuts, steamGames;
    int scans = 0;
    std::map<std::wstring, GameInfo> ScanShortcuts() override {
        ++scans;
        return shortcuts;
    }
    std::map<std::wstring, GameInfo> GetSteamGames() override { return steamGames; }
};

// A catalogue record named Game <id>, which is the linkName the registry fallback reports.
korvane::GameListPcVo catalogueGame(int32_t id) {
    korvane::GameListPcVo game;
    game.id = id;
    game.gameName = L"Game " + std::to_wstring(id);
    return game;
}

// Type 1 entries name a shortcut. Type 2 entries name a distribution platform and that platform's
// game id, and platform 1 reaches the fake's Steam games.
korvane::PcStartupVo startup(int32_t type,
                             const std::wstring& shortcut,
                             int32_t platform = 0,
                             const std::wstring& platformId = L"") {
    korvane::PcStartupVo entry;
    entry.startupType = type;
    entry.shortcut = shortcut;
    entry.distributeType = platform;
    entry.distributeGameId = platformId;
    return entry;
}

GameInfo local(const std::wstring& name, const std::wstring& gameId, const std::wstring& target) {
    GameInfo game;
    game.linkName = name;
    game.gameId = gameId;
    game.targetPath = target;
    return game;
}

class LocalGameLookupTest : public ::testing::Test {
protected:
    // LocalGameHelper keeps the cache and sources across calls, so each test starts from a reset
    // cache and this fixture's fake.
    LocalGameLookupTest() {
        LocalGameHelper::ResetLocalGameCache();
        LocalGameHelper::SetSources(&sources_);
        sources_.shortcuts[L"Game.lnk"] = local(L"Game", L"Game", L"C:\\game.exe");
        sources_.steamGames[L"D:\\Steam\\steamapps\\common\\CS"] = local(L"CS", L"730", L"D:\\CS");
    }
    ~LocalGameLookupTest() override {
        LocalGameHelper::SetSources(nullptr);
        LocalGameHelper::ResetLocalGameCache();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }
    void setValue(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        tarnvex::test::WriteRegistryValue(HKEY_CURRENT_USER, kKey, name, type, data, bytes);
    }
    void setText(const wchar_t* name, DWORD type, const std::wstring& text) {
        setValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static korvane::GameListPcVo registryGame(int32_t id, const std::wstring& name, const std::wstring& type) {
        korvane::GameListPcVo game = catalogueGame(id);
        game.pcRegistry = {L"HKEY_CURRENT_USER", kKey, name, type};
        return game;
    }

    FakeSources sources_;
};

TEST_F(LocalGameLookupTest, MatchesShortcutsByNameAndSteamGamesByAppId) {
    korvane::GameListPcVo byShortcut = catalogueGame(1);
    // The platform entry does not match, and the shortcut entry GAME matches the shortcut's
    // linkName Game despite the case.
    byShortcut.startup = {startup(2, L"", 2, L"x"), startup(1, L"GAME")};
    const GameInfo shortcut = LocalGameHelper::FindLocalGame(byShortcut);
    EXPECT_TRUE(shortcut.foundLocally);
    EXPECT_EQ(shortcut.targetPath, L"C:\\game.exe");
    EXPECT_EQ(shortcut.internalId, 1);
    EXPECT_EQ(shortcut.detail.gameName, L"Game 1");

    korvane::GameListPcVo bySteam = catalogueGame(2);
    // Platform 1 with id 730 finds the Steam game whose gameId is 730.
    bySteam.startup = {startup(1, L"Other"), startup(2, L"", 1, L"730")};
    const GameInfo steam = LocalGameHelper::FindLocalGame(bySteam);
    EXPECT_TRUE(steam.foundLocally);
    EXPECT_EQ(steam.targetPath, L"D:\\CS");
    EXPECT_EQ(steam.internalId, 2);

    korvane::GameListPcVo none = catalogueGame(3);
    // Platform 3 with id 730 does not reach the Steam game, the shortcut name is empty, and the
    // registry record has no value name. Nothing matches, and internalId stays 0.
    none.startup = {startup(1, L""), startup(2, L"", 3, L"730")};
    none.pcRegistry = {L"HKEY_CURRENT_USER", kKey, L"", L"REG_SZ"};
    EXPECT_FALSE(LocalGameHelper::FindLocalGame(none).foundLocally) << "no registry read without a value name";
    EXPECT_EQ(LocalGameHelper::FindLocalGame(none).internalId, 0);

    LocalGameHelper::SetSources(nullptr);
    LocalGameHelper::ResetLocalGameCache();
    EXPECT_FALSE(LocalGameHelper::FindLocalGame(byShortcut).foundLocally) << "no sources before the model starts";
}

TEST_F(LocalGameLookupTest, FallsBackToTheRegistryValueTheRecordNames) {
    ::SetEnvironmentVariableW(L"TARNVEX_LOOKUP_ROOT", L"C:\\Root");
    setText(L"Path", REG_SZ, L"C:\\Games\\X\\game.exe");
    setText(L"Bare", REG_SZ, L"game.exe");
    setText(L"Expand", REG_EXPAND_SZ, L"%TARNVEX_LOOKUP_ROOT%\\g.exe");
    const DWORD installed = 1;
    setValue(L"Installed", REG_DWORD, &installed, sizeof(installed));

    // On a registry hit the target is the value and the working folder is the text up to and
    // including the last separator. The name is the catalogue name and linkPath is the key.
    const GameInfo path = LocalGameHelper::FindLocalGame(registryGame(10, L"Path", L"REG_SZ"));
    EXPECT_TRUE(path.foundLocally);
    EXPECT_EQ(path.targetPath, L"C:\\Games\\X\\game.exe");
    EXPECT_EQ(path.workingDirectory, L"C:\\Games\\X\\");
    EXPECT_EQ(path.linkName, L"Game 10");
    EXPECT_EQ(path.linkPath, kKey);
    EXPECT_EQ(path.type, kLaunchShortcut);
    EXPECT_EQ(path.showCmd, 1);
    EXPECT_EQ(path.internalId, 10);
    // A bare file name has no separator, so the folder is empty.
    EXPECT_EQ(LocalGameHelper::FindLocalGame(registryGame(11, L"Bare", L"REG_SZ")).workingDirectory, L"");

    // A DWORD value counts as found but gives no path.
    const GameInfo number = LocalGameHelper::FindLocalGame(registryGame(12, L"Installed", L"REG_DWORD"));
    EXPECT_TRUE(number.foundLocally);
    EXPECT_EQ(number.targetPath, L"");
    EXPECT_EQ(number.workingDirectory, L"");

    // The record's type decides expansion, not the stored type: the same REG_EXPAND_SZ value read
    // as REG_SZ stays unexpanded.
    EXPECT_EQ(LocalGameHelper::FindLocalGame(registryGame(13, L"Expand", L"REG_EXPAND_SZ")).targetPath,
              L"C:\\Root\\g.exe");
    EXPECT_EQ(LocalGameHelper::FindLocalGame(registryGame(14, L"Expand", L"REG_SZ")).targetPath,
              L"%TARNVEX_LOOKUP_ROOT%\\g.exe");
    EXPECT_FALSE(LocalGameHelper::FindLocalGame(registryGame(15, L"Missing", L"REG_SZ")).foundLocally);
}

// The value is the game's path whatever it names: it only ever reaches the desktop shell,
// never a start of this process's own.
TEST_F(LocalGameLookupTest, TheRegistryValueIsTheGamesPathAsItStands) {
    // The working folder is cut after the last backslash or slash whatever the extension. A quoted
    // command line is kept whole, so its folder keeps the opening quote, and .exe alone gives an
    // empty folder.
    const struct Case {
        const wchar_t* value;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\Games\\X\\game.exe", L"C:\\Games\\X\\"},          {L"C:\\Games\\X\\GAME.EXE", L"C:\\Games\\X\\"},
        {L"C:\\Games\\X\\game.url", L"C:\\Games\\X\\"},          {L"C:\\Games\\X\\game.lnk", L"C:\\Games\\X\\"},
        {L"C:\\Games\\X\\start.bat", L"C:\\Games\\X\\"},         {L"D:/Games/Y/launcher", L"D:/Games/Y/"},
        {L"\"C:\\Games\\X\\game.exe\" -x", L"\"C:\\Games\\X\\"}, {L".exe", L""},
    };
    // Each case takes a new id, since answers are cached by id and a repeated id would return the
    // first case's result.
    int32_t id = 30;
    for (const Case& c : cases) {
        setText(L"Named", REG_SZ, c.value);
        const GameInfo found = LocalGameHelper::FindLocalGame(registryGame(++id, L"Named", L"REG_SZ"));
        EXPECT_TRUE(found.foundLocally) << c.value;
        EXPECT_EQ(found.targetPath, c.value);
        EXPECT_EQ(found.workingDirectory, c.folder) << c.value;
    }
}

TEST_F(LocalGameLookupTest, AnswersFromTheCacheUntilItIsReset) {
    setText(L"Path", REG_SZ, L"C:\\Games\\X\\game.exe");
    // positive and negative differ only in the sign of the id.
    const korvane::GameListPcVo positive = registryGame(20, L"Path", L"REG_SZ");
    const korvane::GameListPcVo negative = registryGame(-20, L"Path", L"REG_SZ");
    const korvane::GameListPcVo missing = registryGame(21, L"Later", L"REG_SZ");
    ASSERT_TRUE(LocalGameHelper::FindLocalGame(positive).foundLocally);
    EXPECT_FALSE(LocalGameHelper::FindLocalGame(missing).foundLocally);

    // The registry changes: the cached answers stand, and a negative id is a key of its own.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    setText(L"Later", REG_SZ, L"C:\\later.exe");
    EXPECT_TRUE(LocalGameHelper::FindLocalGameCached(positive, {}, {}).foundLocally) << "a hit reads nothing";
    EXPECT_FALSE(LocalGameHelper::FindLocalGameCached(missing, {}, {}).foundLocally) << "a miss reads nothing";
    EXPECT_FALSE(LocalGameHelper::FindLocalGameCached(negative, {}, {}).foundLocally);

    // After the reset both are read afresh: Path is gone, and Later now exists.
    LocalGameHelper::ResetLocalGameCache();
    EXPECT_FALSE(LocalGameHelper::FindLocalGameCached(positive, {}, {}).foundLocally);
    EXPECT_EQ(LocalGameHelper::FindLocalGameCached(missing, {}, {}).targetPath, L"C:\\later.exe");
}

TEST_F(LocalGameLookupTest, FindsTheShortcutThatStartsAGame) {
    std::map<std::wstring, GameInfo> shortcuts;
    // a has a linkPath and b does not, so a match on b gives its target instead.
    shortcuts[L"a"] = local(L"Alpha.lnk", L"", L"C:\\Games\\alpha.exe");
    shortcuts[L"a"].linkPath = L"C:\\Desktop\\Alpha.lnk";
    shortcuts[L"b"] = local(L"", L"", L"D:\\Beta\\BETA.EXE");
    struct Case {
        const char* name;
        std::vector<korvane::PcStartupVo> startup;
        bool found;
        std::wstring path;
    };
    auto withExe = [](korvane::PcStartupVo entry, const std::wstring& exe) {
        entry.exePath = exe;
        return entry;
    };
    // Only the first type-1 entry is tried, either by shortcut name against linkName ignoring
    // case, or by the exe path's file name against the target's file name. The output is cleared
    // on a miss, as the stale value shows.
    const Case cases[] = {
        {"by the shortcut's name, ignoring case",
         {startup(2, L"x"), startup(1, L"ALPHA.lnk")},
         true,
         L"C:\\Desktop\\Alpha.lnk"},
        {"by the program's file name; a shortcut without a path gives its target",
         {withExe(startup(1, L"Missing.lnk"), L"bin/beta.exe")},
         true,
         L"D:\\Beta\\BETA.EXE"},
        {"only the first shortcut entry counts", {startup(1, L""), startup(1, L"Alpha.lnk")}, false, L""},
        {"no shortcut entry", {startup(2, L"Alpha.lnk")}, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvane::GameListPcVo game = catalogueGame(1);
        game.startup = c.startup;
        std::wstring path = L"stale";
        EXPECT_EQ(LocalGameHelper::FindShortcutPath(shortcuts, game, path), c.found);
        EXPECT_EQ(path, c.path);
    }
    korvane::GameListPcVo game = catalogueGame(1);
    game.startup = {startup(1, L"Alpha.lnk")};
    std::wstring path;
    EXPECT_FALSE(LocalGameHelper::FindShortcutPath({}, game, path));
    sources_.shortcuts = shortcuts;
    // FindShortcutPathForGame takes its shortcuts from the sources' ScanShortcuts, so it finds
    // Alpha once the fake holds the map.
    EXPECT_TRUE(LocalGameHelper::FindShortcutPathForGame(game, path));
    EXPECT_EQ(path, L"C:\\Desktop\\Alpha.lnk");
    // Both separators split the path, and a name without one comes back whole.
    EXPECT_EQ(LocalGameHelper::FileNameOf(L"C:/a\\b/c.exe"), L"c.exe");
    EXPECT_EQ(LocalGameHelper::FileNameOf(L"plain"), L"plain");
}

}  // namespace
