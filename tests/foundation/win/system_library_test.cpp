#include "foundation/win/system_library.h"

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "foundation/win/win_handle.h"
#include "tests/support/temp_folder.h"

namespace utility {
namespace {

// Copies of a library under names no system library has, in a folder that the standard
// search takes in, as anyone who can write the program's or the current folder could.
TEST(SystemLibraryTest, LibrariesLoadedByNameComeFromSystem32Only) {
    tarnvex::test::TempFolder planted;
    for (const wchar_t* name : {L"tarnvex_probe_a.dll", L"tarnvex_probe_b.dll", L"tarnvex_probe_c.dll"}) {
        ASSERT_TRUE(::CopyFileW((ufile::getExeDir() + L"faultpost.dll").c_str(), planted.file(name).c_str(), FALSE));
    }
    ASSERT_TRUE(::SetDllDirectoryW(planted.path().c_str()));
    EXPECT_NE(UniqueModule(::LoadLibraryW(L"tarnvex_probe_a.dll")).get(), nullptr);
    EXPECT_EQ(UniqueModule(loadSystemLibrary(L"tarnvex_probe_b.dll")).get(), nullptr);
    EXPECT_NE(UniqueModule(loadSystemLibrary(L"msimg32.dll")).get(), nullptr);

    // Once restricted, every later load by name in the process keeps to System32.
    ASSERT_TRUE(restrictLibrarySearchToSystem());
    EXPECT_EQ(UniqueModule(::LoadLibraryW(L"tarnvex_probe_c.dll")).get(), nullptr);
    EXPECT_NE(UniqueModule(::LoadLibraryW(L"msimg32.dll")).get(), nullptr);
    ::SetDllDirectoryW(nullptr);
}

}  // namespace
}  // namespace utility
