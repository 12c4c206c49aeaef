// Where the data folder lies when the program holds the administrator's token and the
// user's own processes try to point it elsewhere.

#include <windows.h>

#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "foundation/win/registry_value.h"
#include "foundation/win/win_handle.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/registry_writes.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"

namespace utility {
namespace {

using tarnvex::test::LogCapture;
using tarnvex::test::TempFolder;
using tarnvex::test::UnixFolderLink;

constexpr wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// What the shell answers for the roaming folder: it follows HKCU's User Shell Folders.
std::wstring shellRoamingFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
    return buffer;
}

bool isUnder(const std::wstring& path, const std::wstring& folder) {
    return path.size() >= folder.size() &&
           ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                  static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Points the roaming folder's User Shell Folders value elsewhere, as any process of the user
// may, and puts back what stood there.
class RedirectedRoamingFolder {
public:
    explicit RedirectedRoamingFolder(const std::wstring& folder) {
        UniqueRegKey key;
        DWORD type = 0;
        DWORD bytes = 0;
        if (openRegistryKey(HKEY_CURRENT_USER, kUserShellFolders, key, KEY_QUERY_VALUE) &&
            ::RegQueryValueExW(key.get(), L"AppData", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
            std::vector<BYTE> data(bytes);
            if (::RegQueryValueExW(key.get(), L"AppData", nullptr, &type, data.data(), &bytes) == ERROR_SUCCESS) {
                data.resize(bytes);
                previous_ = Value{type, std::move(data)};
            }
        }
        made_ =
            tarnvex::test::WriteRegistryText(HKEY_CURRENT_USER, kUserShellFolders, L"AppData", folder, REG_EXPAND_SZ);
    }
    ~RedirectedRoamingFolder() {
        if (previous_) {
            tarnvex::test::WriteRegistryValue(HKEY_CURRENT_USER, kUserShellFolders, L"AppData", previous_->type,
                                              previous_->data.data(), static_cast<DWORD>(previous_->data.size()));
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, L"AppData");
        }
    }
    RedirectedRoamingFolder(const RedirectedRoamingFolder&) = delete;
    RedirectedRoamingFolder& operator=(const RedirectedRoamingFolder&) = delete;

    bool made() const { return made_; }

private:
    struct Value {
        DWORD type;
        std::vector<BYTE> data;
    };
    std::optional<Value> previous_;
    bool made_ = false;
};

TEST(DataFolderTest, StaysInTheUsersProfileWhereverTheUserShellFoldersPoint) {
    const std::wstring roaming = ufile::getAppDataDir();
    ASSERT_FALSE(roaming.empty());
    // An ordinary user's data folder stays where it always was.
    EXPECT_EQ(roaming, shellRoamingFolder());
    const std::wstring data = AppPaths::GetDataFilePath(L"");
    EXPECT_EQ(data, roaming + L"\\Tarnvex\\");

    const struct {
        const wchar_t* value;
        const wchar_t* folder;
    } redirections[] = {
        {L"C:\\windows\\system32", L"C:\\windows\\system32"},
        {L"%SystemRoot%\\system32", L"C:\\windows\\system32"},
        {L"C:\\Program Files", L"C:\\Program Files"},
    };
    for (const auto& r : redirections) {
        SCOPED_TRACE(wideToUtf8(r.value));
        const RedirectedRoamingFolder redirected(r.value);
        ASSERT_TRUE(redirected.made());
        // The shell follows it: this is the move any process of the user can make.
        ASSERT_TRUE(isUnder(shellRoamingFolder(), r.folder)) << wideToUtf8(shellRoamingFolder());
        EXPECT_EQ(ufile::getAppDataDir(), roaming);
        EXPECT_EQ(AppPaths::GetDataFilePath(L""), data);
        // Made where it belongs.
        EXPECT_EQ(AppPaths::GetDataSubDir(L"log"), data + L"log\\");
    }
    EXPECT_EQ(shellRoamingFolder(), roaming);
}

// The folders of the profile are the user's own: one of them swapped for a link that leads
// out of the profile takes the data folder along, and nothing is made, written or read there.
// No folder is made where the data folder, or a folder in it, leads when it is such a link.
TEST(DataFolderTest, AFolderOfTheProfileLinkedOutOfItLeadsNothingThere) {
    const std::wstring roaming = ufile::getAppDataDir();
    ASSERT_FALSE(roaming.empty());
    TempFolder profilePart(roaming);
    // Outside the profile, on Windows as under Wine.
    TempFolder elsewhere(L"C:\\ProgramData");
    ASSERT_TRUE(ufile::makeDir(elsewhere.file(L"Tarnvex")));
    tarnvex::test::WriteFileBytes(elsewhere.file(L"Tarnvex\\victim.data"), "somebody else's");
    const UnixFolderLink link(profilePart.file(L"linked"), elsewhere.path());
    ASSERT_TRUE(link.made());
    const std::wstring data = profilePart.file(L"linked\\Tarnvex");
    const AppPaths::ScopedOverride override(data);

    EXPECT_NE(ufile::writeAllAtomically(data + L"\\state.data", "ours"), ufile::AtomicWrite::Replaced);
    EXPECT_FALSE(ufile::openWithoutLinks(data + L"\\made.data", GENERIC_WRITE, 0, CREATE_ALWAYS));
    std::string bytes;
    EXPECT_FALSE(ufile::readAll(data + L"\\victim.data", bytes));
    EXPECT_FALSE(ufile::removeFile(data + L"\\victim.data"));
    EXPECT_FALSE(ufile::exists(elsewhere.file(L"Tarnvex\\state.data")));
    EXPECT_FALSE(ufile::exists(elsewhere.file(L"Tarnvex\\made.data")));
    EXPECT_EQ(tarnvex::test::ReadFileBytes(elsewhere.file(L"Tarnvex\\victim.data")), "somebody else's");

    ASSERT_TRUE(ufile::makeDir(profilePart.file(L"real\\Tarnvex")));
    const struct {
        const wchar_t* link;        // in the profile
        const wchar_t* target;      // elsewhere
        const wchar_t* dataFolder;  // in the profile
        const wchar_t* folder;      // in the data folder
        const wchar_t* notMade;     // elsewhere
    } cases[] = {
        {L"Roaming", L"roaming", L"Roaming\\Tarnvex", L"log", L"roaming\\Tarnvex"},
        {L"Tarnvex", L"data", L"Tarnvex", L"log", L"data\\log"},
        {L"real\\Tarnvex\\log", L"log", L"real\\Tarnvex", L"log\\SDK", L"log\\SDK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.link));
        ASSERT_TRUE(ufile::makeDir(elsewhere.file(c.target)));
        const UnixFolderLink link(profilePart.file(c.link), elsewhere.file(c.target));
        ASSERT_TRUE(link.made());
        const std::wstring linkedData = profilePart.file(c.dataFolder);
        const AppPaths::ScopedOverride linkedOverride(linkedData);
        LogCapture log;
        EXPECT_FALSE(ufile::makeDir(linkedData + L"\\" + c.folder));
        EXPECT_TRUE(log.contains(L"make dir failed! error = 1920."));
        AppPaths::GetDataSubDir(c.folder);
        EXPECT_FALSE(ufile::exists(elsewhere.file(c.notMade)));
    }

    // A data folder that really lies in the profile is made on the first start, with its
    // folders, and used as before.
    const std::wstring firstData = profilePart.file(L"first\\Tarnvex");
    const AppPaths::ScopedOverride inProfile(firstData);
    EXPECT_EQ(AppPaths::GetDataDir(), firstData + L"\\");
    for (const wchar_t* folder : {L"log", L"updates", L"cache\\covers"}) {
        EXPECT_EQ(AppPaths::GetDataSubDir(folder), firstData + L"\\" + folder + L"\\");
        EXPECT_TRUE(ufile::exists(firstData + L"\\" + folder));
    }
    EXPECT_EQ(ufile::writeAllAtomically(firstData + L"\\log\\state.data", "ours"), ufile::AtomicWrite::Replaced);
    EXPECT_TRUE(ufile::readAll(firstData + L"\\log\\state.data", bytes));
    EXPECT_EQ(bytes, "ours");
}

}  // namespace
}  // namespace utility
