// A package is started from a copy in a folder of its own that only administrators and
// the system can change.

#include "services/update_staging.h"

#include <windows.h>

#include <sddl.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "tests/services/update_fixture.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::WriteFileBytes;

class UpdateStagingTest : public tarnvex::test::UpdateTest {
protected:
    utility::UniqueHandle Source(const std::string& bytes) {
        WriteFileBytes(DataFile(L"package.exe"), bytes);
        return utility::UniqueHandle(::CreateFileW(DataFile(L"package.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    tarnvex::test::TempFolder root_;
};

TEST_F(UpdateStagingTest, EachStagingCopiesThePackageWholeIntoANewFolderAndHoldsIt) {
    const std::string bytes = std::string(200 * 1024, 'x') + "end";
    const utility::UniqueHandle source = Source(bytes);
    ASSERT_TRUE(source);
    ::SetFilePointer(source.get(), 17, nullptr, FILE_BEGIN);  // a copy starts from the start

    const StagedPackage first = StagePackage(root_.path(), source.get(), L"TarnvexSetup.exe");
    const StagedPackage second = StagePackage(root_.path(), source.get(), L"TarnvexSetup.exe");
    ASSERT_FALSE(first.path().empty());
    ASSERT_FALSE(second.path().empty());
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(first.path().rfind(root_.path() + L"\\TarnvexUpdate-", 0), 0u) << first.path();
    EXPECT_TRUE(ReadFileBytes(first.path()) == bytes);
    EXPECT_TRUE(ReadFileBytes(second.path()) == bytes);
    // Held: nobody may write it while the caller checks and starts it.
    const utility::UniqueHandle writer(::CreateFileW(first.path().c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(writer);
}

TEST_F(UpdateStagingTest, ANameThatIsAPathOrAMissingRootStagesNothing) {
    const utility::UniqueHandle source = Source("MZ");
    for (const std::wstring& name :
         {std::wstring(L"..\\TarnvexSetup.exe"), std::wstring(L"a/b.exe"), std::wstring(L"C:x.exe"), std::wstring()}) {
        EXPECT_TRUE(StagePackage(root_.path(), source.get(), name).path().empty()) << name;
    }
    EXPECT_TRUE(StagePackage(L"", source.get(), L"TarnvexSetup.exe").path().empty());
    EXPECT_TRUE(StagePackage(root_.file(L"missing"), source.get(), L"TarnvexSetup.exe").path().empty());
}

// Nothing may pile up where the user cannot remove it: a copy goes with its folder unless
// the installer was started from it.
TEST_F(UpdateStagingTest, ACopyGoesWithItsFolderUnlessItWasKept) {
    const utility::UniqueHandle source = Source("MZ a package");
    std::wstring keptFolder;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "let go");
        std::wstring folder;
        {
            StagedPackage staged = StagePackage(root_.path(), source.get(), L"TarnvexSetup.exe");
            ASSERT_FALSE(staged.path().empty());
            folder = staged.path().substr(0, staged.path().find_last_of(L'\\'));
            StagedPackage moved(std::move(staged));
            EXPECT_TRUE(staged.path().empty());
            if (kept) moved.Keep();
        }
        EXPECT_EQ(::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES, kept);
        if (kept) keptFolder = folder;
    }
    EXPECT_EQ(ReadFileBytes(keptFolder + L"\\TarnvexSetup.exe"), "MZ a package");
}

// The version a package names for itself, from its version resource; nothing for a file
// without one.
TEST_F(UpdateStagingTest, ACopyTellsTheProductVersionItsResourceNames) {
    const std::wstring programs = utility::ufile::getExeDir();
    const struct {
        std::wstring source;
        std::wstring version;
    } cases[] = {
        {programs + L"tarnvex_installer.exe", L"1.2.26.0"},
        {programs + L"tarnvex_installer_previous_signed.exe", L"1.2.24.0"},
        {DataFile(L"package.exe"), L""},
    };
    const utility::UniqueHandle plain = Source("MZ no resources");
    for (const auto& c : cases) {
        const utility::UniqueHandle source(::CreateFileW(c.source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(source) << utility::wideToUtf8(c.source);
        const StagedPackage staged = StagePackage(root_.path(), source.get(), L"TarnvexSetup.exe");
        EXPECT_EQ(staged.ProductVersion(), c.version) << utility::wideToUtf8(c.source);
    }
}

// The folder is made owned by Administrators, with a DACL of its own, not inherited from the
// root, that admits no one but Administrators and the system. (Wine keeps no DACL a folder is made with, so the
// descriptor handed to the system is what can be read here.)
TEST(UpdateStagingSecurityTest, TheFolderAdmitsOnlyAdministratorsAndTheSystem) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(kStagingFolderSddl, SDDL_REVISION_1, &descriptor,
                                                                       nullptr));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ACL* dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl != nullptr);
    std::vector<WELL_KNOWN_SID_TYPE> admitted;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &allowed->SidStart;
        if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
            admitted.push_back(WinBuiltinAdministratorsSid);
        } else if (::IsWellKnownSid(sid, WinLocalSystemSid)) {
            admitted.push_back(WinLocalSystemSid);
        } else {
            ADD_FAILURE() << "an entry for another SID";
        }
    }
    // Owned by Administrators, not by whoever made it: an owner may always rewrite the DACL.
    PSID owner = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    EXPECT_TRUE(owner != nullptr && ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
    ::LocalFree(descriptor);
    EXPECT_EQ(admitted, (std::vector<WELL_KNOWN_SID_TYPE>{WinBuiltinAdministratorsSid, WinLocalSystemSid}));
}

}  // namespace
