/*
 * Tests how skin files are looked up. ReadResourceFile first checks a skin folder set with
 * SetResourcePath, then falls back to a package table filled by AddArchiveFile or by loading a 7z
 * archive, either from a file or from the program's resource. The SkinFiles fixture registers one
 * packaged layout and clears the resource path after each test. The other tests cover image lookup
 * with a double-size variant while DPI scaling is on, how the skin folder path is stored, the
 * language setting, and loading the project's package with its language table and style sheet.
 * Tests that change the language or the scaling set them back before they end.
 */
#include "toolkit/core/skin/skin_resources.h"

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "foundation/strings/strings.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/language_table.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/skin/style_sheet.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;
using Weft::CWindowManagerUI;

// Reads a skin file as text; "<null>" when no source has it.
std::string Read(const wchar_t* name) {
    // Size starts non-zero so a null result can show whether the reader set it to 0 ("<null>") or
    // not.
    size_t size = 99;
    void* bytes = Weft::ReadResourceFile(name, &size);
    if (bytes == nullptr) return size == 0 ? "<null>" : "<null with size>";
    std::string text(static_cast<const char*>(bytes), size);
    // The caller owns the returned buffer and releases it with free.
    free(bytes);
    return text;
}

class SkinFiles : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryW(folder.file(L"layouts").c_str(), nullptr);
        // The packaged copy holds the 7 bytes "package", so each test can tell it apart from the
        // disk copy "disk".
        Weft::AddArchiveFile(L"layouts/kvtestframe.xml", "package", 7);
    }
    void TearDown() override { CWindowManagerUI::SetResourcePath(nullptr); }

    void UseSkinFolder() { CWindowManagerUI::SetResourcePath(folder.path().c_str()); }

    TempFolder folder;
};

// With no skin folder set, the disk file is never consulted, even though it sits at the same
// relative name.
TEST_F(SkinFiles, PackageServesWithoutASkinFolder) {
    CWindowManagerUI::SetResourcePath(nullptr);
    WriteFileBytes(folder.file(L"layouts\\kvtestframe.xml"), "disk");
    EXPECT_EQ(Read(L"layouts/kvtestframe.xml"), "package");
}

// An empty disk file counts as absent, so the read falls through to the package.
TEST_F(SkinFiles, DiskCopyWinsUnlessEmpty) {
    UseSkinFolder();
    WriteFileBytes(folder.file(L"layouts\\kvtestframe.xml"), "disk");
    EXPECT_EQ(Read(L"layouts/kvtestframe.xml"), "disk");
    WriteFileBytes(folder.file(L"layouts\\kvtestframe.xml"), "");
    EXPECT_EQ(Read(L"layouts/kvtestframe.xml"), "package");
}

// Package names accept a backslash as separator but not a different case; a missing or empty name
// gives null with size 0.
TEST_F(SkinFiles, PackageNamesTakeEitherSeparatorButExactCase) {
    UseSkinFolder();
    EXPECT_EQ(Read(L"layouts\\kvtestframe.xml"), "package");
    EXPECT_EQ(Read(L"LAYOUTS/KVTESTFRAME.XML"), "<null>");
    EXPECT_EQ(Read(L"layouts/missing.xml"), "<null>");
    EXPECT_EQ(Read(L""), "<null>");
}

// A full path is read straight from disk, with no skin folder involved.
TEST_F(SkinFiles, DrivePathsAreReadAsTheyAre) {
    WriteFileBytes(folder.file(L"absolute.txt"), "absolute");
    EXPECT_EQ(Read(folder.file(L"absolute.txt").c_str()), "absolute");
}

// A zero-length package entry reads as a non-null empty buffer, unlike a missing name.
TEST_F(SkinFiles, EmptyPackageEntryIsAnEmptyBuffer) {
    Weft::AddArchiveFile(L"layouts/empty.xml", "", 0);
    EXPECT_EQ(Read(L"layouts/empty.xml"), "");
}

// The skin folder is the program's own: a link there is read like the file or folder it
// names, wherever that lies. The data folder is laid over it, where the link guard would
// refuse each of these (Wine shows a link to a file as the file itself, so only the data
// folder's rules tell them apart), and the skin reads them all the same.
TEST_F(SkinFiles, LinksInTheSkinFolderAreFollowed) {
    TempFolder elsewhere;
    WriteFileBytes(elsewhere.file(L"kvtestframe.xml"), "linked");
    const AppPaths::ScopedOverride data(folder.path());
    UseSkinFolder();
    // A hard link gives the same file a second name inside layouts.
    ASSERT_TRUE(::CreateHardLinkW(folder.file(L"layouts\\second.xml").c_str(),
                                  elsewhere.file(L"kvtestframe.xml").c_str(), nullptr));
    EXPECT_EQ(Read(L"layouts/second.xml"), "linked") << "a file with a second name";
    struct Case {
        const wchar_t* link;
        std::wstring target;
        const wchar_t* name;
    } cases[] = {
        {L"layouts\\linked.xml", elsewhere.file(L"kvtestframe.xml"), L"layouts/linked.xml"},
        {L"linkedlayouts", elsewhere.path(), L"linkedlayouts/kvtestframe.xml"},
    };
    // Each case makes a link under the skin folder, first to a file and then to a folder, and
    // reads through it; the link object lives only for its own iteration.
    for (const Case& c : cases) {
        const tarnvex::test::UnixFolderLink link(folder.file(c.link), c.target);
        ASSERT_TRUE(link.made()) << c.name;
        EXPECT_EQ(Read(c.name), "linked") << c.name;
    }
    const tarnvex::test::UnixFolderLink skin(folder.file(L"skin"), elsewhere.path());
    ASSERT_TRUE(skin.made());
    // Finally the resource path itself is a link to the other folder, and a bare name is read
    // through it.
    CWindowManagerUI::SetResourcePath(folder.file(L"skin").c_str());
    EXPECT_EQ(Read(L"kvtestframe.xml"), "linked") << "a skin folder that is a link";
}

// An absolute name outside the data folder is read as any program reads it, through a link on
// the way or under a second name; in the data folder (the picture cache) the link guard refuses
// both, and the package has no such name.
TEST_F(SkinFiles, AbsoluteNamesFollowLinksOnlyOutsideTheDataFolder) {
    TempFolder data;
    TempFolder elsewhere;
    WriteFileBytes(elsewhere.file(L"picture.png"), "linked");
    // Here only data is the data folder, so folder serves as the outside place; each place gets
    // both a folder link and a hard link to the same picture.
    const AppPaths::ScopedOverride dataFolder(data.path());
    const tarnvex::test::UnixFolderLink outsideLink(folder.file(L"linked"), elsewhere.path());
    const tarnvex::test::UnixFolderLink dataLink(data.file(L"linked"), elsewhere.path());
    ASSERT_TRUE(outsideLink.made() && dataLink.made());
    for (const TempFolder* place : {&folder, &data}) {
        ASSERT_TRUE(
            ::CreateHardLinkW(place->file(L"second.png").c_str(), elsewhere.file(L"picture.png").c_str(), nullptr));
    }
    // Outside the data folder both kinds of link read the linked bytes; inside it both give null
    // with size 0.
    const struct {
        std::wstring name;
        const char* expected;
    } cases[] = {
        {folder.file(L"linked\\picture.png"), "linked"},
        {folder.file(L"second.png"), "linked"},
        {data.file(L"linked\\picture.png"), "<null>"},
        {data.file(L"second.png"), "<null>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.name.c_str()), c.expected) << utility::wideToUtf8(c.name);
}

// Unlike Read, size starts at 0 and every null result reads "<null>".
std::string ReadImage(const wchar_t* name, bool noDpiVariant) {
    size_t size = 0;
    void* bytes = Weft::ReadSkinImageFile(name, &size, noDpiVariant);
    if (bytes == nullptr) return "<null>";
    std::string text(static_cast<const char*>(bytes), size);
    free(bytes);
    return text;
}

// With scaling on, the enlarge200 copy is chosen unless noDpiVariant is set. Without a variant, or
// with scaling off, the plain file is used, and an unknown name gives null.
TEST(SkinImages, DoubleSizeVariantFirstWhileScaling) {
    Weft::AddArchiveFile(L"img/kvtest_both.png", "plain", 5);
    Weft::AddArchiveFile(L"enlarge200/img/kvtest_both.png", "double", 6);
    Weft::AddArchiveFile(L"img/kvtest_plain.png", "plain", 5);
    struct Case {
        bool scaling;
        const wchar_t* name;
        bool noDpiVariant;
        const char* expected;
    } cases[] = {
        {true, L"img/kvtest_both.png", false, "double"}, {true, L"img/kvtest_both.png", true, "plain"},
        {true, L"img/kvtest_plain.png", false, "plain"}, {false, L"img/kvtest_both.png", false, "plain"},
        {true, L"img/kvtest_none.png", false, "<null>"},
    };
    for (const Case& c : cases) {
        Weft::SetDpiScaling(c.scaling);
        EXPECT_EQ(ReadImage(c.name, c.noDpiVariant), c.expected) << c.scaling << c.noDpiVariant;
    }

    // An absolute path is read as given even while scaling is on; scaling is switched off at the
    // end for later tests.
    TempFolder folder;
    WriteFileBytes(folder.file(L"a.png"), "absolute");
    Weft::SetDpiScaling(true);
    EXPECT_EQ(ReadImage(folder.file(L"a.png").c_str(), false), "absolute");
    Weft::SetDpiScaling(false);
}

// The stored path gets exactly one trailing backslash, and a folder that does not exist leaves the
// stored path empty.
TEST(SkinFolder, StoredWithOneTrailingSeparatorOnlyWhenItExists) {
    TempFolder folder;
    CWindowManagerUI::SetResourcePath(folder.path().c_str());
    EXPECT_EQ(std::wstring(CWindowManagerUI::GetResourcePath()), folder.path() + L"\\");
    CWindowManagerUI::SetResourcePath((folder.path() + L"\\nope").c_str());
    EXPECT_TRUE(CWindowManagerUI::GetResourcePath().IsEmpty());
    CWindowManagerUI::SetResourcePath(nullptr);
}

// An empty code stores the second argument; the last call puts back zh_CN for later tests.
TEST(SkinLanguage, EmptyCodeStoresTheFallback) {
    CWindowManagerUI::SetLanguage(L"", L"zh_CN");
    EXPECT_EQ(CWindowManagerUI::GetLanguage(), L"zh_CN");
    CWindowManagerUI::SetLanguage(L"en_US", L"zh_CN");
    EXPECT_EQ(CWindowManagerUI::GetLanguage(), L"en_US");
    CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
}

// The test program embeds the project's own skin package as its resource.
TEST(SkinPackage, ProjectPackageLoadsFromTheProgramResource) {
    // Points lookups at this program's module, clears the skin folder and the language texts, then
    // loads the embedded package together with its language table.
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
    CWindowManagerUI::SetResourcePath(nullptr);
    Weft::ClearLanguageTexts();
    Weft::LoadSkinArchiveResource(Weft::kSkinArchiveResourceId, L"multi_language.tsv");

    const std::string style = Read(L"style.xml");
    // The packaged style.xml is returned as stored, leading UTF-8 byte order mark included.
    EXPECT_EQ(style.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(style.find("<Styles>"), std::string::npos);
    ASSERT_NE(Weft::GetLanguageText(L"app_name"), nullptr);
    EXPECT_STREQ(Weft::GetLanguageText(L"app_name"), L"澜岳加速器");
    EXPECT_STREQ(Weft::GetLanguageText(L"cancel"), L"取消");

    // Given a file name here, LoadStyleSheet reads style.xml from the package, and the MainButton
    // style it parses must carry exactly one bkcolor.
    ASSERT_TRUE(Weft::LoadStyleSheet(L"style.xml"));
    const Weft::StyleAttributes mainButton = Weft::GetStyle(L"MainButton");
    ASSERT_EQ(mainButton.count(Weft::CWeftString(L"bkcolor")), 1u);
    EXPECT_EQ(mainButton.at(Weft::CWeftString(L"bkcolor")), L"#FF16D998");
    EXPECT_FALSE(Weft::GetStyle(L"TextFFFFFF").empty());
}

TEST(SkinPackage, MissingResourceStillLoadsTheLanguageTable) {
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    Weft::ClearLanguageTexts();
    // Each tab-separated line gives a key in its second column and the text in its third. Resource
    // id 4242 does not exist, yet the named table is still loaded from the package table.
    const std::string table = "x\tlanguage_code\tzh_CN\nx\tlanguage_name\tzh\nx\tonly_key\tvalue\n";
    Weft::AddArchiveFile(L"lang/fallback.tsv", table.data(), table.size());
    Weft::LoadSkinArchiveResource(4242, L"lang/fallback.tsv");
    EXPECT_STREQ(Weft::GetLanguageText(L"only_key"), L"value");
}

TEST(SkinPackage, ArchiveFileOnDiskFillsThePackageTable) {
    CWindowManagerUI::SetResourcePath(nullptr);
    // With no skin folder, the reads below can only come from the loaded archive; a 10240-byte
    // entry and an empty entry both come through whole.
    Weft::LoadSkinArchiveFile(toolkit_test::FixturePath(L"solid.7z").c_str(), L"kvtest_none.tsv");
    EXPECT_EQ(Read(L"splash/logo.png").size(), 10240u);
    EXPECT_EQ(Read(L"empty.txt"), "");
    EXPECT_EQ(Read(L"img/unused"), "<null>");  // folders are not entries
}

}  // namespace
