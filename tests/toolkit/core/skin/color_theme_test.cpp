#include "toolkit/core/skin/color_theme.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;
using Weft::CColorImpl;

std::wstring FolderOf(const TempFolder& folder) {
    return folder.path() + L"\\";
}

// One test: the theme is process-wide and a loaded theme cannot be unloaded.
TEST(ColorTheme, DefaultsPartialFileAndMissingFile) {
    TempFolder empty;
    CColorImpl::LoadFromFolder(FolderOf(empty).c_str());
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(CColorImpl::GetColor(index), 0u) << "no theme file, no colour: " << index;
    EXPECT_EQ(CColorImpl::GetColor(-1), 0u);
    EXPECT_EQ(CColorImpl::GetColor(7), 0u);

    TempFolder partial;
    WriteFileBytes(partial.file(L"colors.ini"), "[setting]\r\ncontent=FF123456\r\ntoolbar=\r\n");
    CColorImpl::LoadFromFolder(FolderOf(partial).c_str());
    const uint32_t expected[] = {0xFF06061F, 0xFF20203A, 0xFF1F1F39, 0xFF06061F, 0xFF123456, 0xFF20203A, 0xFF36364D};
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(CColorImpl::GetColor(index), expected[index]) << index;
    EXPECT_EQ(CColorImpl::GetColor(7), 0u);
    EXPECT_EQ(CColorImpl::GetColor(-1), 0u);

    CColorImpl::LoadFromFolder(FolderOf(empty).c_str());
    EXPECT_EQ(CColorImpl::GetColor(4), 0xFF123456u) << "a missing file keeps the theme";

    TempFolder odd;
    WriteFileBytes(odd.file(L"colors.ini"), "[setting]\nmainToolbar=zz\nmainContent=1Fxyz\n");
    CColorImpl::LoadFromFolder(FolderOf(odd).c_str());
    EXPECT_EQ(CColorImpl::GetColor(0), 0u);
    EXPECT_EQ(CColorImpl::GetColor(1), 0x1Fu);
    EXPECT_EQ(CColorImpl::GetColor(4), 0xFF20203Au);
}

}  // namespace
