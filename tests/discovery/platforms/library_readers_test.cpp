/*
 * Checks LocalGameHelper's readers of the files Steam and Epic leave on disk, and of registry
 * strings: the quoted key-value line tokenizer, the Steam library list, Steam app manifests, Epic
 * .item manifests and ReadRegistryString. LauncherFiles pairs each launcher file's relative path
 * and sample bytes with a check that runs its reader. The three LauncherFilesTest cases use it to
 * put every reader through the same conditions: a file held open for writing, a folder reached
 * through a link, and a size at and past 16 MiB. Files live in temporary folders, and registry
 * values sit under a fixed HKEY_CURRENT_USER key removed in TearDown.
 */
#include <windows.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/platforms/local_game_helper.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/path_text.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

const std::wstring kChinese = L"\x6e38\x620f";  // two CJK characters outside the ANSI page here

// One tokenizer case; key and value are compared only when the line is accepted.
struct TokenCase {
    const char* name;
    std::string line;
    bool accepted;
    std::string key;
    std::string value;
};

class KeyValueLineTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(KeyValueLineTest, ReadsTwoQuotedTokens) {
    std::string key, value;
    EXPECT_EQ(LocalGameHelper::ParseKeyValueLine(GetParam().line, key, value), GetParam().accepted);
    if (!GetParam().accepted) return;
    EXPECT_EQ(key, GetParam().key);
    EXPECT_EQ(value, GetParam().value);
}

TokenCase skipped(const char* name, std::string line) {
    return {name, std::move(line), false, "", ""};
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         KeyValueLineTest,
                         ::testing::Values(TokenCase{"Plain", "\t\t\"appid\"\t\t\"730\"", true, "appid", "730"},
                                           TokenCase{"Rest_of_line_ignored", "\"a\" \"b\" // note \"c\"", true, "a",
                                                     "b"},
                                           TokenCase{"Escaped_quote_and_backslash", R"("name"  "Say \"hi\" C:\\x\y")",
                                                     true, "name", R"(Say "hi" C:\x\y)"},
                                           skipped("Brace", "\t{"),
                                           skipped("Section_name_alone", "\"AppState\""),
                                           skipped("Value_without_closing_quote", "\"path\" \"C:\\\\Games"),
                                           skipped("Escaped_closing_quote", R"("path" "C:\")"),
                                           skipped("Empty", "")),
                         [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// The temporary folder stands for a Steam install, with the library list at
// steamapps\libraryfolders.vdf under it.
class LibraryFilesTest : public ::testing::Test {
protected:
    std::wstring steam() const { return folder_.path(); }
    void writeLibraries(const std::string& text) {
        ::CreateDirectoryW((steam() + L"\\steamapps").c_str(), nullptr);
        WriteFileBytes(steam() + L"\\steamapps\\libraryfolders.vdf", text);
    }
    TempFolder folder_;
};

TEST_F(LibraryFilesTest, ReadsLibraryFoldersOfBothLayoutsAndTheirSizes) {
    {
        LogCapture log;
        EXPECT_TRUE(LocalGameHelper::ScanLibrariesFromSteam(steam()).empty()) << "no list";
        const std::wstring unreadable = steam() + L"\\steamapps\\libraryfolders.vdf";
        ::CreateDirectoryW((steam() + L"\\steamapps").c_str(), nullptr);
        ::CreateDirectoryW(unreadable.c_str(), nullptr);
        EXPECT_TRUE(LocalGameHelper::ScanLibrariesFromSteam(steam()).empty()) << "a folder in the list's place";
        ::RemoveDirectoryW(unreadable.c_str());
        EXPECT_FALSE(log.contains(L"ScanLibrariesFromSteam(")) << "a list that was not read is not counted";
    }
    const std::string chinese = utility::wideToUtf8(L"D:\\" + kChinese);
    // Both layouts sit in one file: the older LibraryFolders with numbered string values, and the
    // newer libraryfolders with numbered sections holding path entries. The expected set shows
    // what counts: path values and values of all-digit keys wherever they sit, so the apps entry
    // 228980 yields 123456, while TimeNextStatsReport and contentid are skipped. A trailing
    // separator is trimmed (E:/Games/ gives E:/Games), and D:\SteamLibrary and d:\steamlibrary
    // stay apart because case is kept.
    writeLibraries(
        "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1700000000\"\n\t\"1\"\t\t\"D:\\\\SteamLibrary\\\\\"\n"
        "\t\"2\"\t\t\"E:/Games/\"\n}\n"
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
        chinese +
        "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"123456\"\n\t\t}\n\t}\n"
        "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"d:\\\\steamlibrary\"\n\t\t\"contentid\"\t\"77\"\n\t}\n"
        "\t\"3\"\t\"\\\\\\\\server\\\\share\\\\steam\"\n\t\"4\"\t\"relative\\\\lib\"\n}\n");
    LogCapture log;
    EXPECT_EQ(LocalGameHelper::ScanLibrariesFromSteam(steam()),
              (std::set<std::wstring>{L"D:\\SteamLibrary", L"E:/Games", L"D:\\" + kChinese, L"d:\\steamlibrary",
                                      L"\\\\server\\share\\steam", L"relative\\lib", L"123456"}));
    EXPECT_TRUE(log.contains(L"LocalGameHelper: ScanLibrariesFromSteam(" + steam() + L") found 7 libraries"));
}

TEST_F(LibraryFilesTest, ReadsAppManifestsInUtf8OrTheAnsiPage) {
    const std::wstring manifest = folder_.file(L"appmanifest_10.acf");
    std::wstring appId, installDir, name;
    // The outputs start non-zero so that resetting each one is visible.
    uint64_t lastUpdated = 1, sizeOnDisk = 1;
    int32_t stateFlags = 1;
    auto parse = [&] {
        return LocalGameHelper::ParseSteamAppManifest(manifest, appId, installDir, name, lastUpdated, stateFlags,
                                                      sizeOnDisk);
    };
    EXPECT_FALSE(parse()) << "missing file";

    // name appears twice and the later value wins, while the appid sits in a nested UserConfig
    // section. StateFlags abc reads as 0, and a LastUpdated past 64 bits saturates to ULLONG_MAX.
    WriteFileBytes(manifest,
                   "\"AppState\"\n{\n\t\"name\"\t\"Old\"\n\t\"UserConfig\"\n\t{\n\t\t\"appid\"\t\"10\"\n\t}\n"
                   "\t\"name\"\t\t\"" +
                       utility::wideToUtf8(kChinese) + " \\\"Deluxe\\\"\"\n\t\"installdir\"\t\"" +
                       utility::wideToUtf8(kChinese) +
                       "\"\n\t\"StateFlags\"\t\"abc\"\n\t\"LastUpdated\"\t\"99999999999999999999999\"\n"
                       "\t\"SizeOnDisk\"\t\"123\"\n}\n");
    ASSERT_TRUE(parse());
    EXPECT_EQ(appId, L"10") << "an app id in a nested section counts";
    EXPECT_EQ(name, kChinese + L" \"Deluxe\"");
    EXPECT_EQ(installDir, kChinese);
    EXPECT_EQ(stateFlags, 0);
    EXPECT_EQ(lastUpdated, ULLONG_MAX);
    EXPECT_EQ(sizeOnDisk, 123u);

    // Bytes that are not UTF-8 are read in the ANSI page (Latin-1 here).
    WriteFileBytes(manifest, "\"appid\" \"11\"\n\"installdir\" \"Caf\xe9\"\n\"StateFlags\" \"4\"\n");
    ASSERT_TRUE(parse());
    EXPECT_EQ(installDir, utility::ansiToWide("Caf\xe9"));
    EXPECT_EQ(stateFlags, 4);
    EXPECT_EQ(name, L"") << "outputs are reset";

    LogCapture log;
    // A manifest without appid is refused, and the failure is logged with its path.
    WriteFileBytes(manifest, "\"AppState\"\n{\n\t\"name\"\t\"No id\"\n}\n");
    EXPECT_FALSE(parse());
    EXPECT_TRUE(log.contains(L"LocalGameHelper: ParseSteamAppManifest failed to find appid in " + manifest));
}

// Each launcher file as its launcher leaves it, under the launcher's folder, and whether its
// reader read it from a given launcher folder.
struct LauncherFile {
    const char* name;
    const wchar_t* path;
    std::string bytes;
    std::function<bool(const std::wstring& launcher)> read;
};

// Paths are relative to the launcher folder handed to the reader. Each check passes only when its
// reader also returns the expected field, so a reader that opened the file but missed its content
// fails too.
std::vector<LauncherFile> LauncherFiles() {
    return {
        {"library list", L"steamapps\\libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"path\"\t\"D:\\\\Lib\"\n}\n",
         [](const std::wstring& launcher) {
             return LocalGameHelper::ScanLibrariesFromSteam(launcher) == std::set<std::wstring>{L"D:\\Lib"};
         }},
        {"app manifest", L"steamapps\\appmanifest_10.acf", "\"AppState\"\n{\n\t\"appid\"\t\"10\"\n}\n",
         [](const std::wstring& launcher) {
             std::wstring appId, installDir, name;
             uint64_t lastUpdated = 0, sizeOnDisk = 0;
             int32_t stateFlags = 0;
             return LocalGameHelper::ParseSteamAppManifest(launcher + L"\\steamapps\\appmanifest_10.acf", appId,
                                                           installDir, name, lastUpdated, stateFlags, sizeOnDisk) &&
                    appId == L"10";
         }},
        {"Epic manifest", L"Manifests\\game.item", R"({"InstallLocation":"C:\\Epic\\Fn"})",
         [](const std::wstring& launcher) {
             GameInfo game;
             return LocalGameHelper::ParseEpicManifest(launcher + L"\\Manifests\\game.item", game) &&
                    game.targetPath == L"C:\\Epic\\Fn";
         }},
    };
}

// Creates only the immediate parent, which is enough for the one-level paths in the table.
void WriteLauncherFile(const std::wstring& launcher, const LauncherFile& file, const std::string& bytes) {
    const std::wstring path = launcher + L"\\" + file.path;
    ::CreateDirectoryW(utility::ufile::getParentDir(path).c_str(), nullptr);
    WriteFileBytes(path, bytes);
}

// The launchers hold their files open for writing, sharing them with readers and writers, and
// the readers read them meanwhile as the launchers' own readers do.
TEST(LauncherFilesTest, AreReadWhileTheLauncherHoldsThemOpenForWriting) {
    TempFolder launcher;
    for (const LauncherFile& file : LauncherFiles()) {
        SCOPED_TRACE(file.name);
        WriteLauncherFile(launcher.path(), file, file.bytes);
        // The file is held with write access while sharing read and write, so the reader's open
        // succeeds only if it also shares write access.
        const utility::UniqueHandle held(::CreateFileW((launcher.path() + L"\\" + file.path).c_str(), GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_TRUE(file.read(launcher.path()));
    }
}

// They are another program's files, read through links as any program reads them. The data
// folder is laid over the links, where the link guard would refuse them (Wine shows a link to
// a file as the file itself, so only the data folder's rules tell the two apart).
TEST(LauncherFilesTest, AreReadThroughLinksWhereTheLinkGuardWouldRefuseThem) {
    TempFolder folder;
    TempFolder elsewhere;
    // The data folder is overridden to the folder holding the link, so the link lies under it.
    const AppPaths::ScopedOverride data(folder.path());
    // The entry named launcher in the data folder links to the second temporary folder, where the
    // files are written.
    const tarnvex::test::UnixFolderLink link(folder.file(L"launcher"), elsewhere.path());
    ASSERT_TRUE(link.made());
    for (const LauncherFile& file : LauncherFiles()) {
        SCOPED_TRACE(file.name);
        WriteLauncherFile(elsewhere.path(), file, file.bytes);
        EXPECT_TRUE(file.read(folder.file(L"launcher")));
    }
}

// A file past 16 MiB is no launcher's list or manifest and is not read.
TEST(LauncherFilesTest, AreNotReadPastTheirBound) {
    TempFolder launcher;
    for (const LauncherFile& file : LauncherFiles()) {
        SCOPED_TRACE(file.name);
        // Blanks before the text, which every reader passes over.
        const std::string padding((16u << 20) + 1 - file.bytes.size(), ' ');
        WriteLauncherFile(launcher.path(), file, padding + file.bytes);
        EXPECT_FALSE(file.read(launcher.path()));
        WriteLauncherFile(launcher.path(), file, padding.substr(1) + file.bytes);
        EXPECT_TRUE(file.read(launcher.path())) << "at the bound";
    }
}

// Fields checked when the manifest is accepted; linkName is also the expected linkPath.
struct EpicCase {
    const char* name;
    std::string json;
    bool accepted;
    std::wstring targetPath;
    std::wstring linkName;
    std::wstring gameId;
};

class EpicManifestTest : public ::testing::TestWithParam<EpicCase> {};

TEST_P(EpicManifestTest, FindsTheInstallFolder) {
    TempFolder folder;
    const std::wstring path = folder.file(L"game.item");
    WriteFileBytes(path, GetParam().json);
    GameInfo game;
    // The stale id shows that the reader overwrites gameId, leaving it empty when the manifest has
    // no CatalogItemId.
    game.gameId = L"stale";
    EXPECT_EQ(LocalGameHelper::ParseEpicManifest(path, game), GetParam().accepted);
    if (!GetParam().accepted) return;
    EXPECT_EQ(game.targetPath, GetParam().targetPath);
    EXPECT_EQ(game.linkName, GetParam().linkName);
    EXPECT_EQ(game.linkPath, GetParam().linkName);
    EXPECT_EQ(game.gameId, GetParam().gameId);
    EXPECT_EQ(game.type, kLaunchEpic);
}

EpicCase refused(const char* name, std::string json) {
    return {name, std::move(json), false, L"", L"", L""};
}

// InstallLocation is preferred, an empty one falls to InstallPath, and then to
// Local.InstallLocation. Without AppName, linkName takes the CatalogItemId, as c3 shows. Members
// of the wrong type are ignored rather than refusing the file. A manifest that is not a JSON
// object, has no usable folder, or nests 200,000 arrays deep is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    EpicManifestTest,
    ::testing::Values(
        EpicCase{"Install_location", R"({"InstallLocation":"C:\\Epic\\Fn","AppName":"Fn","CatalogItemId":"c1"})", true,
                 L"C:\\Epic\\Fn", L"Fn", L"c1"},
        EpicCase{"Install_path_when_location_is_empty",
                 R"({"InstallLocation":"","InstallPath":"D:\\G","AppName":"G","CatalogItemId":"c2"})", true, L"D:\\G",
                 L"G", L"c2"},
        EpicCase{"Local_install_location", R"({"Local":{"InstallLocation":"E:\\L"},"CatalogItemId":"c3"})", true,
                 L"E:\\L", L"c3", L"c3"},
        EpicCase{"Utf8_folder",
                 "{\"InstallLocation\":\"C:\\\\" + utility::wideToUtf8(kChinese) + "\",\"AppName\":\"A\"}", true,
                 L"C:\\" + kChinese, L"A", L""},
        EpicCase{"Wrongly_typed_members_count_as_absent", R"({"InstallLocation":5,"InstallPath":"F:\\P","AppName":[]})",
                 true, L"F:\\P", L"", L""},
        refused("No_install_folder", R"({"AppName":"A","Local":"E:\\L"})"),
        refused("Array", R"(["C:\\x"])"),
        refused("Not_json", "InstallLocation=C:\\x"),
        refused("Empty", ""),
        refused("Deep_nesting", std::string(200000, '['))),
    [](const ::testing::TestParamInfo<EpicCase>& info) { return std::string(info.param.name); });

// Values under a fixed test key of HKEY_CURRENT_USER, removed afterwards.
class RegistryStringTest : public ::testing::Test {
protected:
    static constexpr wchar_t kKey[] = L"Software\\Tarnvex\\Tests\\Steam";
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void set(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_TRUE(tarnvex::test::WriteRegistryValue(HKEY_CURRENT_USER, kKey, name, type, data, bytes));
    }
    // The byte count includes the terminating null: a three-character string is four wchar_t, 8
    // bytes.
    void setText(const wchar_t* name, DWORD type, const std::wstring& text) {
        set(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
};

// REG_EXPAND_SZ is expanded from the environment variable set here, and REG_SZ is returned as
// stored even with % signs. An empty string, a DWORD, a missing value and a missing key are all
// refused.
TEST_F(RegistryStringTest, ReadsTextValuesAndExpandsOnlyExpandable) {
    ::SetEnvironmentVariableW(L"TARNVEX_STEAM_ROOT", L"C:\\Expanded");
    setText(L"SteamPath", REG_SZ, L"c:/program files (x86)/steam");
    setText(L"Expandable", REG_EXPAND_SZ, L"%TARNVEX_STEAM_ROOT%\\Steam");
    setText(L"Literal", REG_SZ, L"%TARNVEX_STEAM_ROOT%\\Steam");
    setText(L"Empty", REG_SZ, L"");
    const DWORD number = 7;
    set(L"Number", REG_DWORD, &number, sizeof(number));

    std::wstring value;
    EXPECT_TRUE(LocalGameHelper::ReadRegistryString(HKEY_CURRENT_USER, kKey, L"SteamPath", value));
    EXPECT_EQ(value, L"c:/program files (x86)/steam");
    EXPECT_TRUE(LocalGameHelper::ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Expandable", value));
    EXPECT_EQ(value, L"C:\\Expanded\\Steam");
    EXPECT_TRUE(LocalGameHelper::ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Literal", value));
    EXPECT_EQ(value, L"%TARNVEX_STEAM_ROOT%\\Steam");
    EXPECT_FALSE(LocalGameHelper::ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Empty", value));
    EXPECT_FALSE(LocalGameHelper::ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Number", value));
    EXPECT_FALSE(LocalGameHelper::ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Missing", value));
    EXPECT_FALSE(
        LocalGameHelper::ReadRegistryString(HKEY_CURRENT_USER, L"Software\\Tarnvex\\Tests\\None", L"SteamPath", value));
}

}  // namespace
