/*
 * Checks ParseLinkFile against .lnk files. A parameterized table of byte images, built with the
 * shell_link_bytes helpers, is written to temp files, and each case is either rejected or read
 * into the listed GameInfo fields. Single tests add a link holding only an ID list, missing and
 * folder paths, and a link saved through the shell's IShellLinkW.
 */
#include "discovery/shortcuts/shell_link.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "discovery/path_text.h"
#include "foundation/files/ufile.h"
#include "tests/support/shell_link_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace tarnvex::test::lnk;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

struct LinkCase {
    const char* name;
    std::string bytes;
    bool accepted;
    std::wstring targetPath;
    std::wstring workingDirectory;
    std::wstring arguments;
    std::wstring iconLocation;
    int32_t showCmd;
};

// The expected fields are never compared, because the test returns once the result is false.
LinkCase Rejected(const char* name, std::string bytes) {
    return {name, std::move(bytes), false, L"", L"", L"", L"", 0};
}

class ParseLinkFileTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ParseLinkFileTest, ReadsWhatTheBytesHold) {
    const LinkCase& c = GetParam();
    TempFolder folder;
    const std::wstring path = folder.file(L"case.lnk");
    WriteFileBytes(path, c.bytes);
    GameInfo record;
    // The preloaded gameId must come back empty, showing that the parser resets the record before
    // filling it.
    record.gameId = L"stale";
    EXPECT_EQ(ParseLinkFile(path, record), c.accepted);
    if (!c.accepted) return;
    EXPECT_EQ(record.targetPath, c.targetPath);
    EXPECT_EQ(record.workingDirectory, c.workingDirectory);
    EXPECT_EQ(record.arguments, c.arguments);
    EXPECT_EQ(record.iconLocation, c.iconLocation);
    EXPECT_EQ(record.showCmd, c.showCmd);
    EXPECT_EQ(record.gameId, L"") << "the record starts from a default one";
    EXPECT_EQ(record.description, L"") << "the name string is dropped";
    EXPECT_EQ(record.targetDisplayName, L"") << "no list, or one the shell must not read";
}

// The Unicode working folder that follows any header carrying kWorkingDir and kUnicode.
const std::string kWorkDir = UnicodeString(L"C:\\W");
// A LinkInfo whose size field claims what the caller says, over a valid local body.
std::string withInfoSize(uint32_t size) {
    std::string info = LocalLinkInfo("C:\\a.exe", L"");
    // Replaces only the leading 32-bit size, keeping the rest of a valid local LinkInfo.
    return U32(size) + info.substr(4);
}

// Show command 0 reads as 1. The Unicode base path wins over the ANSI one, and a network link
// prefers its suffix, then the Unicode net name, then the ANSI one. A LinkInfo size of 27 or one
// past the file's end rejects the link. A string count of 40 that runs past the end leaves its
// field empty and reading resumes after the count, so "x" becomes the arguments. An ID list of
// size 500 rejects the link, while an unterminated one is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ParseLinkFileTest,
    ::testing::Values(
        Rejected("Shorter_than_a_header", Header(kWorkingDir, 1).substr(0, 75)),
        Rejected("Wrong_header_size", U32(75) + Header(kWorkingDir | kUnicode, 1).substr(4) + kWorkDir),
        Rejected("Wrong_class_id", Header(kWorkingDir | kUnicode, 1).replace(4, 1, "\x02") + kWorkDir),
        LinkCase{"Show_command_0_reads_as_1", Header(kWorkingDir | kUnicode, 0) + kWorkDir, true, L"", L"C:\\W", L"",
                 L"", 1},
        LinkCase{"Show_command_3", Header(kWorkingDir | kUnicode, 3) + kWorkDir, true, L"", L"C:\\W", L"", L"", 3},
        LinkCase{"Unicode_base_path_before_ANSI",
                 Header(kLinkInfo | kUnicode, 1) + LocalLinkInfo("C:\\ansi.exe", L"C:\\\x6e38\x620f.exe"), true,
                 L"C:\\\x6e38\x620f.exe", L"", L"", L"", 1},
        LinkCase{"ANSI_base_path", Header(kLinkInfo, 1) + LocalLinkInfo("C:\\ansi.exe", L""), true, L"C:\\ansi.exe",
                 L"", L"", L"", 1},
        LinkCase{"Network_link_takes_the_suffix",
                 Header(kLinkInfo, 1) + NetworkLinkInfo("\\\\server\\share", L"", "games\\a.exe"), true,
                 L"games\\a.exe", L"", L"", L"", 1},
        LinkCase{"Network_link_without_suffix_takes_the_unicode_net_name",
                 Header(kLinkInfo, 1) + NetworkLinkInfo("\\\\ansi\\share", L"\\\\server\\share", ""), true,
                 L"\\\\server\\share", L"", L"", L"", 1},
        LinkCase{"Network_link_without_suffix_takes_the_ANSI_net_name",
                 Header(kLinkInfo, 1) + NetworkLinkInfo("\\\\ansi\\share", L"", ""), true, L"\\\\ansi\\share", L"", L"",
                 L"", 1},
        Rejected("LinkInfo_of_size_27", Header(kLinkInfo, 1) + withInfoSize(27)),
        Rejected("LinkInfo_past_the_end", Header(kLinkInfo, 1) + withInfoSize(4000)),
        LinkCase{"ANSI_working_folder_of_5_bytes_then_arguments",
                 Header(kWorkingDir | kArguments, 1) + AnsiString("C:\\Wx") + AnsiString("-go"), true, L"", L"C:\\Wx",
                 L"-go", L"", 1},
        LinkCase{"Unicode_string_drops_one_trailing_NUL",
                 Header(kWorkingDir | kArguments | kUnicode, 1) + UnicodeString(std::wstring(L"C:\\W\0", 5)) +
                     UnicodeString(L"-go"),
                 true, L"", L"C:\\W", L"-go", L"", 1},
        LinkCase{"Name_and_relative_path_are_skipped",
                 Header(kName | kRelativePath | kWorkingDir | kIconLocation | kUnicode, 1) + UnicodeString(L"Nice") +
                     UnicodeString(L".\\a.exe") + kWorkDir + UnicodeString(L"C:\\a.ico"),
                 true, L"", L"C:\\W", L"", L"C:\\a.ico", 1},
        LinkCase{"Count_past_the_end_leaves_the_field_and_reads_on_after_it",
                 Header(kWorkingDir | kArguments | kUnicode, 1) + U16(40) + UnicodeString(L"x"), true, L"", L"", L"x",
                 L"", 1},
        LinkCase{"Arguments_alone_are_enough", Header(kArguments | kUnicode, 1) + UnicodeString(L"-x"), true, L"", L"",
                 L"-x", L"", 1},
        Rejected("Nothing_usable", Header(kIconLocation | kUnicode, 1) + UnicodeString(L"C:\\a.ico")),
        Rejected("Id_list_past_the_end", Header(kIdList | kWorkingDir | kUnicode, 1) + U16(500) + kWorkDir),
        LinkCase{"Id_list_without_terminator_is_skipped",
                 Header(kIdList | kWorkingDir | kUnicode, 1) + IdList(U16(4) + "ab" + U16(60)) + kWorkDir, true, L"",
                 L"C:\\W", L"", L"", 1}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(ParseLinkFile, AnIdListAloneGivesADisplayNameButFalse) {
    TempFolder folder;
    const std::wstring path = folder.file(L"desktop.lnk");
    // The desktop folder's own item: an empty list, only the terminator.
    WriteFileBytes(path, Header(kIdList, 1) + IdList(U16(0)));
    GameInfo record;
    EXPECT_FALSE(ParseLinkFile(path, record));
    EXPECT_FALSE(record.targetDisplayName.empty());
}

TEST(ParseLinkFile, MissingAndFolderPathsGiveFalse) {
    TempFolder folder;
    GameInfo record;
    EXPECT_FALSE(ParseLinkFile(folder.file(L"none.lnk"), record));
    // A folder path also returns false, just like a file that does not exist.
    EXPECT_FALSE(ParseLinkFile(folder.path(), record));
}

TEST(ParseLinkFile, ReadsALinkTheShellSaved) {
    // The inner block releases link and file before CoUninitialize runs.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        TempFolder folder;
        const std::wstring target = utility::ufile::getExePath();
        const std::wstring path = folder.file(L"saved.lnk");
        Microsoft::WRL::ComPtr<IShellLinkW> link;
        ASSERT_TRUE(SUCCEEDED(
            ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.GetAddressOf()))));
        link->SetPath(target.c_str());
        link->SetArguments(L"--env=Test");
        link->SetWorkingDirectory(folder.path().c_str());
        link->SetIconLocation(target.c_str(), 0);
        link->SetShowCmd(SW_SHOWMINNOACTIVE);
        Microsoft::WRL::ComPtr<IPersistFile> file;
        ASSERT_TRUE(SUCCEEDED(link.As(&file)));
        // TRUE makes the saved file the link's current file.
        ASSERT_TRUE(SUCCEEDED(file->Save(path.c_str(), TRUE)));

        GameInfo record;
        ASSERT_TRUE(ParseLinkFile(path, record));
        // Compared in lower case, so a change in the saved path's letter case does not fail the
        // test.
        EXPECT_EQ(LowerCased(record.targetPath), LowerCased(target));
        EXPECT_EQ(record.arguments, L"--env=Test");
        EXPECT_EQ(record.workingDirectory, folder.path());
        // Wine's GetShowCmd answers 1 for a stored 7; the file holds 7.
        EXPECT_EQ(record.showCmd, SW_SHOWMINNOACTIVE);
    }
    ::CoUninitialize();
}

}  // namespace
