/*
 * Checks the language table loader. The table is tab-separated and comes from the skin archive, or
 * from a file beside the program when one exists. Its first two rows name each column's language
 * code and name, and each later row maps the key in field 1 to one text per column. The current
 * language picks the column, and column 2 answers when that language is absent. Tests cover header
 * rules, line endings, field lengths, repeated loads and @-key translation.
 */
#include "toolkit/core/skin/language_table.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::CWeftString;
using Weft::CWindowManagerUI;

// Field 1 of the first two rows must read language_code and language_name; columns 2 and 3 here
// are en_US and zh_CN.
const std::string kHeader = "id\tlanguage_code\ten_US\tzh_CN\nid\tlanguage_name\tEnglish\tChinese\n";

// Texts of the current test's keys after loading `table` from the package.
class LanguageTable : public ::testing::Test {
protected:
    // Makes zh_CN current, clears the resource path and empties the texts, so each test starts
    // with no keys.
    void SetUp() override {
        CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
        CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
        CWindowManagerUI::SetResourcePath(nullptr);
        Weft::ClearLanguageTexts();
    }

    void Load(const std::string& table) {
        // Each load gets a new archive name from serial_, so a table never meets an earlier entry
        // under the same name.
        const std::wstring name = L"lang/" + std::to_wstring(++serial_) + L".tsv";
        Weft::AddArchiveFile(name.c_str(), table.data(), table.size());
        Weft::LoadLanguageTable(name.c_str());
    }

    static std::wstring Text(const wchar_t* key) {
        const wchar_t* text = Weft::GetLanguageText(key);
        // Absent keys show as <absent>, keeping them apart from an empty text.
        return text == nullptr ? L"<absent>" : text;
    }

    int serial_ = 0;
};

TEST_F(LanguageTable, CurrentLanguageColumnIsUsed) {
    Load(kHeader + "1\tok\tOK\t\xE7\xA1\xAE\xE5\xAE\x9A\n2\tcancel\tCancel\t\xE5\x8F\x96\xE6\xB6\x88\n");
    EXPECT_EQ(Text(L"ok"), L"确定");
    EXPECT_EQ(Text(L"cancel"), L"取消");
    // Two language columns are counted; index 1 is zh_CN, and an index past the end returns false
    // and leaves code as it was.
    EXPECT_EQ(Weft::GetLanguageCount(), 2);
    CWeftString code, name;
    ASSERT_TRUE(Weft::GetLanguageInfo(1, code, name));
    EXPECT_EQ(code, L"zh_CN");
    EXPECT_EQ(name, L"Chinese");
    EXPECT_FALSE(Weft::GetLanguageInfo(2, code, name));
    EXPECT_EQ(code, L"zh_CN");
}

TEST_F(LanguageTable, AbsentLanguageFallsBackToColumnTwo) {
    // ja_JP is not the current zh_CN, so column 2, en_US, answers.
    Load("id\tlanguage_code\ten_US\tja_JP\nid\tlanguage_name\tEnglish\tJapanese\n1\tok\tOK\tJA\n");
    EXPECT_EQ(Text(L"ok"), L"OK");
}

TEST_F(LanguageTable, HeaderLimits) {
    struct Case {
        const char* table;
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {"id\tcodes\tzh_CN\nid\tlanguage_name\tzh\n1\tk1\tv\n", L"k1", L"<absent>"},
        {"id\tlanguage_code\tzh_CN\nid\tnames\tzh\n1\tk2\tv\n", L"k2", L"<absent>"},
        // An empty first field is lost, so "language_code" moves out of field 1.
        {"\tlanguage_code\tzh_CN\n\tlanguage_name\tzh\n1\tk3\tv\n", L"k3", L"<absent>"},
        {"id\tlanguage_code\tzh_CN\r\nid\tlanguage_name\tzh\r\n1\tk4\tcrlf\r\n", L"k4", L"crlf"},
        {"id\tlanguage_code\tzh_CN\nid\tlanguage_name\tzh\n\n\n1\tk5\tblank lines\n", L"k5", L"blank lines"},
        {"id\tlanguage_code\tzh_CN\nid\tlanguage_name\tzh\n1\tk6\t\n", L"k6", L"<absent>"},
        {"id\tlanguage_code\tzh_CN\nid\tlanguage_name\tzh\n1\tk7\t\tx\n", L"k7", L""},
        {"id\tlanguage_code\tzh_CN\nid\tlanguage_name\tzh\n1\tk8\n", L"k8", L"<absent>"},
        {"id\tlanguage_code\tzh_CN\nid\tlanguage_name\tzh\n1\tk9\tno newline", L"k9", L"no newline"},
    };
    // Per case: a header field 1 other than language_code or language_name loads nothing. CRLF
    // endings and blank lines are accepted. A wanted field that is the empty last one, or missing,
    // leaves the key absent, while an empty field followed by another gives an empty text. A last
    // line without newline is still read.
    for (const Case& c : cases) {
        Load(c.table);
        EXPECT_EQ(Text(c.key), c.expected) << c.key;
    }
}

TEST_F(LanguageTable, NulLineEndsTheTable) {
    const char rows[] = "1\tbefore\ta\tb\n\0\n2\tafter\ta\tb\n";
    // sizeof(rows) - 1 drops only the literal's terminator and keeps the embedded NUL line, so the
    // row after it is never read.
    Load(kHeader + std::string(rows, sizeof(rows) - 1));
    EXPECT_EQ(Text(L"before"), L"b");
    EXPECT_EQ(Text(L"after"), L"<absent>");
}

TEST_F(LanguageTable, FieldsLongerThan512UnitsReadAsEmpty) {
    // 512 units is the longest field kept; at 513 the key still exists but its text is empty.
    Load(kHeader + "1\tfits\tx\t" + std::string(512, 'a') + "\n2\ttoo_long\tx\t" + std::string(513, 'a') + "\n");
    EXPECT_EQ(Text(L"fits"), std::wstring(512, L'a'));
    EXPECT_EQ(Text(L"too_long"), L"");
}

TEST_F(LanguageTable, LoadsAddAndOverwrite) {
    // The second load adds to the texts without clearing them and overwrites shared.
    Load(kHeader + "1\tfirst\tx\tone\n2\tshared\tx\told\n");
    Load(kHeader + "2\tshared\tx\tnew\n");
    EXPECT_EQ(Text(L"first"), L"one");
    EXPECT_EQ(Text(L"shared"), L"new");
    Weft::RemoveLanguageText(L"first");
    EXPECT_EQ(Text(L"first"), L"<absent>");
}

TEST_F(LanguageTable, TinySkinFilesAreNotParsed) {
    Load(kHeader);
    ASSERT_EQ(Weft::GetLanguageCount(), 2);
    // A table this short is skipped whole.
    Load("a\tb\tc\n");
    EXPECT_EQ(Weft::GetLanguageCount(), 2);  // a parsed file would have replaced the header
}

TEST_F(LanguageTable, FileBesideTheProgramIsTheOnlySourceWhenPresent) {
    const std::wstring name = L"kvtest_beside.tsv";
    const std::wstring beside = utility::ufile::getExeDir() + name;
    const std::string table = kHeader + "1\tbeside\tx\tpackage\n";
    Weft::AddArchiveFile(name.c_str(), table.data(), table.size());
    // Even an empty file beside the program is used instead of the package entry, so the key is
    // absent; only after the file is deleted does the package answer again.
    tarnvex::test::WriteFileBytes(beside, "");
    Weft::LoadLanguageTable(name.c_str());
    EXPECT_EQ(Text(L"beside"), L"<absent>");
    tarnvex::test::WriteFileBytes(beside, kHeader + "1\tbeside\tx\tdisk\n");
    Weft::LoadLanguageTable(name.c_str());
    EXPECT_EQ(Text(L"beside"), L"disk");
    DeleteFileW(beside.c_str());
    Weft::LoadLanguageTable(name.c_str());
    EXPECT_EQ(Text(L"beside"), L"package");
}

// The program's folder is its own: a link beside the program is read like the file it
// names, and so is a file in a folder reached through a link there. The data folder is laid
// over the program's, where the link guard would refuse both (Wine shows a link to a file
// as the file itself, so only the data folder's rules tell them apart).
TEST_F(LanguageTable, AFileBesideTheProgramReachedThroughALinkIsRead) {
    tarnvex::test::TempFolder elsewhere;
    tarnvex::test::WriteFileBytes(elsewhere.file(L"table.tsv"), kHeader + "1\tlinked\tx\tdisk\n");
    const std::wstring beside = utility::ufile::getExeDir();
    // The override lasts for this test's scope, and the two links are made in the program's folder
    // and go when their guards end.
    const AppPaths::ScopedOverride data(beside);
    const tarnvex::test::UnixFolderLink toFile(beside + L"kvtest_linked.tsv", elsewhere.file(L"table.tsv"));
    const tarnvex::test::UnixFolderLink toFolder(beside + L"kvtest_linked_folder", elsewhere.path());
    ASSERT_TRUE(toFile.made() && toFolder.made());
    Weft::LoadLanguageTable(L"kvtest_linked.tsv");
    EXPECT_EQ(Text(L"linked"), L"disk") << "a link to the file";
    // Texts are cleared between the loads, so the second read proves the folder link on its own.
    Weft::ClearLanguageTexts();
    Weft::LoadLanguageTable(L"kvtest_linked_folder\\table.tsv");
    EXPECT_EQ(Text(L"linked"), L"disk") << "a file in a folder that is a link";
}

TEST_F(LanguageTable, AtKeysTranslate) {
    Weft::SetLanguageText(L"app_name", L"澜岳加速器");
    struct Case {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"@app_name", L"澜岳加速器"}, {L"@", L"@"}, {L"@missing", L"@missing"},
        {L"app_name", L"app_name"},    {L"", L""},   {L"@App_Name", L"@App_Name"},
    };
    // Only text starting with @ is looked up, by the rest of the text with letter case kept; a
    // bare @, an unknown key or a key in other case leaves the text unchanged.
    for (const Case& c : cases) {
        CWeftString text(c.text);
        Weft::TranslateText(text);
        EXPECT_EQ(text, c.shown) << c.text;
    }
}

}  // namespace
